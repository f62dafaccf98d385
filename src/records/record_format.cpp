#include "records/record_format.h"

#include <QStringList>

namespace xiema {

namespace {

// The record's texts by their names in JSON.
struct TextField {
    const char *name;
    QString RadioRecord::*member;
};

const TextField TextFields[] = {
    {"uid", &RadioRecord::uid},
    {"bench", &RadioRecord::bench},
    {"operator", &RadioRecord::operatorName},
    {"port", &RadioRecord::port},
    {"operation", &RadioRecord::operation},
    {"source", &RadioRecord::source},
    {"account", &RadioRecord::account},
    {"terminalId", &RadioRecord::terminalId},
    {"ip", &RadioRecord::ip},
    {"phoneSwitch", &RadioRecord::phoneSwitch},
    {"apnName", &RadioRecord::apnName},
    {"gpsAddress", &RadioRecord::gpsAddress},
    {"gpsPort", &RadioRecord::gpsPort},
    {"terminalPhone", &RadioRecord::terminalPhone},
    {"message", &RadioRecord::message},
    {"failingPart", &RadioRecord::failingPart},
    {"portCause", &RadioRecord::portCause},
    {"job", &RadioRecord::job},
    {"row", &RadioRecord::row},
    {"serial", &RadioRecord::serial},
};

} // namespace

QString LocalTimeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonObject RecordJson(const RadioRecord &record)
{
    QJsonObject object;
    if (record.id > 0)
        object.insert(QStringLiteral("id"), record.id);
    object.insert(QStringLiteral("time"), LocalTimeText(record.time));
    for (const TextField &field : TextFields)
        object.insert(QLatin1String(field.name), record.*field.member);
    object.insert(QStringLiteral("passwordWritten"), record.passwordWritten);
    object.insert(QStringLiteral("done"), record.done);
    return object;
}

RadioRecord RecordFromJson(const QJsonObject &object)
{
    RadioRecord record;
    record.id = object.value(QStringLiteral("id")).toInteger();
    record.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).toUTC();
    for (const TextField &field : TextFields)
        record.*field.member = object.value(QLatin1String(field.name)).toString();
    record.passwordWritten = object.value(QStringLiteral("passwordWritten")).toBool();
    record.done = object.value(QStringLiteral("done")).toBool();
    return record;
}

QStringList RecordCsvHeader()
{
    return {"time", "bench", "operator", "port", "operation", "source", "account", "terminalId", "ip",
            "phoneSwitch", "apnName", "gpsAddress", "gpsPort", "terminalPhone", "passwordWritten", "outcome",
            "message", "failingPart", "portCause", "job", "row", "serial"};
}

QStringList RecordCsvCells(const RadioRecord &r)
{
    return {LocalTimeText(r.time), r.bench, r.operatorName, r.port, r.operation, r.source, r.account, r.terminalId,
            r.ip, r.phoneSwitch, r.apnName, r.gpsAddress, r.gpsPort, r.terminalPhone,
            r.passwordWritten ? QStringLiteral("yes") : QStringLiteral("no"),
            r.done ? QStringLiteral("done") : QStringLiteral("failed"), r.message, r.failingPart, r.portCause, r.job,
            r.row, r.serial};
}

QByteArray RecordsCsv(const QList<RadioRecord> &records)
{
    const auto line = [](const QStringList &cells) {
        QStringList shown;
        for (const QString &cell : cells)
            shown << SpreadsheetText(cell);
        return CsvLine(shown).toUtf8() + "\r\n";
    };
    QByteArray text = "\xEF\xBB\xBF" + line(RecordCsvHeader());
    for (const RadioRecord &r : records)
        text += line(RecordCsvCells(r));
    return text;
}

} // namespace xiema
