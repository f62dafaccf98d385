/*
 * Turns the first sheet listed in an .xlsx archive into records like those of a CSV file. ReadXlsx
 * finds the sheet's part through the workbook and its relationships and loads the shared strings
 * before it streams the sheet, because a cell of type "s" holds just an index into them. In
 * SheetReader, Read numbers the rows, ReadRow places the cells and fills the gaps between them,
 * and ReadCell takes the values. Records go to the sink when one is given, otherwise into the
 * table. A step that reports a Failure ends the reading with a problem in both languages.
 */
#include "xlsx_reader.h"

#include "zip_archive.h"

#include <QHash>
#include <QXmlStreamReader>
#include <memory>

namespace xiema {

namespace {

// Excel's own bounds: a reference beyond them is not a sheet a spreadsheet wrote.
constexpr int MaxRow = 1'048'576;
constexpr int MaxColumn = 16'384;

struct Failure {
    QString zh;
    QString en;
};

Failure NotAWorkbook(const QString &why)
{
    return {QStringLiteral("不是可以读取的 .xlsx 表格 (%1): 请在表格软件中另存为 .xlsx 或 CSV").arg(why),
            QStringLiteral("not a readable .xlsx workbook (%1); save it again as .xlsx or CSV").arg(why)};
}

class Workbook {
public:
    Workbook(const QByteArray &bytes, const XlsxLimits &limits) : zip_(bytes), limits_(limits) {}
    // Empty when the bytes are a zip archive; else why not.
    QString error() const { return zip_.error(); }
    bool has(const QString &name) const { return zip_.find(name) != nullptr; }

    // The part, opened for reading; null with `failure` set when it is missing or too large.
    std::unique_ptr<QIODevice> part(const QString &name, Failure *failure) const
    {
        // A part whose stated size is exactly entryBytes is still opened. *failure is written only
        // on the ways out that return null.
        const ZipEntry *entry = zip_.find(name);
        if (!entry) {
            *failure = NotAWorkbook(QStringLiteral("no %1").arg(name));
            return nullptr;
        }
        // The unpacking stops at the size the archive states, so checking that bounds the memory.
        if (entry->size > limits_.entryBytes) {
            *failure = {QStringLiteral("表格太大: %1 解压后有 %2 MB, 超过 %3 MB").arg(name).arg(entry->size >> 20).arg(limits_.entryBytes >> 20),
                        QStringLiteral("the workbook is too large: %1 unpacks to %2 MB, more than %3 MB")
                            .arg(name)
                            .arg(entry->size >> 20)
                            .arg(limits_.entryBytes >> 20)};
            return nullptr;
        }
        QString why;
        auto file = zip_.open(*entry, &why);
        if (!file) {
            *failure = NotAWorkbook(why);
            return nullptr;
        }
        return file;
    }

private:
    ZipArchive zip_;
    XlsxLimits limits_;
};

// Whether there is more to read: a part cut short or not unpacking ends the reading with an error,
// never an endless wait for more data (a device that stops delivering looks like one that will).
bool Going(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

// Why a part's reading stopped: its packed data broken, else its XML.
QString XmlError(const QXmlStreamReader &xml)
{
    // The archive's error goes first: broken packed data reaches the parser merely as XML that
    // ends early, which would hide the cause.
    const QString broken = xml.device() ? ZipEntryError(*xml.device()) : QString();
    return broken.isEmpty() ? xml.errorString() : broken;
}

// The text of an <si> or <is>: its own <t> or its runs' <t>, without the phonetic guides (<rPh>).
QString ReadRichText(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    // The reader stands on the opening tag, counted as 1. For <si><t>a</t></si> the <t> makes it
    // 2, reading its text consumes </t> and so takes it back to 1 by hand, and </si> brings it to
    // 0 and ends the loop.
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && Going(xml)) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                phonetic = true;
            else if (xml.name() == u"t" && !phonetic) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                phonetic = false;
        }
    }
    return text;
}

// "C5" to column 3 and row 5; false for anything else.
bool ParseReference(QStringView ref, int *column, int *row)
{
    // Letters are digits in base 26 with A as 1: "AA" is 1 * 26 + 1 = 27, and "XFD" is 24 * 676 +
    // 6 * 26 + 4 = 16384, the last column allowed. Both loops stop once the value passes its
    // bound, so a long run of letters or digits cannot overflow.
    qsizetype k = 0;
    qint64 c = 0;
    while (k < ref.size() && ref[k] >= u'A' && ref[k] <= u'Z' && c <= MaxColumn)
        c = c * 26 + (ref[k++].unicode() - u'A' + 1);
    qint64 r = 0;
    const qsizetype digits = k;
    while (k < ref.size() && ref[k] >= u'0' && ref[k] <= u'9' && r <= MaxRow)
        r = r * 10 + (ref[k++].unicode() - u'0');
    // Refuses leftovers ("C5x", "$C$5", lower-case letters), a reference without letters or
    // without digits, and values out of range. The outputs are then left untouched.
    if (k != ref.size() || digits == 0 || digits == ref.size() || c < 1 || c > MaxColumn || r < 1 || r > MaxRow)
        return false;
    *column = int(c);
    *row = int(r);
    return true;
}

