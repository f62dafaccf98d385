// Fleet runs against several virtual radios at once, each on its own pseudo-terminal: rows reach
// exactly one radio each, faults fail only their own radio, the report resumes a run, stop() lets
// radios finish, and automatic lanes follow radios coming and going.
#include "fleet/fleet_plan.h"
#include "support/fleet_promise.h"
#include "fleet/fleet_report.h"
#include "report_reading.h"
#include "fleet/fleet_run.h"
#include "radio/port_causes.h"
#include "radio/messages.h"
#include "link/ports.h"
#include "support/radio_fixture.h"
#include "link/serial_link.h"
#include "own_records.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <map>

using namespace xiema;
using namespace xiema::test;

Q_DECLARE_METATYPE(xiema::FleetResult)

namespace {

// The radio's fixed waits for main, APN and GPS written and read back, without retries.
constexpr int JobFloorMs = 1600 + 2200 + 1600;

FleetJob Job(int n)
{
    FleetJob job;
    job.account = QStringLiteral("acc%1").arg(n, 2, 10, QLatin1Char('0'));
    job.terminalId = QString::number(100 + n);
    job.key = FleetRowKey(job.account, job.terminalId);
    job.line = n + 2;
    MainSettings main;
    main.ip = {"10", "0", "0", QString::number(n + 1)};
    main.account = job.account;
    main.password = QStringLiteral("pw%1").arg(n);
    main.phoneOn = n % 2 == 0;
    job.main = main;
    job.apn = ApnSettings{QStringLiteral("apn%1").arg(n), QStringLiteral("apw%1").arg(n)};
    job.gps = GpsSettings{QStringLiteral("gps.example"), QStringLiteral("9000"),
                          QStringLiteral("1380000%1").arg(n, 4, 10, QLatin1Char('0')), job.terminalId};
    return job;
}

QList<FleetJob> Jobs(int count)
{
    QList<FleetJob> jobs;
    for (int n = 0; n < count; ++n)
        jobs << Job(n);
    return jobs;
}

// The memory of an erased radio that holds exactly this job, byte for byte.
QByteArray Expected(const FleetJob &job)
{
    const MainSettings &main = *job.main;
    return MemoryImage()
        .main(QStringList(main.ip.begin(), main.ip.end()).join('.').toLatin1(), main.account.toLatin1(),
              main.password.toLatin1(), main.phoneOn)
        .dealer()
        .apn(job.apn->name.toLatin1(), job.apn->password.toLatin1())
        .gps(job.gps->address.toLatin1(), job.gps->port.toLatin1(), job.gps->phone.toLatin1(), job.gps->id.toLatin1());
}

int RowOf(const QList<FleetJob> &jobs, const QString &key)
{
    for (qsizetype row = 0; row < jobs.size(); ++row)
        if (jobs[row].key == key)
            return int(row);
    return -1;
}

// Virtual radios, one per lane, each on its own port in one private folder; each lane's radio
// comes with fresh().
struct Bench : RadioBench {
    explicit Bench(int lanes) : RadioBench(lanes, QStringLiteral("lane"), PluggedLater, Shipped) {}
    int laneOf(const QString &port) const { return indexOf(port); }
    QString report() const { return dir.filePath(QStringLiteral("report.csv")); }
};

// What each radio held when its row ended.
struct Programmed {
    int row;
    int lane;
    bool done;
    QByteArray memory;
};

QStringList ReportLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed().split('\n');
}

bool WritesSeen(const VirtualRadio &radio)
{
    const QList<QByteArray> frames = radio.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith(QByteArray("W\0", 2)); });
}

// Each row the report calls done is held by exactly one of the radios, and every radio that holds
// a whole row holds one the report calls done.
void CheckRadiosAgreeWithTheReport(const QList<FleetJob> &jobs, const Bench &bench, const QString &report)
{
    const QSet<QString> done = DoneKeys(report);
    QMap<QString, int> holders;
    for (const auto &radio : bench.radios) {
        const QByteArray memory = radio->Memory();
        for (const FleetJob &job : jobs)
            if (memory == Expected(job))
                ++holders[job.key];
    }
    for (const QString &key : done)
        QVERIFY2(holders.value(key) == 1, qPrintable(key));
    for (auto it = holders.begin(); it != holders.end(); ++it)
        QVERIFY2(done.contains(it.key()), qPrintable(it.key()));
    // Field by field: no radio holds parts of two rows, nor a done row but whole.
    QList<QByteArray> memories;
    for (const auto &radio : bench.radios)
        memories << radio->TakenOff() << radio->Memory();
    const QStringList broken = FleetPromiseBroken(jobs, memories, report);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

} // namespace

