// The delivery list and the labels read as the customer reads them: the PDF's text as pdftotext
// extracts it, its fonts as pdffonts lists them, each label's QR code as zbarimg decodes it from
// pdftoppm's picture. Made by xiema-cli handover from reports of both headers.
#include "documents/handover_report.h"
#include "documents/label_sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace xiema::documents;

namespace {

struct Ran {
    int code = -1;
    QString out, err;
};

Ran Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ran.err = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return ran;
    }
    ran.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

Ran Handover(const QStringList &arguments)
{
    return Run(QCoreApplication::applicationDirPath() + "/xiema-cli", QStringList{"handover"} + arguments);
}

QString Fixture(const char *name)
{
    return QStringLiteral(XIEMA_TEST_DATA "/") + QLatin1String(name);
}

// The poppler and zbar tools the checks read with (scripts/setup.sh installs them).
bool ReadersPresent()
{
    for (const char *tool : {"pdftotext", "pdffonts", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            qWarning("%s is missing: install poppler-utils and zbar-tools (scripts/setup.sh)", tool);
            return false;
        }
    return true;
}

QString PdfText(const QString &pdf)
{
    return Run("pdftotext", {"-layout", pdf, "-"}).out;
}

// Every font of the PDF is embedded; none listed means the text is not text at all.
void CheckFontsEmbedded(const QString &pdf)
{
    const QStringList lines = Run("pdffonts", {pdf}).out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, qPrintable(lines.join(u'\n')));
    for (const QString &line : lines.mid(2)) {
        // name type [type] encoding emb sub uni object ID: emb is the fifth field from the end.
        const QStringList fields = line.simplified().split(u' ');
        QVERIFY2(fields.size() >= 7 && fields[fields.size() - 5] == "yes", qPrintable("not embedded: " + line));
    }
}

// Each page's QR code, decoded from its picture, in page order.
QStringList DecodedLabels(const QString &pdf, const QString &folder)
{
    const QString prefix = folder + "/label";
    Run("pdftoppm", {"-r", "300", "-png", pdf, prefix});
    QStringList pages = QDir(folder).entryList({"label-*.png"}, QDir::Files, QDir::Name);
    // label-1.png ... label-10.png: by the number, not as text.
    std::sort(pages.begin(), pages.end(), [](const QString &a, const QString &b) {
        return a.section(u'-', 1).section(u'.', 0, 0).toInt() < b.section(u'-', 1).section(u'.', 0, 0).toInt();
    });
    QStringList decoded;
    for (const QString &page : pages) {
        const Ran ran = Run("zbarimg", {"-q", "--raw", folder + "/" + page});
        decoded << ran.out.trimmed();
    }
    return decoded;
}

