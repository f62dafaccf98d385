#include "sheets/xlsx_reader.h"

#include "sheets/number_format.h"
#include "sheets/workbook_xml.h"
#include "sheets/zip_archive.h"

#include "message/result.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace xiema {

namespace {

// Excel's own bounds: a reference beyond them is not a sheet a spreadsheet wrote.
constexpr int MaxRow = 1'048'576;
constexpr int MaxColumn = 16'384;

Message NotAWorkbook(const QString &why)
{
    return {QStringLiteral("不是可以读取的 .xlsx 表格 (%1): 请在表格软件中另存为 .xlsx 或 CSV").arg(why),
            QStringLiteral("not a readable .xlsx workbook (%1); save it again as .xlsx or CSV").arg(why)};
}

// Why a part stopped: a bound it passed is said as it is, anything else as an unreadable workbook.
Failure<Message> PartFailure(const WorkbookXml &xml)
{
    const Message why = xml.failure();
    if (why.en.startsWith(u"the workbook"))
        return Fail(why);
    return Fail(QStringLiteral("不是可以读取的 .xlsx 表格 (%1): 请在表格软件中另存为 .xlsx 或 CSV").arg(why.zh),
                QStringLiteral("not a readable .xlsx workbook (%1); save it again as .xlsx or CSV").arg(why.en));
}

char16_t Unit(QChar ch)
{
    return ch.unicode();
}

char16_t Unit(char ch)
{
    return uchar(ch);
}

// A number of the sheet's own (a row, a style, a shared string's index): plain digits are read
// directly, anything else as Qt reads it.
template <typename View>
qint64 ToNumber(View text, bool *ok)
{
    if (text.isEmpty()) { // an attribute the element does not have
        *ok = false;
        return 0;
    }
    if (text.size() <= 18) {
        qint64 n = 0;
        bool digits = true;
        for (const auto ch : text) {
            digits = digits && Unit(ch) >= u'0' && Unit(ch) <= u'9';
            n = n * 10 + (Unit(ch) - u'0');
        }
        if (digits) {
            *ok = true;
            return n;
        }
    }
    return text.toLongLong(ok);
}

// Plain digits as a number; -1 for anything else.
qint64 DigitsValue(QByteArrayView raw)
{
    if (raw.isEmpty() || raw.size() > 18)
        return -1;
    qint64 n = 0;
    for (const char ch : raw) {
        if (ch < '0' || ch > '9')
            return -1;
        n = n * 10 + (ch - '0');
    }
    return n;
}

bool IsTrue(QStringView value)
{
    return value == u"1" || value == u"true";
}

bool IsTrue(QByteArrayView value)
{
    return value == "1" || value == "true";
}

class Workbook {
public:
    Workbook(ZipArchive zip, const XlsxLimits &limits) : zip_(std::move(zip)), limits_(limits) {}
    bool has(const QString &name) const { return zip_.find(name) != nullptr; }
    const ZipEntry *entry(const QString &name) const { return zip_.find(name); }
    const XlsxLimits &limits() const { return limits_; }

