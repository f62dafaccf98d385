#include "bench_swap_soak.h"

#include "bench_jobs.h"
#include "support/fleet_promise.h"
#include "fleet/fleet_run.h"
#include "support/radio_fixture.h"
#include "records/record_keeper.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace xiema {

namespace {

// A radio put on 0.3 s or more after the last was taken off is written within these.
constexpr qint64 FixedBoundMs = 1500;
constexpr qint64 FastBoundMs = 750;

using Clock = std::chrono::steady_clock;

// One cable: its radio and what the simulated operator does with it next.
struct Cable {
    VirtualRadio *radio = nullptr;
    // When the radio now on was put on by hand, and when its first write frame came.
    std::atomic<qint64> putOnAt{-1};
    std::atomic<qint64> firstWriteAt{-1};
    qint64 nextActionAt = 0;
    bool off = false;
    bool timed = false;
};

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::vector<std::unique_ptr<Cable>> WatchedCables(test::RadioBench &bench, int lanes)
{
    std::vector<std::unique_ptr<Cable>> cables;
    for (int k = 0; k < lanes; ++k) {
        auto cable = std::make_unique<Cable>();
        cable->radio = bench.radios[size_t(k)].get();
        Cable *c = cable.get();
        // The radio's own thread tells of every frame: the first write after a radio was put on.
        QObject::connect(c->radio, &VirtualRadio::logged, c->radio, [c](const QString &line) {
            if (line.startsWith(QStringLiteral("57 00")) && c->putOnAt >= 0 && c->firstWriteAt < 0)
                c->firstWriteAt = NowMs();
        }, Qt::DirectConnection);
        cables.push_back(std::move(cable));
    }
    return cables;
}

struct Tally {
    // From a timed put-on to its radio's first write, each.
    QList<qint64> quick;
    int leftOn = 0;
    int total = 0;
};

// What the simulated operator does with one cable when its time comes: puts a radio back on,
// lets the swap control take it at a random frame, or takes it off by hand.
void ActOnCable(Cable &c, const FleetRun &run, int lane, QRandomGenerator &random, Tally &tally)
{
    const qint64 now = NowMs();
    if (c.putOnAt >= 0 && c.firstWriteAt >= 0) {
        tally.quick << c.firstWriteAt - c.putOnAt;
        c.putOnAt = -1;
        c.firstWriteAt = -1;
    }
    if (now < c.nextActionAt)
        return;
    if (c.off) {
        c.radio->PutOn();
        c.off = false;
        c.firstWriteAt = -1;
        c.putOnAt = c.timed ? NowMs() : -1;
        c.nextActionAt = now + random.bounded(1500, 9000);
        return;
    }
    ++tally.total;
    // A swap at a random frame of what the lane does next; or the operator's own, of a radio left
    // on a while.
    if (random.bounded(100) < 45) {
        RadioSwap swap;
        swap.nth = random.bounded(1, 17);
        swap.moment = random.bounded(2) ? RadioSwap::Moment::Answered : RadioSwap::Moment::Unanswered;
        swap.offMs = random.bounded(300, 1500);
        c.radio->SwapAt(swap);
        c.putOnAt = -1;
        c.nextActionAt = now + 6000 + random.bounded(4000);
    } else {
        // Only a radio taken off when the lane had done with it times the next one: one taken off
        // mid-write leaves the lane to end that row first.
        const LaneState state = run.laneState(lane);
        c.timed = state == LaneState::Done || state == LaneState::Occupied || state == LaneState::WaitingForRadio
                  || state == LaneState::WaitingForScan;
        c.radio->TakeOff();
        c.off = true;
        c.putOnAt = -1;
        ++tally.leftOn;
        c.nextActionAt = now + random.bounded(300, 1500);
    }
}

// Every radio back on its cable, and the run let end the rows it has begun.
void StopRun(FleetRun &run, const std::vector<std::unique_ptr<Cable>> &cables)
{
    for (auto &c : cables)
        if (c->off)
            c->radio->PutOn();
    run.stop();
    QElapsedTimer end;
    end.start();
    while (run.busy() && end.elapsed() < 60000)
        QTest::qWait(50);
}

// The soak's row of the table, with every radio checked against the report.
bool TellSoak(QTextStream &out, const FleetRun &run, const std::vector<std::unique_ptr<Cable>> &cables,
              const QList<FleetJob> &jobs, const QString &report, WaitMode waits, Tally &tally,
              const QElapsedTimer &clock)
{
    const int lanes = int(cables.size());
    const FleetRun::Totals totals = run.totals();
    QList<QByteArray> radios;
    int swapControl = 0;
    for (auto &c : cables) {
        radios << c->radio->TakenOff() << c->radio->Memory();
        swapControl += c->radio->SwapsDone();
    }
    const QStringList broken = test::FleetPromiseBroken(jobs, radios, report);
    QList<qint64> &quick = tally.quick;
    std::sort(quick.begin(), quick.end());
    const qint64 bound = waits == WaitMode::Fixed ? FixedBoundMs : FastBoundMs;
    const qint64 worst = quick.isEmpty() ? -1 : quick.last();
    out << "| " << (waits == WaitMode::Fixed ? "fixed waits" : "fast mode") << " | " << lanes << " | " << tally.total
        << " (" << swapControl << " by the swap control at a random frame, " << tally.leftOn << " by hand) | "
        << totals.done << " | " << totals.failed << " | " << radios.size() << " | "
        << (broken.isEmpty() ? QStringLiteral("held") : QStringLiteral("BROKEN")) << " | " << quick.size() << " | "
        << (quick.isEmpty() ? 0 : quick[quick.size() / 2]) << " | " << worst << " (bound " << bound << ") | "
        << QString::number(double(clock.elapsed()) / 1000.0, 'f', 0) << " |\n";
    for (const QString &b : broken)
        out << "  " << b << "\n";
    if (qEnvironmentVariableIsSet("XIEMA_BENCH_VERBOSE"))
        for (int k = 0; k < lanes; ++k)
            out << "  lane " << k << ": " << run.laneText(k) << "\n";
    out.flush();
    return broken.isEmpty() && worst <= bound;
}

} // namespace

