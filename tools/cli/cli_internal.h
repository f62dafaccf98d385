#pragma once
// What the command line's commands share: parsed options, secrets, and how outcomes are reported.
#include "cli/cli.h"
#include "radio/plain_views.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QTextStream>
#include <memory>

namespace xiema {
class RecordKeeper;
}

namespace xiema::cli {

class BatchStatus;

struct Context {
    Io &io;
    QCommandLineParser &options;
    const Configuration &configuration;
    bool json = false;
    Session session;
    // Every message the operations showed, in order, each with its English.
    QStringList messages;
    // Why the port could not be used, when an operation found it so.
    PortCause cause = PortCause::None;
    // A batch's status line, kept below the lines it prints on a terminal.
    BatchStatus *status = nullptr;

    // The operations run silently: RunAndReport tells their results.
    OperationUi ui() { return {}; }
    // Where every operation that reaches a radio leaves its record: the command's keeper, made
    // when it first needs it, on the records the configuration names.
    RecordKeeper &records();
    // Ends with the command, before the application: Qt SQL closes the connections it still knows
    // of then, from this thread, even one the store's thread is opening for a command that stopped
    // at once.
    std::unique_ptr<RecordKeeper> keeper;
    RecordKeeper *givenKeeper = nullptr;
    // --fast, else [link] waits= of the settings file.
    WaitMode waits() const;

    // A secret from its file option, its environment variable or the prompt.
    Result<QString, QString> secret(const SecretSource &source);
    // Reports a problem with the input and returns ExitInputError.
    int inputError(const QString &message);
    // Reports a file that cannot be read or written and returns ExitOther.
    int fileError(const QString &message);
    // Prints a line for the operator (to stderr in JSON mode, so stdout stays JSON).
    void note(const QString &line);
};

// The operator's message with the English it was made with: "写入成功! (written and verified)".
QString Said(const QString &text, const QString &english);
QString Said(const Message &message);
int ExitCodeOf(Outcome outcome);
QString OutcomeName(Outcome outcome);
// The JSON of one operation's result: outcome, messages, exit code, and the port's cause when
// the port could not be used.
QJsonObject ResultJson(Outcome outcome, const QStringList &messages, PortCause cause = PortCause::None);

// Runs one operation and reports it; returns its result.
TransactionResult RunAndReport(Context &c, const Operation &op, const QString &what);
// Tells the operator how an operation ended (its messages, and the port's cause).
void Report(Context &c, const TransactionResult &result, const QString &what);

int CommandReadMain(Context &c);
int CommandWriteMain(Context &c);
int CommandChangePassword(Context &c);
int CommandReadApn(Context &c);
int CommandWriteApn(Context &c);
int CommandReadGps(Context &c);
int CommandWriteGps(Context &c);
int CommandDump(Context &c);
int CommandRestore(Context &c);
int CommandBatch(Context &c);
int CommandJobs(Context &c);
int CommandRecords(Context &c);
int CommandVerify(Context &c);
int CommandCheck(Context &c);
// The delivery list and labels of an order, from its report (a GUI application must be running).
int CommandHandover(Context &c);
QString HandoverUsage();
// check's one line of usage.
QString CheckUsage();
// jobs --release's one line of usage: the row's plan and the port of its radio.
QString JobsReleaseUsage();
// batch's one line of usage: its files and options.
QString BatchUsage();

} // namespace xiema::cli
