#pragma once
// The rows' columns as a dealer names them in a header (English or Chinese, any letter case), and
// the header of a rows file read against a profile: which cell holds which column, the names that
// look like a needed column misspelt, and the columns that are left out.
#include "sheets/csv_table.h"
#include "fleet/fleet_profile.h"
#include "fleet/fleet_types.h"
#include "fleet/plan_problem.h"

#include <QMap>
#include <QString>

namespace xiema {

// The rows' columns, by every name a dealer may give them (in lower case, English or Chinese), to
// the column each stands for: account, password, phone or id, and serial (the radio's own number,
// a column any plan may have).
const QMap<QString, QString> &FleetColumnNames();

// A column as messages name it: "账号", and on the command line "account (账号)".
Message ColumnName(const QString &column);

// The column a header cell names, by any of its names in any letter case; empty for none.
QString ColumnOf(const QString &headerText);
// The part of the profile a column's values are written by ("main" or "gps"), and whether the
// profile has that part. The serial column belongs to no part.
Part PartOf(const QString &column);
bool PartNamed(const FleetProfile &parts, Part part);

// Whether any cell of the header names a known column.
bool HasKnownColumn(const SheetRow &header);

// What the header says: the known columns by cell, the unknown ones that look like a needed column
// misspelt (problems), and the rest that are left out (notes).
struct HeaderRead {
    QMap<QString, qsizetype> index; // column -> cell
    bool valid = true;
    QList<PlanProblem> problems;
    QList<PlanProblem> notes;
};
HeaderRead ReadHeader(const QString &path, const SheetTable &table, const FleetProfile &parts);

// Where a cell (k, 0-based) of a record is: a workbook's cell as the spreadsheet names it, a CSV's
// by its row and its column's header; and where the whole record is.
Message CellPlace(const QString &path, const SheetTable &table, const SheetRow &record, qsizetype k);
Message RowPlace(const QString &path, const SheetTable &table, const SheetRow &record);

} // namespace xiema
