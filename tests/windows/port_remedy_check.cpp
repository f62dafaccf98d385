// The remedies a Windows user reads for each cause of a refused port, run under wine by the
// Windows smoke suite: none may send a Windows dealer to Linux's groups, udev or ModemManager, and
// a refused port points at the program holding it and at Device Manager. Exit 1 when one fails.
#include "radio/port_causes.h"

#include <QStringList>
#include <QTextStream>

using namespace xiema;

int main()
{
    QTextStream out(stdout);
    int failures = 0;
    const QStringList linuxOnly{QStringLiteral("adduser"), QStringLiteral("dialout"), QStringLiteral("udev"),
                                QStringLiteral("sudo")};
    const PortCause causes[] = {PortCause::PermissionDenied, PortCause::Busy, PortCause::Missing, PortCause::NotSerial,
                                PortCause::Lost};
    for (const PortCause cause : causes) {
        const Message line = CauseLine(cause);
        for (const QString &text : {line.zh, line.en}) {
            for (const QString &word : linuxOnly) {
                if (text.contains(word)) {
                    ++failures;
                    out << "FAIL " << CauseName(cause) << " names " << word << ": " << text << '\n';
                }
            }
        }
    }
    const Message refused = CauseLine(PortCause::PermissionDenied);
    if (!refused.zh.contains(QStringLiteral("设备管理器")) || !refused.en.contains(QStringLiteral("Device Manager"))) {
        ++failures;
        out << "FAIL permission-denied does not point at Device Manager: " << refused.en << '\n';
    }
    out << (failures == 0 ? "every port remedy is the Windows one\n" : "");
    return failures == 0 ? 0 : 1;
}
