// How outcomes reach the operator of the command line: the system's texts with the English each
// message was made with.
#include "cli/cli_internal.h"
#include "radio/port_causes.h"
#include "radio/transaction.h"

#include <QJsonArray>

namespace xiema::cli {

QString Said(const QString &text, const QString &english)
{
    return english.isEmpty() ? text : text + QStringLiteral(" (") + english + u')';
}

QString Said(const Message &message)
{
    return Said(message.zh, message.en);
}

int ExitCodeOf(Outcome outcome)
{
    // Without a default label, compilers that check enum switches can point out a newly added
    // outcome that has no exit code yet.
    switch (outcome) {
    case Outcome::Success:
        return ExitOk;
    case Outcome::InputMissing:
    case Outcome::InputInvalid:
        return ExitInputError;
    case Outcome::PortUnavailable:
        return ExitPortUnavailable;
    case Outcome::LoginRefused:
        return ExitLoginRefused;
    case Outcome::Failed:
        return ExitVerifyFailed;
    // Leaves the switch for ExitOther, so an internal error shares exit code 1 with file errors;
    // the JSON outcome tells them apart.
    case Outcome::InternalError:
        break;
    }
    return ExitOther;
}

QString OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return "success";
    // Both input outcomes share one name, just as they share exit code 2.
    case Outcome::InputMissing:
    case Outcome::InputInvalid:
        return "input-error";
    case Outcome::PortUnavailable:
        return "port-unavailable";
    case Outcome::LoginRefused:
        return "login-refused";
    case Outcome::Failed:
        return "verification-failed";
    case Outcome::InternalError:
        return "internal-error";
    }
    return "error";
}

QJsonObject ResultJson(Outcome outcome, const QStringList &messages, PortCause cause)
{
    QJsonArray shown;
    for (const QString &m : messages)
        shown.append(m);
    QJsonObject json{{"ok", outcome == Outcome::Success},
                     {"outcome", OutcomeName(outcome)},
                     {"exitCode", ExitCodeOf(outcome)},
                     {"messages", shown}};
    if (outcome != Outcome::Success && cause != PortCause::None) {
        json.insert("cause", CauseName(cause));
        json.insert("remedy", CauseLine(cause).en);
    }
    return json;
}

TransactionResult RunAndReport(Context &c, const Operation &op, const QString &what)
{
    RadioLink link;
    link.SetWaits(c.waits());
    const TransactionResult result = RunTransaction(link, op);
    Report(c, result, what);
    return result;
}

void Report(Context &c, const TransactionResult &result, const QString &what)
{
    for (const ShownMessage &m : result.messages) {
        c.messages << Said(m.message);
        QString line = what + ": " + Said(m.message);
        if (m.kind == MessageKind::Port && !CauseLine(result.cause).isEmpty())
            line += QStringLiteral("\n    ") + CauseLine(result.cause).en;
        c.note(line);
    }
    if (result.cause != PortCause::None)
        c.cause = result.cause;
}

} // namespace xiema::cli