// A report of `count` radios done with a column no report has: a password a hand-edited report
// might carry must still never reach a document.
QString WriteLongReport(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("time,row,account,phone,id,serial,main,apn,gps,result,message,password\n");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("2027-01-02T08:%1:00+08:00,%2,1880000%3,1390000%3,T%3,XM%3,ok,ok,ok,done,,Pw%3secret\n")
                       .arg(i % 60, 2, 10, QChar(u'0'))
                       .arg(i + 2)
                       .arg(i, 4, 10, QChar(u'0'))
                       .toUtf8());
    return path;
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ReadersPresent())
            QFAIL("the PDF and QR readers are missing");
    }

    void reportOfEitherHeader_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("expected"); // row|account|phone|id|serial per radio done
        QTest::newRow("with rows, phones and numbers")
            << Fixture("report-with-rows.csv")
            << QStringList{"2|13800000001|13900000001|1001|SN-A0001", "5|13800000005||1005|",
                           "4|13800000004|13900000004|1004|SN-A0004", "3|13800000002|13900000002|1002|SN-A0002"};
        QTest::newRow("the earlier header") << Fixture("report-old-header.csv")
                                            << QStringList{"0|acc001||501|", "0|acc003||503|"};
    }
    // A radio is done by its last line; a failure then a success is done, a line "writing" not;
    // they come in the order they were finished.
    void reportOfEitherHeader()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, expected);
        const HandoverReport read = ReadHandoverReport(report);
        QVERIFY2(read.ok(), qPrintable(read.why().en));
        QStringList got;
        for (const HandoverRadio &r : *read) {
            got << QStringLiteral("%1|%2|%3|%4|%5").arg(r.row).arg(r.account, r.phone, r.terminalId, r.serial);
            QVERIFY2(r.written.isValid(), qPrintable(r.writtenText));
        }
        QCOMPARE(got, expected);
    }

    void notAReport()
    {
        const HandoverReport read = HandoverFromCsv("account,password\nacc,secret\n");
        QVERIFY(!read.ok());
        QVERIFY(read.why().en.contains("time"));
    }

    void labelSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("size"); // empty: refused
        QTest::newRow("40x30") << "40x30" << QSizeF(40, 30);
        QTest::newRow("times sign") << "50×30" << QSizeF(50, 30);
        QTest::newRow("mm and blanks") << " 60 mm x 40mm " << QSizeF(60, 40);
        QTest::newRow("fraction") << "62.5x40" << QSizeF(62.5, 40);
        QTest::newRow("upright") << "30x50" << QSizeF(30, 50);
        QTest::newRow("too small") << "19x30" << QSizeF();
        QTest::newRow("too large") << "201x30" << QSizeF();
        QTest::newRow("one side") << "40" << QSizeF();
        QTest::newRow("words") << "large" << QSizeF();
        QTest::newRow("negative") << "-40x30" << QSizeF();
    }
    void labelSizes()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, size);
        const auto parsed = ParseLabelSize(text);
        QCOMPARE(parsed.has_value(), !size.isEmpty());
        if (parsed)
            QCOMPARE(*parsed, size);
    }

    // Every account, ID and number of the report is in the list's text, and nothing of a line
    // not done; the fonts travel inside the file.
    void deliveryListHoldsEveryRadioDone()
    {
        QTemporaryDir folder;
        const QString pdf = folder.filePath("list.pdf");
        const Ran ran = Handover({Fixture("report-with-rows.csv"), "--pdf", pdf, "--order", "第一批 订单"});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        const QString text = PdfText(pdf);
        for (const char *expected :
             {"交付清单", "第一批 订单", "北京写码电子有限公司", "13800000001", "13900000001", "1001", "SN-A0001",
              "13800000002", "SN-A0002", "13800000004", "SN-A0004", "13800000005", "1005", "合计: 4 台"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + (" missing from:\n" + text)));
        QVERIFY2(!text.contains("13800000006"), "a radio still being written is not delivered");
        QVERIFY2(text.contains(QRegularExpression("第\\s*1\\s*页\\s*/\\s*共\\s*1\\s*页")), qPrintable(text));
        CheckFontsEmbedded(pdf);
    }

    // A long order runs over pages, each numbered, and a password the report carries stays out.
    void aLongListRunsOverNumberedPages()
    {
        QTemporaryDir folder;
        const QString report = WriteLongReport(folder.filePath("batch7-报告.csv"), 90);
        const QString pdf = folder.filePath("list.pdf");
        const Ran ran = Handover({report, "--pdf", pdf});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains("batch7") && !text.contains("batch7-"), "the order is named after the report");
        for (int i = 0; i < 90; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'));
            QVERIFY2(text.contains("1880000" + n) && text.contains("T" + n) && text.contains("XM" + n), qPrintable(n));
        }
        QVERIFY2(!text.contains("secret") && !text.contains("Pw0"), "a password reached the list");
        const int pages = Run("pdfinfo", {pdf}).out.section("Pages:", 1).section(u'\n', 0, 0).trimmed().toInt();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("第\\s*%1\\s*页\\s*/\\s*共\\s*%2\\s*页").arg(page).arg(pages))),
                     qPrintable(QString::number(page)));
        QVERIFY(text.contains("合计: 90 台"));
        CheckFontsEmbedded(pdf);
    }

    void labelsDecodeToTheirAccounts_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("accounts");
        const QStringList withRows{"13800000001", "13800000002", "13800000004", "13800000005"};
        for (const QString &size : CommonLabelSizes())
            QTest::newRow(qPrintable(size)) << Fixture("report-with-rows.csv") << size << withRows;
        QTest::newRow("given size, earlier header")
            << Fixture("report-old-header.csv") << "70x25" << QStringList{"acc001", "acc003"};
    }
    // One label per radio done, in the sheet's order, each code reading its account; the text
    // beside it names the account and the terminal ID.
    void labelsDecodeToTheirAccounts()
    {
        QFETCH(QString, report);
        QFETCH(QString, size);
        QFETCH(QStringList, accounts);
        QTemporaryDir folder;
        const QString pdf = folder.filePath("labels.pdf");
        const Ran ran = Handover({report, "--labels", pdf, "--label-size", size});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        QCOMPARE(DecodedLabels(pdf, folder.path()), accounts);
        const QString info = Run("pdfinfo", {pdf}).out;
        const QSizeF mm = *ParseLabelSize(size);
        const QString points = QStringLiteral("%1 x %2 pts").arg(qRound(mm.width() * 72 / 25.4)).arg(qRound(mm.height() * 72 / 25.4));
        QVERIFY2(info.contains(points), qPrintable(points + " not in:\n" + info));
        const QString text = PdfText(pdf);
        for (const QString &account : accounts)
            QVERIFY2(text.contains(account), qPrintable(account));
        QVERIFY(text.contains("ID: 503") || text.contains("ID: 1004"));
        CheckFontsEmbedded(pdf);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::newRow("no document asked") << QStringList{Fixture("report-with-rows.csv")} << 2;
        QTest::newRow("unknown size") << QStringList{Fixture("report-with-rows.csv"), "--labels", "x.pdf", "--label-size", "A4"} << 2;
        QTest::newRow("no report") << QStringList{"--pdf", "x.pdf"} << 2;
        QTest::newRow("missing report") << QStringList{"no-such-report.csv", "--pdf", "x.pdf"} << 1;
        QTest::newRow("no label without a radio done") << QStringList{Fixture("rows-gbk.csv"), "--labels", "x.pdf"} << 1;
    }
    // Refused before any file is written.
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QTemporaryDir folder;
        QDir::setCurrent(folder.path());
        const Ran ran = Handover(arguments);
        QCOMPARE(ran.code, code);
        QVERIFY2(ran.err.contains("xiema-cli:"), qPrintable(ran.err));
        QVERIFY(!QFile::exists(folder.filePath("x.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "test_documents.moc"