// The first sheet's name and its part in the archive.
bool FindFirstSheet(const Workbook &book, QString *name, QString *partName, Failure *failure)
{
    // *name must come in empty: an empty name after the loop is how a missing sheet is noticed.
    QString relationId;
    {
        auto file = book.part(QStringLiteral("xl/workbook.xml"), failure);
        if (!file)
            return false;
        QXmlStreamReader xml(file.get());
        while (Going(xml)) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
                *name = xml.attributes().value("name").toString();
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    // The reader resolves namespaces, so r:id has the local name "id" whatever its
                    // prefix, while the neighbouring sheetId does not match.
                    if (a.name() == u"id")
                        relationId = a.value().toString();
                }
                break;
            }
        }
        if (name->isEmpty()) {
            *failure = NotAWorkbook(xml.hasError() ? XmlError(xml) : QStringLiteral("no sheet"));
            return false;
        }
    }
    *partName = QStringLiteral("xl/worksheets/sheet1.xml");
    // Without an id or a relationships part there is nothing to look up, and the usual path set
    // above stands; it also stands when no relationship has the id.
    if (relationId.isEmpty() || !book.has(QStringLiteral("xl/_rels/workbook.xml.rels")))
        return true;
    auto rels = book.part(QStringLiteral("xl/_rels/workbook.xml.rels"), failure);
    if (!rels)
        return false;
    QXmlStreamReader xml(rels.get());
    while (Going(xml)) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship"
            && xml.attributes().value("Id") == relationId) {
            // A leading slash means a path from the archive's root: "/xl/worksheets/sheet2.xml"
            // only loses the slash. Otherwise the path is relative to xl/, so
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            const QString target = xml.attributes().value("Target").toString();
            *partName = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            break;
        }
    }
    return true;
}

bool ReadSharedStrings(const Workbook &book, QList<QString> *strings, Failure *failure)
{
    // A workbook may do without shared strings, for instance when its texts are inline or it holds
    // only numbers.
    if (!book.has(QStringLiteral("xl/sharedStrings.xml")))
        return true;
    auto file = book.part(QStringLiteral("xl/sharedStrings.xml"), failure);
    if (!file)
        return false;
    QXmlStreamReader xml(file.get());
    while (Going(xml)) {
        // Empty strings are appended too: a cell refers to a string by its position, and leaving
        // one out would shift those after it.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings->append(ReadRichText(xml));
    }
    if (xml.hasError()) {
        *failure = NotAWorkbook(QStringLiteral("sharedStrings.xml: %1").arg(XmlError(xml)));
        return false;
    }
    return true;
}

// Serves one sheet, since its count of cells runs on from row to row. It keeps references to the
// strings and the sheet's name and a pointer to the sink, so all three must outlive it.
class SheetReader {
public:
    SheetReader(const QList<QString> &strings, const XlsxLimits &limits, const QString &sheet, const CsvRecordSink *sink)
        : strings_(strings), limits_(limits), sheet_(sheet), sink_(sink)
    {
    }

    bool Read(QIODevice *device, QList<CsvRecord> *records, Failure *failure)
    {
        QXmlStreamReader xml(device);
        int row = 0;
        while (Going(xml)) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"row") {
                const QStringView r = xml.attributes().value("r");
                bool ok = false;
                const int given = r.toInt(&ok);
                // The row's own number is taken only when it moves forward; a missing, repeated or
                // smaller one counts on from the row before. Rows given as 3, none and 2 become 3,
                // 4 and 5.
                row = ok && given > row && given <= MaxRow ? given : row + 1;
                if (!ReadRow(xml, row, records, failure))
                    return false;
            }
        }
        if (xml.hasError()) {
            *failure = NotAWorkbook(QStringLiteral("sheet: %1").arg(XmlError(xml)));
            return false;
        }
        return true;
    }