class FleetRunTest : public QObject {
    Q_OBJECT

    // The runs' records go here, never to the user's own.
    OwnRecords records_;

private slots:
    // A radio done in an earlier run is skipped only when that run wrote every part this plan
    // names: a part added to the profile since is still written.
    void aRerunWritesThePartsItAddedSince()
    {
        QTemporaryDir dir;
        const QString report = dir.filePath("report.csv");
        FleetReportLine line;
        line.time = QDateTime::currentDateTime();
        line.account = Job(0).account;
        line.id = Job(0).terminalId;
        line.main = {StepState::Ok, {}};
        QVERIFY(AppendReportLine(report, line));

        FleetJob mainOnly = Job(0);
        mainOnly.apn.reset();
        mainOnly.gps.reset();
        FleetRun same({mainOnly}, {dir.filePath("nowhere")}, QStringLiteral("580937"), report, records_.keeper);
        QCOMPARE(same.rowStatus(0), RowStatus::Done);
        FleetJob withApn = mainOnly;
        withApn.apn = Job(0).apn;
        FleetRun more({withApn}, {dir.filePath("nowhere")}, QStringLiteral("580937"), report, records_.keeper);
        QCOMPARE(more.rowStatus(0), RowStatus::Pending);
    }

    void initTestCase() { qRegisterMetaType<FleetResult>(); }