    // The part, opened for reading within its bounds; a failure when it is missing or states a
    // size beyond them.
    Result<std::unique_ptr<WorkbookXml>> part(const QString &name) const { return part(name, limits_.entryBytes); }
    Result<std::unique_ptr<WorkbookXml>> part(const QString &name, qint64 most) const
    {
        const ZipEntry *entry = zip_.find(name);
        if (!entry)
            return Fail(NotAWorkbook(QStringLiteral("no %1").arg(name)));
        // The unpacking stops at the size the archive states, so checking that bounds the memory.
        if (entry->size > most) {
            return Fail(QStringLiteral("表格太大: %1 解压后有 %2 MB, 超过 %3 MB")
                            .arg(name)
                            .arg(entry->size >> 20)
                            .arg(most >> 20),
                        QStringLiteral("the workbook is too large: %1 unpacks to %2 MB, more than %3 MB")
                            .arg(name)
                            .arg(entry->size >> 20)
                            .arg(most >> 20));
        }
        auto file = zip_.open(*entry);
        if (!file)
            return Fail(NotAWorkbook(file.why()));
        XmlBounds bounds;
        bounds.bytes = most;
        bounds.quiet = limits_.quietRun;
        return std::make_unique<WorkbookXml>(std::move(*file), name, bounds);
    }

private:
    ZipArchive zip_;
    XlsxLimits limits_;
};

int HexValue(QChar ch)
{
    const char16_t u = ch.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : u >= u'a' && u <= u'f' ? u - u'a' + 10 : -1;
}

// A workbook's strings keep a character XML cannot hold as _xHHHH_ (_x000D_ a carriage return), and
// a literal "_x" that would read as one as _x005F_x…: decoded as a spreadsheet decodes them.
QString DecodeEscapes(QString text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(u"_x", from)) {
        int code = at + 7 <= text.size() && text[at + 6] == u'_' ? 0 : -1;
        for (qsizetype k = at + 2; code >= 0 && k < at + 6; ++k)
            code = HexValue(text[k]) < 0 ? -1 : code * 16 + HexValue(text[k]);
        if (code < 0) {
            out += QStringView(text).sliced(from, at + 2 - from);
            from = at + 2;
            continue;
        }
        out += QStringView(text).sliced(from, at - from);
        out += QChar(char16_t(code));
        from = at + 7;
    }
    out += QStringView(text).sliced(from);
    return out;
}

// The text of an <si> or <is>: its own <t> or its runs' <t>, without the phonetic guides (<rPh>).
QString ReadRichText(WorkbookXml &xml)
{
    // A text of its own size, not one with room to grow: a cell's text is held to the end.
    if (QByteArrayView raw; xml.plainChildText(u"t", &raw))
        return raw.contains("_x") ? DecodeEscapes(QString::fromLatin1(raw)) : QString::fromLatin1(raw);
    QString text;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (xml.token() == WorkbookXml::StartElement) {
            if (xml.isStart(u"rPh")) {
                xml.skip();
            } else if (xml.isStart(u"t")) {
                if (QByteArrayView raw; xml.plainText(&raw))
                    text.append(QLatin1StringView(raw));
                else
                    text += xml.text();
                if (text.size() > 32767) {
                    xml.fail(Message{QStringLiteral("单元格的文字超过 32767 个字符"),
                                     QStringLiteral("a cell's text longer than 32767 characters")});
                    return {};
                }
            } else {
                ++depth;
            }
        } else if (xml.token() == WorkbookXml::EndElement) {
            --depth;
        }
    }
    return DecodeEscapes(std::move(text));
}

// "C5" to column 3 and row 5; false for anything else.
template <typename View>
bool ParseReference(View ref, int *column, int *row)
{
    qsizetype k = 0;
    qint64 c = 0;
    while (k < ref.size() && Unit(ref[k]) >= u'A' && Unit(ref[k]) <= u'Z' && c <= MaxColumn)
        c = c * 26 + (Unit(ref[k++]) - u'A' + 1);
    qint64 r = 0;
    const qsizetype digits = k;
    while (k < ref.size() && Unit(ref[k]) >= u'0' && Unit(ref[k]) <= u'9' && r <= MaxRow)
        r = r * 10 + (Unit(ref[k++]) - u'0');
    if (k != ref.size() || digits == 0 || digits == ref.size() || c < 1 || c > MaxColumn || r < 1 || r > MaxRow)
        return false;
    *column = int(c);
    *row = int(r);
    return true;
}

struct SheetChoice {
    QString name;
    QString part;
    QStringList others; // the other visible sheets
    bool date1904 = false;
};