bool SwapSoakBench(int swaps, int lanes, WaitMode waits, QTextStream &out)
{
    test::RadioBench bench(lanes, QStringLiteral("soak"), test::RadioBench::Started, test::RadioBench::Erased);
    QList<FleetJob> jobs;
    for (int n = 0; n < swaps + 20 * lanes; ++n)
        jobs << WholeRadioJob(QStringLiteral("sk%1").arg(n, 4, 10, QLatin1Char('0')), QString::number(7000 + n));
    QRandomGenerator random(20270102);
    const std::vector<std::unique_ptr<Cable>> cables = WatchedCables(bench, lanes);
    QTemporaryDir dir;
    // The records of the soak stay with it.
    const auto ownKeeper = MakeRecordKeeper({dir.filePath("records.sqlite"), dir.filePath("records-spool.jsonl")}, {},
                                            QStringLiteral("bench"));
    RecordKeeper &keeper = *ownKeeper;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    {
        FleetRun run(jobs, bench.ports, QStringLiteral("580937"), report, keeper);
        run.setWaits(waits);
        run.setAutomatic(true);
        for (auto &c : cables)
            c->nextActionAt = NowMs() + random.bounded(1000, 9000);
        while (tally.total < swaps && clock.elapsed() < qint64(swaps) * 30000) {
            QTest::qWait(20);
            for (qsizetype k = 0; k < qsizetype(cables.size()); ++k)
                ActOnCable(*cables[size_t(k)], run, int(k), random, tally);
        }
        StopRun(run, cables);
        return TellSoak(out, run, cables, jobs, report, waits, tally, clock);
    }
}

} // namespace xiema
