/*
 * Works out which column of a dealer's sheet holds which setting, and says where the header does
 * not fit the profile. ReadHeader indexes the known names first, then has the unknown ones sorted
 * into typos and ignored columns, drops the columns of parts the profile leaves out, and last
 * reports needed columns that are missing. Problems set `valid` to false; notes do not. The place
 * functions word a position by row and header text for a CSV, or by cell for a workbook.
 */
#include "fleet/fleet_columns.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace xiema {

// The values are the names the rest of the code works with, and several keys may share one. Code
// that walks the map therefore meets the same column more than once.
const QMap<QString, QString> &FleetColumnNames()
{
    // Keys in lower case: a header is matched whatever its letter case.
    static const QMap<QString, QString> names{
        {"account", "account"},
        {"password", "password"},
        {"account_password", "password"},
        {"phone", "phone"},
        {"terminal_phone", "phone"},
        {"id", "id"},
        {"terminal_id", "id"},
        {QStringLiteral("账号"), "account"},
        {QStringLiteral("密码"), "password"},
        {QStringLiteral("账号密码"), "password"},
        {QStringLiteral("手机号"), "phone"},
        {QStringLiteral("终端手机号"), "phone"},
        {QStringLiteral("终端id"), "id"},
        // The radio's own number, under any of the names its label gives it.
        {"serial", "serial"},
        {"sn", "serial"},
        {"meid", "serial"},
        {"imei", "serial"},
        {"esn", "serial"},
        {QStringLiteral("机身号"), "serial"},
        {QStringLiteral("串号"), "serial"},
        {QStringLiteral("序列号"), "serial"},
    };
    return names;
}

Message ColumnName(const QString &column)
{
    static const QMap<QString, Message> names{
        {"account", {QStringLiteral("账号"), QStringLiteral("account (账号)")}},
        {"password", {QStringLiteral("密码"), QStringLiteral("password (密码)")}},
        {"phone", {QStringLiteral("终端手机号"), QStringLiteral("phone (终端手机号)")}},
        {"id", {QStringLiteral("终端ID"), QStringLiteral("id (终端ID)")}},
        {"serial", {QStringLiteral("机身号"), QStringLiteral("serial (机身号)")}}};
    // A column not listed here is shown under its own name in both languages.
    return names.value(column, {column, column});
}

// Trimming and lower case come first, so " Terminal_ID " and "终端ID" both give "id". An unknown
// header gives an empty string, which callers test for.
QString ColumnOf(const QString &headerText)
{
    return FleetColumnNames().value(headerText.trimmed().toLower());
}

// Everything but account and password counts as GPS, "serial" included. Code that asks whether a
// part needs a column must therefore leave serial out itself.
Part PartOf(const QString &column)
{
    return column == u"account" || column == u"password" ? Part::Main : Part::Gps;
}

bool PartNamed(const FleetProfile &parts, Part part)
{
    return part == Part::Main ? parts.main.has_value() : parts.gps.has_value();
}

// One known name is enough; duplicates and missing columns are left to ReadHeader.
bool HasKnownColumn(const SheetRow &header)
{
    return std::any_of(header.cells.begin(), header.cells.end(), [](const SheetCell &c) { return !ColumnOf(c.text).isEmpty(); });
}

// `k` counts cells from 0, while the places shown count from 1: in a workbook k = 2 is column 3,
// shown as C.
Message CellPlace(const QString &path, const SheetTable &table, const SheetRow &record, qsizetype k)
{
    if (!table.sheet.isEmpty())
        return SamePlace(TablePlace(path, table, record.line, int(k + 1)));
    // A row may be longer than the header, or stand under a blank header cell. The place then
    // falls back to the cell's number: k = 5 gives "cell 6".
    const QString header = k >= 0 && k < table.header.cells.size() ? table.header.cells[k].text.trimmed() : QString();
    return CsvRowPlace(path, record.row, header.isEmpty() ? QStringLiteral("cell %1").arg(k + 1) : header);
}

Message RowPlace(const QString &path, const SheetTable &table, const SheetRow &record)
{
    // Column 0 asks TablePlace for the whole row.
    return table.sheet.isEmpty() ? CsvRowPlace(path, record.row) : SamePlace(TablePlace(path, table, record.line, 0));
}

// Where a header cell is: a CSV's by its row and text, a workbook's by its cell.
Message HeaderCellPlace(const QString &path, const SheetTable &table, const SheetCell &cell)
{
    return table.sheet.isEmpty() ? CsvRowPlace(path, table.header.row, cell.text.trimmed())
                                 : SamePlace(TablePlace(path, table, cell.line, cell.column));
}

// The header's columns of no known name: one close to a needed column that is missing is told as
// a typo (and `suggested`), any other is the dealer's own column, ignored and returned.
QStringList TellUnknownColumns(const SheetRow &header, const QList<qsizetype> &unknown, const FleetProfile &parts,
                               const std::function<Message(const SheetCell &)> &place, HeaderRead &read,
                               QSet<QString> &suggested)
{
    QStringList ignored;
    for (const qsizetype k : unknown) {
        const SheetCell &cell = header.cells[k];
        const QString name = cell.text.trimmed();
        // The candidates are built anew for each unknown cell because `suggested` grows on the
        // way. Only columns that the profile needs, the index lacks and no earlier typo has
        // claimed take part, in all their spellings. Once "terminal_id" was suggested, no spelling
        // of "id" is offered to a later cell.
        QStringList candidates;
        for (auto it = FleetColumnNames().begin(); it != FleetColumnNames().end(); ++it) {
            // The number column is the dealer's choice: a name near one of its short names is not a typo.
            if (*it != u"serial" && PartNamed(parts, PartOf(*it)) && !read.index.contains(*it) && !suggested.contains(*it))
                candidates << it.key();
        }
        const QString closest = Closest(name.toLower(), candidates);
        if (closest.isEmpty()) {
            ignored << name;
            continue;
        }
        // The column's own name is stored, not the spelling that matched, because ReadHeader looks
        // it up by that name and then does not report the same column as missing as well.
        suggested.insert(FleetColumnNames()[closest]);
        // The map's keys are in lower case for matching; the dealer is shown the usual spelling.
        const QString suggestion = closest == QStringLiteral("终端id") ? QStringLiteral("终端ID") : closest;
        const Message meant = DidYouMean(suggestion);
        read.problems.append({place(cell), {QStringLiteral("未知的列 %1%2").arg(name, meant.zh),
                              QStringLiteral("unknown column %1%2").arg(name, meant.en)}});
        // A likely typo makes the header invalid, since a needed column would go unread; an
        // ignored column does not.
        read.valid = false;
    }
    return ignored;
}

