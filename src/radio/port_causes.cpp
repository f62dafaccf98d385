#include "radio/port_causes.h"

#include "radio/messages.h"
#include "radio/port_remedy.h"

namespace xiema {

Message CauseLine(PortCause cause)
{
    switch (cause) {
    case PortCause::PermissionDenied:
        return PermissionDeniedLine();
    case PortCause::Busy:
        return {QStringLiteral("该串口正被其他程序占用:请先关闭那个程序。"),
                QStringLiteral("busy: another program holds the port")};
    case PortCause::HeldByFleetWindow:
        return {QStringLiteral("该串口正被本程序的批量写码窗口使用:请先在批量写码窗口停止该串口。"),
                QStringLiteral("busy: this program's fleet window holds the port; stop that port in the fleet "
                               "window first")};
    case PortCause::HeldHere:
        return {QStringLiteral("该串口正被本程序的另一个窗口使用:请等那里的操作结束后再试。"),
                QStringLiteral("busy: another window of this program holds the port; try again once its "
                               "operation ends")};
    case PortCause::HeldByModemManager:
        return {QStringLiteral("该串口正被 ModemManager 占用(它在探测新插入的串口):请稍等几秒再试;装好 xiema "
                               "软件包后重新插入数据线,ModemManager 就不再碰它。"),
                QStringLiteral("busy: ModemManager holds the port (it probes serial ports just plugged in); try "
                               "again in a few seconds; the xiema package's udev rule keeps it off programming "
                               "cables (plug the cable in again after installing)")};
    case PortCause::Missing:
        return {QStringLiteral("该串口已不存在(数据线已拔出?):请重新选择串口。"),
                QStringLiteral("missing: the port is gone (cable unplugged?); pick the port again")};
    case PortCause::NotSerial:
        return {QStringLiteral("所选的不是串口:请选择串口。"), QStringLiteral("not a serial port: pick a serial port")};
    case PortCause::Lost:
        return {QStringLiteral("操作中串口消失了(数据线被拔出?):请检查连接,重新选择串口。"),
                QStringLiteral("the port went away during the operation (cable pulled?); check the cable and pick "
                               "the port again")};
    case PortCause::None:
    case PortCause::Other:
        break;
    }
    return {};
}

QString CauseWords(PortCause cause)
{
    switch (cause) {
    case PortCause::PermissionDenied:
        return QStringLiteral("没有使用串口的权限");
    case PortCause::Busy:
    case PortCause::HeldByModemManager:
        return QStringLiteral("串口被其他程序占用");
    case PortCause::HeldByFleetWindow:
        return QStringLiteral("串口正被本程序的批量写码窗口使用");
    case PortCause::HeldHere:
        return QStringLiteral("串口正被本程序的另一个窗口使用");
    case PortCause::Missing:
        return msg::PortMissing;
    case PortCause::NotSerial:
        return QStringLiteral("所选的不是串口");
    case PortCause::Lost:
        return msg::DeviceLost;
    case PortCause::Other:
        return msg::PortInUse;
    case PortCause::None:
        break;
    }
    return {};
}

QString CauseWordsOf(const QString &causeName)
{
    for (PortCause cause :
         {PortCause::PermissionDenied, PortCause::Busy, PortCause::HeldByFleetWindow, PortCause::HeldHere,
          PortCause::Missing, PortCause::NotSerial, PortCause::Lost, PortCause::Other}) {
        if (CauseName(cause) == causeName)
            return CauseWords(cause);
    }
    return {};
}

Message PortMessage(PortCause cause, const QString &portName)
{
    // An empty port box names no port at all: the open fails as any other.
    if (cause == PortCause::Missing && !portName.isEmpty())
        return said::PortMissing;
    return said::PortInUse;
}

QString CauseName(PortCause cause)
{
    switch (cause) {
    case PortCause::PermissionDenied:
        return QStringLiteral("permission-denied");
    case PortCause::Busy:
    case PortCause::HeldByModemManager:
        return QStringLiteral("busy");
    case PortCause::HeldByFleetWindow:
        return QStringLiteral("held-by-fleet-window");
    case PortCause::HeldHere:
        return QStringLiteral("held-here");
    case PortCause::Missing:
        return QStringLiteral("missing");
    case PortCause::NotSerial:
        return QStringLiteral("not-serial");
    case PortCause::Lost:
        return QStringLiteral("lost");
    case PortCause::Other:
        return QStringLiteral("other");
    case PortCause::None:
        break;
    }
    return {};
}

QString WithCauseLine(const QString &message, PortCause cause)
{
    const QString line = CauseLine(cause).zh;
    if (line.isEmpty())
        return message;
    return message + u'\n' + line;
}

QString EndingMessage(const TransactionResult &result)
{
    return result.endedAtPort() ? WithCauseLine(result.lastMessage().zh, result.cause) : result.lastMessage().zh;
}

} // namespace xiema
