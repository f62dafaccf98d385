// xiema-bench-ops: the benchmark's single operations on Windows, against a radio on a COM port
// (under wine: the virtual radio's pseudo-terminal). Wall time against the floor, and the
// process's CPU time as a share of the wall time. Prints a Markdown table.
#include "bench_operations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <windows.h>

using namespace xiema;

namespace {

double CpuMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME &t) {
        return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns ticks
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Times xiema's single operations against a radio on a COM port.");
    parser.addHelpOption();
    const QCommandLineOption portOpt("port", "The radio's COM port.", "port", "COM5");
    const QCommandLineOption repsOpt("reps", "Runs of each operation (default 5).", "n", "5");
    parser.addOptions({portOpt, repsOpt});
    parser.process(app);
    const int reps = std::max(1, parser.value(repsOpt).toInt());
    Session session{parser.value(portOpt), QStringLiteral("580937")};
    RadioLink link;
    QTextStream out(stdout);
    out << "| operation | floor (ms) | wall (ms) | over floor | CPU / wall | ok |\n";
    out << "|---|---:|---:|---:|---:|---:|\n";
    int failures = 0;
    for (const Bench &b : Benches()) {
        double wall = 0;
        double cpu = 0;
        int ok = 0;
        for (int k = 0; k < reps; ++k) {
            QElapsedTimer clock;
            const double cpuBefore = CpuMs();
            clock.start();
            ok += b.run(link, session) == Outcome::Success;
            wall += double(clock.nsecsElapsed()) / 1e6;
            cpu += CpuMs() - cpuBefore;
        }
        failures += reps - ok;
        wall /= reps;
        cpu /= reps;
        out << "| " << b.name << " | " << b.floorMs << " | " << QString::number(wall, 'f', 1) << " | "
            << QString::number(100.0 * (wall - b.floorMs) / b.floorMs, 'f', 2) << " % | "
            << QString::number(100.0 * cpu / wall, 'f', 2) << " % | " << ok << "/" << reps << " |\n";
        out.flush();
    }
    return failures == 0 ? 0 : 1;
}
