#include "bench_operations.h"

#include <QElapsedTimer>

namespace xiema {

int PrintOperationTimes(RadioLink &link, Session &session, int reps, QTextStream &out)
{
    out << "| operation | floor (ms) | wall (ms) | over floor | CPU / wall | ok |\n";
    out << "|---|---:|---:|---:|---:|---:|\n";
    int failures = 0;
    for (const Bench &b : Benches()) {
        double wall = 0;
        double cpu = 0;
        int ok = 0;
        for (int k = 0; k < reps; ++k) {
            QElapsedTimer clock;
            const double cpuBefore = ProcessCpuMs();
            clock.start();
            ok += b.run(link, session) == Outcome::Success;
            wall += double(clock.nsecsElapsed()) / 1e6;
            cpu += ProcessCpuMs() - cpuBefore;
        }
        failures += reps - ok;
        wall /= reps;
        cpu /= reps;
        out << "| " << b.name << " | " << b.floorMs << " | " << QString::number(wall, 'f', 1) << " | "
            << QString::number(100.0 * (wall - b.floorMs) / b.floorMs, 'f', 2) << " % | "
            << QString::number(100.0 * cpu / wall, 'f', 2) << " % | " << ok << "/" << reps << " |\n";
        out.flush();
    }
    return failures;
}

} // namespace xiema
