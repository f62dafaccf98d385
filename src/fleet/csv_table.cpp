/*
 * Reads CSV bytes into a table whose cells remember their line and column, and writes single lines
 * back. ParseCsv turns away input that fails the UTF-8 check with one problem and no rows;
 * otherwise Parser goes through the text one character at a time. Finished cells gather in a
 * record, finished records in a list, and the first of these becomes the header. Quoting mistakes
 * are noted as problems and the reading goes on.
 */
#include "csv_table.h"

#include <QStringDecoder>

namespace xiema {

namespace {

bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// The first line that is not UTF-8: a spreadsheet on a Chinese system saves GBK unless told
// otherwise, and a guessed decoding would put wrong accounts into radios.
int FirstLineNotUtf8(const QByteArray &data)
{
    int line = 1;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // Cutting at line feeds never splits a character, as that byte does not occur inside a
        // multi-byte UTF-8 sequence.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString ignored = decoder.decode(QByteArrayView(data).sliced(start, end - start));
        if (decoder.hasError())
            return line;
        ++line;
        start = end + 1;
    }
    return 0;
}

// Holds a reference to the text, which must outlive it, and is good for one Run(). The position i_
// is a member because Take() moves it past the second character of a "" or CRLF pair.
class Parser {
public:
    explicit Parser(const QString &text) : text_(text) {}

    CsvTable Run()
    {
        for (i_ = 0; i_ < text_.size(); ++i_)
            Take(text_[i_]);
        // An open quote swallows the rest of the file, so the problem names where it was opened,
        // not where the text ended.
        if (state_ == State::InQuotes)
            table_.problems.append({quoteLine_, quoteColumn_,
                                    QStringLiteral("the quote opened here is never closed")});
        if (cell_.line != 0 || !record_.cells.isEmpty())
            FinishRecord();
        if (!records_.isEmpty()) {
            table_.header = records_.takeFirst();
            table_.rows = records_;
        }
        return table_;
    }

private:
    enum class State { Start, Plain, InQuotes, AfterQuotes };

    void Take(QChar ch)
    {
        if (cell_.line == 0) {
            cell_.line = line_;
            cell_.column = column_;
            if (record_.cells.isEmpty())
                record_.line = line_;
        }
        const bool lineEnd = ch == u'\n' || ch == u'\r';
        if (lineEnd) {
            if (ch == u'\r' && i_ + 1 < text_.size() && text_[i_ + 1] == u'\n')
                ++i_;
            // Inside quotes a line break belongs to the cell, stored as a single line feed in
            // whatever form it came; line_ still counts it, so later places match the file.
            if (state_ == State::InQuotes)
                cell_.text += u'\n';
            else
                FinishRecord();
            ++line_;
            column_ = 1;
            return;
        }
        switch (state_) {
        case State::InQuotes:
            if (ch == u'"' && i_ + 1 < text_.size() && text_[i_ + 1] == u'"') {
                cell_.text += u'"';
                ++i_;
                ++column_;
            } else if (ch == u'"') {
                state_ = State::AfterQuotes;
            } else {
                cell_.text += ch;
            }
            break;
        case State::AfterQuotes:
            if (ch == u',') {
                FinishCell();
            } else if (!IsBlank(ch) && !strayReported_) {
                // Only the first stray character of a cell is reported, and none of them joins the
                // text: "a" b c gives the cell a and one problem, placed at b.
                table_.problems.append({line_, column_,
                                        QStringLiteral("text after a closing quote; write a quote inside a "
                                                       "quoted cell as two quotes \"\"")});
                strayReported_ = true;
            }
            break;
        case State::Start:
            // A quote opens a quoted cell only at the start or after blanks, which are then
            // dropped. After other text it is an ordinary character: 5"x stays as it is.
            if (ch == u'"') {
                quoted_ = true;
                state_ = State::InQuotes;
                cell_.text.clear();
                quoteLine_ = line_;
                quoteColumn_ = column_;
                break;
            }
            // Blanks leave the state at Start, so that a quote after them can still open the cell.
            if (!IsBlank(ch) && ch != u',')
                state_ = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (ch == u',')
                FinishCell();
            else
                cell_.text += ch;
            break;
        }
        // Columns count characters, not UTF-16 halves of one.
        if (!ch.isHighSurrogate())
            ++column_;
    }

    void FinishCell()
    {
        if (!quoted_)
            cell_.text = cell_.text.trimmed();
        record_.cells.append(cell_);
        anyQuoted_ = anyQuoted_ || quoted_;
        cell_ = {};
        cell_.line = line_;
        cell_.column = column_ + 1; // the cell after a comma starts right after it
        quoted_ = false;
        strayReported_ = false;
        state_ = State::Start;
    }

    void FinishRecord()
    {
        FinishCell();
        // Lines such as ",," are dropped, but one quoted cell, even "", keeps the record.
        bool empty = !anyQuoted_;
        for (const CsvCell &c : record_.cells)
            empty = empty && c.text.isEmpty();
        if (!empty)
            records_.append(record_);
        record_ = {};
        // This puts the cell's line back to 0, the mark that Take() and Run() read as not begun.
        cell_ = {};
        anyQuoted_ = false;
    }

    const QString &text_;
    qsizetype i_ = 0;
    int line_ = 1;
    int column_ = 1;
    State state_ = State::Start;
    CsvCell cell_;
    CsvRecord record_;
    bool quoted_ = false;
    bool anyQuoted_ = false;
    bool strayReported_ = false;
    int quoteLine_ = 0;
    int quoteColumn_ = 0;
    QList<CsvRecord> records_;
    CsvTable table_;
};

} // namespace

CsvTable ParseCsv(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (const int line = FirstLineNotUtf8(data)) {
        CsvTable table;
        table.problems.append({line, 0, QStringLiteral("the file is not UTF-8 text; save it again as "
                                                       "\"CSV UTF-8\" (逗号分隔, UTF-8)")});
        return table;
    }
    const QString text = QString::fromUtf8(data);
    return Parser(text).Run();
}

QString CsvLine(const QStringList &cells)
{
    QStringList out;
    for (const QString &cell : cells) {
        // Blanks at either end need quotes too, because the parser trims unquoted cells. A cell
        // holding a"b is written as "a""b".
        const bool plain = !cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n')
                           && !cell.contains(u'\r') && cell.trimmed() == cell;
        out.append(plain ? cell : u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"');
    }
    return out.join(u',');
}

} // namespace xiema