// The sheet a spreadsheet opens on: the active tab when it is visible, else the first visible one.
// Hidden sheets (an old batch kept for reference) are never read.
Result<void> ChooseSheet(const Workbook &book, SheetChoice *choice)
{
    struct Sheet {
        QString name;
        QString relation;
        bool visible;
    };
    QList<Sheet> sheets;
    int active = 0;
    {
        auto xmlPart = book.part(QStringLiteral("xl/workbook.xml"));
        if (!xmlPart)
            return Fail(xmlPart.why());
        WorkbookXml *xml = xmlPart->get();
        while (xml->next()) {
            if (xml->isStart(u"sheet")) {
                Sheet sheet{xml->attribute(u"name").toString(), xml->attribute(u"id").toString(),
                            xml->attribute(u"state").isEmpty() || xml->attribute(u"state") == u"visible"};
                sheets.append(sheet);
                xml->progress();
            } else if (xml->isStart(u"workbookView")) {
                bool ok = false;
                const int tab = xml->attribute(u"activeTab").toInt(&ok);
                active = ok ? tab : 0;
            } else if (xml->isStart(u"workbookPr")) {
                choice->date1904 = IsTrue(xml->attribute(u"date1904"));
            }
        }
        if (xml->failed())
            return PartFailure(*xml);
    }
    if (sheets.isEmpty())
        return Fail(NotAWorkbook(QStringLiteral("no sheet")));
    int chosen = active >= 0 && active < sheets.size() && sheets[active].visible ? active : -1;
    for (int k = 0; k < sheets.size() && chosen < 0; ++k) {
        if (sheets[k].visible)
            chosen = k;
    }
    if (chosen < 0) {
        return Fail(QStringLiteral("表格中没有可见的工作表: 请在表格软件中取消隐藏要写入的工作表"),
                    QStringLiteral("the workbook has no visible sheet; unhide the sheet to program from"));
    }
    choice->name = sheets[chosen].name;
    for (int k = 0; k < sheets.size(); ++k) {
        if (k != chosen && sheets[k].visible)
            choice->others << sheets[k].name;
    }
    // Without relations the sheets are numbered in order, as every spreadsheet names the parts.
    choice->part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(chosen + 1);
    const QString relation = sheets[chosen].relation;
    if (relation.isEmpty() || !book.has(QStringLiteral("xl/_rels/workbook.xml.rels")))
        return {};
    auto relsPart = book.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!relsPart)
        return Fail(relsPart.why());
    WorkbookXml *rels = relsPart->get();
    while (rels->next()) {
        if (rels->isStart(u"Relationship") && rels->attribute(u"Id") == relation) {
            const QString target = rels->attribute(u"Target").toString();
            choice->part = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            break;
        }
    }
    if (rels->failed())
        return PartFailure(*rels);
    if (choice->part.contains(QStringLiteral("chartsheets/"))) {
        return Fail(
            QStringLiteral("表格打开时显示的是图表工作表 %1, 其中没有单元格: 请选中含有各行数据的工作表后重新保存")
                .arg(choice->name),
            QStringLiteral("the workbook opens on the chart sheet %1, which holds no cells; select the sheet with "
                           "the rows and save it again")
                .arg(choice->name));
    }
    return {};
}

