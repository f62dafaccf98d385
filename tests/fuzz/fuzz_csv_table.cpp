// Arbitrary bytes through the rows reader: decoded as UTF-8 or GB18030 or refused, and every cell
// kept at a place inside the text.
#include "sheets/csv_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const xiema::SheetTable table = xiema::ParseCsv(bytes);
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 1;
    QList<xiema::SheetRow> records = table.rows;
    if (table.header.line != 0)
        records.prepend(table.header);
    for (const xiema::SheetRow &record : records) {
        // A row as a spreadsheet numbers it takes one line at least.
        if (record.line < 1 || record.line > lines || record.row < 1 || record.row > record.line)
            __builtin_trap();
        for (const xiema::SheetCell &cell : record.cells) {
            if (cell.line < record.line || cell.line > lines || cell.column < 1)
                __builtin_trap();
        }
    }
    for (const xiema::SheetProblem &p : table.problems) {
        if (p.line < 1 || p.line > lines || p.what.zh.isEmpty() || p.what.en.isEmpty())
            __builtin_trap();
    }
    return 0;
}
