// The fleet window's order progress against virtual radios: the bar's counts are the report's as
// rows finish; then the report's delivery list and labels, saved and printed from the window.
#include "support/window_controls.h"
#include "ui/fleet_window.h"
#include "ui/handover_dialog.h"
#include "documents/handover_report.h"
#include "ui/order_progress.h"
#include "shared_store/pg_shared_job_store.h"
#include "support/postgres_server.h"
#include "ui/prompter.h"
#include "support/radio_fixture.h"
#include "support/test_configuration.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The fleet window's shared settings, rows and ports, for one run.
void PrepareWindow(FleetWindow &f, const RadioBench &radios, const QByteArray &rows)
{
    f.setDealerPassword(QStringLiteral("580937"));
    FleetWindowControls c(f);
    c.fastCheck->setChecked(true);
    c.shared.mainGroup->setChecked(true);
    const QStringList ip{"10", "0", "0", "1"};
    for (int k = 0; k < 4; ++k)
        c.shared.ipEdits[k]->setText(ip[k]);
    // With GPS the rows' terminal IDs are written, and a row is its account and ID.
    c.shared.gpsGroup->setChecked(true);
    c.shared.gpsAddressEdit->setText(QStringLiteral("gps.example.com"));
    c.shared.gpsPortEdit->setText(QStringLiteral("9000"));
    const QString path = radios.dir.filePath("order.csv");
    WriteFile(path, rows);
    QVERIFY(f.loadCsvFrom(path));
    for (const QString &port : radios.ports)
        f.setPortChosen(QFileInfo(port).fileName(), true);
}

struct Counts {
    int done, failed, writing, pending;
    bool operator==(const Counts &) const = default;
};
Counts Of(const FleetRun::Totals &t)
{
    return {t.done, t.failed, t.writing, t.pending};
}

} // namespace

namespace QTest {
template <> char *toString(const Counts &c)
{
    return qstrdup(QStringLiteral("done %1 failed %2 writing %3 left %4").arg(c.done).arg(c.failed).arg(c.writing).arg(c.pending).toUtf8());
}
} // namespace QTest

