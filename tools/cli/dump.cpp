// dump and restore: the command line's face of backups.
#include "radio/backup.h"
#include "cli/cli_internal.h"
#include "records/recorded_operations.h"
#include "radio/transaction.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace xiema::cli {

namespace {

// A backup and a restore run several operations and leave one record when all have ended: their
// outcomes are told after it is kept, never a part's success before the record holds it.
class HeldReports {
public:
    explicit HeldReports(WaitMode waits) : waits_(waits) {}
    // The returned function keeps a pointer to this object, which must therefore outlive the
    // backup or restore using it. Each operation gets a link of its own; its result is both stored
    // and returned, so the caller can act on it at once.
    OperationRunner runner()
    {
        return [this](const Operation &op, const QString &what) {
            RadioLink link;
            link.SetWaits(waits_);
            const TransactionResult result = RunTransaction(link, op);
            held_.append({what, result});
            return result;
        };
    }
    // Call it once the recorded operation has returned. Results are told in the order they ran,
    // and the list is emptied so that a second call repeats nothing.
    void tell(Context &c)
    {
        for (const auto &[what, result] : held_)
            Report(c, result, what);
        held_.clear();
    }

private:
    WaitMode waits_;
    QList<std::pair<QString, TransactionResult>> held_;
};

// Prints only in JSON mode, since Report has told the operator the rest.
int PrintResult(Context &c, Outcome outcome, const QJsonObject &extra = {})
{
    if (c.json) {
        QJsonObject out = ResultJson(outcome, c.messages, c.cause);
        // An extra entry replaces one of the same name from ResultJson.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            out.insert(it.key(), it.value());
        c.io.out << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
    }
    return ExitCodeOf(outcome);
}

} // namespace

int CommandDump(Context &c)
{
    const QString path = c.options.value("out");
    if (path.isEmpty())
        return c.inputError(QStringLiteral("dump 需要 --out FILE (dump needs --out FILE)"));
    // Found out before the radio is read, not after.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // A bare file name resolves to the current folder, so "--out radio.json" tests that one.
    if (!folder.isDir() || !folder.isWritable())
        return c.fileError(QStringLiteral("无法写入 (cannot write) %1: %2")
                               .arg(path, folder.isDir() ? QStringLiteral("the folder is not writable")
                                                         : QStringLiteral("no such folder")));
    RadioBackup backup;
    HeldReports reports(c.waits());
    const TransactionResult result = RecordedReadBackup(c.session, c.ui(), reports.runner(), backup, c.records());
    reports.tell(c);
    const Outcome outcome = result.outcome;
    // A read that did not succeed leaves the output file untouched.
    if (outcome != Outcome::Success)
        return PrintResult(c, outcome);
    // The exit code is then that of a file error, although the radio was read.
    if (const Result<void, QString> saved = SaveBackup(path, backup); !saved) {
        c.io.err << "xiema-cli: " << QStringLiteral("无法写入 (cannot write) ") << path << ": " << saved.why() << '\n';
        return ExitOther;
    }
    c.note(QStringLiteral("dump: %1").arg(path));
    return PrintResult(c, outcome);
}

int CommandRestore(Context &c)
{
    const QString path = c.options.value("in");
    if (path.isEmpty())
        return c.inputError(QStringLiteral("restore 需要 --in FILE (restore needs --in FILE)"));
    const auto backup = LoadBackup(path);
    if (!backup) {
        const Message &why = backup.why().why;
        // A file that cannot be read gives exit code 1; one that was read but not accepted gives
        // 2.
        if (backup.why().kind == BackupFileProblem::Unreadable)
            return c.fileError(QStringLiteral("无法读取 (cannot read) %1: %2").arg(path, why.en));
        QString error = why.zh;
        if (!why.en.isEmpty())
            error += QStringLiteral(" (%1)").arg(why.en);
        return c.inputError(QStringLiteral("%1: %2").arg(path, error));
    }
    // Every part is checked before the first frame: exit 2 means nothing was sent.
    if (const auto refused = CheckRestore(c.session, *backup))
        return c.inputError(QStringLiteral("%1: %2: %3").arg(path, refused->name, Said(refused->result.lastMessage())));
    Outcome worst = Outcome::Success;
    QJsonObject parts;
    HeldReports reports(c.waits());
    const QList<RestorePart> restored = RecordedRestore(c.session, *backup, c.ui(), reports.runner(), c.records());
    reports.tell(c);
    for (const RestorePart &part : restored) {
        parts.insert(part.name, OutcomeName(part.result.outcome));
        // Keeps the first outcome that is not Success, not the most severe: once one part has
        // failed, later parts no longer change it.
        if (worst == Outcome::Success)
            worst = part.result.outcome;
    }
    // That outcome sets the exit code, while JSON output also lists each part's own.
    return PrintResult(c, worst, {{"parts", parts}});
}

} // namespace xiema::cli
