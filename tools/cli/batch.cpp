// batch: a fleet plan programmed over one or more ports at once, each radio reported as it ends,
// started by the operator's Enter or, automatically, by radios appearing on the ports.
#include "cli_internal.h"
#include "fleet_plan.h"
#include "fleet_profile.h"
#include "fleet_report.h"
#include "fleet_run.h"
#include "ports.h"
#include "record_keeper.h"
#include "shared_job_server.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace xiema::cli {

QString BatchUsage()
{
    return QStringLiteral("用法 (usage): batch PROFILE.ini ROWS.csv|ROWS.xlsx --report REPORT.csv [--ports P1,P2,...] [--auto] "
                          "[--retry-unfinished] [--shared-job NAME] [--json]");
}

int CommandBatch(Context &c)
{
    const QStringList positional = c.options.positionalArguments();
    const QString reportPath = c.options.value("report");
    if (positional.size() != 3 || reportPath.isEmpty())
        return c.inputError(BatchUsage());
    QStringList ports = c.options.isSet("ports") ? c.options.value("ports").split(u',', Qt::SkipEmptyParts)
                                                 : QStringList{c.session.port};
    for (QString &p : ports)
        p = p.trimmed();
    if (ports.isEmpty() || ports.removeDuplicates() > 0)
        return c.inputError(QStringLiteral("--ports 应列出不同的串口 (list each port once: --ports P1,P2)"));

    for (const QString &path : {positional[1], positional[2]}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return c.fileError(QStringLiteral("无法读取 (cannot read) %1: %2").arg(path, file.errorString()));
    }
    // Every problem of the plan is listed before any radio is touched.
    const FleetPlanResult read = ReadFleetPlan(positional[1], positional[2], reportPath);
    if (!read.plan) {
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

    // Columns left out of the plan, said once before the first radio.
    for (const PlanProblem &note : read.notes)
        c.note(QStringLiteral("注意 (note): %1").arg(note.english()));

    const bool automatic = c.options.isSet("auto");
    // Without automatic mode each port must be there now: a mistyped name would spend every row.
    if (!automatic) {
        QStringList missing;
        for (const QString &port : ports)
            if (!PortPresent(port))
                missing << port;
        if (!missing.isEmpty()) {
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
    }
    // A job shared with other benches: every row is claimed on the server before its radio is written.
    SharedJob shared;
    if (c.options.isSet("shared-job")) {
        shared.name = c.options.value("shared-job").trimmed();
        if (shared.name.isEmpty())
            return c.inputError(QStringLiteral("--shared-job 需要任务名 (--shared-job needs the job's name)"));
        QString error;
        shared.store = OpenSharedJobServer(&error);
        if (!shared.store)
            return c.inputError(error);
        shared.bench = BenchName();
        // A server away from the start is said before any radio is touched.
        if (!shared.store->held(shared.name, &error))
            return c.fileError(error + QStringLiteral("; 未写入任何对讲机 (no radio was touched)"));
    }
    QList<FleetJob> jobs = FleetJobs(*read.plan);
    for (FleetJob &job : jobs)
        job.rowsFile = QFileInfo(positional[2]).fileName();
    FleetRun run(jobs, ports, c.session.dealerPassword, reportPath, ProgramRecordKeeper());
    run.setWaits(c.waits());
    // Another run on this report would hand out the same rows: nothing is sent.
    if (!run.refusal().isEmpty())
        return c.fileError(run.refusal());
    run.shareJob(shared);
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
    const int skipped = run.totals().done;
    int done = 0;
    int failed = 0;
    QJsonArray results;
    QEventLoop loop;

    QObject::connect(&run, &FleetRun::rowChanged, &run, [&](int row) {
        if (run.rowStatus(row) == RowStatus::Writing)
            c.note(QStringLiteral("%1: %2 %3: 写入中 (writing)")
                       .arg(run.rowPort(row), run.job(row).account, run.job(row).terminalId));
    });
    QObject::connect(&run, &FleetRun::resultReady, &run, [&](const FleetResult &r) {
        int row = 0;
        while (row < run.rowCount() && run.job(row).key != r.key)
            ++row;
        const FleetJob &job = run.job(row);
        r.done ? ++done : ++failed;
        QString line = QStringLiteral("%1: %2 %3: ").arg(r.port, job.account, job.terminalId);
        line += r.done ? QStringLiteral("完成 (done)") : QStringLiteral("失败 (failed): ") + Glossed(r.message);
        if (!r.done && !r.cause.isEmpty())
            line += QStringLiteral(" [%1]").arg(r.cause);
        // The lane waits for this radio to go before it writes the next one that comes.
        if (automatic && run.totals().pending > 0)
            line += QStringLiteral(" — 请取下这台对讲机,换下一台 (take this radio off, put the next on)");
        c.note(line);
        results.append(QJsonObject{{"line", job.line},
                                   {"account", job.account},
                                   {"id", job.terminalId},
                                   {"port", r.port},
                                   {"done", r.done},
                                   {"message", r.done ? QString() : Glossed(r.message)},
                                   {"cause", r.cause},
                                   {"main", StateText(PartStep(r, Part::Main, job.main.has_value()).state)},
                                   {"apn", StateText(PartStep(r, Part::Apn, job.apn.has_value()).state)},
                                   {"gps", StateText(PartStep(r, Part::Gps, job.gps.has_value()).state)}});
    });
    QObject::connect(&run, &FleetRun::finished, &loop, &QEventLoop::quit);

    // Ctrl-C and SIGTERM end the batch the way the end of input does: through the event loop, so
    // that the radios in progress finish and are reported.
    OperatorInput input(c.io.inputFd);
    QObject::connect(&input, &OperatorInput::stopAsked, &run, [&] {
        if (!run.stopping())
            c.note(QStringLiteral("停止中，等待正在写入的对讲机 (stopping: the radios in progress finish first)"));
        run.stop();
    });

    // Manual: each line starts one radio on the next free lane; lines wait for a lane to be free.
    int waitingLines = 0;
    bool inputEnded = false;
    const auto startWaiting = [&] {
        while (!automatic && waitingLines > 0 && !run.stopping()) {
            const int lane = run.idleLane();
            if (lane < 0)
                break;
            if (!run.startLane(lane)) {
                // Every row left is promised to a lane reading its radio: the line waits for it.
                if (!run.busy())
                    waitingLines = 0; // no row is left
                break;
            }
            --waitingLines;
        }
        if (inputEnded && (automatic || waitingLines == 0))
            run.stop();
    };
    QMap<int, QString> laneNotes; // the last state line printed for each lane
    QSet<int> lanesWithRow;       // manual: the lanes whose last start took a row
    QObject::connect(&run, &FleetRun::rowChanged, &run, [&](int row) {
        const int lane = int(ports.indexOf(run.rowPort(row)));
        if (run.rowStatus(row) == RowStatus::Writing)
            lanesWithRow.insert(lane);
        if (run.rowElsewhere(row)) {
            c.note(QStringLiteral("%1 %2: %3").arg(run.job(row).account, run.job(row).terminalId, run.rowMessage(row)));
            return;
        }
        // Taken, then not written: its port could not be opened.
        if (run.rowStatus(row) == RowStatus::Pending && !run.rowMessage(row).isEmpty())
            c.io.err << QStringLiteral("%1: %2 %3: 未写入，仍待写 (not written, still waiting): %4\n")
                            .arg(run.rowPort(row), run.job(row).account, run.job(row).terminalId,
                                 Glossed(run.rowMessage(row)));
        c.io.err.flush();
    });
    QObject::connect(&run, &FleetRun::laneChanged, &run, [&](int lane) {
        if (automatic) {
            // A lane that gave up (a refused login) says so; with none left watching the batch
            // would wait for nothing.
            QString line;
            if (run.laneState(lane) == LaneState::Failed)
                line = QStringLiteral("%1: 已停止 (stopped): %2").arg(run.lanePort(lane), Glossed(run.laneText(lane)));
            else if (run.laneState(lane) == LaneState::Occupied)
                line = QStringLiteral("%1: %2").arg(run.lanePort(lane), run.laneText(lane));
            if (!line.isEmpty() && line != laneNotes.value(lane))
                c.note(line);
            laneNotes[lane] = line;
            if (!run.busy() && !run.stopping() && run.totals().pending > run.heldElsewhere().size()) {
                c.note(QStringLiteral("没有串口在等待对讲机 (no port is waiting for a radio any more)"));
                run.stop();
            }
            return;
        }
        if (run.laneBusy(lane) && run.laneState(lane) == LaneState::Writing && run.laneText(lane).isEmpty())
            lanesWithRow.remove(lane); // just started
        if (!run.laneBusy(lane) && !lanesWithRow.contains(lane)) {
            // The line that started this lane programmed nothing: the operator must know why.
            if (run.laneState(lane) == LaneState::Occupied || run.laneState(lane) == LaneState::Failed) {
                // The refusal carries its own English; a port's message takes its gloss.
                const QString text = run.laneState(lane) == LaneState::Occupied ? run.laneText(lane)
                                                                                 : Glossed(run.laneText(lane));
                c.io.err << QStringLiteral("%1: %2; 这次回车未写入 (this Enter programmed nothing)\n")
                                .arg(run.lanePort(lane), text);
                c.io.err.flush(); // the operator at the terminal reads it now, not when the batch ends
                lanesWithRow.insert(lane); // told once
            }
        }
        if (!run.laneBusy(lane))
            startWaiting();
    });
    QObject::connect(&input, &OperatorInput::lineEntered, &run, [&] {
        ++waitingLines;
        startWaiting();
    });
    QObject::connect(&input, &OperatorInput::inputEnded, &run, [&] {
        // Automatic runs unattended (from a script, a service): only Ctrl-D on a terminal, Ctrl-C
        // or SIGTERM ends it, or the last row done.
        if (automatic && !InputIsTerminal(c.io.inputFd))
            return;
        inputEnded = true;
        startWaiting();
    });

    const FleetRun::Totals totals = run.totals();
    c.note(QStringLiteral("%1 台对讲机待写入，%2 已完成；串口 (%1 radios to program, %2 already done; ports): %3")
               .arg(totals.pending)
               .arg(skipped)
               .arg(ports.join(", ")));
    if (automatic) {
        c.note(QStringLiteral("自动模式：连接对讲机即开始写入，Ctrl-C 停止 (automatic: each radio connected is "
                              "programmed; Ctrl-C stops)"));
        run.setAutomatic(true);
    } else if (InputIsTerminal(c.io.inputFd)) {
        c.note(QStringLiteral("连接对讲机后按回车，每次一台；%1 结束 (connect a radio, press Enter for each; "
                              "%1 ends)")
                   .arg(EndOfInputKeys()));
    }
    loop.exec();

    // A row another bench was writing a moment ago may be done by now.
    run.recheckElsewhere();
    const FleetRun::Totals end = run.totals();
    const int heldElsewhere = int(run.heldElsewhere().size());
    const int notStarted = end.pending - heldElsewhere;
    QString reportError;
    const bool reportOk = run.reportHealthy(&reportError);
    if (!reportOk) {
        c.io.err << "xiema-cli: " << QStringLiteral("无法写入报告 (cannot write the report) ") << reportError << '\n';
        const QStringList unreported = run.unreported();
        if (!unreported.isEmpty())
            c.io.err << "xiema-cli: "
                     << QStringLiteral("这些对讲机的结果不在报告中 (these radios' results are not in the report): ")
                     << unreported.join(QStringLiteral("; ")) << '\n';
    }
    QString summary = QStringLiteral("%1 done, %2 failed, %3 skipped (already done), %4 not started")
                          .arg(done)
                          .arg(failed)
                          .arg(skipped)
                          .arg(notStarted);
    if (shared.active()) {
        summary += QStringLiteral("; shared job %1: %2 done by other benches, %3 held by other benches")
                       .arg(shared.name)
                       .arg(run.doneElsewhere())
                       .arg(heldElsewhere);
        if (heldElsewhere > 0)
            c.io.err << QStringLiteral("xiema-cli: 其他工作台占用的行需检查对讲机后释放 (rows held by another bench are "
                                       "released with `xiema-cli jobs %1 --release ROW` once their radio is checked)\n")
                            .arg(shared.name);
        const QStringList unsent = run.unsentEnds();
        if (!unsent.isEmpty())
            c.io.err << QStringLiteral("xiema-cli: 服务器尚未记录这些行的结果 (the server has not heard how these rows "
                                       "ended; the next batch of this job on this report tells it): ")
                     << unsent.join(QStringLiteral("; ")) << '\n';
    }
    c.note(summary);
    const bool allDone = end.done == run.rowCount();
    if (c.json)
        c.io.out << QJsonDocument(QJsonObject{{"ok", allDone && reportOk},
                                              {"done", done},
                                              {"failed", failed},
                                              {"skipped", skipped},
                                              {"notStarted", notStarted},
                                              {"doneElsewhere", run.doneElsewhere()},
                                              {"heldElsewhere", heldElsewhere},
                                              {"rows", results}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    if (!reportOk)
        return ExitOther;
    return allDone ? ExitOk : ExitVerifyFailed;
}

} // namespace xiema::cli
