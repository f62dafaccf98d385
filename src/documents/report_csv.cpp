/*
 * Parses a report's CSV once, in the constructor, and then answers lookups by line and column
 * name. ParseRecords splits the text into records; the constructor takes the first off as the
 * header and maps each trimmed name to its position, which cell() uses. Lines keep the length they
 * had in the file, so cell() checks both the line and the cell position.
 */
#include "documents/report_csv.h"

namespace xiema::documents {

namespace {

// RFC 4180 records; a quoted cell may hold separators, quotes (doubled) and line breaks.
QList<QStringList> ParseRecords(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString cell;
    bool quoted = false;
    bool any = false; // something of the record seen
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                // The quotes end but the cell does not: it runs on to the next separator, so "ab"c
                // reads as abc.
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            record << cell;
            cell.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            // A blank line leaves `any` false and is skipped, while a line holding only "" is kept
            // as a record of one empty cell.
            if (any || !cell.isEmpty()) {
                record << cell;
                records << record;
            }
            record.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.isEmpty()) {
        record << cell;
        records << record;
    }
    return records;
}

} // namespace

ReportCsv::ReportCsv(const QByteArray &text)
{
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    lines_ = ParseRecords(QString::fromUtf8(bytes));
    if (lines_.isEmpty())
        return;
    header_ = lines_.takeFirst();
    // For a name given twice the last column wins: the header a,b,a maps a to 2.
    for (qsizetype i = 0; i < header_.size(); ++i)
        columns_.insert(header_[i].trimmed(), i);
}

QString ReportCsv::cell(qsizetype line, const QString &name) const
{
    const auto column = columns_.constFind(name);
    if (column == columns_.cend() || line < 0 || line >= lines_.size())
        return {};
    const QStringList &cells = lines_[line];
    return *column < cells.size() ? cells[*column] : QString();
}

} // namespace xiema::documents
