#pragma once
// xiema-cli: every radio operation of the windows, from the command line, for one radio or a fleet.
#include "cli/secrets.h"
#include "configuration/configuration.h"

#include <QStringList>
#include <functional>

class QTextStream;

namespace xiema {
class RecordKeeper;
}

namespace xiema::cli {

enum ExitCode {
    ExitOk = 0,
    ExitOther = 1,           // a file could not be read or written
    ExitInputError = 2,      // usage, a missing or unfit field, a password on the command line
    ExitPortUnavailable = 3, // the port could not be opened (missing, or held by another program)
    ExitLoginRefused = 4,    // no answer to the login, or the dealer password is wrong
    ExitVerifyFailed = 5,    // not acknowledged, or the read-back differs
};

struct Io {
    QTextStream &out;
    QTextStream &err;
    Prompt prompt = PromptWithoutEcho;
    // Batch: where the operator's lines come from, one radio each; its end stops the batch.
    int inputFd = 0;
    // The terminal's width when the output is one (a batch keeps its status line there), else 0.
    int outputColumns = 0;
};

// One command, with what the program was configured with. It records with `records` when given
// (commands of one process that share a keeper); else with a keeper of its own.
int RunCli(const QStringList &arguments, Io &io, const Configuration &configuration, RecordKeeper *records = nullptr);

QString UsageText();

} // namespace xiema::cli
