#include "sheets/csv_table.h"

#include "sheets/gb18030_decoder.h"
#include "sheets/file_place.h"
#include "sheets/text_decoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace xiema {

namespace {

bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// The separator the first line holds most of, outside quotes: a comma unless semicolons or tabs
// outnumber it (Excel's CSV in locales with a decimal comma, a sheet pasted into a text file).
QChar DetectSeparator(QStringView text)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const QChar ch : text) {
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && (ch == u'\n' || ch == u'\r'))
            break;
        else if (!quoted)
            ch == u',' ? ++commas : ch == u';' ? ++semicolons : ch == u'\t' ? ++tabs : 0;
    }
    if (semicolons > commas && semicolons >= tabs)
        return u';';
    if (tabs > commas && tabs > semicolons)
        return u'\t';
    return u',';
}

// ="007", or "=""007""" quoted: a formula of one text, which a spreadsheet shows as the text. Quotes
// inside it are doubled; anything else (="a"&"b", =A1) is no such text and stays as it is.
void UnwrapTextFormula(QString &text)
{
    if (text.size() < 3 || !text.startsWith(u"=\"") || !text.endsWith(u'"'))
        return;
    const QStringView inner = QStringView(text).sliced(2, text.size() - 3);
    QString shown;
    shown.reserve(inner.size());
    for (qsizetype k = 0; k < inner.size(); ++k) {
        if (inner[k] == u'"' && (k + 1 >= inner.size() || inner[k + 1] != u'"'))
            return;
        if (inner[k] == u'"')
            ++k;
        shown += inner[k];
    }
    text = std::move(shown);
}

bool AllSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
}

class Parser {
public:
    Parser(const SheetRowSink *sink, bool asShown, const ColumnChoice *choice)
        : sink_(sink), asShown_(asShown), bounded_(choice != nullptr), keeper_(choice)
    {
    }

    bool stopped() const { return stopped_; }

    // A piece of the text, in order. The characters at its end whose meaning hangs on what comes
    // next (a carriage return, a run of quotes: one closes a cell, two are a quote) wait for the
    // next piece.
    void Feed(QStringView piece, bool last)
    {
        if (stopped_)
            return;
        text_ = carry_;
        text_.append(piece);
        carry_.clear();
        qsizetype keep = text_.size();
        while (!last && keep > 0 && (text_[keep - 1] == u'\r' || text_[keep - 1] == u'"'))
            --keep;
        if (keep < text_.size()) {
            carry_ = text_.sliced(keep);
            text_.truncate(keep);
        }
        if (!separatorKnown_) {
            // The first line decides the separator: nothing is read before it is whole.
            if (!last && !text_.contains(u'\n') && !text_.contains(u'\r')) {
                carry_ = text_ + carry_;
                return;
            }
            separator_ = DetectSeparator(text_);
            table_.separator = separator_;
            separatorKnown_ = true;
        }
        for (i_ = 0; i_ < text_.size() && !stopped_; ++i_) {
            TakeRun();
            if (i_ < text_.size())
                Take(text_[i_]);
        }
    }

    SheetTable Finish()
    {
        if (stopped_)
            return table_;
        if (state_ == State::InQuotes)
            table_.problems.append(
                {quoteLine_,
                 quoteColumn_,
                 {QStringLiteral("这里开始的引号没有结束"), QStringLiteral("the quote opened here is never closed")}});
        if (cell_.line != 0 || !record_.cells.isEmpty())
            FinishRecord();
        if (!records_.isEmpty()) {
            table_.header = records_.takeFirst();
            table_.rows = std::move(records_);
        }
        return table_;
    }

private:
    enum class State { Start, Plain, InQuotes, AfterQuotes };

    // The characters of a cell up to the next that means something (a line end, a separator, a
    // quote) go in at once: a cell of one run is one string of its own size.
    void TakeRun()
    {
        if (state_ == State::Start) {
            // A cell's first character that is text makes it plain, as Take would.
            const QChar first = text_[i_];
            if (first == u'"' || IsBlank(first) || first == separator_ || first == u'\n' || first == u'\r')
                return;
            state_ = State::Plain;
        } else if (state_ != State::Plain && state_ != State::InQuotes) {
            return;
        }
        if (cell_.line == 0) {
            cell_.line = line_;
            cell_.column = column_;
            if (record_.cells.isEmpty())
                record_.line = line_;
        }
        const qsizetype start = i_;
        qsizetype columns = 0;
        for (; i_ < text_.size(); ++i_) {
            const QChar ch = text_[i_];
            if (ch == u'\n' || ch == u'\r' || ch == u'"' || ch == separator_)
                break;
            if (!ch.isHighSurrogate())
                ++columns;
        }
        if (i_ == start)
            return;
        const QStringView run = QStringView(text_).sliced(start, i_ - start);
        if (cell_.text.isEmpty())
            cell_.text = run.toString();
        else
            cell_.text.append(run);
        column_ += int(columns);
        CheckLength();
    }