    // Four lanes, four radios each: one radio refuses its APN write, one is pulled mid-write.
    // Every other radio holds exactly its row; the report says so; a rerun writes only the two.
    void sixteenRowsOnFourLanesWithFaults()
    {
        Bench bench(4);
        const QList<FleetJob> jobs = Jobs(16);
        // Which radio on which lane misbehaves: (lane, its n-th radio) -> faults.
        std::map<std::pair<int, int>, RadioFaults> faulty;
        faulty[{1, 1}].refuseWriteAt = {0x50};
        faulty[{2, 0}].hangUpAfterFrames = 5; // the APN password write never arrives
        QList<Programmed> programmed;
        QList<int> radiosOnLane(4, 0);
        QElapsedTimer clock;
        const qint64 recordsBefore = records_.count();

        {
            FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
            QCOMPARE(run.laneCount(), 4);
            const auto next = [&](int lane) {
                const auto it = faulty.find({lane, radiosOnLane[lane]});
                bench.fresh(lane, it == faulty.end() ? RadioFaults{} : it->second);
                ++radiosOnLane[lane];
                return run.startLane(lane);
            };
            connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) {
                const int lane = bench.laneOf(r.port);
                programmed.append({RowOf(jobs, r.key), lane, r.done, bench.radios[size_t(lane)]->Memory()});
            });
            // The operator swaps in the next radio as soon as a lane is free.
            connect(&run, &FleetRun::laneChanged, this, [&](int lane) {
                if (!run.laneBusy(lane) && !run.stopping() && run.totals().pending > 0)
                    next(lane);
            });
            QSignalSpy finished(&run, &FleetRun::finished);
            clock.start();
            for (int lane = 0; lane < 4; ++lane)
                QVERIFY(next(lane));
            QVERIFY(run.busy());
            QCOMPARE(run.idleLane(), -1);
            QVERIFY(!run.startLane(0)); // busy
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 180000);
            const FleetRun::Totals totals = run.totals();
            QCOMPARE(totals.done, 14);
            QCOMPARE(totals.failed, 2);
            QCOMPARE(totals.pending + totals.writing, 0);
            QVERIFY(run.reportHealthy());
            for (const Programmed &p : programmed) {
                QCOMPARE(run.rowStatus(p.row), p.done ? RowStatus::Done : RowStatus::Failed);
                QCOMPARE(run.rowPort(p.row), bench.ports[p.lane]);
            }
        }
        // Four rows per lane, the lanes side by side: about four jobs' time, not sixteen.
        QVERIFY2(clock.elapsed() < 4 * JobFloorMs * 2, qPrintable(QString::number(clock.elapsed())));

        // Each row reached exactly one radio; the failed ones are the two faulty radios.
        QCOMPARE(programmed.size(), 16);
        QSet<int> rows;
        for (const Programmed &p : programmed)
            rows.insert(p.row);
        QCOMPARE(rows.size(), 16);
        QList<int> failed;
        for (const Programmed &p : programmed) {
            if (!p.done) {
                failed << p.row;
                QVERIFY(p.memory != Expected(jobs[p.row])); // half-written, and not called done
                continue;
            }
            QCOMPARE(Hex(p.memory), Hex(Expected(jobs[p.row])));
        }
        QCOMPARE(failed.size(), 2);
        // Every radio, done or failed, left its record with the keeper the run was given.
        QCOMPARE(records_.count() - recordsBefore, qint64(16));

        // The report: a line per radio, done exactly where the radio holds its row, no password.
        // Each radio's "being written" line came before its result.
        const QStringList lines = ReportLines(bench.report());
        QCOMPARE(lines.size(), 33);
        QCOMPARE(lines[0], ReportColumns().join(','));
        QCOMPARE(lines.filter(QString::fromUtf8(",writing,正在 ")).size(), 16);
        for (const FleetJob &job : jobs) {
            const QString who = QStringLiteral(",%1,%2,%3,").arg(job.account, job.gps ? job.gps->phone : QString(), job.terminalId);
            const auto at = [&](const QString &what) {
                for (qsizetype k = 0; k < lines.size(); ++k)
                    if (lines[k].contains(who) && lines[k].contains(what))
                        return k;
                return qsizetype(-1);
            };
            QVERIFY2(at(",writing,") >= 0 && at(",writing,") < std::max(at(",done,"), at(",failed,")),
                     qPrintable(job.account));
        }
        QSet<QString> expectedDone;
        for (const Programmed &p : programmed)
            if (p.done)
                expectedDone.insert(jobs[p.row].key);
        QCOMPARE(DoneKeys(bench.report()), expectedDone);
        for (const QString &line : lines)
            QVERIFY2(!line.contains("580937") && !line.contains(",pw") && !line.contains("apw"), qPrintable(line));

        // The rerun takes the same report: only the two failed rows are written, on fresh radios.
        programmed.clear();
        faulty.clear();
        radiosOnLane.fill(0);
        FleetRun rerun(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QCOMPARE(rerun.totals().done, 14);
        QCOMPARE(rerun.totals().pending, 2);
        connect(&rerun, &FleetRun::resultReady, this, [&](const FleetResult &r) {
            const int lane = bench.laneOf(r.port);
            programmed.append({RowOf(jobs, r.key), lane, r.done, bench.radios[size_t(lane)]->Memory()});
        });
        QSignalSpy finished(&rerun, &FleetRun::finished);
        for (int lane = 0; lane < 4; ++lane)
            bench.fresh(lane);
        QCOMPARE(rerun.startAll(), 2); // no more lanes than rows left
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(programmed.size(), 2);
        QList<int> rerunRows;
        for (const Programmed &p : programmed) {
            QVERIFY(p.done);
            rerunRows << p.row;
            QCOMPARE(Hex(p.memory), Hex(Expected(jobs[p.row])));
        }
        std::sort(failed.begin(), failed.end());
        std::sort(rerunRows.begin(), rerunRows.end());
        QCOMPARE(rerunRows, failed);
        QCOMPARE(rerun.totals().done, 16);
        QCOMPARE(DoneKeys(bench.report()).size(), 16);
    }

    // stop() while four radios are being written: they finish (or fail), nothing new starts, and a
    // radio pulled meanwhile is reported failed, never done.
    void stopWhileBusyLetsTheRadiosFinish()
    {
        Bench bench(4);
        const QList<FleetJob> jobs = Jobs(8);
        RadioFaults pulled;
        pulled.hangUpAfterFrames = 6; // in the middle of the APN part
        QList<Programmed> programmed;
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) {
            const int lane = bench.laneOf(r.port);
            programmed.append({RowOf(jobs, r.key), lane, r.done, bench.radios[size_t(lane)]->Memory()});
        });
        QSignalSpy finished(&run, &FleetRun::finished);
        for (int lane = 0; lane < 4; ++lane)
            bench.fresh(lane, lane == 3 ? pulled : RadioFaults{});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run.startAll(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(run.totals().writing, 4, 10000); // each radio read, its row taken
        QTest::qWait(1000);
        run.stop();
        QVERIFY(run.stopping());
        QVERIFY(run.busy());
        QVERIFY(!run.startLane(0));
        QCOMPARE(finished.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        // Four radios side by side take about one radio's time.
        QVERIFY2(clock.elapsed() < 2 * JobFloorMs, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(programmed.size(), 4);
        for (const Programmed &p : programmed) {
            QCOMPARE(p.done, p.lane != 3);
            if (p.done)
                QCOMPARE(Hex(p.memory), Hex(Expected(jobs[p.row])));
        }
        const FleetRun::Totals totals = run.totals();
        QCOMPARE(totals.done, 3);
        QCOMPARE(totals.failed, 1);
        QCOMPARE(totals.pending, 4);
        QCOMPARE(DoneKeys(bench.report()).size(), 3);
        QCOMPARE(ReportLines(bench.report()).size(), 9); // a "being written" line and a result each
        CheckRadiosAgreeWithTheReport(jobs, bench, bench.report());
        for (int lane = 0; lane < 4; ++lane)
            QVERIFY(!run.laneBusy(lane));
        QCOMPARE(run.laneState(3), LaneState::Failed);
        QVERIFY(!run.laneText(3).isEmpty());
    }

    // Automatic: the radio that appears is programmed; the lane then waits for it to go before the
    // next, so the radio left plugged in is not written twice.
    void automaticFollowsRadiosComingAndGoing()
    {
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(2);
        QList<Programmed> programmed;
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) {
            programmed.append({RowOf(jobs, r.key), 0, r.done, bench.radios[0]->Memory()});
        });
        QSignalSpy finished(&run, &FleetRun::finished);
        run.setAutomatic(true);
        QVERIFY(run.automatic());
        QVERIFY(run.busy());
        QTRY_COMPARE(run.laneState(0), LaneState::WaitingForRadio);
        QTest::qWait(600); // no port yet: nothing happens
        QCOMPARE(run.totals().pending, 2);

        VirtualRadio &radio = *bench.radios[0];
        radio.Erase();
        QVERIFY(radio.Start());
        QTRY_COMPARE_WITH_TIMEOUT(programmed.size(), 1, 30000);
        QVERIFY(programmed[0].done);
        QCOMPARE(Hex(programmed[0].memory), Hex(Expected(jobs[programmed[0].row])));
        // Left plugged in, the radio is only probed: no write, and the next row waits.
        radio.ClearFrames();
        QTest::qWait(3000);
        QCOMPARE(run.totals().pending, 1);
        QVERIFY(!radio.Frames().isEmpty());
        QVERIFY(!WritesSeen(radio));
        QCOMPARE(run.laneState(0), LaneState::Done);
        // A radio that stays but falls quiet for a moment (a restart after the write) is still
        // the same radio: the next row is not written over its row.
        RadioFaults quiet;
        quiet.silent = true;
        radio.SetFaults(quiet);
        QTest::qWait(1500);
        radio.SetFaults({});
        QTest::qWait(3000);
        QCOMPARE(run.totals().pending, 1);
        QVERIFY(!WritesSeen(radio));

        radio.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(run.laneState(0), LaneState::WaitingForRadio, 5000);
        radio.Erase();
        QVERIFY(radio.Start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(programmed.size(), 2);
        QVERIFY(programmed[1].done);
        QVERIFY(programmed[1].row != programmed[0].row);
        QCOMPARE(Hex(programmed[1].memory), Hex(Expected(jobs[programmed[1].row])));
        QVERIFY(!run.busy());
        QCOMPARE(DoneKeys(bench.report()).size(), 2);
    }

    // Radios swapped on a cable that stays plugged in, however quickly: the next radio's write
    // starts within 1.5 s of it being put on (on the fixed waits, plus the write's own waits
    // before its first write frame), and a radio left on is never written twice.
    void aQuickSwapIsNeverMissed_data()
    {
        QTest::addColumn<int>("offMs");
        QTest::addColumn<bool>("replyWaits");
        QTest::addColumn<int>("stayMs");
        QTest::newRow("0.3 s off") << 300 << false << 3000;
        QTest::newRow("1.2 s off") << 1200 << false << 3000;
        QTest::newRow("2.5 s off") << 2500 << false << 3000;
        QTest::newRow("0.3 s off, reply waits, left on 60 s") << 300 << true << 60000;
        QTest::newRow("1.5 s off, reply waits") << 1500 << true << 3000;
    }
    void aQuickSwapIsNeverMissed()
    {
        QFETCH(int, offMs);
        QFETCH(bool, replyWaits);
        QFETCH(int, stayMs);
        // The write's login comes after the wait after opening and the wait after login.
        const int writeFrameWithinMs = 1500 + (replyWaits ? 100 : 100 + 500);
        constexpr int MarginMs = 1000;
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(3);
        QList<Programmed> programmed;
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        run.setWaits(replyWaits ? WaitMode::Reply : WaitMode::Fixed);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) {
            programmed.append({RowOf(jobs, r.key), 0, r.done, bench.radios[0]->Memory()});
        });
        VirtualRadio &radio = *bench.radios[0];
        radio.Erase();
        QVERIFY(radio.Start());
        run.setAutomatic(true);
        for (int k = 0; k < 2; ++k) {
            QTRY_COMPARE_WITH_TIMEOUT(programmed.size(), k + 1, 30000);
            QVERIFY(programmed[k].done);
            QCOMPARE(Hex(programmed[k].memory), Hex(Expected(jobs[programmed[k].row])));
            // The lane asks for this radio to be taken off.
            QVERIFY2(run.laneText(0).contains(QString::fromUtf8("请取下这台对讲机")), qPrintable(run.laneText(0)));

            // Left on, the radio is read at most: never written again.
            radio.ClearFrames();
            QTest::qWait(k == 0 ? stayMs : 3000);
            QVERIFY(!WritesSeen(radio));
            QCOMPARE(run.totals().pending, 2 - k);

            radio.TakeOff();
            QTest::qWait(offMs);
            radio.PutOn();
            QElapsedTimer clock;
            clock.start();
            while (!WritesSeen(radio) && clock.elapsed() < 20000)
                QTest::qWait(5);
            QVERIFY2(clock.elapsed() < writeFrameWithinMs + MarginMs, qPrintable(QString::number(clock.elapsed())));
        }
        QTRY_COMPARE_WITH_TIMEOUT(programmed.size(), 3, 30000);
        QVERIFY(programmed[2].done);
        QCOMPARE(Hex(programmed[2].memory), Hex(Expected(jobs[programmed[2].row])));
        QCOMPARE(DoneKeys(bench.report()).size(), 3);
    }

    // Automatic after a manual round: the radio still on the cable holds its row and is only
    // read; the next row waits for the next radio.
    void automaticLeavesARadioThatHoldsItsRow()
    {
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(2);
        VirtualRadio &radio = *bench.radios[0];
        radio.Erase();
        QVERIFY(radio.Start());
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(run.totals().done, 1, 30000);
        QTRY_VERIFY(!run.laneBusy(0));
        const QByteArray first = radio.Memory();
        radio.ClearFrames();
        run.setAutomatic(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.laneState(0), LaneState::Occupied, 10000);
        QTest::qWait(2000);
        QVERIFY(!WritesSeen(radio));
        QCOMPARE(run.totals().pending, 1);
        QCOMPARE(Hex(radio.Memory()), Hex(first));

        // Taken away (the lane sees the port go), and the next radio comes.
        radio.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(run.laneState(0), LaneState::WaitingForRadio, 5000);
        radio.Erase();
        QVERIFY(radio.Start());
        QTRY_COMPARE_WITH_TIMEOUT(run.totals().done, 2, 30000);
        QCOMPARE(Hex(radio.Memory()), Hex(Expected(jobs[1])));
    }

    // A radio that refuses the login stops its lane until the operator starts it again; no row is
    // spent on it.
    void automaticLaneStopsOnARefusingRadio()
    {
        Bench bench(2);
        const QList<FleetJob> jobs = Jobs(2);
        RadioFaults refusing;
        refusing.refuseLogins = -1;
        bench.fresh(0, refusing);
        QList<FleetResult> results;
        FleetRun run(jobs, {bench.ports[0]}, QStringLiteral("580937"), bench.report(), records_.keeper);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) { results << r; });
        run.setAutomatic(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.laneState(0), LaneState::Failed, 10000);
        QVERIFY2(run.laneText(0).startsWith(msg::LoginRefused), qPrintable(run.laneText(0)));
        QTRY_VERIFY(!run.laneBusy(0));
        QTest::qWait(1500); // stays stopped: no more logins, no row taken
        const QList<QByteArray> frames = bench.radios[0]->Frames();
        QCOMPARE(frames.size(), 1);
        QVERIFY(frames[0].startsWith("PROM_LIN"));
        QCOMPARE(run.totals().pending, 2);
        QVERIFY(results.isEmpty());

        // The operator puts the right radio on and starts the lane again.
        bench.fresh(0);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QVERIFY(results[0].done);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[RowOf(jobs, results[0].key)])));
    }

    // A job is done only when every part it names is; a radio that refuses the login takes no row.
    void partsStopWhereTheRadioWillNotDoBetter()
    {
        Bench bench(1);
        FleetJob onlyApn = Job(0);
        onlyApn.main.reset();
        onlyApn.gps.reset();
        FleetJob wrongPassword = Job(1);
        const QList<FleetJob> jobs{onlyApn, wrongPassword};
        QList<FleetResult> results;
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) { results << r; });
        bench.fresh(0);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QVERIFY(results[0].done);
        QCOMPARE(results[0].parts.size(), 1);
        QCOMPARE(results[0].parts[0].part, Part::Apn);
        QCOMPARE(results[0].parts[0].message, msg::WriteOk);

        // A radio that refuses every login took nothing: no row is spent on it, the lane says why.
        RadioFaults refusing;
        refusing.refuseLogins = -1;
        QTRY_VERIFY(!run.laneBusy(0));
        bench.fresh(0, refusing);
        QVERIFY(run.startLane(0));
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(results.size(), 1);
        QCOMPARE(run.laneState(0), LaneState::Failed);
        QVERIFY2(run.laneText(0).startsWith(msg::LoginRefused), qPrintable(run.laneText(0)));
        QCOMPARE(run.rowStatus(1), RowStatus::Pending);
        QVERIFY(!WritesSeen(*bench.radios[0]));
        QCOMPARE(ReportLines(bench.report()).size(), 3);
        // The right radio takes the row.
        bench.fresh(0);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
        QVERIFY(results[1].done);
    }

    // A port that is not there, or that another program holds, takes no row: the lane says why,
    // the row waits for the next radio, and the report holds nothing of it.
    void aPortThatCannotBeOpenedTakesNoRow_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("port missing") << false;
        QTest::newRow("port held by the main window") << true;
    }

    void aPortThatCannotBeOpenedTakesNoRow()
    {
        QFETCH(bool, held);
        Bench bench(1);
        bench.fresh(0);
        const QString port = held ? bench.ports[0] : bench.dir.filePath("nothing");
        std::unique_ptr<SerialLink> other;
        if (held) {
            other = std::make_unique<SerialLink>();
            ApplyPortName(*other, port);
            QVERIFY(other->OpenPort());
        }
        QList<FleetResult> results;
        FleetRun run({Job(0), Job(1)}, {port}, QStringLiteral("580937"), bench.report(), records_.keeper);
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) { results << r; });
        QVERIFY(run.startLane(0));
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(run.laneState(0), LaneState::Failed);
        const QString cause = CauseLine(held ? PortCause::HeldHere : PortCause::Missing).zh;
        QVERIFY2(run.laneText(0).contains(cause), qPrintable(run.laneText(0)));
        QVERIFY(results.isEmpty());
        QCOMPARE(run.totals().pending, 2);
        QCOMPARE(run.rowStatus(0), RowStatus::Pending);
        QVERIFY(!QFile::exists(bench.report()));
        QVERIFY(bench.radios[0]->Frames().isEmpty());
    }

    // A manual start reads the radio first: one that holds a row of this run is not written, its
    // lane says so, and the row stays for the next radio.
    void aManualStartLeavesARadioThatHoldsItsRow()
    {
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(2);
        bench.fresh(0);
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QSignalSpy results(&run, &FleetRun::resultReady);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QTRY_VERIFY(!run.laneBusy(0));
        QCOMPARE(run.laneState(0), LaneState::Done);
        QCOMPARE(run.laneText(0), QString::fromUtf8("成功: acc00 — 请换下一台"));
        bench.radios[0]->ClearFrames();

        QVERIFY(run.startLane(0)); // the operator forgot to swap the radio
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(run.laneState(0), LaneState::Occupied);
        QVERIFY(run.laneText(0).startsWith(QString::fromUtf8("这台对讲机已写过,请换下一台")));
        QVERIFY(!WritesSeen(*bench.radios[0]));
        QCOMPARE(results.size(), 1);
        QCOMPARE(run.rowStatus(1), RowStatus::Pending);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[0])));
        CheckRadiosAgreeWithTheReport(jobs, bench, bench.report());

        // The next radio takes the row.
        bench.fresh(0);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[1])));
        QCOMPARE(run.totals().done, 2);
    }

    // A radio that holds part of a row (its account, or its terminal ID alone) gets no row: the
    // lane names the row and waits; told to, it writes that same row on it, and no other.
    void aRadioWithPartOfARowWaitsForTheOperator_data()
    {
        QTest::addColumn<QByteArray>("memory");
        const FleetJob job = Job(1);
        QTest::newRow("its account") << MemoryImage().main("10.0.0.2", job.account.toLatin1(), "pw1", false).dealer().bytes();
        QTest::newRow("its terminal ID") << MemoryImage().dealer().gps("gps.example", "9000", "13800000009",
                                                                       job.terminalId.toLatin1()).bytes();
    }
    void aRadioWithPartOfARowWaitsForTheOperator()
    {
        QFETCH(QByteArray, memory);
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(3);
        bench.fresh(0);
        bench.radios[0]->SetMemory(memory);
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QList<FleetResult> results;
        connect(&run, &FleetRun::resultReady, this, [&](const FleetResult &r) { results << r; });
        QVERIFY(run.startLane(0));
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(run.laneState(0), LaneState::Occupied);
        QVERIFY2(run.laneText(0).startsWith(QString::fromUtf8("这台对讲机有第 3 行的一部分: 请检查后再写")),
                 qPrintable(run.laneText(0)));
        QTRY_COMPARE(run.lanePartRow(0), 1);
        QVERIFY(!WritesSeen(*bench.radios[0]));
        QCOMPARE(run.totals().pending, 3);
        QVERIFY(results.isEmpty());

        QVERIFY(run.writeRowAgain(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QCOMPARE(results[0].key, jobs[1].key);
        QVERIFY(results[0].done);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[1])));
        QTRY_VERIFY(!run.laneBusy(0));
        QCOMPARE(run.lanePartRow(0), -1);
        QCOMPARE(run.totals().pending, 2);
        CheckRadiosAgreeWithTheReport(jobs, bench, bench.report());
    }

    // A run that ended while writing a radio left its "being written" line: the rerun holds that
    // row back, says which radio to check, and writes it only when told.
    void aRowLeftWritingWaitsForTheOperator()
    {
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(2);
        FleetReportLine writing;
        writing.time = QDateTime::currentDateTime();
        writing.account = jobs[0].account;
        writing.id = jobs[0].terminalId;
        writing.writing = true;
        writing.note = QStringLiteral("writing on ttyUSB3");
        QVERIFY(AppendReportLine(bench.report(), writing));

        bench.fresh(0);
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QCOMPARE(run.unfinishedRows(), QList<int>{0});
        QCOMPARE(run.rowStatus(0), RowStatus::Pending);
        QVERIFY2(run.rowMessage(0).contains("ttyUSB3") && run.rowMessage(0).contains(QString::fromUtf8("请检查")),
                 qPrintable(run.rowMessage(0)));
        QSignalSpy results(&run, &FleetRun::resultReady);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[1])));
        QTRY_VERIFY(!run.laneBusy(0));
        QVERIFY(!run.startLane(0)); // nothing else to hand out
        QCOMPARE(run.rowStatus(0), RowStatus::Pending);

        run.retryUnfinished();
        QVERIFY(run.unfinishedRows().isEmpty());
        bench.fresh(0);
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
        QCOMPARE(Hex(bench.radios[0]->Memory()), Hex(Expected(jobs[0])));
        QCOMPARE(run.totals().done, 2);
        QVERIFY(UnfinishedLines(bench.report()).isEmpty());
    }

    // One run at a time on a report: a second is refused, naming who holds it, and sends nothing.
    void aReportServesOneRunAtATime()
    {
        Bench bench(1);
        bench.fresh(0);
        auto first = std::make_unique<FleetRun>(Jobs(1), bench.ports, QStringLiteral("580937"), bench.report(),
                                                records_.keeper);
        QVERIFY(first->refusal().isEmpty());
        FleetRun second(Jobs(1), bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QVERIFY2(second.refusal().contains(bench.report()) && second.refusal().contains(
                     QStringLiteral("pid %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(second.refusal()));
        QVERIFY(!second.startLane(0));
        QVERIFY(!second.startAll());
        QTest::qWait(300);
        QVERIFY(bench.radios[0]->Frames().isEmpty());
        first.reset();
        FleetRun third(Jobs(1), bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QVERIFY(third.refusal().isEmpty());
    }

    // A report that cannot be written any more stops the run at once: the radio whose result was
    // lost is named, and no other radio is started.
    void aReportThatFailsStopsTheRun()
    {
        Bench bench(1);
        const QList<FleetJob> jobs = Jobs(3);
        bench.fresh(0);
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
        QSignalSpy finished(&run, &FleetRun::finished);
        QVERIFY(run.startLane(0));
        // While the radio is written, the report's place becomes a folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bench.report()), 10000);
        QVERIFY(QFile::rename(bench.report(), bench.report() + ".moved"));
        QVERIFY(QDir().mkdir(bench.report()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        const Result<void, QString> report = run.reportHealthy();
        QVERIFY(!report);
        QVERIFY(!report.why().isEmpty());
        QCOMPARE(run.unreported().size(), 1);
        QCOMPARE(run.unreported().first().label, QStringLiteral("acc00 100 (%1)").arg(bench.ports[0]));
        QVERIFY(run.unreported().first().done);
        QVERIFY(run.stopping());
        QVERIFY(!run.startLane(0));
        QCOMPARE(run.totals().pending, 2);
    }

    // A run destroyed mid-write waits for its radios, and their results still reach the report, so
    // that no rerun writes those rows to other radios.
    void destroyedWhileWriting()
    {
        Bench bench(2);
        const QList<FleetJob> jobs = Jobs(4);
        for (int lane = 0; lane < 2; ++lane)
            bench.fresh(lane);
        {
            FleetRun run(jobs, bench.ports, QStringLiteral("580937"), bench.report(), records_.keeper);
            QCOMPARE(run.startAll(), 2);
            QTRY_COMPARE_WITH_TIMEOUT(run.totals().writing, 2, 10000); // each radio read, its row taken
            QTest::qWait(300);
        }
        QCOMPARE(DoneKeys(bench.report()).size(), 2);
        for (int lane = 0; lane < 2; ++lane) {
            const QByteArray memory = bench.radios[size_t(lane)]->Memory();
            QVERIFY(memory == Expected(jobs[0]) || memory == Expected(jobs[1]));
        }
    }
};

QTEST_GUILESS_MAIN(FleetRunTest)
#include "test_fleet_run.moc"