// Each cell style's number format code, by the style's index (a cell's s="…").
Result<void> ReadStyles(const Workbook &book, QStringList *formats)
{
    if (!book.has(QStringLiteral("xl/styles.xml")))
        return {};
    auto xmlPart = book.part(QStringLiteral("xl/styles.xml"));
    if (!xmlPart)
        return Fail(xmlPart.why());
    WorkbookXml *xml = xmlPart->get();
    QHash<int, QString> own;
    bool inCellXfs = false;
    while (xml->next()) {
        if (xml->isStart(u"numFmt")) {
            own.insert(xml->attribute(u"numFmtId").toInt(), xml->attribute(u"formatCode").toString());
            xml->progress();
        } else if (xml->isStart(u"cellXfs")) {
            inCellXfs = true;
        } else if (xml->isEnd(u"cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && xml->isStart(u"xf")) {
            bool ok = false;
            const int id = xml->attribute(u"numFmtId").toInt(&ok);
            // A format id the workbook neither defines nor is built in: told as such, never guessed.
            const QString code = !ok ? QStringLiteral("General") : own.contains(id) ? own[id] : BuiltinNumberFormat(id);
            formats->append(code.isEmpty() ? QStringLiteral("#%1").arg(id) : code);
            xml->progress();
        }
    }
    if (xml->failed())
        return PartFailure(*xml);
    return {};
}

// The shared strings, each a string of its own: a cell that names one shares its text, so a
// sheet's many cells cost no copy of it.
struct SharedStrings {
    QList<QString> texts;
    qsizetype characters = 0;

    qsizetype size() const { return texts.size(); }
    const QString &at(qsizetype k) const { return texts[k]; }
};

Result<void> ReadSharedStrings(const Workbook &book, SharedStrings *strings)
{
    if (!book.has(QStringLiteral("xl/sharedStrings.xml")))
        return {};
    auto xmlPart = book.part(QStringLiteral("xl/sharedStrings.xml"));
    if (!xmlPart)
        return Fail(xmlPart.why());
    WorkbookXml *xml = xmlPart->get();
    const XlsxLimits &limits = book.limits();
    // As many as the part says it holds (spreadsheets write it), never more than the limit or
    // its bytes could hold ("<si/>" is five): room made once, not doubled as they come.
    const ZipEntry *entry = book.entry(QStringLiteral("xl/sharedStrings.xml"));
    while (xml->next()) {
        if (xml->isStart(u"sst")) {
            bool stated = false;
            const qint64 count = ToNumber(xml->asciiAttribute(u"uniqueCount"), &stated);
            if (stated)
                strings->texts.reserve(qsizetype(std::min({count, limits.sharedStrings, entry->size / 5})));
            continue;
        }
        if (!xml->isStart(u"si"))
            continue;
        if (strings->size() >= limits.sharedStrings) {
            xml->fail(Message{
                QStringLiteral("表格太大: 超过 %1 个共享字符串").arg(limits.sharedStrings),
                QStringLiteral("the workbook is too large: more than %1 shared strings").arg(limits.sharedStrings)});
            break;
        }
        QString text = ReadRichText(*xml);
        strings->characters += text.size();
        if (strings->characters > limits.sharedText) {
            xml->fail(Message{
                QStringLiteral("表格太大: 文字超过 %1 个字符").arg(limits.sharedText),
                QStringLiteral("the workbook is too large: more than %1 characters of text").arg(limits.sharedText)});
            break;
        }
        strings->texts.append(std::move(text));
        xml->progress();
    }
    // Held while the whole sheet is read: without the room the growing left.
    strings->texts.squeeze();
    if (xml->failed())
        return PartFailure(*xml);
    return {};
}

// A text cell in a format with a text section of its own ("ID-"@): what it shows besides the text.
QString ShowTextFormat(const QString &text, const QString &code)
{
    QString section;
    for (const QString &part : code.split(u';')) {
        if (part.contains(u'@'))
            section = part;
    }
    QString shown;
    bool quoted = false;
    for (const QChar ch : section) {
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u'@' && !quoted)
            shown += text;
        else
            shown += ch;
    }
    return shown;
}

class SheetReader {
public:
    SheetReader(const SharedStrings &strings, const QStringList &formats, const XlsxLimits &limits, SheetTable &table,
                bool date1904, const SheetRowSink *sink, const ColumnChoice *choice)
        : strings_(strings), formats_(formats), limits_(limits), table_(table), date1904_(date1904), sink_(sink),
          keeper_(choice), bounded_(choice != nullptr)
    {
        for (const QString &format : formats) {
            addsToText_.push_back(format.contains(u'@') && format != u"@");
            showsDigits_.push_back(ShowsIntegersAsDigits(format));
        }
    }

