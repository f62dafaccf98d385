#include "bench_swap.h"

#include "bench_jobs.h"
#include "bench_operations.h"
#include "fleet/fleet_run.h"
#include "records/record_keeper.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>

namespace xiema {

namespace {

// Left at its zeros when the radio process gives no port; callers must therefore check `done` and
// guard divisions by the seconds.
struct OperatorFigure {
    double secondsPerRadio = 0;
    int done = 0;
};

// One cable, one radio process: after each radio is done the operator takes `handlingMs` to
// swap it (the cable is empty at least 0.3 s), then the next erased radio is on. From the first
// radio put on to the last done.
OperatorFigure SimulatedOperator(const QString &bin, WaitMode waits, int handlingMs, int radios)
{
    QTemporaryDir dir;
    QProcess radio;
    radio.setStandardErrorFile(QProcess::nullDevice());
    const int offMs = std::max(300, handlingMs);
    radio.start(bin + "/xiema-radio", {"--dir", dir.path(), "--name", "cable", "--erased", "--swap-off",
                                       QString::number(offMs)});
    if (!radio.waitForReadyRead(5000))
        return {};
    const QString port = QString::fromUtf8(radio.readLine()).trimmed();
    QList<FleetJob> jobs;
    for (int n = 0; n < radios; ++n)
        jobs << WholeRadioJob(QStringLiteral("op%1").arg(n, 3, 10, QLatin1Char('0')), QString::number(5000 + n));
    OperatorFigure figure;
    QElapsedTimer clock;
    {
        // The records of the run stay with it.
        const auto keeper = MakeRecordKeeper({dir.filePath("records.sqlite"), dir.filePath("records-spool.jsonl")}, {},
                                             QStringLiteral("bench"));
        FleetRun run(jobs, {port}, "580937", dir.filePath("report.csv"), *keeper);
        run.setWaits(waits);
        QEventLoop loop;
        QObject::connect(&run, &FleetRun::finished, &loop, &QEventLoop::quit);
        QObject::connect(&run, &FleetRun::resultReady, &run, [&](const FleetResult &r) {
            figure.done += r.done;
            // The swap starts with the radio taken off; the radio process puts the next on.
            if (figure.done < radios)
                ::kill(pid_t(radio.processId()), SIGUSR1);
        });
        QTimer::singleShot(120000 + radios * 30000, &loop, &QEventLoop::quit);
        clock.start();
        run.setAutomatic(true);
        loop.exec();
    }
    figure.secondsPerRadio = double(clock.nsecsElapsed()) / 1e9 / radios;
    radio.terminate();
    radio.waitForFinished(3000);
    return figure;
}

struct ProcessFigure {
    double wallMs = 0;
    bool ok = false;
};

// Median wall time of whole xiema-cli processes against a virtual radio.
ProcessFigure CliProcess(const QString &bin, const QString &port, const QStringList &arguments, const QString &records,
                         int runs)
{
    QList<double> times;
    bool ok = true;
    for (int k = 0; k < runs; ++k) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        env.insert("XIEMA_ACCOUNT_PASSWORD", "pw");
        env.insert("XIEMA_APN_PASSWORD", "pw");
        // The dealer password changed to itself: every run finds the radio as the first did.
        env.insert("XIEMA_NEW_DEALER_PASSWORD", "580937");
        env.insert("XIEMA_RECORDS_FILE", records);
        cli.setProcessEnvironment(env);
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        cli.start(bin + "/xiema-cli", QStringList(arguments) << "--port" << port);
        cli.waitForFinished(30000);
        times << double(clock.nsecsElapsed()) / 1e6;
        ok = ok && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], ok};
}

// The machine's load while the figures were taken: other programs share the cores.
QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

} // namespace