    // A cell beyond a spreadsheet's own limit is no sheet a dealer saved: read no further.
    void CheckLength()
    {
        if (bounded_ && cell_.text.size() > MaxCellText)
            Stop(cell_.line, cell_.column,
                 {QStringLiteral("单元格超过 %1 个字符 (表格软件单元格的上限)").arg(MaxCellText),
                  QStringLiteral("a cell longer than %1 characters, more than a spreadsheet's cell holds")
                      .arg(MaxCellText)});
    }

    void Stop(int line, int column, const Message &why)
    {
        table_.problems.append({line, column, why});
        stopped_ = true;
    }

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
            if (ch == separator_) {
                FinishCell();
            } else if (!IsBlank(ch) && !strayReported_) {
                table_.problems.append({line_,
                                        column_,
                                        {QStringLiteral("结束引号后还有文字: 引号内的引号应写成两个 \"\""),
                                         QStringLiteral("text after a closing quote; write a quote inside a "
                                                        "quoted cell as two quotes \"\"")}});
                strayReported_ = true;
            }
            break;
        case State::Start:
            if (ch == u'"') {
                quoted_ = true;
                state_ = State::InQuotes;
                cell_.text.clear();
                quoteLine_ = line_;
                quoteColumn_ = column_;
                break;
            }
            if (!IsBlank(ch) && ch != separator_)
                state_ = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (ch == separator_)
                FinishCell();
            else
                cell_.text += ch;
            break;
        }
        // Columns count characters, not UTF-16 halves of one.
        if (!ch.isHighSurrogate())
            ++column_;
        CheckLength();
    }

    // Blanks around a cell are kept, quoted or not: whether they may reach a radio is the plan's
    // matter, and the same cell read from a workbook has them too.
    void FinishCell()
    {
        if (asShown_ && cell_.text.startsWith(u'='))
            UnwrapTextFormula(cell_.text);
        anyQuoted_ = anyQuoted_ || quoted_;
        anyFilled_ = anyFilled_ || !std::all_of(cell_.text.begin(), cell_.text.end(), IsBlank);
        cell_.index = cells_++;
        if (bounded_ && cells_ > MaxSheetColumns)
            Stop(record_.line, 0,
                 {QStringLiteral("这一行超过 %1 格, 比表格的列还多").arg(MaxSheetColumns),
                  QStringLiteral("this line has more than %1 cells, more than a sheet has columns")
                      .arg(MaxSheetColumns)});
        else if (record_.chosen)
            keeper_.Offer(record_, std::move(cell_), AllSpace(cell_.text));
        else
            record_.cells.append(std::move(cell_));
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
        if (stopped_)
            return;
        record_.row = ++rows_;
        if (anyQuoted_ || anyFilled_) {
            if (width_ < 0) {
                width_ = record_.cells.size();
                keeper_.Header(record_);
            }
            if (bounded_ && ++kept_ > MaxSheetRows + 1) {
                Stop(record_.line, 0,
                     {QStringLiteral("表格超过 %1 行").arg(MaxSheetRows),
                      QStringLiteral("the sheet has more than %1 rows").arg(MaxSheetRows)});
                return;
            }
            if (sink_)
                (*sink_)(table_, std::move(record_));
            else
                records_.append(std::move(record_));
        }
        // Rows are as wide as the first: one allocation per row, of the size it needs.
        record_ = {};
        record_.chosen = keeper_.choosing();
        record_.cells.reserve(record_.chosen ? keeper_.rowCells() : std::max<qsizetype>(width_, 0));
        cell_ = {};
        cells_ = 0;
        anyQuoted_ = false;
        anyFilled_ = false;
    }

    QString text_;
    QString carry_;
    const SheetRowSink *sink_ = nullptr;
    bool asShown_ = false;
    bool bounded_ = false;
    bool stopped_ = false;
    CellKeeper keeper_;
    int cells_ = 0; // of the record being read
    int kept_ = 0;  // records kept
    bool anyFilled_ = false;
    QChar separator_ = u',';
    bool separatorKnown_ = false;
    qsizetype width_ = -1;
    int rows_ = 0;
    qsizetype i_ = 0;
    int line_ = 1;
    int column_ = 1;
    State state_ = State::Start;
    SheetCell cell_;
    SheetRow record_;
    bool quoted_ = false;
    bool anyQuoted_ = false;
    bool strayReported_ = false;
    int quoteLine_ = 0;
    int quoteColumn_ = 0;
    QList<SheetRow> records_;
    SheetTable table_;
};

} // namespace