    Result<void> Read(WorkbookXml &xml, QList<SheetRow> *records)
    {
        int row = 0;
        while (xml.next()) {
            if (xml.isStart(u"row")) {
                bool ok = false;
                const qint64 number = ToNumber(xml.asciiAttribute(u"r"), &ok);
                ok = ok && number >= INT_MIN && number <= INT_MAX;
                const int given = ok ? int(number) : 0;
                row = ok && given > row && given <= MaxRow ? given : row + 1;
                if (row > MaxRow)
                    return Fail(NotAWorkbook(QStringLiteral("a row beyond row %1").arg(MaxRow)));
                if (Result<void> read = ReadRow(xml, row, IsTrue(xml.asciiAttribute(u"hidden")), records); !read)
                    return read;
            } else if (xml.isStart(u"col") && IsTrue(xml.attribute(u"hidden"))) {
                const int min = std::max(1, xml.attribute(u"min").toInt());
                const int max = std::min(MaxColumn, xml.attribute(u"max").toInt());
                // Only the columns up to the last a sheet could use for a radio are kept.
                for (int c = min; c <= max && c <= 1024; ++c)
                    table_.hiddenColumns.append(c);
            } else if (xml.isStart(u"dimension")) {
                const QStringView ref = xml.attribute(u"ref");
                CellRange range;
                const qsizetype colon = ref.indexOf(u':');
                if (colon > 0 && ParseReference(ref.sliced(colon + 1), &range.right, &range.bottom))
                    table_.statedRows = range.bottom;
            } else if (xml.isStart(u"mergeCell")) {
                const QStringList corners = xml.attribute(u"ref").toString().split(u':');
                CellRange range;
                if (corners.size() == 2 && ParseReference(corners[0], &range.left, &range.top)
                    && ParseReference(corners[1], &range.right, &range.bottom))
                    table_.merged.append(range);
            }
        }
        if (xml.failed())
            return PartFailure(xml);
        return {};
    }

private:
    Result<void> ReadRow(WorkbookXml &xml, int row, bool hidden, QList<SheetRow> *records)
    {
        SheetRow record;
        record.line = row;
        record.hidden = hidden;
        record.chosen = keeper_.choosing();
        // Rows are about as wide as the one before: one allocation per row.
        record.cells.reserve(record.chosen ? keeper_.rowCells() : width_);
        int column = 0;
        bool any = false;
        while (xml.next()) {
            if (xml.isEnd(u"row"))
                break;
            if (!xml.isStart(u"c"))
                continue;
            int refColumn = 0;
            int refRow = 0;
            column = ParseReference(xml.asciiAttribute(u"r"), &refColumn, &refRow) && refColumn > column ? refColumn
                                                                                                   : column + 1;
            if (column > MaxColumn)
                return Fail(NotAWorkbook(QStringLiteral("a cell beyond column XFD")));
            SheetCell cell = ReadCell(xml);
            if (xml.failed())
                break;
            if (cell.text.isEmpty() && cell.doubt == CellDoubt::None)
                continue;
            xml.progress();
            cell.line = row;
            cell.column = column;
            cell.index = column - 1;
            any = true;
            if (record.chosen) {
                // Only the columns used are kept: a cell far to the right costs no cells between.
                // Through a view: a shared string's text is never copied to be looked at.
                const QStringView text(cell.text);
                const bool blank = cell.doubt == CellDoubt::None
                                   && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
                keeper_.Offer(record, std::move(cell), blank);
                continue;
            }
            cells_ += column - record.cells.size();
            if (!bounded_ && cells_ > limits_.cells) {
                return Fail(QStringLiteral("表格太大: 超过 %1 个单元格").arg(limits_.cells),
                            QStringLiteral("the workbook is too large: more than %1 cells").arg(limits_.cells));
            }
            while (record.cells.size() < column - 1) {
                record.cells.append(SheetCell{QString(), row, int(record.cells.size() + 1)});
                record.cells.back().index = int(record.cells.size() - 1);
            }
            record.cells.append(std::move(cell));
        }
        if (xml.failed())
            return PartFailure(xml);
        width_ = std::max<qsizetype>(width_, record.cells.size());
        if (any && !headerSeen_) {
            headerSeen_ = true;
            keeper_.Header(record);
        }
        if (any && bounded_ && ++kept_ > qint64(limits_.rows) + 1) {
            return Fail(QStringLiteral("表格太大: 超过 %1 行").arg(limits_.rows),
                        QStringLiteral("the workbook is too large: the sheet has more than %1 rows").arg(limits_.rows));
        }
        if (any && sink_)
            (*sink_)(table_, std::move(record));
        else if (any)
            records->append(std::move(record));
        return {};
    }

