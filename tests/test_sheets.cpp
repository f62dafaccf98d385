// The sheet readers on their own: CSV text and its places, workbooks' XML and their bounds.
#include "csv_decoding_cases.h"
#include "sheets/csv_table.h"
#include "sheets/text_decoding.h"
#include "sheets/xlsx_reader.h"
#include "support/zip_writing.h"

#include <QStringEncoder>
#include <QtTest>

using namespace xiema;

namespace {

// The bytes a spreadsheet's plain "CSV" writes on a Chinese PC: GBK without a BOM.
QByteArray Gbk(const QString &text)
{
    // encode() only returns a lazy proxy. Storing it in a QByteArray is what runs the encoding, so
    // hasError() means something only after that line.
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    // A missing codec or a character GBK cannot hold stops the whole run here. Otherwise the tests
    // would go on with substituted bytes and blame the parser.
    if (!encoder.isValid() || encoder.hasError())
        qFatal("no GBK encoder");
    return bytes;
}

} // namespace

// Qt Test finds the private slots by name and pairs each X_data() with X(), running X() once per
// data row. The names and types given to addColumn must match what the test passes to QFETCH or
// QTEST, or the run aborts. sharedStringCellsAreTheirStrings() has no data slot and runs once.
class SheetsTest : public QObject {
    Q_OBJECT

private slots:
    void csvCellsKeepTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // The literal is split after \xBF because a hex escape takes in as many hex digits as
        // follow, and the "a" of the header is one.
        QTest::newRow("BOM does not shift columns") << QByteArray("\xEF\xBB\xBF" "a,b\nx,yy\n") << 0 << 1 << "yy" << 2 << 3;
        QTest::newRow("CRLF") << QByteArray("a,b\r\nx,y\r\nz,w\r\n") << 1 << 1 << "w" << 3 << 3;
        QTest::newRow("blank lines keep the count") << QByteArray("a,b\n\n  \nx,y\n") << 0 << 0 << "x" << 4 << 1;
        // A quoted cell's column is that of its opening quote, not of its first character.
        QTest::newRow("doubled quote") << QByteArray("a,b\n\"say \"\"hi\"\"\",y\n") << 0 << 0 << "say \"hi\"" << 2 << 1;
        // Columns count the raw text, quotes included: "1,2" takes columns 1 to 5, the delimiter
        // 6, and y stands at 7.
        QTest::newRow("comma in quotes") << QByteArray("a,b\n\"1,2\",y\n") << 0 << 1 << "y" << 2 << 7;
        // A CRLF inside quotes is read as a single \n, and the cell's line is the one it starts
        // on, not the one it ends on.
        QTest::newRow("newline in quotes") << QByteArray("a,b\n\"1\r\n2\",y\nz,w\n") << 0 << 0 << "1\n2" << 2 << 1;
        QTest::newRow("line after a quoted newline") << QByteArray("a,b\n\"1\n2\",y\nz,w\n") << 1 << 1 << "w" << 4 << 3;
        QTest::newRow("blanks around a cell are kept") << QByteArray("a,b\n x , y \n") << 0 << 1 << " y " << 2 << 5;
        // With semicolons in the header the comma is plain text: "x,1" is one cell over columns 1
        // to 3, the semicolon is 4 and y is 5.
        QTest::newRow("semicolons") << QByteArray("a;b\nx,1;y\n") << 0 << 1 << "y" << 2 << 5;
        QTest::newRow("tabs") << QByteArray("a\tb\tc\nx,1\t\"y\"\tz\n") << 0 << 1 << "y" << 2 << 5;
        // Columns count characters, not bytes: the two Chinese characters take 6 bytes in UTF-8,
        // so a byte count would put y at 8 instead of 4.
        QTest::newRow("Chinese counts as one column") << QByteArray("a,b\n张三,y\n") << 0 << 1 << "y" << 2 << 4;
        QTest::newRow("row of empty cells is blank") << QByteArray("a,b\n,\nx,y\n") << 0 << 0 << "x" << 3 << 1;
        // A delimiter at the very end of the file still opens one more cell, an empty one placed
        // just after it.
        QTest::newRow("no line end at the end") << QByteArray("a,b\nx,") << 0 << 1 << "" << 2 << 3;
    }

    void csvCellsKeepTheirPlace()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, row);
        QFETCH(int, cell);
        const SheetTable table = ParseCsv(csv);
        // value(0) gives a default problem when the list is empty, so the message can be built
        // even when there is nothing to report. Indexing with [0] would assert there.
        QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.value(0).what.en));
        // QVERIFY returns from the test when it fails, so these two checks guard the indexing
        // below.
        QVERIFY(row < table.rows.size());
        QVERIFY(cell < table.rows[row].cells.size());
        const SheetCell &c = table.rows[row].cells[cell];
        QTEST(c.text, "text");
        QTEST(c.line, "line");
        QTEST(c.column, "column");
    }

    // A large file is read in pieces: a doubled quote, a CRLF or a GBK character cut by a piece's
    // end reads as if whole, wherever the cut falls.
    void largeCsvReadsTheSameAcrossPieces_data()
    {
        // One data line is 12 bytes in UTF-8 and 11 in GBK. Lengthening the header one byte at a
        // time over 12 steps therefore moves a cut at a fixed byte offset across each byte of a
        // line: inside the Chinese character, between the doubled quotes, between CR and LF.
        QTest::addColumn<int>("pad");
        QTest::addColumn<bool>("gbk");
        for (int pad = 0; pad < 12; ++pad) {
            QTest::addRow("UTF-8, header +%d", pad) << pad << false;
            QTest::addRow("GBK, header +%d", pad) << pad << true;
        }
    }

    void largeCsvReadsTheSameAcrossPieces()
    {
        QFETCH(int, pad);
        QFETCH(bool, gbk);
        // 7000 lines make 84,000 bytes in UTF-8 and 77,000 in GBK. Fewer rows could fit in one
        // piece, and the test would then pass without meeting a cut.
        constexpr int rows = 7000; // about 80 KB: past the first piece's end
        // The added one keeps the first header name from being empty when pad is 0.
        QString text = QString(pad + 1, u'h') + ",k\r\n";
        for (int n = 0; n < rows; ++n)
            text += "\"张\"\"b\",x\r\n";
        const SheetTable table = ParseCsv(gbk ? Gbk(text) : text.toUtf8());
        QVERIFY2(table.problems.isEmpty(), qPrintable(QString("%1:%2: %3")
                                                          .arg(table.problems.value(0).line)
                                                          .arg(table.problems.value(0).column)
                                                          .arg(table.problems.value(0).what.en)));
        // The count is checked first, since the loop below indexes rows up to this number.
        QCOMPARE(table.rows.size(), rows);
        for (int n = 0; n < rows; ++n) {
            const SheetRow &r = table.rows[n];
            if (r.line != n + 2 || r.cells.size() != 2 || r.cells[0].text != "张\"b" || r.cells[1].text != "x"
                || r.cells[1].column != 8)
                QFAIL(qPrintable(QString("row %1 reads as line %2: %3").arg(n).arg(r.line).arg(r.cells.value(0).text)));
        }
    }

    // The cases the Windows build meets alike under wine (tests/windows).
    void csvBytesReadAsOnEveryPlatform_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("records");
        // 0 stands for bytes that read without a problem, which is free to use because lines count
        // from 1. Any other value is the line of the first problem.
        QTest::addColumn<int>("badLine");
        QFile fixture(QStringLiteral(XIEMA_TEST_DATA "/rows-gbk.csv"));
        // A failed QVERIFY returns from this slot before a single row is added, so the fixture has
        // to be there for the shared cases to run as well.
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QTest::newRow("fixture rows-gbk.csv") << fixture.readAll() << csv_decoding_cases::FixtureRecords() << 0;
        for (const auto &c : csv_decoding_cases::Cases())
            QTest::newRow(c.name) << c.bytes << c.records << c.badLine;
    }

    void csvBytesReadAsOnEveryPlatform()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, records);
        QFETCH(int, badLine);
        const SheetTable table = ParseCsv(bytes);
        QCOMPARE(table.problems.isEmpty() ? 0 : table.problems[0].line, badLine);
        // The records are compared only for bytes that should read whole; for the others the place
        // of the problem is what counts.
        if (badLine == 0)
            QCOMPARE(csv_decoding_cases::Records(table), records);
        // The decoder is also asked on its own and has to name the same line as the parser does.
        QCOMPARE(DecodeText(bytes).badLine, badLine);
    }

    // ="007" is how a CSV keeps a value's leading zeros: a spreadsheet shows 007, and so does the plan.
    void csvTextFormulasReadAsShown_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unquoted") << QByteArray("=\"007\"") << "007";
        QTest::newRow("quoted, its quotes doubled") << QByteArray("\"=\"\"0502\"\"\"") << "0502";
        // Two layers of quoting come off in turn. The CSV cell "=""a""""b""" unquotes to ="a""b",
        // and that formula's own doubled quote then gives a"b.
        QTest::newRow("a quote inside") << QByteArray("\"=\"\"a\"\"\"\"b\"\"\"") << "a\"b";
        QTest::newRow("empty") << QByteArray("=\"\"") << "";
        // Only a formula that is one quoted text and nothing more is unwrapped. A joined
        // expression would need calculating, so it stays as written.
        QTest::newRow("a formula of more than one text") << QByteArray("=\"a\"&\"b\"") << "=\"a\"&\"b\"";
        QTest::newRow("a reference") << QByteArray("=A1") << "=A1";
    }

    void csvTextFormulasReadAsShown()
    {
        QFETCH(QByteArray, cell);
        // The third argument turns the unwrapping on. Without it the same cell keeps its formula
        // text, which the last check of this test relies on.
        const SheetTable table = ParseCsv("a,b\n" + cell + ",x\n", nullptr, true);
        QCOMPARE(table.rows.size(), 1);
        QTEST(table.rows[0].cells[0].text, "shown");
        // A file this system wrote is read as it holds.
        QCOMPARE(ParseCsv("a,b\n=\"007\",x\n").rows[0].cells[0].text, "=\"007\"");
    }

    void csvLineReadsBackAsWritten_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << QStringList{"a", "b", ""};
        QTest::newRow("comma, quote, newline") << QStringList{"1,2", "say \"hi\"", "x\ny", "\"", ","};
        QTest::newRow("blanks kept") << QStringList{" lead", "trail ", " "};
    }

    void csvLineReadsBackAsWritten()
    {
        QFETCH(QStringList, cells);
        // The header gets as many cells as the row under test, and it is needed because the parser
        // takes the first line as the header. CsvLine() adds no line end, so the test puts one
        // after each line.
        const SheetTable table = ParseCsv(CsvLine(QStringList(cells.size(), "h")).toUtf8() + "\r\n"
                                        + CsvLine(cells).toUtf8() + "\r\n");
        QVERIFY(table.problems.isEmpty());
        QCOMPARE(table.rows.size(), 1);
        QStringList read;
        for (const SheetCell &c : table.rows[0].cells)
            read.append(c.text);
        QCOMPARE(read, cells);
    }

    // Parts crafted to cost gigabytes when read naively: each refused at once with its reason.
    void craftedWorkbookIsRefused_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<QString>("what");
        // A sound header row comes first, so the refusal has to come from what each case adds
        // after it.
        const QByteArray head = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>account</t></is></c>"
                                "<c r=\"B1\" t=\"inlineStr\"><is><t>password</t></is></c></row>";
        const QByteArray tail = "</sheetData></worksheet>";
        // Expanded, the 100,000 references to a 4000-character entity would make 400 million
        // characters. The expected reason is the declaration itself, not the size of the text.
        QTest::newRow("entities declared and repeated")
            << "<!DOCTYPE worksheet [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]>" + head + "<row r=\"2\"><c><is><t>"
                   + QByteArray("&a;").repeated(100'000) + "</t></is></c></row>" + tail
            << QByteArray() << "the workbook holds a document type declaration";
        QTest::newRow("an entity never declared")
            << head + "<row r=\"2\"><c t=\"inlineStr\"><is><t>acc&xxe;2</t></is></c></row>" + tail << QByteArray()
            << "Entity 'xxe' not declared";
        // The elements are left open as well, but the expected reason is the depth, which is
        // reached after a few dozen of the three million.
        QTest::newRow("elements nested deep") << head + "<row r=\"2\">" + QByteArray("<x>").repeated(3'000'000) + tail
                                              << QByteArray() << "nested more than 64 deep";
        QTest::newRow("a run of blanks") << head + "<row r=\"2\">" + QByteArray(30'000'000, ' ') + "</row>" + tail
                                         << QByteArray() << "text or blanks in one place";
        QTest::newRow("a run of blank rows") << head + QByteArray("<row/>").repeated(3'000'000) + tail << QByteArray()
                                             << "elements in a row that hold no value";
        // A cell without an "r" attribute takes the next column, so the run passes XFD, column
        // 16384 and the last one a sheet can have.
        QTest::newRow("a run of blank cells") << head + "<row r=\"2\">" + QByteArray("<c/>").repeated(3'000'000) + "</row>" + tail
                                              << QByteArray() << "a cell beyond column XFD";
        QTest::newRow("a cell's text too long")
            << head + "<row r=\"2\"><c t=\"inlineStr\"><is><t>" + QByteArray(40'000, 'x') + "</t></is></c></row>" + tail
            << QByteArray() << "longer than 32767 characters";
        // The sheet itself is sound here; only the shared strings part goes over its bound, with
        // 1,100,000 entries against 1,000,000.
        QTest::newRow("shared strings beyond count") << head + tail << "<sst>" + QByteArray("<si/>").repeated(1'100'000) + "</sst>"
                                                     << "more than 1000000 shared strings";
    }

    void craftedWorkbookIsRefused()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QString, what);
        QList<zip_writing::Entry> entries{
            zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                               "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
            zip_writing::Entry(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)};
        // Cases that pass an empty array get a workbook with no shared strings part at all, rather
        // than an empty one.
        if (!sharedStrings.isEmpty())
            entries << zip_writing::Entry(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
        const SheetTable table = ReadXlsx(zip_writing::Archive(entries));
        // A refusal is one problem and no rows: the sound header row must not leave a half-read
        // table behind.
        QCOMPARE(table.problems.size(), 1);
        QVERIFY2(table.problems[0].what.en.contains(what), qPrintable(table.problems[0].what.en));
        QVERIFY(table.rows.isEmpty());
    }

    // A sheet's XML as producers may write it: read the same whatever the spelling, and refused
    // where it breaks XML's rules (tags that do not match, entities XML does not know).
    void workbookXmlFollowsXmlRules_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QList<QStringList>>("records");
        // An empty "what" means the sheet must read and match "records". Otherwise it is a part of
        // the expected message, and "records" is not looked at. The header counts as the first
        // record here, hence the leading {"account"}.
        QTest::addColumn<QString>("what");
        const auto row2 = [](const QByteArray &cells) {
            return "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>account</t></is></c></row>"
                   "<row r=\"2\">" + cells + "</row></sheetData></worksheet>";
        };
        const QList<QStringList> none;
        QTest::newRow("prefixed names, a declaration, a BOM and comments")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- saved -->"
                          "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>account"
               "</x:t></x:is></x:c></x:row><x:row r=\"2\"><x:c r=\"A2\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>\n")
            << QList<QStringList>{{"account"}, {"7"}} << QString();
        // The references become their characters (&#x41; is A, &#66; is B), while the CDATA
        // section is taken as it stands, so its &x; is neither looked up nor refused.
        QTest::newRow("entities, character references and CDATA")
            << row2("<c r='A2' t='inlineStr'><is><t>a&amp;b&#x41;&#66;&lt;&gt;&quot;&apos;<![CDATA[&x;<y>]]></t></is></c>")
            << QList<QStringList>{{"account"}, {"a&bAB<>\"'&x;<y>"}} << QString();
        QTest::newRow("a '>' inside a value, blanks around '='")
            << row2("<c r = \"A2\" t=\"inlineStr\" x=\"a>b\"><is><t>v</t></is></c>") << QList<QStringList>{{"account"}, {"v"}}
            << QString();
        // XML reads both CR LF and a lone CR as one LF, so the two different line ends come out
        // the same.
        QTest::newRow("line ends in a text") << row2("<c r=\"A2\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c>")
                                             << QList<QStringList>{{"account"}, {"a\nb\nc"}} << QString();
        // The formula's text does not show in the cell, which has a saved value, but a bad entity
        // in it still refuses the sheet.
        QTest::newRow("an entity never declared, in a formula") << row2("<c r=\"A2\"><f>A1&xxe;</f><v>1</v></c>") << none
                                                                << "Entity 'xxe' not declared";
        QTest::newRow("tags that do not match") << row2("<c r=\"A2\"><v>1</c></v>") << none << "tag mismatch";
        // A cell of one plain value is read in one step: still only when its tags match.
        QTest::newRow("a value closed by another name") << row2("<c r=\"A2\"><v>1</w></c>") << none << "tag mismatch";
        QTest::newRow("a cell closed by another name") << row2("<c r=\"A2\"><v>1</v></x>") << none << "tag mismatch";
        // B2 has a blank after its value, C2 an attribute on it and D2 a character reference
        // (&#52; is 4). Each must still give its own value and leave its neighbours alone.
        QTest::newRow("values, plain and not, one after another")
            << row2("<c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v> </c><c r=\"C2\"><v a=\"1\">3</v></c><c r=\"D2\"><v>&#52;</v></c>")
            << QList<QStringList>{{"account"}, {"1", "2", "3", "4"}} << QString();
        // Texts a spreadsheet decodes: _xHHHH_ is the character, _x005F_ a literal underscore (as
        // LibreOffice writes a text "_x0031_"); anything else that looks half like one is text.
        QTest::newRow("escaped characters in texts")
            << row2("<c r=\"A2\" t=\"inlineStr\"><is><t>acc_x0030_02</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>"
                    "_x005F_x0031_</t></is></c><c r=\"C2\" t=\"inlineStr\"><is><r><t>a_x00</t></r><r><t>4A_b</t></r></is></c>"
                    "<c r=\"D2\" t=\"inlineStr\"><is><t>_x12_ _xZZZZ_ _x0041</t></is></c><c r=\"E2\" t=\"str\"><f>A1</f><v>x_x0041_</v></c>")
            << QList<QStringList>{{"account"}, {"acc002", "_x0031_", "aJb", "_x12_ _xZZZZ_ _x0041", "xA"}} << QString();
        // A number as some producers write it, in the General format: shown as a spreadsheet shows it.
        QTest::newRow("a General number in scientific form") << row2("<c r=\"A2\"><v>1.380000111e+10</v></c>")
                                                              << QList<QStringList>{{"account"}, {"13800001110"}} << QString();
        QTest::newRow("a part cut off") << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>") << none
                                        << "Premature end of document";
        QTest::newRow("two roots") << QByteArray("<worksheet/><worksheet/>") << none << "Extra content";
        QTest::newRow("an attribute twice") << row2("<c r=\"A2\" r=\"B2\"><v>1</v></c>") << none << "redefined";
        QTest::newRow("an unquoted attribute") << row2("<c r=A2><v>1</v></c>") << none << "quoted attribute value";
        QTest::newRow("another encoding") << "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + row2(QByteArray()) << none
                                          << "Encoding UTF-16 is unsupported";
        // The hex escape ends at "<" because that is no hex digit; a letter from a to f there
        // would become part of it. XML 1.0 does not allow U+0001 in a document.
        QTest::newRow("a control character") << row2("<c r=\"A2\" t=\"inlineStr\"><is><t>a\x01</t></is></c>") << none
                                             << "Invalid XML character";
    }

    void workbookXmlFollowsXmlRules()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QList<QStringList>, records);
        QFETCH(QString, what);
        const SheetTable table = ReadXlsx(zip_writing::Archive(
            {zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                                "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
             zip_writing::Entry(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)}));
        if (what.isEmpty()) {
            QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.value(0).what.en));
            QCOMPARE(csv_decoding_cases::Records(table), records);
        } else {
            // The size is checked before [0] is read, and it also makes sure that one fault is
            // reported once.
            QCOMPARE(table.problems.size(), 1);
            QVERIFY2(table.problems[0].what.en.contains(what), qPrintable(table.problems[0].what.en));
            QVERIFY(table.rows.isEmpty());
        }
    }

    // Cells that name shared strings in the ways producers and hand edits write them: each read
    // as the strings it names, and the cells after it as their own.
    void sharedStringCellsAreTheirStrings()
    {
        // D2 and F2 are plain cells set after the odd ones, so an index or text left over from the
        // cell before would show up in them.
        const QByteArray sheet =
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\">"
            "<c r=\"A2\" t=\"s\"><v> 1</v></c>"              // a blank before the index
            "<c r=\"B2\" t=\"s\"><f>A1</f><v>2</v></c>"      // a formula's saved text
            "<c r=\"C2\" t=\"s\"><f>A1</f><v></v></c>"       // a formula without its result
            "<c r=\"D2\" t=\"s\"><v>2</v></c>"
            "<c r=\"E2\" t=\"s\"><v>9</v></c>"               // no such string
            "<c r=\"F2\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>";
        // The strings are 0 "account", 1 "x" from a rich text run and 2 "y", whose phonetic text
        // "p" must not be added to it. The declared count is far over the limit of 1,000,000, yet
        // the workbook is read, because what counts is the strings it really holds.
        const SheetTable table = ReadXlsx(zip_writing::Archive(
            {zip_writing::Entry(QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"),
             zip_writing::Entry(QStringLiteral("xl/sharedStrings.xml"),
                                // a count far beyond what it holds: room for what it can hold
                                "<sst uniqueCount=\"4000000000\"><si><t>account</t></si><si><r><t>x</t></r></si><si><t>y</t>"
                                "<rPh><t>p</t></rPh></si></sst>"),
             zip_writing::Entry(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)}));
        QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.value(0).what.en));
        // In order: " 1" gives x, 2 gives y, no result gives an empty text, 2 gives y, the unknown
        // index 9 gives an empty text, and 1 gives x.
        QCOMPARE(csv_decoding_cases::Records(table), (QList<QStringList>{{"account"}, {"x", "y", "", "y", "", "x"}}));
        // rows leaves the header out, unlike the records above, so rows[0].cells[2] is C2. Its
        // text is empty, and only the doubt tells that a formula's result is missing.
        QCOMPARE(table.rows[0].cells[2].doubt, CellDoubt::NoResult);
    }
};

QTEST_GUILESS_MAIN(SheetsTest)
#include "test_sheets.moc"
