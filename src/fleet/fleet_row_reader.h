#pragma once
// The row reader: a rows file (a CSV or a workbook's sheet) read a record at a time, each row
// checked against the radio's field rules and kept as a FleetRow, every problem at its cell.
#include "sheets/csv_table.h"
#include "fleet/fleet_plan.h"

#include <QByteArray>
#include <QIODevice>

namespace xiema {

// The rows file's cells: a workbook (a zip, or a file named .xlsx) by its first visible sheet,
// anything else as CSV text; with `sink`, each record as it is read.
// With `choice`, the rows are kept as CellKeeper keeps them, within the sheet's bounds.
SheetTable ReadRowsTable(const QString &path, QByteArray bytes, const SheetRowSink *sink = nullptr,
                       const ColumnChoice *choice = nullptr);
// The columns a plan reads: those a header names by one of the rows' column names.
const ColumnChoice &PlanColumns();

// What the summary tells of the rows file besides its rows.
struct RowsFileRead {
    QString sheet;
    QStringList otherSheets;
    QChar separator;
};

// The rows of the file at `path` checked for the parts the profile names and appended to
// `plan.rows`; the header's and the rows' problems to `problems`, the ignored columns to `notes`.
// A table that cannot be read leaves no rows.
// `file` is the rows file opened for reading: a workbook is read whole (its parts are found from
// its end), a CSV a piece at a time.
void ReadPlanRows(const QString &path, QIODevice &file, const FleetProfile &parts, FleetPlan &plan,
                  QList<PlanProblem> &problems, QList<PlanProblem> &notes, RowsFileRead &read);

} // namespace xiema