// Columns of a part the profile leaves out, noted and dropped from the index: a dealer may
// program only the main settings from a full sheet.
void TellLeftOutParts(const SheetRow &header, const FleetProfile &parts, bool csv, const Message &headerPlace,
                      HeaderRead &read)
{
    const std::pair<Part, QString> partNames[]{{Part::Main, QStringLiteral("主要设置")}, {Part::Gps, QStringLiteral("GPS设置")}};
    for (const auto &[part, partZh] : partNames) {
        if (PartNamed(parts, part))
            continue;
        QStringList given;
        for (const QString &column : {QStringLiteral("account"), QStringLiteral("password"), QStringLiteral("phone"), QStringLiteral("id")}) {
            // take() both gives the position for the note and removes the entry, so whoever reads
            // the index finds no column of a part that was left out. Serial is not in this list
            // and stays indexed whatever the parts are.
            if (PartOf(column) == part && read.index.contains(column))
                given << header.cells[read.index.take(column)].text.trimmed();
        }
        if (!given.isEmpty()) {
            const QString partShown = part == Part::Gps ? QStringLiteral("GPS") : partZh;
            read.notes.append({headerPlace,
                               {QStringLiteral("%1中有 %2 列,但未勾选 %3").arg(csv ? QStringLiteral("CSV ") : QStringLiteral("表格"), partShown, partZh),
                               QStringLiteral("the rows have %1 columns (%2) but the profile has no [%3]; they are ignored")
                                   .arg(part == Part::Gps ? QStringLiteral("GPS") : QStringLiteral("main"), given.join(QStringLiteral(", ")),
                                        PartName(part))}});
        }
    }
}

HeaderRead ReadHeader(const QString &path, const SheetTable &table, const FleetProfile &parts)
{
    HeaderRead read;
    const SheetRow &header = table.header;
    const auto place = [&](const SheetCell &c) { return HeaderCellPlace(path, table, c); };
    const bool csv = table.sheet.isEmpty();
    // Unknown cells wait until the whole header is indexed, because whether one is a typo depends
    // on what is missing. In "acount,account" the first is no typo for account, as the second cell
    // supplies it.
    QList<qsizetype> unknown;
    for (qsizetype k = 0; k < header.cells.size(); ++k) {
        const SheetCell &cell = header.cells[k];
        if (cell.text.trimmed().isEmpty())
            continue; // an empty column, as a spreadsheet leaves after the last one used
        const QString column = ColumnOf(cell.text);
        if (column.isEmpty()) {
            unknown << k;
            continue;
        }
        // Two spellings of one column are a repeat too: in "id,phone,终端ID" the third cell repeats
        // column 1. The first stays in the index, and the message counts from 1, hence first + 1.
        if (read.index.contains(column)) {
            const qsizetype first = read.index[column];
            read.problems.append({place(cell),
                                  {QStringLiteral("%1 列与第 %2 列 (%3) 重复")
                                      .arg(cell.text)
                                      .arg(first + 1)
                                      .arg(header.cells[first].text),
                                  QStringLiteral("column %1 repeats column %2 (%3)")
                                      .arg(cell.text)
                                      .arg(first + 1)
                                      .arg(header.cells[first].text)}});
            read.valid = false;
            continue;
        }
        read.index.insert(column, k);
    }
    QSet<QString> suggested;
    // This must run before the check for missing columns below, which relies on `suggested` being
    // filled.
    const QStringList ignored = TellUnknownColumns(header, unknown, parts, place, read, suggested);
    const Message headerPlace = RowPlace(path, table, header);
    if (!ignored.isEmpty())
        read.notes.append(
            {headerPlace, {QStringLiteral("忽略的列: %1").arg(ignored.join(QStringLiteral(", "))),
             QStringLiteral("ignored columns (not written to any radio): %1").arg(ignored.join(QStringLiteral(", ")))}});
    TellLeftOutParts(header, parts, csv, headerPlace, read);
    // Serial is absent from this list, so a sheet without it is accepted. With only the main part
    // in the profile, a header of just "account" gives one problem, for password; phone and id are
    // not asked for.
    for (const QString &column : {QStringLiteral("account"), QStringLiteral("password"), QStringLiteral("phone"), QStringLiteral("id")}) {
        const Part part = PartOf(column);
        if (PartNamed(parts, part) && !read.index.contains(column) && !suggested.contains(column)) {
            read.problems.append({headerPlace,
                                  {QStringLiteral("缺少%1列 (%2需要)").arg(ColumnName(column).zh, part == Part::Main ? QStringLiteral("主要设置") : QStringLiteral("GPS设置")),
                                  QStringLiteral("no %1 column, which [%2] needs").arg(ColumnName(column).en, PartName(part))}});
            read.valid = false;
        }
    }
    return read;
}

} // namespace xiema