    enum class Type { Number, Shared, Text, Boolean, Error, Date };

    // The cell as the sheet shows it; at its end tag on return.
    SheetCell ReadCell(WorkbookXml &xml)
    {
        // The attributes are views into the reader: taken now, before the cell's children.
        const QByteArrayView typeView = xml.asciiAttribute(u"t");
        const Type type = typeView == "s" ? Type::Shared
                          : typeView == "inlineStr" || typeView == "str" ? Type::Text
                          : typeView == "b" ? Type::Boolean
                          : typeView == "e" ? Type::Error
                          : typeView == "d" ? Type::Date
                                             : Type::Number;
        bool styled = false;
        const qsizetype style = ToNumber(xml.asciiAttribute(u"s"), &styled);
        static const QString general = QStringLiteral("General");
        const bool known = styled && style >= 0 && style < formats_.size();
        const QString &format = known ? formats_[style] : general;
        QString value;
        bool hasValue = false;
        bool formula = false;
        bool decoded = false; // an inline text, its escapes decoded already
        // A shared string's index read straight from the part's bytes, without a text of its own.
        qint64 index = -1;
        bool indexRead = false;
        int depth = 1;
        // A value of plain text from the part's bytes: a shared string's digits are its index.
        const auto take = [&](QByteArrayView raw) {
            const qint64 digits = type == Type::Shared ? DigitsValue(raw) : -1;
            if (digits >= 0) {
                index = digits;
                indexRead = true;
            } else if (!raw.isEmpty()) {
                value = QString::fromLatin1(raw);
            }
        };
        // Most cells are <c …><v>17</v></c>: read in one step.
        if (QByteArrayView raw; xml.plainChildText(u"v", &raw)) {
            hasValue = true;
            depth = 0;
            take(raw);
        }
        while (depth > 0 && xml.next()) {
            if (xml.token() == WorkbookXml::EndElement) {
                --depth;
                continue;
            }
            if (xml.token() != WorkbookXml::StartElement)
                continue;
            if (xml.isStart(u"v")) {
                if (QByteArrayView raw; xml.plainText(&raw))
                    take(raw);
                else
                    value = xml.text();
                hasValue = true;
            } else if (xml.isStart(u"is")) {
                value = ReadRichText(xml);
                hasValue = true;
                decoded = true;
            } else {
                formula = formula || xml.isStart(u"f");
                xml.skip(); // a formula's text: its value is in <v>
            }
        }
        SheetCell cell;
        // A formula a program wrote without working it out (openpyxl) has no value, or an empty one.
        if (!hasValue || (formula && value.isEmpty() && !indexRead && type != Type::Text)) {
            if (formula)
                cell.doubt = CellDoubt::NoResult;
            return cell;
        }
        if (type == Type::Shared) {
            bool ok = indexRead && index >= 0;
            if (!indexRead)
                index = ToNumber(value, &ok);
            cell.text = ok && index >= 0 && index < strings_.size() ? strings_.at(index) : QString();
        } else if (type == Type::Text) {
            cell.text = decoded ? value : DecodeEscapes(value);
        } else if (type == Type::Boolean) {
            // Shown as TRUE or FALSE, in the sheet's language even: no text that was typed.
            cell.text = value == u"1" ? QStringLiteral("TRUE") : value == u"0" ? QStringLiteral("FALSE") : value;
            cell.doubt = CellDoubt::Boolean;
            return cell;
        } else if (type == Type::Error) {
            cell.text = value;
            cell.doubt = CellDoubt::Error;
            return cell;
        } else if (type == Type::Date) {
            // A date written as text (ISO 8601): shown in the cell's date format, whatever that is.
            cell.text = value;
            cell.doubt = CellDoubt::Formatted;
            cell.shown = value.left(10);
            cell.format = format;
            return cell;
        } else {
            // Most numbers are phones and IDs in the General format: shown as the digits they are,
            // up to eleven (General shows more in scientific form, 1.38E+11).
            if ((!known || showsDigits_[size_t(style)]) && IsPlainInteger(value) && value.size() < 12) {
                cell.text = value;
                return cell;
            }
            const ShownNumber shown = ShowNumber(value, format, date1904_);
            if (shown.certain) {
                cell.text = shown.text;
            } else {
                cell.text = value;
                cell.doubt = CellDoubt::Formatted;
                cell.shown = shown.text;
                cell.format = format;
            }
            return cell;
        }
        // Text in a format of its own that adds to it: what shows is not the text alone.
        if (known && addsToText_[size_t(style)]) {
            cell.doubt = CellDoubt::Formatted;
            cell.shown = ShowTextFormat(cell.text, format);
            cell.format = format;
        }
        return cell;
    }