const SheetCell *RecordCell(const SheetRow &record, qsizetype k)
{
    if (!record.chosen)
        return k >= 0 && k < record.cells.size() ? &record.cells[k] : nullptr;
    for (const SheetCell &cell : record.cells) {
        if (cell.index == k)
            return &cell;
    }
    return nullptr;
}

void CellKeeper::Header(const SheetRow &header)
{
    if (!choice_)
        return;
    kinds_.clear();
    kinds_.reserve(size_t(header.cells.size()));
    for (const SheetCell &cell : header.cells)
        kinds_.push_back(AllSpace(cell.text) ? Kind::Stray : (*choice_)(cell.text) ? Kind::Keep : Kind::Drop);
    kept_ = std::count(kinds_.begin(), kinds_.end(), Kind::Keep);
    choosing_ = true;
}

SheetTable ParseCsv(QByteArray bytes, const SheetRowSink *sink, bool asShown, const ColumnChoice *choice)
{
    // Decoded a piece at a time into the parser: a large sheet is never held whole as text.
    QByteArrayView data(bytes);
    // Excel's "Unicode text": UTF-16 with its mark, cells separated by tabs.
    if (const auto utf16 = Utf16Mark(data)) {
        QStringDecoder decoder(*utf16);
        Parser parser(sink, asShown, choice);
        constexpr qsizetype Piece = 1 << 16;
        for (qsizetype at = 2; at < data.size() && !parser.stopped(); at += Piece)
            parser.Feed(QString(decoder.decode(data.sliced(at, std::min(Piece, data.size() - at)))), false);
        parser.Feed(QStringView(), true);
        if (!decoder.hasError())
            return parser.Finish();
        SheetTable table;
        table.problems.append(
            {1,
             0,
             {QStringLiteral("文件是损坏的 UTF-16 文字: 请在表格软件中另存为 CSV UTF-8"),
              QStringLiteral("the file is broken UTF-16 text; save it again from the spreadsheet as CSV UTF-8")}});
        return table;
    }
    if (LooksLikeUnmarkedUtf16(data)) {
        SheetTable table;
        table.problems.append(
            {1,
             0,
             {QStringLiteral("文件是没有字节顺序标记 (BOM) 的 UTF-16 文字: 请在表格软件中另存为 CSV UTF-8"),
              QStringLiteral("the file is UTF-16 text without its byte order mark; save it again from the "
                             "spreadsheet as CSV UTF-8")}});
        return table;
    }
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    if (bom)
        data = data.sliced(3);
    const bool utf8 = IsUtf8(data);
    const auto badText = [&bytes] {
        SheetTable table;
        table.problems.append({std::max(1, DecodeText(bytes).badLine), 0, NotText()});
        return table;
    };
    if (bom && !utf8)
        return badText();
    QStringDecoder utf8Decoder(QStringDecoder::Utf8);
    Gb18030Decoder gbDecoder;
    if (!utf8 && !gbDecoder.isValid())
        return badText();
    Parser parser(sink, asShown, choice);
    constexpr qsizetype Piece = 1 << 16;
    for (qsizetype at = 0; at < data.size() && !parser.stopped(); at += Piece) {
        const QByteArrayView piece = data.sliced(at, std::min(Piece, data.size() - at));
        parser.Feed(utf8 ? QString(utf8Decoder.decode(piece)) : gbDecoder.decode(piece), false);
    }
    if (!utf8)
        parser.Feed(gbDecoder.finish(), false);
    parser.Feed(QStringView(), true);
    if (utf8 ? utf8Decoder.hasError() : gbDecoder.hasError())
        return badText();
    return parser.Finish();
}

namespace {

// How many bytes at the end of `piece` begin a UTF-8 sequence that the next piece completes.
qsizetype Utf8Unfinished(QByteArrayView piece)
{
    for (qsizetype back = 1; back <= 3 && back <= piece.size(); ++back) {
        const uchar byte = uchar(piece[piece.size() - back]);
        if (byte < 0x80)
            return 0;
        if (byte >= 0xC0) {
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? back : 0;
        }
    }
    return 0;
}

} // namespace

