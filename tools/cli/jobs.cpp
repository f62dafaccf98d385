// jobs: the rows of a shared job that benches hold (being written, or left by a bench that died or
// failed mid-radio), and --release to free one once its radio has been checked.
#include "cli/cli_internal.h"
#include "fleet/shared_claims.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"
#include "fleet/shared_ends.h"
#include "records/shared_job_server.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace xiema::cli {

namespace {

// A row's key is its account's length, a colon, the account and the terminal ID: "4:acc12".
std::pair<QString, QString> AccountAndId(const QString &key)
{
    bool ok = false;
    const int length = key.section(u':', 0, 0).toInt(&ok);
    const QString rest = key.section(u':', 1);
    if (!ok || length < 0 || length > rest.size())
        return {key, QString()};
    return {rest.left(length), rest.mid(length)};
}

QString RowLabel(const QString &key)
{
    const auto [account, id] = AccountAndId(key);
    return QStringLiteral("%1 %2").arg(account, id).simplified();
}

} // namespace

int CommandJobs(Context &c)
{
    const QString job = c.options.positionalArguments().value(1).trimmed();
    if (job.isEmpty())
        return c.inputError(QStringLiteral("用法 (usage): jobs NAME [--release ROW] [--json]"));
    QString error;
    const std::shared_ptr<SharedJobStore> store = OpenSharedJobServer(c.configuration.server, &error);
    if (!store)
        return c.inputError(error);
    if (const ServerNotice notice = ServerNoticeOnce(c.configuration.server); !notice.isEmpty())
        c.io.err << QStringLiteral("xiema-cli: ") << notice.both() << Qt::endl;
    // Ends this bench kept while the server was away are told first: the list is then the truth
    // for this bench's rows.
    if (!TellKeptEnds(*store, c.configuration.bench, c.configuration.sharedEndsFile, &error))
        return c.fileError(error + QStringLiteral("; 这台工作台保存的结果尚未告诉服务器 (the ends this bench kept are "
                                                  "not told yet)"));
    const auto held = store->held(job, &error);
    if (!held)
        return c.fileError(error);

    if (c.options.isSet("release")) {
        // The row as listed: its key, or its account or terminal ID when only one held row has it.
        const QString wanted = c.options.value("release").trimmed();
        QList<HeldRow> matches;
        for (const HeldRow &row : *held) {
            const auto [account, id] = AccountAndId(row.row);
            if (row.row == wanted || account == wanted || id == wanted || RowLabel(row.row) == wanted)
                matches << row;
        }
        if (matches.size() != 1) {
            QStringList listed;
            for (const HeldRow &row : matches.isEmpty() ? *held : matches)
                listed << QStringLiteral("%1 (%2)").arg(row.row, RowLabel(row.row));
            return c.inputError(
                (matches.isEmpty() ? QStringLiteral("任务 %1 中没有被占用的行 %2 (no held row %2 in job %1)")
                                   : QStringLiteral("%2 指向多行，请给出行键 (%2 names several held rows of job %1: "
                                                    "give the row's key)"))
                    .arg(job, wanted)
                + (listed.isEmpty() ? QString() : QStringLiteral("; held: ") + listed.join(QStringLiteral(", "))));
        }
        const HeldRow row = matches.first();
        if (!store->release(job, row.row, &error))
            return c.fileError(error);
        if (c.json)
            c.io.out << QJsonDocument(QJsonObject{{"ok", true}, {"job", job}, {"released", row.row}})
                            .toJson(QJsonDocument::Compact)
                     << '\n';
        else
            c.io.out << QStringLiteral("已释放 (released) %1 (%2), %3\n").arg(row.row, RowLabel(row.row), HolderTextInEnglish(row));
        return ExitOk;
    }

    if (c.json) {
        QJsonArray rows;
        for (const HeldRow &row : *held) {
            const auto [account, id] = AccountAndId(row.row);
            rows.append(QJsonObject{{"row", row.row},
                                    {"account", account},
                                    {"id", id},
                                    {"bench", row.bench},
                                    {"since", row.since.toString(Qt::ISODate)},
                                    {"note", row.note}});
        }
        c.io.out << QJsonDocument(QJsonObject{{"ok", true}, {"job", job}, {"server", store->where()}, {"held", rows}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
        return ExitOk;
    }
    if (held->isEmpty()) {
        c.io.out << QStringLiteral("任务 %1 没有被占用的行 (no row of job %1 is held)\n").arg(job);
        return ExitOk;
    }
    c.io.out << QStringLiteral("任务 %1 中被占用的行 (held rows of job %1), each with its bench's last word and its "
                               "time; release one with --release ROW once its radio is checked:\n")
                    .arg(job);
    for (const HeldRow &row : *held) {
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
    return ExitOk;
}

} // namespace xiema::cli
