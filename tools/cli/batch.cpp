// batch: a fleet plan programmed over one or more ports at once, each radio reported as it ends,
// started by the operator's Enter or, automatically, by radios appearing on the ports.
#include "cli/batch_status.h"
#include "cli/cli_internal.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_run.h"
#include "link/ports.h"
#include "records/record_keeper.h"
#include "fleet/run_preparation.h"
#include "cli/terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <memory>

namespace xiema::cli {

QString BatchUsage()
{
    return QStringLiteral("用法 (usage): batch PROFILE.ini ROWS.csv|ROWS.xlsx --report REPORT.csv [--ports P1,P2,...] [--auto] "
                          "[--retry-unfinished] [--shared-job NAME] [--scan] [--json]");
}

namespace {

struct BatchArguments {
    QString profilePath;
    QString rowsPath;
    QString reportPath;
    QStringList ports;
    bool automatic = false;
};

// What the batch counted of its radios, and each one's result for --json.
struct BatchTally {
    int skipped = 0; // done by an earlier run on this report
    int done = 0;
    int failed = 0;
    QJsonArray results;
};

// The files and ports named, or the exit code of what is wrong with them.
std::optional<int> ReadArguments(Context &c, BatchArguments &args)
{
    const QStringList positional = c.options.positionalArguments();
    args.reportPath = c.options.value("report");
    if (positional.size() != 3 || args.reportPath.isEmpty())
        return c.inputError(BatchUsage());
    args.profilePath = positional[1];
    args.rowsPath = positional[2];
    args.automatic = c.options.isSet("auto");
    args.ports = c.options.isSet("ports") ? c.options.value("ports").split(u',', Qt::SkipEmptyParts)
                                          : QStringList{c.session.port};
    for (QString &p : args.ports)
        p = p.trimmed();
    if (args.ports.isEmpty() || args.ports.removeDuplicates() > 0)
        return c.inputError(QStringLiteral("--ports 应列出不同的串口 (list each port once: --ports P1,P2)"));
    for (const QString &path : {args.profilePath, args.rowsPath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return c.fileError(QStringLiteral("无法读取 (cannot read) %1: %2").arg(path, file.errorString()));
    }
    return std::nullopt;
}

// Every problem of the plan, listed before any radio is touched.
int PlanProblems(Context &c, const FleetPlanResult &read)
{
    if (c.json) {
        c.io.out << QJsonDocument(QJsonObject{{"ok", false},
                                              {"outcome", "input-error"},
                                              {"exitCode", ExitInputError},
                                              {"problems", QJsonArray::fromStringList(read.english())}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    } else {
        for (const QString &problem : read.english())
            c.io.err << problem << '\n';
        c.io.err << QStringLiteral("xiema-cli: %1 个问题，未写入任何对讲机 (%1 problems; no radio was touched)\n")
                        .arg(read.problems.size());
    }
    return ExitInputError;
}

// Without automatic mode each port must be there now: a mistyped name would spend every row.
std::optional<int> CheckPortsPresent(Context &c, const BatchArguments &args)
{
    if (args.automatic)
        return std::nullopt;
    QStringList missing;
    for (const QString &port : args.ports)
        if (!PortPresent(port))
            missing << port;
    if (missing.isEmpty())
        return std::nullopt;
    const QString message =
        QStringLiteral("没有这个串口 (no such port): %1; see `xiema-cli ports`").arg(missing.join(", "));
    if (c.json)
        c.io.out << QJsonDocument(QJsonObject{{"ok", false},
                                              {"outcome", "port-unavailable"},
                                              {"exitCode", ExitPortUnavailable},
                                              {"cause", "missing"},
                                              {"messages", QJsonArray{message}}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    else
        c.io.err << "xiema-cli: " << message << '\n';
    return ExitPortUnavailable;
}

// A job shared with other benches: its name given, its server there before any radio is touched.
std::optional<int> CheckSharedJob(Context &c, const PreparedRun &prepared)
{
    if (c.options.isSet("shared-job") && prepared.shared.name.isEmpty())
        return c.inputError(QStringLiteral("--shared-job 需要任务名 (--shared-job needs the job's name)"));
    switch (prepared.sharedTrouble) {
    case SharedJobTrouble::None:
        break;
    case SharedJobTrouble::NoServer:
    case SharedJobTrouble::ProfileDiffers:
        return c.inputError(prepared.sharedError);
    case SharedJobTrouble::ServerAway:
        return c.fileError(prepared.sharedError + QStringLiteral("; 未写入任何对讲机 (no radio was touched)"));
    }
    return std::nullopt;
}

// Rows an earlier run was writing when it ended are written again only when the operator says so.
std::optional<int> CheckUnfinished(Context &c, FleetRun &run)
{
    if (!run.unfinishedRows().isEmpty() && !c.options.isSet("retry-unfinished")) {
        QStringList lines;
        for (int row : run.unfinishedRows())
            lines << QStringLiteral("%1 %2: %3").arg(run.job(row).account, run.job(row).terminalId, run.rowMessage(row));
        return c.inputError(
            lines.join(u'\n')
            + QStringLiteral("\n上次运行在写入这些对讲机时中断；请检查那些对讲机，然后用 --retry-unfinished 重新写入 "
                             "(an earlier run ended while writing these radios; check what they hold, then rerun "
                             "with --retry-unfinished to write these rows again)"));
    }
    run.retryUnfinished();
    return std::nullopt;
}

// Each radio said as it is written and as it ends, and counted.
void ReportRadios(Context &c, FleetRun &run, bool automatic, BatchTally &tally)
{
    QObject::connect(&run, &FleetRun::rowChanged, &run, [&c, &run](int row) {
        if (run.rowStatus(row) == RowStatus::Writing)
            c.note(QStringLiteral("%1: %2 %3: 写入中 (writing)")
                       .arg(run.rowPort(row), run.job(row).account, run.job(row).terminalId));
    });
    QObject::connect(&run, &FleetRun::resultReady, &run, [&c, &run, automatic, &tally](const FleetResult &r) {
        int row = 0;
        while (row < run.rowCount() && run.job(row).key != r.key)
            ++row;
        const FleetJob &job = run.job(row);
        r.done ? ++tally.done : ++tally.failed;
        QString line = QStringLiteral("%1: %2 %3: ").arg(r.port, job.account, job.terminalId);
        if (!job.serial.isEmpty())
            line = QStringLiteral("%1: %2 %3 [%4]: ").arg(r.port, job.account, job.terminalId, job.serial);
        line += r.done ? QStringLiteral("完成 (done)") : QStringLiteral("失败 (failed): ") + Said(r.message, r.english);
        if (!r.done && !r.cause.isEmpty())
            line += QStringLiteral(" [%1]").arg(r.cause);
        // The lane waits for this radio to go before it writes the next one that comes.
        if (automatic && run.totals().pending > 0)
            line += QStringLiteral(" — 请取下这台对讲机,换下一台 (take this radio off, put the next on)");
        c.note(line);
        tally.results.append(QJsonObject{{"line", job.line},
                                         {"serial", job.serial},
                                         {"account", job.account},
                                         {"id", job.terminalId},
                                         {"port", r.port},
                                         {"done", r.done},
                                         {"message", r.done ? QString() : Said(r.message, r.english)},
                                         {"cause", r.cause},
                                         {"main", StateText(PartStep(r, Part::Main, job.main.has_value()).state)},
                                         {"apn", StateText(PartStep(r, Part::Apn, job.apn.has_value()).state)},
                                         {"gps", StateText(PartStep(r, Part::Gps, job.gps.has_value()).state)}});
    });
}

// The status line out of the way of a line to the standard error, on the same terminal.
struct StatusHidden {
    explicit StatusHidden(Context &c) : c_(c)
    {
        if (c_.status)
            c_.status->hide();
    }
    ~StatusHidden()
    {
        if (c_.status)
            c_.status->show();
    }
    Context &c_;
};

// The operator's side of the run until it ends: Enter starts a radio (or, automatic, radios
// appearing do), the end of input or Ctrl-C stops it. It listens to the run until it goes.
class BatchOperator {
public:
    BatchOperator(Context &c, FleetRun &run, const BatchArguments &args)
        : c_(c), run_(run), ports_(args.ports), automatic_(args.automatic),
          retryUnfinished_(c.options.isSet(QStringLiteral("retry-unfinished"))), input_(c.io.inputFd)
    {
        QObject::connect(&run, &FleetRun::finished, &loop_, &QEventLoop::quit);
        // Ctrl-C and SIGTERM end the batch the way the end of input does: through the event loop,
        // so that the radios in progress finish and are reported.
        QObject::connect(&input_, &OperatorInput::stopAsked, &loop_, [this] {
            if (!run_.stopping())
                c_.note(QStringLiteral("停止中，等待正在写入的对讲机 (stopping: the radios in progress finish first)"));
            run_.stop();
        });
        QObject::connect(&run, &FleetRun::rowChanged, &loop_, [this](int row) { rowChanged(row); });
        QObject::connect(&run, &FleetRun::laneChanged, &loop_, [this](int lane) { laneChanged(lane); });
        // A line that is not empty is the next radio's number (a barcode scanner types it, then Enter).
        QObject::connect(&input_, &OperatorInput::lineEntered, &loop_, [this](const QString &line) {
            if (automatic_) {
                if (!line.isEmpty())
                    scanForWatchingLane(line);
                return;
            }
            ++waitingLines_;
            waitingNumbers_ << line;
            startWaiting();
        });
        QObject::connect(&input_, &OperatorInput::inputEnded, &loop_, [this] {
            // Automatic runs unattended (from a script, a service): only Ctrl-D on a terminal,
            // Ctrl-C or SIGTERM ends it, or the last row done.
            if (automatic_ && !InputIsTerminal(c_.io.inputFd))
                return;
            inputEnded_ = true;
            startWaiting();
        });
    }

    void exec(int skipped)
    {
        c_.note(QStringLiteral("%1 台对讲机待写入，%2 已完成；串口 (%1 radios to program, %2 already done; ports): %3")
                    .arg(run_.totals().pending)
                    .arg(skipped)
                    .arg(ports_.join(", ")));
        if (automatic_) {
            c_.note(QStringLiteral("自动模式：连接对讲机即开始写入，Ctrl-C 停止 (automatic: each radio connected is "
                                   "programmed; Ctrl-C stops)"));
            run_.setAutomatic(true);
        } else if (InputIsTerminal(c_.io.inputFd)) {
            c_.note(QStringLiteral("连接对讲机后按回车，每次一台；%1 结束 (connect a radio, press Enter for each; "
                                   "%1 ends)")
                        .arg(EndOfInputKeys()));
        }
        loop_.exec();
    }

private:
    // Automatic: a number goes to the first lane that waits for one; its next radio gets it.
    void scanForWatchingLane(const QString &number)
    {
        int lane = 0;
        while (lane < run_.laneCount() && !run_.laneAwaitsNumber(lane))
            ++lane;
        Message why;
        if (lane == run_.laneCount())
            why = {QStringLiteral("没有等待扫码的串口"), QStringLiteral("no port is waiting for a number")};
        else if (run_.scan(lane, number, &why))
            c_.note(QStringLiteral("%1: 机身号 %2, 请连接这台对讲机 (radio number %2: connect this radio)")
                        .arg(run_.lanePort(lane), run_.laneNumber(lane)));
        if (!why.isEmpty())
            refuseNumber(number, why);
    }

    void refuseNumber(const QString &number, const Message &why)
    {
        c_.io.err << QStringLiteral("%1: %2; 未写入 (not written)\n").arg(number, Said(why.zh, why.en));
        c_.io.err.flush();
    }

    // Manual: each line starts one radio on the next free lane; lines wait for a lane to be free.
    // A line's number is checked before the radio is touched: one refused starts nothing.
    void startWaiting()
    {
        while (!automatic_ && waitingLines_ > 0 && !run_.stopping()) {
            const QString number = waitingNumbers_.value(0);
            if (number.isEmpty() && run_.numbersRequired()) {
                refuseNumber(QStringLiteral("(空行 empty line)"),
                             {QStringLiteral("每台对讲机都要先扫码"), QStringLiteral("every radio needs its number scanned first")});
                --waitingLines_;
                waitingNumbers_.removeFirst();
                continue;
            }
            const int lane = run_.idleLane();
            if (lane < 0)
                break;
            if (!number.isEmpty()) {
                if (const Message why = run_.numberRefusal(lane, number); !why.isEmpty()) {
                    refuseNumber(number, why);
                    --waitingLines_;
                    waitingNumbers_.removeFirst();
                    continue;
                }
            }
            if (number.isEmpty() ? !run_.startLane(lane) : !run_.scan(lane, number)) {
                // Every row left is promised to a lane reading its radio: the line waits for it.
                if (!run_.busy()) {
                    waitingLines_ = 0; // no row is left
                    waitingNumbers_.clear();
                }
                break;
            }
            --waitingLines_;
            waitingNumbers_.removeFirst();
        }
        if (inputEnded_ && (automatic_ || waitingLines_ == 0))
            run_.stop();
    }

    void rowChanged(int row)
    {
        const int lane = int(ports_.indexOf(run_.rowPort(row)));
        if (run_.rowStatus(row) == RowStatus::Writing)
            lanesWithRow_.insert(lane);
        if (run_.rowElsewhere(row)) {
            c_.note(QStringLiteral("%1 %2: %3").arg(run_.job(row).account, run_.job(row).terminalId, run_.rowMessage(row)));
            return;
        }
        // Taken, then not written: its port could not be opened.
        if (run_.rowStatus(row) == RowStatus::Pending && !run_.rowMessage(row).isEmpty()) {
            StatusHidden hidden(c_);
            c_.io.err << QStringLiteral("%1: %2 %3: 未写入，仍待写 (not written, still waiting): %4\n")
                             .arg(run_.rowPort(row), run_.job(row).account, run_.job(row).terminalId,
                                  run_.rowMessage(row));
            c_.io.err.flush();
        }
    }

    void laneChanged(int lane)
    {
        // A radio with part of a row: written again only when the operator said so.
        if (const int row = run_.lanePartRow(lane);
            row >= 0 && (automatic_ || !run_.laneBusy(lane)) && partNoted_.value(lane, -1) != row) {
            partNoted_[lane] = row;
            if (retryUnfinished_ && run_.writeRowAgain(lane))
                c_.note(QStringLiteral("%1: 在这台对讲机上重写第 %2 行 (--retry-unfinished: that row is written on it "
                                       "again)")
                            .arg(run_.lanePort(lane))
                            .arg(run_.job(row).line));
            else if (!retryUnfinished_)
                c_.note(QStringLiteral("%1: 检查后用 --retry-unfinished 在这台对讲机上重写第 %2 行 (check it, then "
                                       "rerun with --retry-unfinished to write that row on it again)")
                            .arg(run_.lanePort(lane))
                            .arg(run_.job(row).line));
        }
        if (automatic_) {
            // A lane that gave up (a refused login) says so; with none left watching the batch
            // would wait for nothing.
            QString line;
            // A lane that goes on watching after a failed radio has not stopped.
            if (run_.laneState(lane) == LaneState::Failed && !run_.laneBusy(lane))
                line = QStringLiteral("%1: 已停止 (stopped): %2").arg(run_.lanePort(lane), run_.laneText(lane));
            else if (run_.laneState(lane) == LaneState::Occupied
                     || (run_.laneState(lane) == LaneState::WaitingForRadio
                         && run_.laneText(lane).contains(QStringLiteral("共享任务服务器"))))
                line = QStringLiteral("%1: %2").arg(run_.lanePort(lane), run_.laneText(lane));
            if (!line.isEmpty() && line != laneNotes_.value(lane))
                c_.note(line);
            laneNotes_[lane] = line;
            if (!run_.busy() && !run_.stopping() && run_.totals().pending > run_.heldElsewhere().size()) {
                c_.note(QStringLiteral("没有串口在等待对讲机 (no port is waiting for a radio any more)"));
                run_.stop();
            }
            return;
        }
        if (run_.laneBusy(lane) && run_.laneState(lane) == LaneState::Writing && run_.laneText(lane).isEmpty())
            lanesWithRow_.remove(lane); // just started
        if (!run_.laneBusy(lane) && !lanesWithRow_.contains(lane)) {
            // The line that started this lane programmed nothing: the operator must know why.
            if (run_.laneState(lane) == LaneState::Occupied || run_.laneState(lane) == LaneState::Failed) {
                // A lane's words carry their English.
                StatusHidden hidden(c_);
                c_.io.err << QStringLiteral("%1: %2; 这次回车未写入 (this Enter programmed nothing)\n")
                                 .arg(run_.lanePort(lane), run_.laneText(lane));
                c_.io.err.flush(); // the operator at the terminal reads it now, not when the batch ends
                lanesWithRow_.insert(lane); // told once
            }
        }
        if (!run_.laneBusy(lane))
            startWaiting();
    }

    Context &c_;
    FleetRun &run_;
    const QStringList ports_;
    const bool automatic_;
    const bool retryUnfinished_;
    OperatorInput input_;
    QEventLoop loop_;
    int waitingLines_ = 0;
    QStringList waitingNumbers_; // the waiting lines' texts: a radio's number, or empty
    bool inputEnded_ = false;
    QMap<int, QString> laneNotes_; // the last state line printed for each lane
    QMap<int, int> partNoted_;     // the row whose part a lane's radio holds, as last told
    QSet<int> lanesWithRow_;       // manual: the lanes whose last start took a row
};

// Rows whose end the server did not hear (it was away when their radios were verified): the
// bench keeps trying for a while before it goes, so no other bench is told to release a row
// that is on a radio here. What is still untold then is kept for the bench's next command.
void TellEnds(Context &c, FleetRun &run)
{
    constexpr int TrySeconds = 120;
    constexpr int EverySeconds = 2;
    if (run.unsentEnds().isEmpty())
        return;
    c.note(QStringLiteral("正在把结果告诉服务器… (telling the server how these rows ended: %1)")
               .arg(run.unsentEnds().join(QStringLiteral("; "))));
    QElapsedTimer trying;
    trying.start();
    qint64 saidAt = 0;
    for (auto told = run.tellEnds(); !told; told = run.tellEnds()) {
        const qint64 seconds = trying.elapsed() / 1000;
        if (seconds >= TrySeconds)
            return;
        if (seconds - saidAt >= 10) {
            saidAt = seconds;
            c.note(QStringLiteral("服务器已 %1 秒无法连接,继续尝试 (the server has been away for %1 s; trying "
                                  "again, up to %2 s): %3")
                       .arg(seconds)
                       .arg(TrySeconds)
                       .arg(told.why()));
        }
        QThread::msleep(EverySeconds * 1000);
    }
    c.note(QStringLiteral("服务器已记录这些行的结果 (the server has heard how the rows ended)"));
}

// How the batch ended: the report's health, the counts, the shared job's rows; the exit code.
int Summarize(Context &c, FleetRun &run, const BatchTally &tally)
{
    // A row another bench was writing a moment ago may be done by now; one it is writing now is
    // waited for a while, so the end counts it as it ends rather than as held.
    constexpr int WaitSeconds = 30;
    QElapsedTimer waited;
    waited.start();
    bool said = false;
    while (true) {
        run.recheckElsewhere();
        const SharedJob *shared = run.sharedJob();
        if (!shared || run.heldElsewhere().isEmpty() || waited.elapsed() >= WaitSeconds * 1000)
            break;
        QString ignored;
        const auto held = shared->store->held(shared->name, &ignored);
        if (!held || std::none_of(held->begin(), held->end(), [](const HeldRow &row) { return BeingWritten(row); })) {
            run.recheckElsewhere(); // a row that ended between the two questions counts as it ended
            break;
        }
        if (!said)
            c.note(QStringLiteral("等待其他工作台写完正在写的行 (waiting for the rows other benches are writing now)"));
        said = true;
        QThread::msleep(1000);
    }
    const FleetRun::Totals end = run.totals();
    const int heldElsewhere = int(run.heldElsewhere().size());
    const int notStarted = end.pending - heldElsewhere;
    const Result<void, QString> report = run.reportHealthy();
    const bool reportOk = report.ok();
    if (!reportOk) {
        c.io.err << "xiema-cli: " << QStringLiteral("无法写入报告 (cannot write the report) ") << report.why() << '\n';
        QStringList unreported;
        for (const UnreportedRadio &radio : run.unreported())
            unreported << radio.label + (radio.done ? QStringLiteral(": 完成 (done)") : QStringLiteral(": 失败 (failed)"));
        if (!unreported.isEmpty())
            c.io.err << "xiema-cli: "
                     << QStringLiteral("这些对讲机的结果不在报告中 (these radios' results are not in the report): ")
                     << unreported.join(QStringLiteral("; ")) << '\n';
    }
    QString summary = QStringLiteral("%1 done, %2 failed, %3 skipped (already done), %4 not started")
                          .arg(tally.done)
                          .arg(tally.failed)
                          .arg(tally.skipped)
                          .arg(notStarted);
    if (const SharedJob *shared = run.sharedJob()) {
        summary += QStringLiteral("; shared job %1: %2 done by other benches, %3 held by other benches")
                       .arg(shared->name)
                       .arg(run.doneElsewhere())
                       .arg(heldElsewhere);
        if (heldElsewhere > 0)
            c.io.err << QStringLiteral("xiema-cli: 其他工作台占用的行需检查对讲机后释放 (rows held by another bench are "
                                       "released with `xiema-cli jobs %1 --release ROW PROFILE ROWS --port P`, their radio on P)\n")
                            .arg(shared->name);
        const QStringList unsent = run.unsentEnds();
        if (!unsent.isEmpty())
            c.io.err << QStringLiteral("xiema-cli: 服务器尚未记录这些行的结果 (the server has not heard how these rows "
                                       "ended; this bench's next batch or `xiema-cli jobs %1` tells it): ")
                            .arg(shared->name)
                     << unsent.join(QStringLiteral("; ")) << '\n';
    }
    c.note(summary);
    const bool allDone = end.done == run.rowCount();
    if (c.json)
        c.io.out << QJsonDocument(QJsonObject{{"ok", allDone && reportOk},
                                              {"done", tally.done},
                                              {"failed", tally.failed},
                                              {"skipped", tally.skipped},
                                              {"notStarted", notStarted},
                                              {"doneElsewhere", run.doneElsewhere()},
                                              {"heldElsewhere", heldElsewhere},
                                              {"rows", tally.results}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    if (!reportOk)
        return ExitOther;
    return allDone ? ExitOk : ExitVerifyFailed;
}

} // namespace

int CommandBatch(Context &c)
{
    BatchArguments args;
    if (const auto code = ReadArguments(c, args))
        return *code;
    RunInputs inputs;
    inputs.profilePath = args.profilePath;
    inputs.rowsPath = args.rowsPath;
    inputs.reportPath = args.reportPath;
    inputs.sharedJobName = c.options.value("shared-job").trimmed();
    inputs.server = c.configuration.server;
    inputs.bench = c.configuration.bench;
    inputs.sharedEndsFile = c.configuration.sharedEndsFile;
    const PreparedRun prepared = PrepareRun(inputs);
    if (!prepared.checked.plan)
        return PlanProblems(c, prepared.checked);
    // Columns left out of the plan, said once before the first radio.
    for (const PlanProblem &note : prepared.checked.notes)
        c.note(QStringLiteral("注意 (note): %1").arg(note.english()));
    if (const auto code = CheckPortsPresent(c, args))
        return *code;
    if (const auto code = CheckSharedJob(c, prepared))
        return *code;

    FleetRun run(prepared.jobs, args.ports, c.session.dealerPassword, args.reportPath, c.records());
    run.setWaits(c.waits());
    run.requireNumbers(c.options.isSet("scan"));
    // Another run on this report would hand out the same rows: nothing is sent.
    if (const QString refusal = AdoptPreparation(run, prepared); !refusal.isEmpty())
        return c.fileError(refusal);
    if (const auto code = CheckUnfinished(c, run))
        return *code;

    BatchTally tally;
    tally.skipped = run.totals().done;
    ReportRadios(c, run, args.automatic, tally);
    BatchOperator operatorSide(c, run, args);
    // JSON keeps stdout for its one object.
    std::unique_ptr<BatchStatus> status;
    if (!c.json) {
        status = std::make_unique<BatchStatus>(c, run, c.io.outputColumns);
        c.status = status.get();
    }
    operatorSide.exec(tally.skipped);
    c.status = nullptr;
    status.reset();
    TellEnds(c, run);
    return Summarize(c, run, tally);
}

} // namespace xiema::cli
