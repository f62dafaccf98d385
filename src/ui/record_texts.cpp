#include "ui/record_texts.h"

#include "radio/port_causes.h"

#include <QDateTime>

namespace xiema::ui {

namespace {

// The code is read as Latin-1 and the text as UTF-8, so a code must stay plain ASCII.
struct Named {
    const char *code;
    const char *text;
};

// The names the main window's buttons and dialogs already use for the same operations.
const Named OperationNames[] = {
    {recordop::WriteMain, "写入"},
    {recordop::ReadMain, "读取"},
    {recordop::ChangePassword, "修改经销商密码"},
    {recordop::WriteApn, "写APN"},
    {recordop::ReadApn, "读APN"},
    {recordop::WriteGps, "写GPS"},
    {recordop::ReadGps, "读GPS"},
    {recordop::Backup, "备份"},
    {recordop::Restore, "恢复"},
    {recordop::FleetRadio, "批量写码"},
};

} // namespace

// The table's order is the order of the filter list, so moving an entry there moves it in the
// window.
QStringList RecordOperations()
{
    QStringList codes;
    for (const Named &n : OperationNames)
        codes << QString::fromLatin1(n.code);
    return codes;
}

QString OperationText(const QString &operation)
{
    for (const Named &n : OperationNames)
        if (operation == QLatin1String(n.code))
            return QString::fromUtf8(n.text);
    return operation;
}

QString OutcomeText(const RadioRecord &record)
{
    if (record.done)
        return QStringLiteral("成功");
    // A port that could not be used is told by its cause, as the operator's box told it: a port
    // that was pulled out is not "in use".
    const QString cause = PortCauseText(record.portCause);
    // Even a cause without words of its own wins over the message, since PortCauseText gives an
    // empty text only for an empty code.
    const QString why = cause.isEmpty() ? record.message : cause;
    if (why.isEmpty())
        return QStringLiteral("失败");
    // Kept to one line for the table's cell: a message with the lines a and b becomes "失败: a b".
    return QStringLiteral("失败: ") + QString(why).replace(u'\n', u' ');
}

QString PortCauseText(const QString &portCause)
{
    if (portCause.isEmpty())
        return {};
    const QString words = CauseWordsOf(portCause);
    return words.isEmpty() ? portCause : words;
}

QString PhoneSwitchText(const QString &phoneSwitch)
{
    if (phoneSwitch == QLatin1String("on"))
        return QStringLiteral("开");
    if (phoneSwitch == QLatin1String("off"))
        return QStringLiteral("关");
    // An empty switch stays empty, which is how the detail dialog knows to leave its line out.
    return phoneSwitch;
}

QString FailingPartText(const QString &part)
{
    if (part == QLatin1String("main"))
        return QStringLiteral("主设置");
    if (part == QLatin1String("apn"))
        return QStringLiteral("APN设置");
    if (part == QLatin1String("gps"))
        return QStringLiteral("GPS设置");
    return part;
}

QString SourceText(const QString &source)
{
    if (source == QLatin1String("window"))
        return QStringLiteral("主窗口");
    if (source == QLatin1String("cli"))
        return QStringLiteral("命令行");
    if (source == QLatin1String("fleet"))
        return QStringLiteral("批量写码");
    return source;
}

QString LocalTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString FieldText(const RecordField &field, const RadioRecord &record)
{
    switch (field.kind) {
    case RecordFieldKind::Id: return QString::number(record.id);
    case RecordFieldKind::Time: return LocalTimeText(record.time);
    case RecordFieldKind::Flag:
        return QString::fromUtf8(record.*field.flag ? field.shownWords.yes : field.shownWords.no);
    case RecordFieldKind::Text: break;
    }
    const struct {
        QString RadioRecord::*member;
        QString (*text)(const QString &);
    } coded[] = {
        {&RadioRecord::operation, OperationText}, {&RadioRecord::failingPart, FailingPartText},
        {&RadioRecord::portCause, PortCauseText}, {&RadioRecord::phoneSwitch, PhoneSwitchText},
        {&RadioRecord::source, SourceText},
    };
    const QString &value = record.*field.text;
    for (const auto &c : coded)
        if (field.text == c.member)
            return c.text(value);
    return value;
}

} // namespace xiema::ui
