#pragma once
// Records as the operator reads them outside the windows: JSON, and CSV that a spreadsheet on a
// Chinese PC opens right (UTF-8 with a BOM). Times are local, with their offset from UTC.
#include "sheets/csv_table.h"
#include "records/radio_record.h"

#include <QByteArray>
#include <QJsonObject>

namespace xiema {

// "2026-12-16T17:05:09.120+08:00"
QString LocalTimeText(const QDateTime &time);
// The record, every value named; the time in local time with its offset.
QJsonObject RecordJson(const RadioRecord &record);
RadioRecord RecordFromJson(const QJsonObject &object);

QStringList RecordCsvHeader();
QStringList RecordCsvCells(const RadioRecord &record);
// The BOM, the header and one line per record, lines ended by CR LF as spreadsheets write them;
// no cell runs as a formula.
QByteArray RecordsCsv(const QList<RadioRecord> &records);

} // namespace xiema