bool CliProcessBench(const QString &bin, int runs, QTextStream &out)
{
    // From the process's start to its end: start-up, the operation, the records store and the
    // record kept, the process's exit. The records file is the same for every run, as a bench's is.
    QTemporaryDir dir;
    QProcess radio;
    radio.setStandardErrorFile(QProcess::nullDevice());
    radio.start(bin + "/xiema-radio", {"--dir", dir.path(), "--name", "cli"});
    if (!radio.waitForReadyRead(5000))
        return false;
    const QString port = QString::fromUtf8(radio.readLine()).trimmed();
    const QString records = dir.filePath("records.sqlite");
    struct Case {
        QString name;
        int floorMs;
        QStringList arguments;
    };
    const QStringList gps{"write-gps", "--address", "gps.example", "--server-port", "9000", "--phone-number",
                          "13800001111", "--terminal-id", "42"};
    const QList<Case> cases{
        {"read-main", 1200, {"read-main"}},
        {"write-main", 1600, {"write-main", "--ip", "10.0.0.1", "--account", "bench"}},
        {"write-main --set-dealer-password", 2100,
         {"write-main", "--ip", "10.0.0.1", "--account", "bench", "--set-dealer-password"}},
        {"change-password", 2000, {"change-password"}},
        {"write-apn", 2200, {"write-apn", "--apn-name", "cmnet"}},
        {"read-apn", 1300, {"read-apn"}},
        {"write-gps", 1600, gps},
        {"read-gps", 1300, {"read-gps"}},
    };
    bool ok = true;
    out << "Load average before: " << LoadAverage() << "\n\n"
        << "| xiema-cli process (median of " << runs
        << ") | floor (ms) | fixed waits (ms) | over floor | --fast (ms) | against floor |\n"
           "|---|---:|---:|---:|---:|---:|\n";
    for (const Case &c : cases) {
        const ProcessFigure fixed = CliProcess(bin, port, c.arguments, records, runs);
        const ProcessFigure fast = CliProcess(bin, port, QStringList(c.arguments) << "--fast", records, runs);
        ok = ok && fixed.ok && fast.ok;
        out << "| " << c.name << " | " << c.floorMs << " | " << QString::number(fixed.wallMs, 'f', 1) << " | "
            << QString::number(100.0 * (fixed.wallMs - c.floorMs) / c.floorMs, 'f', 2) << " % | "
            << QString::number(fast.wallMs, 'f', 1) << " | " << QString::number(fast.wallMs / c.floorMs, 'f', 3)
            << " × |" << (fixed.ok && fast.ok ? "" : " (failed)") << "\n";
        out.flush();
    }
    out << "\nLoad average after: " << LoadAverage() << "\n\n";
    radio.terminate();
    radio.waitForFinished(3000);
    return ok;
}

bool RadiosPerHourBench(const QString &bin, QTextStream &out)
{
    bool ok = true;
    // Each operation in this process, the fixed waits against the reply waits.
    {
        QTemporaryDir dir;
        QProcess radio;
        radio.setStandardErrorFile(QProcess::nullDevice());
        radio.start(bin + "/xiema-radio", {"--dir", dir.path(), "--name", "operations"});
        if (!radio.waitForReadyRead(5000))
            return false;
        Session session{QString::fromUtf8(radio.readLine()).trimmed(), "580937"};
        RadioLink link;
        ok = PrintOperationTimes(link, session, 3, out) == 0;
        out << "\n";
        radio.terminate();
        radio.waitForFinished(3000);
    }
    // Whole processes, each operation of the command line.
    ok = CliProcessBench(bin, 5, out) && ok;

    // The simulated operator: one cable, radios swapped in automatic mode.
    constexpr int radios = 6;
    // Main, APN and GPS, each written and read back; the lane's probe reads the radio before.
    constexpr double floorSeconds = (1600 + 2200 + 1600) / 1000.0;
    out << "| simulated operator, one cable, " << radios
        << " radios (main, APN, GPS) | handling (s) | s per radio | radios per hour | against fixed | done |\n"
        << "|---|---:|---:|---:|---:|---:|\n";
    for (const int handlingMs : {0, 3000}) {
        double fixedSeconds = 0;
        for (const WaitMode waits : {WaitMode::Fixed, WaitMode::Reply}) {
            const OperatorFigure f = SimulatedOperator(bin, waits, handlingMs, radios);
            ok = ok && f.done == radios;
            if (waits == WaitMode::Fixed)
                fixedSeconds = f.secondsPerRadio;
            out << "| " << (waits == WaitMode::Fixed ? "fixed waits" : "fast mode") << " | " << handlingMs / 1000
                << " | " << QString::number(f.secondsPerRadio, 'f', 2) << " | "
                << QString::number(f.secondsPerRadio > 0 ? 3600.0 / f.secondsPerRadio : 0, 'f', 0) << " | "
                << QString::number(f.secondsPerRadio > 0 ? fixedSeconds / f.secondsPerRadio : 0, 'f', 2) << " × | "
                << f.done << "/" << radios << " |\n";
            out.flush();
        }
    }
    out << "\nFloor of the writes of a fleet radio on the fixed waits (main, APN, GPS): "
        << QString::number(floorSeconds, 'f', 1)
        << " s; a radio's time also holds the swap (at least 0.3 s off the cable) and the probe "
           "that reads it.\n\n";
    return ok;
}

} // namespace xiema