    const SharedStrings &strings_;
    const QStringList &formats_;
    XlsxLimits limits_;
    SheetTable &table_;
    bool date1904_;
    const SheetRowSink *sink_;
    qint64 cells_ = 0;
    qsizetype width_ = 0;
    CellKeeper keeper_;
    const bool bounded_;
    bool headerSeen_ = false;
    qint64 kept_ = 0; // rows holding a value
    std::vector<bool> addsToText_; // by style: a text format with more than the text ("ID-"@)
    std::vector<bool> showsDigits_; // by style: a format that shows an integer as its digits
};

} // namespace

SheetTable ReadXlsx(const QByteArray &bytes, const XlsxLimits &limits, const SheetRowSink *sink, const ColumnChoice *columns)
{
    SheetTable table;
    const auto fail = [&table](const Message &why) {
        SheetTable failed;
        failed.sheet = table.sheet;
        failed.otherSheets = table.otherSheets;
        failed.problems.append({0, 0, why});
        return failed;
    };
    Result<ZipArchive, QString> zip = ZipArchive::Read(bytes);
    if (!zip)
        return fail(NotAWorkbook(zip.why()));
    Workbook book(std::move(*zip), limits);
    if (!book.has(QStringLiteral("xl/workbook.xml")) && (book.has(QStringLiteral("content.xml")) || book.has(QStringLiteral("mimetype"))))
        return fail({QStringLiteral("这是 OpenDocument 表格 (.ods), 不是 .xlsx: 请在表格软件中另存为 .xlsx 或 CSV"),
                     QStringLiteral(
                         "an OpenDocument spreadsheet (.ods), not an .xlsx workbook; save it again as .xlsx or CSV")});
    SheetChoice sheetChoice;
    if (const Result<void> chosen = ChooseSheet(book, &sheetChoice); !chosen)
        return fail(chosen.why());
    table.sheet = sheetChoice.name;
    table.otherSheets = sheetChoice.others;
    QStringList formats;
    if (const Result<void> styles = ReadStyles(book, &formats); !styles)
        return fail(styles.why());
    SharedStrings strings;
    if (const Result<void> shared = ReadSharedStrings(book, &strings); !shared)
        return fail(shared.why());
    auto sheet = book.part(sheetChoice.part, columns ? limits.sheetBytes : limits.entryBytes);
    if (!sheet)
        return fail(sheet.why());
    QList<SheetRow> records;
    if (const Result<void> read
        = SheetReader(strings, formats, limits, table, sheetChoice.date1904, sink, columns).Read(**sheet, &records);
        !read)
        return fail(read.why());
    if (!records.isEmpty()) {
        table.header = records.takeFirst();
        table.rows = std::move(records);
    }
    return table;
}

} // namespace xiema
