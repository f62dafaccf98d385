#pragma once
// The sheet of an .xlsx workbook that a spreadsheet opens on, as a table of cells with each cell's
// row and column as the spreadsheet shows them, and each cell's text as the sheet shows it: a
// number through its number format where that leaves no doubt, else marked as doubtful (see
// CellDoubt). Hidden sheets are never read; hidden rows and columns are marked. A workbook beyond
// sane bounds (a zip bomb, a crafted part) is refused, most before anything is unpacked.
#include "sheets/csv_table.h"

#include <QByteArray>

namespace xiema {

struct XlsxLimits {
    qint64 entryBytes = 64ll << 20; // what one part of the workbook may unpack to; read with a
                                    // column choice, the sheet's part is bounded by sheetBytes
    qint64 cells = 4'000'000;       // without a column choice: cells of the sheet, empty ones in
                                    // between counted
    qint64 sharedStrings = 1'000'000;
    qint64 sharedText = 16'000'000; // characters of all the shared strings together
    qint64 quietRun = 1'000'000;    // elements in a row that hold no value (blank cells, empty rows)
    // With a column choice the sheet's part is read as it unpacks, bounded by its rows, not its
    // bytes: only a part beyond any sheet of that many rows is refused at once.
    qint64 sheetBytes = 1ll << 30;
    int rows = MaxSheetRows;        // rows holding a value
};

// A zip archive's first bytes: what a workbook is, whatever its file is called.
inline bool LooksLikeXlsx(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// The first visible sheet, or the active one when the workbook names a visible sheet active. The
// table's `sheet` is its name, `otherSheets` the other visible ones; a workbook that cannot be read
// is one problem at line 0. With `sink`, rows go to it as they are read, as ParseCsv's do.
// With `choice`, the rows after the header are kept as CellKeeper keeps them.
SheetTable ReadXlsx(const QByteArray &bytes, const XlsxLimits &limits = {}, const SheetRowSink *sink = nullptr,
                  const ColumnChoice *choice = nullptr);

} // namespace xiema
