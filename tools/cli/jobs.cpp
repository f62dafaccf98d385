// jobs: the rows of a shared job that benches hold (being written, or left by a bench that died or
// failed mid-radio), and --release to settle one as the radio put on a cable decides.
#include "cli/cli_internal.h"
#include "fleet/fleet_holding.h"
#include "fleet/row_release.h"
#include "fleet/run_preparation.h"
#include "fleet/shared_claims.h"
#include "radio/radio_link.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"
#include "fleet/shared_ends.h"
#include "records/shared_job_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <optional>

namespace xiema::cli {

namespace {

// A row's key is its account's length, a colon, the account and the terminal ID: "4:acc12".
std::pair<QString, QString> AccountAndId(const QString &key)
{
    // The length is needed because nothing separates the account from the ID. "4:acc12" gives
    // length 4 and rest "acc12", so the account is "acc1" and the ID is "2".
    bool ok = false;
    const int length = key.section(u':', 0, 0).toInt(&ok);
    // Takes everything after the first colon, so an account may contain colons itself: "3:a:b7"
    // gives the rest "a:b7", account "a:b" and ID "7".
    const QString rest = key.section(u':', 1);
    // A key that does not fit the format comes back whole as the account with an empty ID, so such
    // a row can still be listed and released.
    if (!ok || length < 0 || length > rest.size())
        return {key, QString()};
    return {rest.left(length), rest.mid(length)};
}

QString RowLabel(const QString &key)
{
    const auto [account, id] = AccountAndId(key);
    // simplified() removes the trailing space left by an empty ID. "4:acc12" is shown as "acc1 2".
    return QStringLiteral("%1 %2").arg(account, id).simplified();
}

// The row as listed: its key, or its account or terminal ID when only one held row has it.
std::optional<HeldRow> OneHeldRow(Context &c, const QString &job, const QList<HeldRow> &held, const QString &wanted,
                                  int *code)
{
    QList<HeldRow> matches;
    for (const HeldRow &row : held) {
        const auto [account, id] = AccountAndId(row.row);
        if (row.row == wanted || account == wanted || id == wanted || RowLabel(row.row) == wanted)
            matches << row;
    }
    if (matches.size() == 1)
        return matches.first();
    QStringList listed;
    for (const HeldRow &row : matches.isEmpty() ? held : matches)
        listed << QStringLiteral("%1 (%2)").arg(row.row, RowLabel(row.row));
    *code = c.inputError(
        (matches.isEmpty() ? QStringLiteral("任务 %1 中没有被占用的行 %2 (no held row %2 in job %1)")
                           : QStringLiteral("%2 指向多行，请给出行键 (%2 names several held rows of job %1: "
                                            "give the row's key)"))
            .arg(job, wanted)
        + (listed.isEmpty() ? QString() : QStringLiteral("; held: ") + listed.join(QStringLiteral(", "))));
    return std::nullopt;
}

const char *HoldsName(RowOnRadio holds)
{
    switch (holds) {
    case RowOnRadio::Whole:
        return "whole";
    case RowOnRadio::Part:
        return "part";
    case RowOnRadio::Nothing:
        return "none";
    case RowOnRadio::Unread:
        break;
    }
    return "unread";
}

// A held row settled by the radio on the session's port, read against the row of the job's plan:
// the operator's word alone would free a row its radio holds, for the next bench to write again.
int ReleaseRow(Context &c, const QString &jobName)
{
    const QStringList positional = c.options.positionalArguments();
    RunInputs inputs;
    inputs.profilePath = positional[2];
    inputs.rowsPath = positional[3];
    inputs.sharedJobName = jobName;
    inputs.server = c.configuration.server;
    inputs.bench = c.configuration.bench;
    inputs.sharedEndsFile = c.configuration.sharedEndsFile;
    // The plan is read as a batch of these rows would read it; its report is only looked at.
    inputs.reportPath = c.options.isSet("report") ? c.options.value("report") : DefaultReportPath(inputs.rowsPath);
    const PreparedRun prepared = PrepareRun(inputs);
    if (!prepared.checked.plan)
        return c.inputError(prepared.checked.english().join(QStringLiteral("; ")));
    switch (prepared.sharedTrouble) {
    case SharedJobTrouble::None:
        break;
    case SharedJobTrouble::NoServer:
    case SharedJobTrouble::ProfileDiffers:
        return c.inputError(prepared.sharedError);
    case SharedJobTrouble::ServerAway:
        return c.fileError(prepared.sharedError);
    }
    int code = ExitOk;
    const auto held = OneHeldRow(c, jobName, prepared.heldAtStart, c.options.value("release").trimmed(), &code);
    if (!held)
        return code;
    const auto row = std::find_if(prepared.jobs.begin(), prepared.jobs.end(),
                                  [&held](const FleetJob &job) { return job.key == held->row; });
    if (row == prepared.jobs.end())
        return c.inputError(QStringLiteral("表格 %1 中没有行 %2 (the rows file has no row %2: give the job's rows)")
                                .arg(positional[3], RowLabel(held->row)));

    RadioLink link;
    link.SetWaits(c.waits());
    const RowRelease release = ReleaseByRadio(link, c.session, prepared.shared, *row, SharedPhones(prepared.jobs),
                                              c.records());
    const RowRadioCheck &check = release.check;
    if (check.holds == RowOnRadio::Unread) {
        Report(c, *check.failedRead, QStringLiteral("jobs --release"));
        c.note(QStringLiteral("该行仍被占用 (the row stays held): %1").arg(HolderTextInEnglish(*held)));
        return ExitCodeOf(check.failedRead->outcome);
    }
    if (release.untold)
        return c.fileError(*release.untold);

    const bool done = check.holds == RowOnRadio::Whole;
    if (c.json) {
        QJsonArray fields;
        for (const FieldCheck &f : check.fields)
            fields.append(QJsonObject{{"field", f.name.en}, {"holds", f.same}});
        c.io.out << QJsonDocument(QJsonObject{{"ok", true},
                                              {"job", jobName},
                                              {done ? "done" : "released", held->row},
                                              {"radio", HoldsName(check.holds)},
                                              {"fields", fields}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
        return ExitOk;
    }
    for (const QString &line : ReleaseLines(check))
        c.io.out << line << '\n';
    c.io.out << (done ? QStringLiteral("已记为完成 (done by this bench) %1 (%2), %3\n")
                      : QStringLiteral("已释放 (released) %1 (%2), %3\n"))
                    .arg(held->row, RowLabel(held->row), HolderTextInEnglish(*held));
    return ExitOk;
}

void WriteHeldJson(Context &c, const QString &job, const QString &server, const QList<HeldRow> &held)
{
    QJsonArray rows;
    for (const HeldRow &row : held) {
        const auto [account, id] = AccountAndId(row.row);
        rows.append(QJsonObject{{"row", row.row},
                                {"account", account},
                                {"id", id},
                                {"bench", row.bench},
                                {"since", row.since.toString(Qt::ISODate)},
                                {"note", row.note}});
    }
    c.io.out << QJsonDocument(QJsonObject{{"ok", true}, {"job", job}, {"server", server}, {"held", rows}})
                    .toJson(QJsonDocument::Compact)
             << '\n';
}

void WriteHeldText(Context &c, const QString &job, const QList<HeldRow> &held)
{
    if (held.isEmpty()) {
        c.io.out << QStringLiteral("任务 %1 没有被占用的行 (no row of job %1 is held)\n").arg(job);
        return;
    }
    c.io.out << QStringLiteral("任务 %1 中被占用的行 (held rows of job %1), each with its bench's last word and its "
                               "time; release one with --release ROW PROFILE.ini ROWS.csv --port P, its radio on that port:\n")
                    .arg(job);
    for (const HeldRow &row : held) {
        // A bench that verified a radio while the server was away may not have told it yet.
        const QString check = BeingWritten(row) ? QStringLiteral("正在写入 (being written now)")
                                                : QStringLiteral("请先在 %1 上运行 `xiema-cli jobs %2` 或检查那里的对讲机 (check on "
                                                                 "%1 first: its `xiema-cli jobs %2` tells the server any "
                                                                 "end it kept)")
                                                      .arg(row.bench, job);
        c.io.out << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                        .arg(row.row, RowLabel(row.row), row.bench,
                             row.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), row.note, check);
    }
}

} // namespace

QString JobsReleaseUsage()
{
    return QStringLiteral("用法 (usage): jobs NAME --release ROW PROFILE.ini ROWS.csv|ROWS.xlsx [--port P]: the "
                          "row's radio on the port decides");
}

int CommandJobs(Context &c)
{
    const QString job = c.options.positionalArguments().value(1).trimmed();
    if (job.isEmpty())
        return c.inputError(QStringLiteral("用法 (usage): jobs NAME [--release ROW PROFILE.ini ROWS.csv] [--json]"));
    if (c.options.isSet("release"))
        return ReleaseRow(c, job);
    const auto opened = OpenSharedJobServer(c.configuration.server);
    if (!opened)
        return c.inputError(opened.why());
    const std::shared_ptr<SharedJobStore> store = *opened;
    QString error;
    if (const Message notice = ServerNoticeOnce(c.configuration.server); !notice.isEmpty())
        c.io.err << QStringLiteral("xiema-cli: ") << Said(notice) << Qt::endl;
    // Ends this bench kept while the server was away are told first: the list is then the truth
    // for this bench's rows.
    if (const auto told = TellKeptEnds(*store, c.configuration.bench, c.configuration.sharedEndsFile); !told)
        return c.fileError(told.why() + QStringLiteral("; 这台工作台保存的结果尚未告诉服务器 (the ends this bench kept are "
                                                  "not told yet)"));
    const auto held = store->held(job, &error);
    if (!held)
        return c.fileError(error);

    if (c.json)
        WriteHeldJson(c, job, store->where(), *held);
    else
        WriteHeldText(c, job, *held);
    return ExitOk;
}

} // namespace xiema::cli
