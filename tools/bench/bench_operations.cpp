/*
 * Times the operations from Benches() in pairs, one run with the fixed waits and one with the
 * reply waits, and writes a Markdown row of means for each operation. Both runs go over the same
 * link and session, so a run starts from whatever the one before left on the radio. CPU time is
 * taken for the fixed runs alone. The sums are divided by reps, which must be at least 1.
 */
#include "bench_operations.h"

#include <QElapsedTimer>

namespace xiema {

int PrintOperationTimes(RadioLink &link, Session &session, int reps, QTextStream &out)
{
    out << "| operation | floor (ms) | wall (ms) | over floor | CPU / wall | ok | reply waits (ms) | against floor | ok |\n";
    out << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    int failures = 0;
    const WaitMode waits = link.Waits();
    for (const Bench &b : Benches()) {
        double wall = 0;
        double cpu = 0;
        int ok = 0;
        double replyWall = 0;
        int replyOk = 0;
        for (int k = 0; k < reps; ++k) {
            link.SetWaits(WaitMode::Fixed);
            QElapsedTimer clock;
            const double cpuBefore = ProcessCpuMs();
            clock.start();
            ok += b.run(link, session) == Outcome::Success;
            wall += double(clock.nsecsElapsed()) / 1e6;
            cpu += ProcessCpuMs() - cpuBefore;
            link.SetWaits(WaitMode::Reply);
            clock.start();
            replyOk += b.run(link, session) == Outcome::Success;
            replyWall += double(clock.nsecsElapsed()) / 1e6;
        }
        // Both kinds of run count: with reps 5, ok 5 and replyOk 4, this adds 1.
        failures += 2 * reps - ok - replyOk;
        wall /= reps;
        cpu /= reps;
        replyWall /= reps;
        // With a floor of 1600 ms, a wall time of 1616 shows as 1.00 % over, and reply waits of
        // 800 as 0.500 ×.
        out << "| " << b.name << " | " << b.floorMs << " | " << QString::number(wall, 'f', 1) << " | "
            << QString::number(100.0 * (wall - b.floorMs) / b.floorMs, 'f', 2) << " % | "
            << QString::number(100.0 * cpu / wall, 'f', 2) << " % | " << ok << "/" << reps << " | "
            << QString::number(replyWall, 'f', 1) << " | " << QString::number(replyWall / b.floorMs, 'f', 3)
            << " × | " << replyOk << "/" << reps << " |\n";
        out.flush();
    }
    // Gives the caller's link back the wait mode it came with.
    link.SetWaits(waits);
    return failures;
}

} // namespace xiema