private:
    bool ReadRow(QXmlStreamReader &xml, int row, QList<CsvRecord> *records, Failure *failure)
    {
        CsvRecord record;
        // The sheet's own row number, so a message about a record still points to the right row
        // when empty rows above it were dropped.
        record.line = row;
        int column = 0;
        bool any = false;
        while (Going(xml)) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"row")
                break;
            if (token != QXmlStreamReader::StartElement || xml.name() != u"c")
                continue;
            int refColumn = 0;
            int refRow = 0;
            // Same rule as for rows: cells given as C, none and B land in columns 3, 4 and 5, so a
            // later cell never overwrites an earlier one. The row in the reference is not
            // compared.
            column = ParseReference(xml.attributes().value("r"), &refColumn, &refRow) && refColumn > column ? refColumn
                                                                                                              : column + 1;
            // ParseReference refuses such columns itself, so this catches a cell counted on from
            // XFD.
            if (column > MaxColumn) {
                *failure = NotAWorkbook(QStringLiteral("a cell beyond column XFD"));
                return false;
            }
            // The column has moved on already, so an empty cell still keeps the place of a
            // neighbour without a reference. It adds no CsvCell itself, and empty cells at a row's
            // end therefore cost nothing.
            const QString text = ReadCell(xml);
            if (text.isEmpty())
                continue;
            // Counts the blanks about to be filled in as well as the cell: with 1 cell held and
            // text in column 4 it adds 3. Testing before the filling keeps a few far-apart cells
            // from taking memory beyond the limit.
            cells_ += column - record.cells.size();
            if (cells_ > limits_.cells) {
                *failure = {QStringLiteral("表格太大: 超过 %1 个单元格").arg(limits_.cells),
                            QStringLiteral("the workbook is too large: more than %1 cells").arg(limits_.cells)};
                return false;
            }
            // Fills up to the column before, so that a cell's index in the record is its column
            // less one.
            while (record.cells.size() < column - 1)
                record.cells.append(CsvCell{QString(), row, int(record.cells.size() + 1)});
            record.cells.append(CsvCell{text, row, column});
            any = true;
        }
        // A row without any text is dropped. Rows given to the sink stay given when a later one
        // fails, so a caller with a sink must look at the table's problems before relying on them.
        if (any && sink_)
            (*sink_)(sheet_, std::move(record));
        else if (any)
            records->append(std::move(record));
        return true;
    }

    // The cell's value as it holds it; at its end tag on return.
    QString ReadCell(QXmlStreamReader &xml)
    {
        const QString type = xml.attributes().value("t").toString();
        QString value;
        while (Going(xml)) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"v")
                value = xml.readElementText(QXmlStreamReader::SkipChildElements);
            else if (xml.name() == u"is")
                value = ReadRichText(xml);
            else
                xml.skipCurrentElement(); // a formula's text: its value is in <v>
        }
        // A bad or out-of-range index gives an empty text, which ReadRow treats as an empty cell.
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            return ok && index >= 0 && index < strings_.size() ? strings_[index] : QString();
        }
        // Booleans are stored as 1 and 0 and become the words a spreadsheet shows; another value
        // is passed on unchanged.
        if (type == u"b")
            return value == u"1" ? QStringLiteral("TRUE") : value == u"0" ? QStringLiteral("FALSE") : value;
        // Numbers stay as the file writes them, with no number format applied: a date stored as a
        // number comes out as that number.
        return value;
    }

    const QList<QString> &strings_;
    XlsxLimits limits_;
    const QString &sheet_;
    const CsvRecordSink *sink_;
    qint64 cells_ = 0;
};

} // namespace

CsvTable ReadXlsx(const QByteArray &bytes, const XlsxLimits &limits, const CsvRecordSink *sink)
{
    CsvTable table;
    // Called only before the sheet's name, header and rows are set, so a failed table carries the
    // problem and none of the sheet's content.
    const auto fail = [&table](const Failure &f) {
        table.problems.append({0, 0, f.zh, f.en});
        return table;
    };
    Workbook book(bytes, limits);
    if (!book.error().isEmpty())
        return fail(NotAWorkbook(book.error()));
    Failure failure;
    QString sheetName;
    QString sheetPart;
    if (!FindFirstSheet(book, &sheetName, &sheetPart, &failure))
        return fail(failure);
    // Filled completely before SheetReader starts and kept until it is done, as the reader refers
    // to this list.
    QList<QString> strings;
    if (!ReadSharedStrings(book, &strings, &failure))
        return fail(failure);
    auto sheet = book.part(sheetPart, &failure);
    if (!sheet)
        return fail(failure);
    QList<CsvRecord> records;
    if (!SheetReader(strings, limits, sheetName, sink).Read(sheet.get(), &records, &failure))
        return fail(failure);
    table.sheet = sheetName;
    // The first row with text is the header, wherever it stands: with rows 1 and 2 empty, row 3 is
    // taken. With a sink this list stays empty, so the header reaches the sink as its first record
    // and the table has only the sheet's name. A sheet without text gives an empty table and no
    // problem.
    if (!records.isEmpty()) {
        table.header = records.takeFirst();
        table.rows = std::move(records);
    }
    return table;
}

} // namespace xiema