SheetTable ParseCsvFile(QIODevice &file, const SheetRowSink *sink, const ColumnChoice *choice,
                      const std::function<void(qsizetype lineEnds)> &lineEnds)
{
    const qint64 start = file.pos();
    const QByteArray head = file.peek(64);
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    if (Utf16Mark(head) || LooksLikeUnmarkedUtf16(head) || file.isSequential()) {
        // Read whole: UTF-16 is read as it is, and a stream that cannot be read twice has no choice.
        const QByteArray bytes = file.readAll();
        lineEnds(bytes.count('\n'));
        return ParseCsv(bytes, sink, true, choice);
    }
    // First the text: UTF-8 through and through, or else GBK, decided before any cell is read.
    constexpr qint64 Piece = 1 << 20;
    QByteArray piece;
    QByteArray carry;
    bool utf8 = true;
    qsizetype ends = 0;
    bool first = true;
    while (true) {
        piece = carry + file.read(Piece);
        if (piece.size() == carry.size())
            break;
        QByteArrayView view(piece);
        if (first && bom)
            view = view.sliced(3);
        first = false;
        ends += view.count('\n');
        const qsizetype open = Utf8Unfinished(view);
        utf8 = utf8 && IsUtf8(view.first(view.size() - open));
        carry = view.last(open).toByteArray();
    }
    utf8 = utf8 && carry.isEmpty();
    if (!file.seek(start) || (!utf8 && bom)) {
        file.seek(start);
        return ParseCsv(file.readAll(), sink, true, choice); // says which line is wrong
    }
    lineEnds(ends);
    QStringDecoder utf8Decoder(QStringDecoder::Utf8);
    Gb18030Decoder gbDecoder;
    if (!utf8 && !gbDecoder.isValid())
        return ParseCsv(file.readAll(), sink, true, choice);
    Parser parser(sink, true, choice);
    if (bom)
        file.read(3);
    constexpr qint64 ParsedPiece = 1 << 16; // decoded and parsed: small pieces keep the room small
    while (!parser.stopped()) {
        piece = file.read(ParsedPiece);
        if (piece.isEmpty())
            break;
        parser.Feed(utf8 ? QString(utf8Decoder.decode(piece)) : gbDecoder.decode(piece), false);
    }
    if (!utf8)
        parser.Feed(gbDecoder.finish(), false);
    parser.Feed(QStringView(), true);
    if (!parser.stopped() && (utf8 ? utf8Decoder.hasError() : gbDecoder.hasError())) {
        file.seek(start);
        SheetTable table;
        table.problems.append({std::max(1, DecodeText(file.readAll()).badLine), 0, NotText()});
        return table;
    }
    return parser.Finish();
}

Message CsvRowPlace(const QString &file, int row, const QString &header)
{
    const QString cell = header.isEmpty() ? QString() : QStringLiteral(", ") + header;
    const QString name = FilePlace(file, 0, 0);
    return {name + QStringLiteral(": 第 %1 行").arg(row) + cell, name + QStringLiteral(": row %1").arg(row) + cell};
}

QString SheetColumnName(int column)
{
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString TablePlace(const QString &file, const SheetTable &table, int line, int column)
{
    if (table.sheet.isEmpty())
        return FilePlace(file, line, column);
    // A sheet name with blanks or signs is quoted, as in Excel's own formulas.
    const bool plain = std::all_of(table.sheet.begin(), table.sheet.end(), [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; });
    const QString sheet = plain ? table.sheet : u'\'' + QString(table.sheet).replace(u'\'', QStringLiteral("''")) + u'\'';
    QString where = FilePlace(file, 0, 0) + u':' + sheet + u'!';
    if (line <= 0)
        return FilePlace(file, 0, 0);
    if (column <= 0)
        return where + QStringLiteral("%1:%1").arg(line);
    return where + SheetColumnName(column) + QString::number(line);
}

QString SpreadsheetText(const QString &text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return u'\'' + text;
    return text;
}

QString CsvLine(const QStringList &cells)
{
    QStringList out;
    for (const QString &cell : cells) {
        const bool plain = !cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n')
                           && !cell.contains(u'\r') && cell.trimmed() == cell;
        out.append(plain ? cell : u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"');
    }
    return out.join(u',');
}

} // namespace xiema
