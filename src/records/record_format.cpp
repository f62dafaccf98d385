/*
 * Converts records to and from JSON, and to CSV, by walking RecordFields and switching on each
 * field's kind. RecordJson and RecordFromJson use the same keys, so what one writes the other
 * reads back. The CSV functions take only the fields with an export name, and RecordsCsv joins
 * their header and cells into the whole text.
 */
#include "records/record_format.h"

#include "records/record_fields.h"

#include <QStringList>

namespace xiema {

QString LocalTimeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Qt prints no offset for a plain local time; giving the time a fixed offset makes toString
    // append it.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonObject RecordJson(const RadioRecord &record)
{
    QJsonObject object;
    for (const RecordField &field : RecordFields()) {
        const QString key = QLatin1String(field.key);
        switch (field.kind) {
        case RecordFieldKind::Id:
            // A record not stored yet has no number.
            if (record.id > 0)
                object.insert(key, record.id);
            break;
        case RecordFieldKind::Time: object.insert(key, LocalTimeText(record.time)); break;
        case RecordFieldKind::Text: object.insert(key, record.*field.text); break;
        case RecordFieldKind::Flag: object.insert(key, record.*field.flag); break;
        }
    }
    return object;
}

// A missing key is no error: it leaves 0, an empty text, false or an invalid time. The time goes
// back to UTC, so 17:05 at +08:00 becomes 09:05.
RadioRecord RecordFromJson(const QJsonObject &object)
{
    RadioRecord record;
    for (const RecordField &field : RecordFields()) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        switch (field.kind) {
        case RecordFieldKind::Id: record.id = value.toInteger(); break;
        case RecordFieldKind::Time:
            record.time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
            break;
        case RecordFieldKind::Text: record.*field.text = value.toString(); break;
        case RecordFieldKind::Flag: record.*field.flag = value.toBool(); break;
        }
    }
    return record;
}

QStringList RecordCsvHeader()
{
    QStringList header;
    for (const RecordField &field : RecordFields())
        if (field.csvName)
            header << QLatin1String(field.csvName);
    return header;
}

// Skips the same fields as RecordCsvHeader; a different test here would shift cells under the
// wrong headings.
QStringList RecordCsvCells(const RadioRecord &r)
{
    QStringList cells;
    for (const RecordField &field : RecordFields()) {
        if (!field.csvName)
            continue;
        switch (field.kind) {
        case RecordFieldKind::Id: cells << QString::number(r.id); break;
        case RecordFieldKind::Time: cells << LocalTimeText(r.time); break;
        case RecordFieldKind::Text: cells << r.*field.text; break;
        case RecordFieldKind::Flag:
            cells << QLatin1String(r.*field.flag ? field.csvWords.yes : field.csvWords.no);
            break;
        }
    }
    return cells;
}

QByteArray RecordsCsv(const QList<RadioRecord> &records)
{
    const auto line = [](const QStringList &cells) {
        QStringList shown;
        for (const QString &cell : cells)
            shown << SpreadsheetText(cell);
        return CsvLine(shown).toUtf8() + "\r\n";
    };
    // An empty list still gives the BOM and the header line.
    QByteArray text = "\xEF\xBB\xBF" + line(RecordCsvHeader());
    for (const RadioRecord &r : records)
        text += line(RecordCsvCells(r));
    return text;
}

} // namespace xiema
