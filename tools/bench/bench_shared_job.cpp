#include "bench_shared_job.h"

#include "bench_postgres.h"
#include "support/batch_bench.h"

#include <QTextStream>
#include <memory>

namespace xiema {

namespace {

using test::Bench;

constexpr int Benches = 3;
constexpr int Lanes = 4;
constexpr int Rows = 48;

struct Figure {
    double wallS = 0;
    int once = 0;    // rows held whole by exactly one radio
    int twice = 0;   // rows held by more than one radio
    int missing = 0; // rows no radio holds, and no bench holds either
    int held = 0;    // rows still held on the server (a killed bench's)
    int heldElsewhere = 0; // of those, rows some radio besides the killed bench's holds
    bool ended = false;
};

// Counts who holds each row: the radios the benches took off (and those left on the ports),
// except those a killed bench was writing, which wait for the operator.
void Count(Figure &f, const std::vector<std::unique_ptr<Bench>> &benches, int rows, const Bench *killed,
           const QSet<QString> &heldRows)
{
    QMap<QString, int> holders;
    for (const auto &bench : benches) {
        // The killed bench's radios taken off before it died count; those it was writing do not.
        if (bench.get() != killed)
            bench->collect();
        for (const QByteArray &memory : bench->taken) {
            const QString row = test::RowHeld(memory);
            if (!row.isEmpty())
                ++holders[row];
        }
    }
    for (int n = 1; n <= rows; ++n) {
        const int count = holders.value(test::Key(n));
        if (heldRows.contains(test::Key(n))) {
            f.heldElsewhere += count > 0 ? 1 : 0;
            continue;
        }
        f.once += count == 1 ? 1 : 0;
        f.twice += count > 1 ? 1 : 0;
        f.missing += count == 0 ? 1 : 0;
    }
}

// benches × lanes on one job of `rows`; with killAfter > 0 the last bench is killed once it has
// programmed that many radios, while its lanes are writing the next.
Figure Run(const test::PostgresServer &server, const QString &job, int benches, int lanes, int rows, int killAfter)
{
    QTemporaryDir dir;
    const QString rowsFile = dir.filePath("rows.csv");
    test::WriteText(rowsFile, test::ManyRows(rows));
    std::vector<std::unique_ptr<Bench>> running;
    for (int b = 0; b < benches; ++b)
        running.push_back(std::make_unique<Bench>(server.url(), server.passwordFile(), QStringLiteral("bench-%1").arg(b + 1),
                                                  lanes, rowsFile));
    QList<Bench *> all;
    for (auto &bench : running)
        all << bench.get();
    Bench *victim = killAfter > 0 ? all.last() : nullptr;
    Figure f;
    QElapsedTimer clock;
    clock.start();
    for (Bench *bench : all)
        bench->start(job);
    if (victim) {
        while (victim->done < killAfter && clock.elapsed() < test::WaitMs) {
            victim->serve();
            for (Bench *bench : all)
                bench->serve();
            QTest::qWait(20);
        }
        // Its lanes took their next radios a moment ago: each is being written now.
        QTest::qWait(2000);
        victim->process.kill();
        victim->process.waitForFinished();
    }
    f.ended = test::RunBenches(all);
    f.wallS = double(clock.elapsed()) / 1000.0;
    QString error;
    const auto held = BenchStore(server)->held(job, &error);
    QSet<QString> heldRows;
    for (const HeldRow &row : held.value_or(QList<HeldRow>()))
        heldRows.insert(row.row);
    f.held = int(heldRows.size());
    Count(f, running, rows, victim, heldRows);
    return f;
}

} // namespace

bool SharedJobBench(QTextStream &out)
{
    test::PostgresServer server;
    if (!StartBenchServer(server, out))
        return false;
    out << "| run | benches × lanes | rows | wall (s) | against 4 rows on one lane | programmed once | twice "
           "| held by the killed bench | of those on another radio |\n";
    out << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    const auto line = [&](const QString &name, int benches, int lanes, int rows, const Figure &f, double base) {
        out << "| " << name << " | " << benches << " × " << lanes << " | " << rows << " | "
            << QString::number(f.wallS, 'f', 1) << " | " << QString::number(f.wallS / base, 'f', 3) << " | " << f.once
            << " | " << f.twice << " | " << f.held << " | " << f.heldElsewhere << " |\n";
        out.flush();
    };
    const Figure alone = Run(server, "alone", 1, 1, 4, 0);
    line("one lane", 1, 1, 4, alone, alone.wallS);
    const Figure shared = Run(server, "shared", Benches, Lanes, Rows, 0);
    line("shared job", Benches, Lanes, Rows, shared, alone.wallS);
    const Figure killed = Run(server, "killed", Benches, Lanes, Rows, Lanes);
    line("one bench killed mid-run", Benches, Lanes, Rows, killed, alone.wallS);
    out << "\n";
    const bool sound = alone.once == 4 && shared.once == Rows && shared.twice == 0 && killed.twice == 0
                       && killed.heldElsewhere == 0 && killed.once + killed.held == Rows && killed.held > 0;
    if (!sound)
        out << "A row was programmed twice, or left out: see the table.\n";
    return sound;
}

} // namespace xiema
