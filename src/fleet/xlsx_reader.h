#pragma once
// The first sheet of an .xlsx workbook as a table of cells, with each cell's row and column as
// the spreadsheet shows them: text cells (shared or inline), numbers as the cell holds them, empty
// cells left empty; styles and merged cells play no part. A workbook that would unpack to more than
// a sane size or number of cells (a zip bomb) is refused before it is unpacked.
#include "csv_table.h"

#include <QByteArray>

namespace xiema {

struct XlsxLimits {
    qint64 entryBytes = 256ll << 20; // what one part of the workbook may unpack to
    qint64 cells = 4'000'000;        // cells of the sheet, empty ones in between counted
};

// A zip archive's first bytes: what a workbook is, whatever its file is called.
inline bool LooksLikeXlsx(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// The table's `sheet` is the sheet's name; a workbook that cannot be read is one problem at line 0.
// With `sink`, rows go to it as they are read, as ParseCsv's do.
CsvTable ReadXlsx(const QByteArray &bytes, const XlsxLimits &limits = {}, const CsvRecordSink *sink = nullptr);

} // namespace xiema
