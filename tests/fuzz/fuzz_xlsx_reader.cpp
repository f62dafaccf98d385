// Arbitrary bytes as a workbook: read or refused with one problem, never more cells than allowed.
#include "sheets/xlsx_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const xiema::XlsxLimits limits{8 << 20, 20'000};
    const xiema::SheetTable table = xiema::ReadXlsx(bytes, limits);
    if (table.problems.size() > 1 || (!table.problems.isEmpty() && (table.header.line != 0 || !table.rows.isEmpty())))
        __builtin_trap();
    qint64 cells = table.header.cells.size();
    int lastLine = table.header.line;
    for (const xiema::SheetRow &record : table.rows) {
        cells += record.cells.size();
        // Rows come in the sheet's order, each at its own row number.
        if (record.line <= lastLine || record.line > 1'048'576)
            __builtin_trap();
        lastLine = record.line;
        for (qsizetype k = 0; k < record.cells.size(); ++k) {
            if (record.cells[k].column != k + 1 || record.cells[k].line != record.line)
                __builtin_trap();
        }
    }
    if (cells > limits.cells)
        __builtin_trap();
    return 0;
}
