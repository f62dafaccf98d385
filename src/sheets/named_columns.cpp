/*
 * Reads a CSV once into a header and its rows, then answers lookups by row number and column name;
 * when the header's line is 0 it stays empty.
 */
#include "sheets/named_columns.h"

namespace xiema {

NamedColumns::NamedColumns(const QByteArray &bytes)
{
    SheetTable table = ParseCsv(bytes);
    if (table.header.line == 0)
        return;
    for (const SheetCell &cell : table.header.cells)
        header_ << cell.text;
    // Of two columns with the same trimmed name, the later replaces the earlier.
    for (qsizetype i = 0; i < header_.size(); ++i)
        columns_.insert(header_[i].trimmed(), i);
    lines_ = std::move(table.rows);
}

QString NamedColumns::cell(qsizetype line, const QString &name) const
{
    const auto column = columns_.constFind(name);
    if (column == columns_.cend() || line < 0 || line >= lines_.size())
        return {};
    const SheetCell *cell = RecordCell(lines_[line], *column);
    return cell ? cell->text : QString();
}

} // namespace xiema
