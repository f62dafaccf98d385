// xiema-bench: what each radio operation costs against a virtual radio in another process (wall
// time against the sum of its fixed waits, CPU share, memory), start-up time against a bare Qt
// window, a soak of write-and-read cycles, and fleet runs over several ports. Prints Markdown tables.
#include "bench_jobs.h"
#include "bench_operations.h"
#include "bench_records.h"
#include "bench_claims.h"
#include "bench_shared_job.h"
#include "bench_swap.h"
#include "bench_swap_soak.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_run.h"
#include "records/record_keeper.h"
#include "radio/plain_views.h"
#include "support/zip_writing.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace xiema;

namespace {

// Shared by the tables here and handed to the benchmarks in other files. It buffers, so long runs
// flush after a row to let finished figures show while the next one is measured.
QTextStream out(stdout);

// The process's high-water mark, which Linux gives in kilobytes. It never falls, so a later table
// row shows at least the peak of the rows before it.
long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Resident memory at this moment, which can fall again, unlike the peak above. Gives -1 when the
// status file cannot be opened or has no VmRSS line.
long CurrentRssKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   12345 kB" loses its six-character label, is trimmed to "12345 kB",
    // and the part before the space gives 12345.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Median wall time of starting a program until its first window is shown and it quits.
double StartupMs(const QString &program, int runs)
{
    QList<double> times;
    for (int k = 0; k < runs; ++k) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display is needed, and no window system's own delays enter the figure.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The bare window answers this variable by quitting on the first turn of its event loop,
        // so the time covers process start, showing the window and exit.
        env.insert("XIEMA_QUIT_WHEN_SHOWN", "1");
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(program, {});
        p.waitForFinished(30000);
        times << double(clock.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times, index 7 of 15, so one slow start does not move the figure.
    // An even count takes the upper of the two middle values; runs must be at least 1.
    return times[times.size() / 2];
}

// The swap between two rows: the radio off the cable, then the new one answering.
constexpr int SwapOffMs = 5;
// Waited on top of SwapOffMs before the lane is started again, so a swap costs 25 ms in the
// fleet's wall time.
constexpr int NewRadioSettleMs = 20;

// One fleet run's totals. It stays all zeros when a virtual radio did not start, since RunFleet
// then returns before measuring.
struct FleetFigure {
    double wallMs = 0;
    double cpuMs = 0;
    int done = 0;
};

// The rows programmed over one virtual radio per lane, each in its own process; a lane takes its
// next row as soon as it is free, as an operator with radios at hand would: the radio just written
// is taken off and a new one put on (a lane gives a radio that holds a row no other row).
FleetFigure RunFleet(const QString &bin, int lanes, int rows)
{
    // Declared before the radios so that it is destroyed after them: the folder they were given
    // outlasts their processes on the early return too.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> radios;
    QStringList ports;
    for (int k = 0; k < lanes; ++k) {
        auto radio = std::make_unique<QProcess>();
        // Its log of every frame is not wanted here.
        radio->setStandardErrorFile(QProcess::nullDevice());
        // The radio prints its port as its first line of output, which is read below. The lane
        // number in the name keeps the radios apart in the one folder they share.
        radio->start(bin + "/xiema-radio", {"--dir", dir.path(), "--name", QStringLiteral("lane%1").arg(k),
                                            "--swap-off", QString::number(SwapOffMs)});
        if (!radio->waitForReadyRead(5000))
            return {};
        ports << QString::fromUtf8(radio->readLine()).trimmed();
        radios.push_back(std::move(radio));
    }
    // Accounts and terminal IDs both count up with the row, acc0 with 1000, acc1 with 1001, so no
    // two jobs have the same row key.
    QList<FleetJob> jobs;
    for (int n = 0; n < rows; ++n)
        jobs << WholeRadioJob(QStringLiteral("acc%1").arg(n), QString::number(1000 + n));
    FleetFigure figure;
    QElapsedTimer clock;
    const double cpuBefore = ProcessCpuMs();
    // Started once the radios are up and the jobs built, so neither counts towards the wall time.
    clock.start();
    {
        // The records of the run stay with it.
        const auto keeper = MakeRecordKeeper({dir.filePath("records.sqlite"), dir.filePath("records-spool.jsonl")}, {},
                                             QStringLiteral("bench"));
        // Built after the keeper it refers to, so it is destroyed first. Both go at the end of
        // this block, before the clock is read, so the wall time includes closing them.
        FleetRun run(jobs, ports, "580937", dir.filePath("report.csv"), *keeper);
        QEventLoop loop;
        QObject::connect(&run, &FleetRun::finished, &loop, &QEventLoop::quit);
        // One flag per lane, set from the moment its radio is taken off until the lane is started
        // again.
        std::vector<bool> swapping(size_t(lanes), false);
        QObject::connect(&run, &FleetRun::laneChanged, &run, [&](int lane) {
            // laneChanged can come while the lane still works or while its swap is under way.
            // Without the flag, a second signal in those 25 ms would swap the radio again and
            // start the lane twice.
            if (run.laneBusy(lane) || swapping[size_t(lane)])
                return;
            // Set before the radio's process is told to swap. SIGUSR1 goes to this lane's own
            // process, so the other lanes' radios stay on their cables.
            swapping[size_t(lane)] = true;
            ::kill(pid_t(radios[size_t(lane)]->processId()), SIGUSR1);
            // The lane number is captured by value because the signal's parameter is gone when the
            // timer fires. With the run as context, a timer still pending when the run is
            // destroyed is dropped.
            QTimer::singleShot(SwapOffMs + NewRadioSettleMs, &run, [&, lane] {
                swapping[size_t(lane)] = false;
                // The flag is cleared first, so a laneChanged raised by this start is judged by
                // laneBusy alone.
                run.startLane(lane);
            });
        });
        // Started only after both connections are made, so no change of a lane is missed.
        run.startAll();
        loop.exec();
        // Read here because the run does not outlive the block.
        figure.done = run.totals().done;
    }
    figure.wallMs = double(clock.nsecsElapsed()) / 1e6;
    figure.cpuMs = ProcessCpuMs() - cpuBefore;
    for (auto &radio : radios) {
        radio->terminate();
        radio->waitForFinished(3000);
    }
    return figure;
}

// Times the same 16 rows on 1, 2, 4 and 8 lanes, after a short run of 2 rows on one lane that
// serves as the second yardstick.
void FleetTable(const QString &bin)
{
    constexpr int rows = 16;
    // With 16 rows on 8 lanes each lane has about 2 rows, so the last line's ratio to this run is
    // near 1 when lanes do not slow each other.
    const FleetFigure pair = RunFleet(bin, 1, 2);
    out << "| lanes | rows | wall (s) | against one lane | against 2 rows on one lane | radios per hour | CPU / wall "
           "| peak memory (MiB) | done |\n";
    out << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    // Radios per hour is rows times 3,600,000 ms over the wall time: 2 rows in 20,000 ms make 360.
    // The ratio to itself is written out as 1.00.
    out << "| 1 | 2 | " << QString::number(pair.wallMs / 1000, 'f', 1) << " | | 1.00 | "
        << QString::number(2 * 3600000.0 / pair.wallMs, 'f', 0) << " | "
        << QString::number(100.0 * pair.cpuMs / pair.wallMs, 'f', 2) << " % | "
        << QString::number(double(PeakRssKb()) / 1024.0, 'f', 1) << " | " << pair.done << "/2 |\n";
    out.flush();
    double oneLane = 0;
    // One lane must come first, since its time is the divisor for the lines after it. Lanes that
    // do not hinder each other give about 0.5, 0.25 and 0.125.
    for (const int lanes : {1, 2, 4, 8}) {
        const FleetFigure f = RunFleet(bin, lanes, rows);
        if (lanes == 1)
            oneLane = f.wallMs;
        out << "| " << lanes << " | " << rows << " | " << QString::number(f.wallMs / 1000, 'f', 1) << " | "
            << QString::number(f.wallMs / oneLane, 'f', 3) << " | " << QString::number(f.wallMs / pair.wallMs, 'f', 3)
            << " | " << QString::number(rows * 3600000.0 / f.wallMs, 'f', 0) << " | "
            << QString::number(100.0 * f.cpuMs / f.wallMs, 'f', 2) << " % | "
            << QString::number(double(PeakRssKb()) / 1024.0, 'f', 1) << " | " << f.done << "/" << rows << " |\n";
        out.flush();
    }
    out << "\n";
}

// A rows file of `rows` radios in the form a dealer's spreadsheet saves: "utf8" and "gbk" CSV with
// Chinese headers and a note column, or a workbook with text accounts and number phones and IDs,
// its texts as shared strings ("xlsx") or in the cells ("xlsx-inline"), its size stated as
// spreadsheets state it.
bool WriteRows(const QString &path, const QString &form, int rows)
{
    // Both workbook forms share this branch; whatever is not a workbook falls through to the CSV
    // below, where names other than "gbk" are written as UTF-8.
    if (form.startsWith(u"xlsx")) {
        const bool inlineStrings = form == u"xlsx-inline";
        QByteArray strings;
        int stringCount = 0;
        // Returns a cell's XML and, for shared strings, also adds the text to the table. Values go
        // in unescaped, so they must hold no XML markup characters such as & or <.
        const auto text = [&](const QString &cell, const QString &value) {
            if (inlineStrings)
                return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(cell, value).toUtf8();
            // The entry and its index are made in the same call, so they match even though C++
            // leaves open in which order the calls in a + chain run. Repeated texts are not
            // merged, which is why count and uniqueCount are equal later.
            strings += QStringLiteral("<si><t>%1</t></si>").arg(value).toUtf8();
            return QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(cell).arg(stringCount++).toUtf8();
        };
        // The size includes the header: 10,000 rows give A1:E10001. Column E has a header only;
        // the data rows fill A to D.
        QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                           "spreadsheetml/2006/main\"><dimension ref=\"A1:E"
                           + QByteArray::number(rows + 1) + "\"/><sheetData><row r=\"1\">" + text("A1", QStringLiteral("账号"))
                           + text("B1", QStringLiteral("密码")) + text("C1", QStringLiteral("终端手机号"))
                           + text("D1", QStringLiteral("终端ID")) + text("E1", QStringLiteral("备注")) + "</row>";
        for (int n = 0; n < rows; ++n) {
            // Sheet rows count from 1 and the header takes the first, so n = 0 is written to row
            // 2.
            const QString r = QString::number(n + 2);
            // Row n = 0 becomes acc000000, pw000000, 13800000000 and 1000000. Phone and ID have no
            // type attribute, which makes them numbers; the phone needs the LL because it does not
            // fit in 32 bits.
            sheet += "<row r=\"" + r.toUtf8() + "\">" + text(u'A' + r, QStringLiteral("acc%1").arg(n, 6, 10, QChar(u'0')))
                     + text(u'B' + r, QStringLiteral("pw%1").arg(n, 6, 10, QChar(u'0')))
                     + QStringLiteral("<c r=\"C%1\"><v>%2</v></c><c r=\"D%1\"><v>%3</v></c></row>")
                           .arg(r)
                           .arg(13800000000LL + n)
                           .arg(1000000 + n)
                           .toUtf8();
        }
        // Counted in the head, as spreadsheets write it.
        strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                  "spreadsheetml/2006/main\" count=\""
                  + QByteArray::number(stringCount) + "\" uniqueCount=\"" + QByteArray::number(stringCount) + "\">" + strings
                  + "</sst>";
        sheet += "</sheetData></worksheet>";
        QList<zip_writing::Entry> entries{
            zip_writing::Entry("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"),
            zip_writing::Entry("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook><sheets><sheet "
                                                  "name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
            zip_writing::Entry("xl/worksheets/sheet1.xml", sheet)};
        // Inline cells carry their own text, so that form has no shared strings part and the
        // collected table stays empty.
        if (!inlineStrings)
            entries << zip_writing::Entry("xl/sharedStrings.xml", strings);
        QFile book(path);
        return book.open(QIODevice::WriteOnly) && book.write(zip_writing::Archive(entries)) > 0;
    }
    // The rows end in CRLF, and the same text is encoded below as either GBK or UTF-8, so both CSV
    // forms hold identical rows.
    QString text = QStringLiteral("账号,密码,终端手机号,终端ID,备注\r\n");
    // The first row reads acc000000,pw000000,13800000000,1000000,第0台. The first arg fills both
    // places marked %1, so account and password share their number.
    for (int n = 0; n < rows; ++n)
        text += QStringLiteral("acc%1,pw%1,%2,%3,第%4台\r\n").arg(n, 6, 10, QChar(u'0')).arg(13800000000LL + n).arg(1000000 + n).arg(n);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (form == u"gbk") {
        // GBK is not among QStringConverter's built-in encodings, so it is asked for by name and
        // depends on what the Qt build supports.
        QStringEncoder gbk("GBK");
        return file.write(gbk.encode(text)) > 0;
    }
    return file.write(text.toUtf8()) > 0;
}

// The profile every benchmark plan shares: main, APN and GPS.
bool WritePlanProfile(const QString &path)
{
    // False when the file cannot be opened or nothing was written; PlanTable and WritePlanFiles
    // stop on that, as rows cannot be checked without their profile.
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write("[main]\nip = 10.1.2.3\nphone = on\n[apn]\nname = cmnet\npassword = apnpw\n[gps]\naddress = "
                         "gps.example.com\nport = 7018\n")
                  > 0;
}

// The files to time `xiema-cli check` with as a dealer runs it: the profile and 100,000 rows in
// each form.
int WritePlanFiles(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    // Becomes false at the first failure and stays so; the && below then skips the remaining
    // forms, and the exit code is 1.
    bool written = WritePlanProfile(dir.filePath("profile.ini"));
    for (const auto &[form, name] : {std::pair{"utf8", "rows-utf8.csv"}, {"gbk", "rows-gbk.csv"},
                                      {"xlsx", "rows-shared.xlsx"}, {"xlsx-inline", "rows-inline.xlsx"}})
        written = written && WriteRows(dir.filePath(name), form, 100000);
    out << (written ? "written: " : "cannot write: ") << QDir::toNativeSeparators(folder) << '\n';
    return written ? 0 : 1;
}

// Run in a process of its own, so that its peak memory is the plan check's alone.
int PlanCheckChild(const QString &profile, const QString &rows, const QString &report)
{
    QElapsedTimer clock;
    const double cpuBefore = ProcessCpuMs();
    clock.start();
    const FleetPlanResult result = ReadFleetPlan(profile, rows, report);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // PlanTable splits this line at its spaces and reads it by position: wall ms, peak KB, row
    // count, CPU ms. A refused plan gives -1 rows. Change the order here and there together.
    out << ms << ' ' << PeakRssKb() << ' ' << (result.plan ? result.plan->rows.size() : -1) << ' '
        << ProcessCpuMs() - cpuBefore << '\n';
    return result.plan ? 0 : 1;
}

// Writes each rows file, then has a fresh child process check it. In one process the peak memory
// of a large file would hide that of the files after it.
void PlanTable(const QString &self)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("profile.ini");
    if (!WritePlanProfile(profile))
        return;
    // CPU time beside the wall time: on a machine shared with other work the wall time waits for the CPU.
    out << "| rows | file | size (MiB) | plan check, wall (s) | CPU (s) | peak memory (MiB) |\n|---:|---|---:|---:|---:|---:|\n";
    for (const int rows : {10000, 100000}) {
        for (const QString form : {"utf8", "gbk", "xlsx", "xlsx-inline"}) {
            const QString path =
                dir.filePath(QStringLiteral("rows-%1-%2.%3").arg(form).arg(rows).arg(form.startsWith(u"xlsx") ? "xlsx" : "csv"));
            // A file that cannot be written ends the table here, while a check that fails only
            // marks its own line.
            if (!WriteRows(path, form, rows))
                return;
            QProcess child;
            // The program starts itself with the hidden option; the three paths follow as
            // positional arguments, which RunOneBenchmark counts before it takes this way.
            child.start(self, {"--plan-check", profile, path, dir.filePath("report.csv")});
            child.waitForFinished(120000);
            const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
            // No output splits into a single empty string, and a refused plan reports -1 rows, so
            // both end here, as does a plan that read fewer or more rows than were written.
            if (figures.size() < 4 || figures[2].trimmed().toInt() != rows) {
                out << "| " << rows << " | " << form << " | plan check failed |\n";
                continue;
            }
            // Bytes are divided by 1,048,576 for MiB, milliseconds by 1000 for seconds, and the
            // peak's kilobytes by 1024 for MiB.
            out << "| " << rows << " | " << (form.startsWith(u"xlsx") ? form : "CSV " + form.toUpper()) << " | "
                << QString::number(double(QFileInfo(path).size()) / 1048576.0, 'f', 1) << " | "
                << QString::number(figures[0].toDouble() / 1000, 'f', 2) << " | "
                << QString::number(figures[3].toDouble() / 1000, 'f', 2) << " | "
                << QString::number(figures[1].toDouble() / 1024, 'f', 1) << " |\n";
            out.flush();
        }
    }
    out << "\n";
}

void PrintMachine()
{
    out << "Machine: " << QSysInfo::prettyProductName() << ", " << QSysInfo::currentCpuArchitecture() << ", "
        << QThread::idealThreadCount() << " cores\n\n";
}

// setFlags returns nothing, so it cannot stand in a member's initializer. Taking the option by
// value and returning it lets planCheck below be set up in one expression.
QCommandLineOption Hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// Each option picks one benchmark alone; without any, the operations, start-up, soak and fleet run.
struct BenchOptions {
    // The default is given as text, and the parser's value() returns it when the option is absent,
    // so the count can be read without asking isSet. The --cli-processes benchmark uses it too.
    QCommandLineOption reps{"reps", "Runs of each operation (default 5).", "n", "5"};
    QCommandLineOption soak{"soak", "Write-and-read cycles of the soak (default 50).", "n", "50"};
    QCommandLineOption starts{"starts", "Start-ups of each program (default 15).", "n", "15"};
    QCommandLineOption fleet{"fleet", "Only the fleet figure: 16 rows on 1, 2, 4 and 8 lanes."};
    QCommandLineOption plans{"plans", "Only the plan check of 10,000 and 100,000 rows (CSV and .xlsx)."};
    QCommandLineOption records{"records", "Only the records: one durable record, and searches over N records.", "n"};
    QCommandLineOption recordsWindow{"records-window", "Only the records window over 1,000,000 records in SQLite."};
    QCommandLineOption shared{"shared-job", "Only the shared job: 3 benches × 4 lanes on 48 rows against "
                                            "PostgreSQL, against 4 rows on one lane; and with a bench killed."};
    QCommandLineOption claims{"claims", "Only a shared job at an order's size: 100 simulated benches × 8 "
                                        "lanes claiming 10,000 rows, and a first write past 9,000 done."};
    QCommandLineOption radiosPerHour{
        "radios-per-hour", "Only radios per hour: a simulated operator swapping radios on one cable in automatic mode "
                           "(0 s and 3 s handling), and whole xiema-cli processes; fixed waits against fast mode."};
    QCommandLineOption cli{"cli-processes", "Only whole xiema-cli processes: each single operation, on the "
                                            "fixed waits and with --fast, against its floor (--reps runs)."};
    QCommandLineOption writePlan{"write-plan-files",
                                 "Only writes a profile and 100,000 rows as UTF-8 and GBK CSV and as workbooks with "
                                 "shared and inline strings into the folder, to time `xiema-cli check` with.",
                                 "folder"};
    QCommandLineOption swapSoak{
        "swap-soak", "Only the swap soak: N radios swapped at random moments in automatic mode on --lanes cables "
                     "(1 and 3), fixed waits and fast mode; the promise checked on every radio at the end.",
        "n"};
    // Has no default in the parser, so SwapSoakTable can tell by isSet whether to run one cable
    // count or both 1 and 3.
    QCommandLineOption lanes{"lanes", "Cables of the swap soak (default: 1 and 3).", "n"};
    // Takes no value of its own: PROFILE, ROWS and REPORT are positional arguments.
    QCommandLineOption planCheck =
        Hidden(QCommandLineOption("plan-check", "Checks one plan: PROFILE ROWS REPORT (used by --plans)."));

    void addTo(QCommandLineParser &parser) const
    {
        // A new option must be added to this list as well, or the parser rejects it on the command
        // line as unknown.
        parser.addOptions({reps, soak, starts, fleet, plans, records, recordsWindow, shared, claims,
                           radiosPerHour, cli, writePlan, planCheck, swapSoak, lanes});
    }
};

int SwapSoakTable(const QCommandLineParser &parser, const BenchOptions &o)
{
    PrintMachine();
    out << "| waits | cables | swaps | done | failed | radios | promise | timed put-ons | median to the "
           "first write (ms) | worst (ms) | s |\n|---|---:|---|---:|---:|---:|---|---:|---:|---:|---:|\n";
    out.flush();
    // A given --lanes replaces the list with that one count; otherwise each wait mode runs on 1
    // and on 3 cables, four runs in all.
    const QList<int> cables = parser.isSet(o.lanes) ? QList<int>{parser.value(o.lanes).toInt()} : QList<int>{1, 3};
    bool ok = true;
    // The benchmark call stands to the left of && ok, so the later combinations still run and
    // print after one has failed.
    for (const WaitMode waits : {WaitMode::Fixed, WaitMode::Reply})
        for (int lanes : cables)
            ok = SwapSoakBench(parser.value(o.swapSoak).toInt(), lanes, waits, out) && ok;
    return ok ? 0 : 1;
}

// A program of its own: it needs the widgets, which the rest of the benchmark does not.
int RecordsWindowProgram()
{
    QProcess child;
    // The child writes straight to this process's output and error streams, so nothing has to be
    // read or copied here.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationDirPath() + "/xiema-bench-records-window", {});
    // No time limit, since filling and searching a large store may take long. A crash of the child
    // is turned into exit code 1 below.
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

// The one benchmark an option picks, when it picks one.
std::optional<int> RunOneBenchmark(const QCommandLineParser &parser, const BenchOptions &o)
{
    // The options are tested in a fixed order and the first one set wins, so two given together
    // run only one benchmark.
    const QString bin = QCoreApplication::applicationDirPath();
    // Comes first because a child of PlanTable must print its figures and nothing else: a machine
    // line ahead of them would shift the positions its parent reads.
    if (parser.isSet(o.planCheck) && parser.positionalArguments().size() == 3) {
        const QStringList files = parser.positionalArguments();
        return PlanCheckChild(files[0], files[1], files[2]);
    }
    if (parser.isSet(o.writePlan))
        return WritePlanFiles(parser.value(o.writePlan));
    if (parser.isSet(o.records)) {
        PrintMachine();
        RecordsBench(out, parser.value(o.records).toInt());
        return 0;
    }
    if (parser.isSet(o.shared)) {
        PrintMachine();
        return SharedJobBench(out) ? 0 : 1;
    }
    if (parser.isSet(o.claims)) {
        PrintMachine();
        out.flush();
        return ClaimsBench(out) ? 0 : 1;
    }
    if (parser.isSet(o.radiosPerHour)) {
        PrintMachine();
        out.flush();
        return RadiosPerHourBench(bin, out) ? 0 : 1;
    }
    if (parser.isSet(o.swapSoak))
        return SwapSoakTable(parser, o);
    if (parser.isSet(o.cli)) {
        PrintMachine();
        out.flush();
        return CliProcessBench(bin, parser.value(o.reps).toInt(), out) ? 0 : 1;
    }
    if (parser.isSet(o.plans)) {
        PrintMachine();
        // PlanTable gets this program's own path, to start it again for each check.
        PlanTable(QCoreApplication::applicationFilePath());
        return 0;
    }
    if (parser.isSet(o.recordsWindow))
        return RecordsWindowProgram();
    if (parser.isSet(o.fleet)) {
        PrintMachine();
        FleetTable(bin);
        return 0;
    }
    // Tells main that no option picked a benchmark, which an exit code of 0 could not do.
    return std::nullopt;
}

void StartupTable(const QString &bin, int starts)
{
    // Both programs are started the same number of times in the same way, so the ratio shows what
    // xiema adds to a plain Qt start: 300 ms against 100 ms would be 3.00.
    const double xiema = StartupMs(bin + "/xiema", starts);
    const double bare = StartupMs(bin + "/xiema-bare-window", starts);
    out << "| start-up to the window shown (median of " << starts << ", offscreen) | ms |\n|---|---:|\n";
    out << "| xiema | " << QString::number(xiema, 'f', 1) << " |\n";
    out << "| bare Qt window | " << QString::number(bare, 'f', 1) << " |\n";
    out << "| ratio | " << QString::number(xiema / bare, 'f', 2) << " |\n\n";
    out.flush();
}

// Write-and-read cycles on one radio, the resident memory looked at five times along the way;
// returns the failures.
int Soak(RadioLink &link, Session &session, int cycles)
{
    int failures = 0;
    QList<long> rss;
    QElapsedTimer soakClock;
    soakClock.start();
    for (int k = 0; k < cycles; ++k) {
        // A comparison adds 1 when the operation did not succeed, so one cycle can count two
        // failures. The operations are picked by position, so reordering the list of Benches()
        // changes what the soak runs.
        failures += Benches()[0].run(link, session) != Outcome::Success;
        failures += Benches()[2].run(link, session) != Outcome::Success;
        // Fifty cycles are sampled after cycles 1, 10, 20, 30, 40 and 50. Below five cycles the
        // division gives 0, and max turns it into 1 to keep the remainder defined.
        if (k == 0 || (k + 1) % std::max(1, cycles / 5) == 0)
            rss << CurrentRssKb();
    }
    QStringList rssText;
    for (long r : rss)
        rssText << QString::number(double(r) / 1024.0, 'f', 1);
    // Memory that keeps climbing from the first sample to the last points to a leak; a rise that
    // levels off does not.
    out << "Soak: " << cycles << " write-and-read cycles in " << QString::number(double(soakClock.elapsed()) / 1000.0, 'f', 0)
        << " s, " << failures << " failures; resident memory (MiB) along the way: " << rssText.join(", ") << "\n\n";
    out.flush();
    return failures;
}

// Every benchmark but those only an option picks, against one virtual radio.
int RunAll(const QCommandLineParser &parser, const BenchOptions &o)
{
    const int reps = parser.value(o.reps).toInt();
    const int cycles = parser.value(o.soak).toInt();

    QTemporaryDir dir;
    QProcess radio;
    const QString bin = QCoreApplication::applicationDirPath();
    radio.start(bin + "/xiema-radio", {"--dir", dir.path(), "--name", "bench"});
    // The radio's first output is its port, so waiting for it also shows that the radio is up. The
    // error goes to stderr, leaving the Markdown on stdout clean.
    if (!radio.waitForReadyRead(5000)) {
        QTextStream(stderr) << "xiema-bench: the virtual radio did not start\n";
        return 1;
    }
    // The rest of the line is the port; the trim removes its line break, which would otherwise
    // become part of the name.
    Session session{QString::fromUtf8(radio.readLine()).trimmed(), "580937"};
    RadioLink link;

    PrintMachine();
    PrintOperationTimes(link, session, reps, out);
    // Printed before the soak and the fleet runs, because the peak never falls and would then
    // include theirs.
    out << "\nPeak memory of the tool's process: " << double(PeakRssKb()) / 1024.0 << " MiB\n\n";
    StartupTable(bin, parser.value(o.starts).toInt());
    const int failures = Soak(link, session, cycles);
    // Starts radios of its own in another folder, so the one used by the soak can stay up until
    // the end.
    FleetTable(bin);
    radio.terminate();
    radio.waitForFinished(3000);
    // Only failures in the soak decide the exit code; the other tables are figures to read.
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the options are handled, because the paths to the helper programs, the
    // child processes and the fleet's event loop rely on it.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Measures xiema against a virtual radio.");
    parser.addHelpOption();
    const BenchOptions options;
    options.addTo(parser);
    // Ends the program itself on --help or an unknown option, so the lines below see only
    // arguments the parser accepted.
    parser.process(app);
    // Tests whether a benchmark was picked, not its result: an exit code of 0 is returned here too
    // and does not lead on to RunAll.
    if (const auto picked = RunOneBenchmark(parser, options))
        return *picked;
    return RunAll(parser, options);
}
