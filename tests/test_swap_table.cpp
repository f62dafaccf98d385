// A radio swapped at every frame boundary of a main + APN + GPS row, by hand (Enter) and
// automatically, on the fixed waits and in fast mode: whatever the moment, every row the report
// calls done is held whole by exactly one radio, and no radio holds parts of two rows.
#include "support/fleet_promise.h"
#include "fleet/fleet_run.h"
#include "own_records.h"
#include "support/radio_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// The frames of one row by hand: the lane's read (login, main, GPS), then the session: login,
// the main settings, APN name and password, GPS server, phone and ID, and the closing read of
// the three blocks. Automatic mode's probe sends the same three frames first.
constexpr int RowFrames = 3 + 1 + 6 + 3;

FleetJob Job(int n)
{
    FleetJob job;
    job.account = QStringLiteral("acc%1").arg(n, 2, 10, QLatin1Char('0'));
    job.terminalId = QString::number(500 + n);
    job.key = FleetRowKey(job.account, job.terminalId);
    job.line = n + 2;
    MainSettings main;
    main.ip = {"10", "0", "0", "1"};
    main.account = job.account;
    main.password = QStringLiteral("pw%1").arg(n);
    main.phoneOn = true;
    job.main = main;
    job.apn = ApnSettings{QStringLiteral("cmnet"), QStringLiteral("apnpw")};
    job.gps = GpsSettings{QStringLiteral("gps.example"), QStringLiteral("9000"),
                          QStringLiteral("1380000%1").arg(n, 4, 10, QLatin1Char('0')), job.terminalId};
    return job;
}

} // namespace

class SwapTableTest : public QObject {
    Q_OBJECT

    OwnRecords records_;

    // One case: the radio is swapped for a fresh one at the frame; the operator then swaps in a
    // fresh radio whenever the lane has nothing more for the one on the cable, until the run is over.
    void run(bool automatic, bool fast, int frame, RadioSwap::Moment moment)
    {
        RadioBench bench(1, QStringLiteral("cable"), RadioBench::Started, RadioBench::Erased);
        VirtualRadio &radio = *bench.radios[0];
        const QList<FleetJob> jobs{Job(0), Job(1)};
        const QString report = bench.dir.filePath(QStringLiteral("report.csv"));
        RadioSwap swap;
        swap.kind = RadioSwap::Kind::Nth;
        swap.nth = frame;
        swap.moment = moment;
        radio.SwapAt(swap);

        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), report, records_.keeper);
        run.setWaits(fast ? WaitMode::Reply : WaitMode::Fixed);
        QSignalSpy finished(&run, &FleetRun::finished);
        const auto freshRadio = [&] {
            radio.TakeOff();
            QTest::qWait(300);
            radio.PutOn();
        };
        QElapsedTimer clock;
        clock.start();
        if (automatic) {
            run.setAutomatic(true);
            QElapsedTimer steady;
            steady.start();
            std::pair<LaneState, QString> last{run.laneState(0), run.laneText(0)};
            while (finished.isEmpty() && clock.elapsed() < 120000) {
                QTest::qWait(50);
                const std::pair<LaneState, QString> now{run.laneState(0), run.laneText(0)};
                if (now != last) {
                    last = now;
                    steady.restart();
                }
                const bool waitsForNext = now.first == LaneState::Done || now.first == LaneState::Occupied
                                          || now.first == LaneState::Failed;
                if (waitsForNext && steady.elapsed() > 1500 && run.totals().pending > 0) {
                    freshRadio();
                    steady.restart();
                }
            }
        } else {
            for (int round = 0; round < 6 && run.totals().pending > 0; ++round) {
                if (round > 0)
                    freshRadio();
                QVERIFY(run.startLane(0));
                QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 60000);
            }
        }
        QCOMPARE(radio.SwapsDone(), 1);
        QList<QByteArray> radios = radio.TakenOff();
        radios << radio.Memory();
        const QStringList broken = FleetPromiseBroken(jobs, radios, report);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
        // A row that failed says which parts reached which radio.
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const FleetJob &job : jobs) {
            const QString who = QStringLiteral(",%1,%2,").arg(job.account, job.terminalId);
            QString last;
            for (const QString &line : lines)
                if (line.contains(who))
                    last = line;
            if (last.contains(QStringLiteral(",failed,")))
                QVERIFY2(last.contains(QString::fromUtf8("对讲机")), qPrintable(last));
        }
        // Both rows came to an end: each done or failed, none left writing.
        const FleetRun::Totals totals = run.totals();
        QCOMPARE(totals.pending + totals.writing, 0);
        QVERIFY2(totals.done >= 1, qPrintable(QString::number(totals.done)));
    }

    void table()
    {
        QTest::addColumn<int>("frame");
        for (int frame = 1; frame <= RowFrames; ++frame)
            QTest::addRow("after frame %d", frame) << frame;
    }

    // Taken off once the frame was answered, or once taken in but before the answer.
    static constexpr auto Answered = RadioSwap::Moment::Answered;
    static constexpr auto Unanswered = RadioSwap::Moment::Unanswered;

private slots:
    void byHandFixedAnswered_data() { table(); }
    void byHandFixedAnswered() { QFETCH(int, frame); run(false, false, frame, Answered); }
    void byHandFixedUnanswered_data() { table(); }
    void byHandFixedUnanswered() { QFETCH(int, frame); run(false, false, frame, Unanswered); }
    void byHandFastAnswered_data() { table(); }
    void byHandFastAnswered() { QFETCH(int, frame); run(false, true, frame, Answered); }
    void byHandFastUnanswered_data() { table(); }
    void byHandFastUnanswered() { QFETCH(int, frame); run(false, true, frame, Unanswered); }
    void automaticFixedAnswered_data() { table(); }
    void automaticFixedAnswered() { QFETCH(int, frame); run(true, false, frame, Answered); }
    void automaticFixedUnanswered_data() { table(); }
    void automaticFixedUnanswered() { QFETCH(int, frame); run(true, false, frame, Unanswered); }
    void automaticFastAnswered_data() { table(); }
    void automaticFastAnswered() { QFETCH(int, frame); run(true, true, frame, Answered); }
    void automaticFastUnanswered_data() { table(); }
    void automaticFastUnanswered() { QFETCH(int, frame); run(true, true, frame, Unanswered); }
};

QTEST_GUILESS_MAIN(SwapTableTest)
#include "test_swap_table.moc"
