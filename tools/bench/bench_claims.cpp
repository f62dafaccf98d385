#include "bench_claims.h"

#include "bench_postgres.h"
#include "support/batch_bench.h"
#include "fleet/shared_claims.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace xiema {

namespace {

constexpr int Benches = 100;
constexpr int LanesPerBench = 8;
constexpr int Rows = 10000;

QString RowKey(int n)
{
    return test::Key(n);
}

struct ClaimFigure {
    double wallS = 0;
    int claimed = 0;
    int twice = 0;
    int errors = 0;
    int connections = 0;
};

// Every lane goes through the rows in order, as a bench's lanes do: a row claimed is told done at
// once; one done or held elsewhere is passed by.
ClaimFigure ClaimRace(const test::PostgresServer &server, const QString &job)
{
    std::vector<std::shared_ptr<PgSharedJobStore>> stores;
    std::vector<std::unique_ptr<SharedClaims>> claims;
    for (int b = 0; b < Benches; ++b) {
        stores.push_back(BenchStore(server));
        claims.push_back(std::make_unique<SharedClaims>(
            SharedJob{stores.back(), job, QStringLiteral("sim-%1").arg(b), QDir::temp().filePath("xiema-bench-ends")}));
    }
    std::mutex mutex;
    QHash<QString, int> winners;
    std::atomic<int> errors{0};
    // Each bench's lanes share its row source: the next row not yet taken on that bench.
    std::vector<std::atomic<int>> nexts(Benches);
    for (auto &n : nexts)
        n = 1;
    std::vector<std::unique_ptr<QThread>> lanes;
    QElapsedTimer clock;
    clock.start();
    for (int b = 0; b < Benches; ++b)
        for (int l = 0; l < LanesPerBench; ++l) {
            lanes.emplace_back(QThread::create([&, b] {
                for (int row = nexts[size_t(b)]++; row <= Rows; row = nexts[size_t(b)]++) {
                    QString holder;
                    QString why;
                    const ClaimAnswer answer = claims[size_t(b)]->claim(RowKey(row), QStringLiteral("sim"), &holder, &why);
                    if (answer == ClaimAnswer::Claimed) {
                        claims[size_t(b)]->done(RowKey(row));
                        std::lock_guard lock(mutex);
                        ++winners[RowKey(row)];
                    } else if (answer == ClaimAnswer::Unreachable) {
                        ++errors;
                    }
                }
            }));
            lanes.back()->start();
        }
    for (auto &lane : lanes)
        lane->wait();
    ClaimFigure f;
    f.wallS = double(clock.elapsed()) / 1000.0;
    for (auto it = winners.begin(); it != winners.end(); ++it) {
        f.claimed += 1;
        f.twice += it.value() > 1 ? 1 : 0;
    }
    f.errors = errors;
    for (const auto &store : stores)
        f.connections = std::max(f.connections, store->connectionsOpened());
    return f;
}

struct FirstWrite {
    double toFirstFrame = 0; // the process start to the first frame on its radio: server, plan, report
    double toWriting = 0;    // from there to the row's write: the radio read, then the claim
    bool wrote = false;
    QString output; // when it wrote no radio
};

// One bench, one port, one Enter, joining a 10,000-row job of which other benches did the first
// `doneElsewhere` rows.
FirstWrite JoinJob(test::PostgresServer &server, const QString &job, int doneElsewhere)
{
    QString error;
    BenchStore(server)->rows(job, {}, &error); // the tables made
    if (doneElsewhere > 0)
        (void)server.sql(QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench) SELECT '%1', "
                                  "length('acc' || n) || ':acc' || n || n, 'done', 'bench-x' FROM generate_series(1, %2) n")
                       .arg(job)
                       .arg(doneElsewhere));
    QTemporaryDir dir;
    QByteArray rows = "account,password,phone,id\n";
    for (int n = 1; n <= Rows; ++n)
        rows += QStringLiteral("acc%1,pw%1,138%2,%1\n").arg(n).arg(n, 8, 10, QChar(u'0')).toUtf8();
    const QString rowsFile = dir.filePath("rows.csv");
    test::WriteText(rowsFile, rows);
    test::Bench bench(server.url(), server.passwordFile(), "bench-a", 1, rowsFile);
    bench.swap = false;
    const VirtualRadio &radio = *bench.radios.radios.front();
    FirstWrite f;
    QElapsedTimer clock;
    clock.start();
    bench.start(job);
    bench.process.closeWriteChannel();
    while (!bench.finished() && !bench.out.contains(QStringLiteral("写入中")) && clock.elapsed() < 120000) {
        bench.serve();
        if (f.toFirstFrame == 0 && !radio.Frames().isEmpty())
            f.toFirstFrame = double(clock.elapsed()) / 1000.0;
        QTest::qWait(1);
    }
    f.toWriting = double(clock.elapsed()) / 1000.0 - f.toFirstFrame;
    test::RunBenches({&bench});
    f.wrote = bench.done == 1;
    if (!f.wrote)
        f.output = bench.out.right(2000) + bench.err.right(2000);
    return f;
}

} // namespace

bool ClaimsBench(QTextStream &out)
{
    test::PostgresServer server;
    if (!StartBenchServer(server, out))
        return false;
    // Every bench's lanes go through all the rows from the first, as benches joining at once do:
    // most asks find a row another bench holds or did.
    const ClaimFigure race = ClaimRace(server, "claims");
    out << "| claims without radios | benches × lanes | rows | wall (s) | claims/s | claimed twice | server errors "
           "| connections per bench |\n|---|---:|---:|---:|---:|---:|---:|---:|\n";
    out << "| 10,000-row job | " << Benches << " × " << LanesPerBench << " | " << Rows << " | "
        << QString::number(race.wallS, 'f', 2) << " | " << QString::number(race.claimed / race.wallS, 'f', 0) << " | "
        << race.twice << " | " << race.errors << " | " << race.connections << " |\n\n";
    out.flush();

    // The radio is read before its row is claimed (what it holds decides), with the radio's fixed
    // waits: the rows done elsewhere cost what the second figure adds to the fresh job's.
    out << "| first write, one bench, one Enter | rows | done elsewhere | process start to the radio's first frame "
           "(s) | then to the row's write: radio read and claim (s) | total (s) |\n|---|---:|---:|---:|---:|---:|\n";
    bool wrote = true;
    for (const auto &[job, done] : {std::pair{"fresh-job", 0}, std::pair{"first-write", 9000}}) {
        const FirstWrite f = JoinJob(server, QString::fromLatin1(job), done);
        out << "| " << job << " | " << Rows << " | " << done << " | " << QString::number(f.toFirstFrame, 'f', 2) << " | "
            << QString::number(f.toWriting, 'f', 2) << " | " << QString::number(f.toFirstFrame + f.toWriting, 'f', 2)
            << " |\n";
        if (!f.wrote)
            out << "The bench wrote no radio:\n" << f.output << "\n";
        wrote = wrote && f.wrote;
        out.flush();
    }
    out << "\n";
    const bool sound = race.twice == 0 && race.errors == 0 && race.claimed == Rows && race.connections == 1
                       && race.claimed / race.wallS >= 500 && wrote;
    if (!sound)
        out << "NOT SOUND: a row claimed twice or not at all, a server error, or an aim missed\n";
    return sound;
}

} // namespace xiema