class TestOrderProgress : public QObject {
    Q_OBJECT

private slots:
    // "已全部写完" is said only when every row is done: not before any row, not with one failed.
    void allWrittenIsSaidOnlyWhenTrue()
    {
        RadioBench radios(1, QStringLiteral("radio"), RadioBench::Started, RadioBench::Erased);
        RadioFaults refusing;
        for (int address = 0; address < VirtualRadio::MemorySize; ++address)
            refusing.refuseWriteAt.insert(std::uint8_t(address));
        radios.radios[0]->SetFaults(refusing);
        QStringList shown;
        ui::Prompter prompter;
        prompter.answerMessagesWith([&shown](QWidget *, const QString &text, ui::BoxKind) { shown << text; });
        ProgramSetup setup;
        FleetWindow f(*setup.keeper, setup.configuration, prompter);
        auto *progress = f.findChild<OrderProgress *>(QStringLiteral("orderProgress"));
        QVERIFY(progress);
        QVERIFY2(!progress->paceText().contains(QStringLiteral("已全部写完")), qPrintable(progress->paceText()));
        PrepareWindow(f, radios, "account,password,phone,id\nacc1,pw1,13800000001,1001\n");
        f.startAll();
        QVERIFY2(f.run(), qPrintable(shown.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 60000);
        QCOMPARE(Of(progress->totals()), (Counts{0, 1, 0, 0}));
        QVERIFY2(!progress->paceText().contains(QStringLiteral("已全部写完")) && progress->paceText().contains(QStringLiteral("失败 1 台")),
                 qPrintable(progress->paceText()));
    }

    // Three rows on two radios, one of them keeping nothing it is sent: at each row's end the bar holds
    // the report's done count and the run's other counts; at the end one row is left.
    void theBarFollowsTheReportAsRowsFinish()
    {
        RadioBench radios(2, QStringLiteral("radio"), RadioBench::Started, RadioBench::Erased);
        RadioFaults keepsNothing;
        for (int address = 0; address < VirtualRadio::MemorySize; ++address)
            keepsNothing.ignoreWriteAt.insert(std::uint8_t(address));
        radios.radios[1]->SetFaults(keepsNothing);
        QStringList shown;
        ui::Prompter prompter;
        prompter.answerMessagesWith([&shown](QWidget *, const QString &text, ui::BoxKind) { shown << text; });
        prompter.answerQuestionsWith([](QWidget *, const QString &) { return true; });

        ProgramSetup setup;
        FleetWindow f(*setup.keeper, setup.configuration, prompter);
        f.setDealerPassword(QStringLiteral("580937"));
        FleetWindowControls c(f);
        c.fastCheck->setChecked(true);
        c.shared.mainGroup->setChecked(true);
        const QStringList ip{"10", "0", "0", "1"};
        for (int k = 0; k < 4; ++k)
            c.shared.ipEdits[k]->setText(ip[k]);
        const QString rows = radios.dir.filePath("order.csv");
        WriteFile(rows, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n"
                        "acc3,pw3,13800000003,1003\n");
        QVERIFY(f.loadCsvFrom(rows));
        auto *progress = f.findChild<OrderProgress *>(QStringLiteral("orderProgress"));
        QVERIFY(progress);
        QCOMPARE(Of(progress->totals()), (Counts{0, 0, 0, 3}));
        QVERIFY2(progress->paceText().contains(QStringLiteral("每小时 - 台")), qPrintable(progress->paceText()));
        for (const QString &port : radios.ports)
            f.setPortChosen(QFileInfo(port).fileName(), true);
        const QString report = c.reportEdit->text();

        f.startAll();
        QVERIFY2(f.run(), qPrintable(shown.join(u'\n')));
        QList<Counts> seen, expected;
        connect(f.run(), &FleetRun::rowChanged, this, [&](int row) {
            const RowStatus status = f.run()->rowStatus(row);
            if (status != RowStatus::Done && status != RowStatus::Failed)
                return;
            seen << Of(progress->totals());
            Counts fromReport = Of(f.run()->totals());
            fromReport.done = int(documents::ReadHandoverReport(report)->size());
            expected << fromReport;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 90000);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen, expected);
        QCOMPARE(Of(progress->totals()), (Counts{1, 1, 0, 1}));
        QVERIFY(progress->sharedText().isEmpty());
        // One row is still to write: no pace from one radio yet, and no time left claimed.
        QVERIFY2(!progress->paceText().contains(QStringLiteral("剩余")), qPrintable(progress->paceText()));

        // After the run, the report's documents: saved as PDF, and printed (to a PDF printer here).
        const QString done = documents::ReadHandoverReport(report)->value(0).account;
        QVERIFY(!done.isEmpty());
        const QString list = radios.dir.filePath("list.pdf"), labels = radios.dir.filePath("labels.pdf"),
                      printed = radios.dir.filePath("printed.pdf");
        int printers = 0;
        prompter.answerPrintDialogsWith([&](QWidget *, QPrinter &printer) {
            ++printers;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        QString order;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<HandoverDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            order = dialog->findChild<QLineEdit *>(QStringLiteral("orderEdit"))->text();
            dialog->saveListTo(list);
            dialog->findChild<QComboBox *>(QStringLiteral("labelSizeBox"))->setCurrentText(QStringLiteral("40x30"));
            dialog->saveLabelsTo(labels);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("printListButton")), Qt::LeftButton);
            dialog->accept();
        });
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("handoverButton")), Qt::LeftButton);
        QCOMPARE(order, QStringLiteral("order"));
        QCOMPARE(printers, 1);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
        for (const QString &pdf : {list, labels, printed}) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            const QString extracted = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(extracted.contains(done), qPrintable(pdf + ": " + extracted));
            QVERIFY2(!extracted.contains(QStringLiteral("pw")), qPrintable(pdf + ": " + extracted));
        }
    }

    // In a shared job the bar is the whole job's; the line below it says this bench's share and
    // the other benches', and the next each bench's rows done. Another bench did one row and is writing another; this bench's one radio
    // takes the third.
    void aSharedJobShowsTheWholeJobAndThisBench()
    {
        if (!PostgresServer::available())
            QSKIP(qPrintable(PostgresServer::absence()));
        PostgresServer server;
        QString error;
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        auto address = ParseServerUrl(server.url());
        QVERIFY(address);
        address->passwordFile = server.passwordFile();
        PgSharedJobStore store(*address);
        QCOMPARE(store.claim("order-job", FleetRowKey("acc1", "1001"), "other-bench", "writing on ttyUSB9", &error),
                 ClaimAnswer::Claimed);
        QCOMPARE(store.claim("order-job", FleetRowKey("acc2", "1002"), "other-bench", "writing on ttyUSB9", &error),
                 ClaimAnswer::Claimed);
        QVERIFY2(store.finish("order-job", FleetRowKey("acc2", "1002"), "other-bench", true, &error), qPrintable(error));

        QStringList shown;
        ui::Prompter prompter;
        prompter.answerMessagesWith([&shown](QWidget *, const QString &text, ui::BoxKind) { shown << text; });
        RadioBench radios(1, QStringLiteral("radio"), RadioBench::Started, RadioBench::Erased);
        ProgramSetup setup([&server](Configuration &c) {
            c.server.database = server.url();
            c.server.passwordFile = server.passwordFile();
            c.bench = QStringLiteral("this-bench");
        });
        FleetWindow f(*setup.keeper, setup.configuration, prompter);
        PrepareWindow(f, radios,
                      "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n"
                      "acc3,pw3,13800000003,1003\n");
        FleetWindowControls(f).sharedJobEdit->setText(QStringLiteral("order-job"));
        f.startAll();
        QVERIFY2(f.run() && shown.isEmpty(), qPrintable(shown.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 60000);
        auto *progress = f.findChild<OrderProgress *>(QStringLiteral("orderProgress"));
        QCOMPARE(Of(progress->totals()), (Counts{2, 0, 0, 1}));
        QCOMPARE(progress->sharedText(),
                 QStringLiteral("共享任务 order-job: 全部 3 台, 已完成 2 台; 本工作台 1 台 (33%), 其他工作台 1 台 (33%), "
                                "其他工作台写入中 1 台"));
        // Each bench by name, as the server counts them; the other bench goes on after this one
        // is done, and the line follows it.
        QTRY_COMPARE_WITH_TIMEOUT(progress->benchesText(), QStringLiteral("各工作台: 本机 1 · other-bench 1"), 30000);
        QVERIFY2(store.finish("order-job", FleetRowKey("acc1", "1001"), "other-bench", true, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(progress->benchesText(), QStringLiteral("各工作台: 本机 1 · other-bench 2"), 30000);
    }
};

QTEST_MAIN(TestOrderProgress)
#include "test_order_progress.moc"
