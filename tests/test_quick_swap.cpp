// Radios swapped on a cable that stays plugged in, on the command line: xiema-cli batch --auto
// notices the next radio however quickly it came, and never writes a radio twice.
#include "support/radio_fixture.h"
#include "report_reading.h"

#include <QProcess>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                           "[gps]\naddress=gps.example\nport=9000\n";
// Three rows go with two swaps: one for the radio on the cable at the start and one after each
// swap, so the batch ends by itself once the third is written.
const QByteArray Rows = "account,password,phone,id\nacc1,pw1,13800000001,1\nacc2,pw2,13800000002,2\n"
                        "acc3,pw3,13800000003,3\n";

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// True once a frame beginning with W and a zero byte has come since the frames were last cleared.
// The length 2 is given because the zero byte would otherwise end the literal and leave a match on
// W alone.
bool WritesSeen(const VirtualRadio &radio)
{
    const QList<QByteArray> frames = radio.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith(QByteArray("W\0", 2)); });
}

} // namespace

class QuickSwapTest : public QObject {
    Q_OBJECT

private slots:
    void theCommandLineNoticesAQuickSwap_data()
    {
        QTest::addColumn<int>("offMs");
        QTest::addColumn<bool>("fast");
        QTest::newRow("0.3 s off") << 300 << false;
        QTest::newRow("1.0 s off, --fast") << 1000 << true;
        QTest::newRow("0.3 s off, --fast") << 300 << true;
    }
    void theCommandLineNoticesAQuickSwap()
    {
        QFETCH(int, offMs);
        QFETCH(bool, fast);
        // The write's login comes after the wait after opening and, on the fixed waits, the wait
        // after login.
        const int writeFrameWithinMs = 1500 + (fast ? 100 : 100 + 500) + 1000;
        RadioBench bench(1, QStringLiteral("cable"), RadioBench::Started, RadioBench::Erased);
        VirtualRadio &radio = *bench.radios[0];
        const QString profile = WriteFile(bench.dir, "profile.ini", Profile);
        const QString rows = WriteFile(bench.dir, "rows.csv", Rows);
        const QString report = bench.dir.filePath("report.csv");
        QStringList args{"batch", profile, rows, "--port", radio.PortPath(), "--report", report, "--auto"};
        if (fast)
            args << "--fast";
        QProcess cli;
        QProcessEnvironment env = ProgramEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        env.insert("XIEMA_RECORDS_FILE", bench.dir.filePath("records.sqlite"));
        cli.setProcessEnvironment(env);
        cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
        QVERIFY(cli.waitForStarted(10000));
        cli.closeWriteChannel();

        // Each pass waits until k rows are reported done, then swaps: pass 1 brings on the write
        // of row 2, pass 2 that of row 3.
        for (int k = 1; k <= 2; ++k) {
            QTRY_COMPARE_WITH_TIMEOUT(DoneKeys(report).size(), k, 30000);
            // Left on a while, the radio is read at most.
            radio.ClearFrames();
            QTest::qWait(2500);
            // The radio just written is still on the cable, so a write frame here would mean the
            // next row went to the same radio. It also shows that no earlier write is left for the
            // loop below to mistake for the new one.
            QVERIFY(!WritesSeen(radio));
            radio.TakeOff();
            QTest::qWait(offMs);
            radio.PutOn();
            QElapsedTimer clock;
            clock.start();
            while (!WritesSeen(radio) && clock.elapsed() < 20000)
                QTest::qWait(5);
            // The limit is 1500 + 100 + 1000 = 2600 ms with --fast and 3100 ms without. A write
            // that does not come fails here as well, since the loop gives up at 20000 ms.
            QVERIFY2(clock.elapsed() < writeFrameWithinMs, qPrintable(QString::number(clock.elapsed())));
        }
        QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 30000);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY2(out.contains("3 done, 0 failed"), qPrintable(out));
        QCOMPARE(DoneKeys(report).size(), 3);
        // One virtual radio plays all three, so its memory ends with the last row: a length byte
        // of 4, then acc3. The literal is in two pieces because a and c are hex digits and would
        // be read as part of the \x04 escape.
        QCOMPARE(radio.Memory().mid(0x20, 5), QByteArray("\x04" "acc3"));
    }
};

QTEST_GUILESS_MAIN(QuickSwapTest)
#include "test_quick_swap.moc"
