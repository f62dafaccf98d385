// How outcomes reach the operator of the command line: the system's texts with an English gloss.
#include "cli_internal.h"
#include "messages.h"
#include "port_causes.h"
#include "transaction.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace xiema::cli {

// Tries three cases in turn: a text in the table gets its gloss, a text with English of its own
// stays as it is, and anything else gets the general gloss for unfit input.
QString Glossed(const QString &message)
{
    static const QMap<QString, QString> glosses{
        {msg::WriteOk, "written and verified"},
        {msg::WriteFailed, "write failed: not acknowledged, or the read-back differs"},
        {msg::ReadOk, "read"},
        {msg::ReadFailed, "read failed: no full reply"},
        {msg::ChangeOk, "dealer password changed"},
        {msg::ChangeFailed, "change failed"},
        {msg::PortInUse, "the port cannot be opened"},
        {msg::PortMissing, "the port does not exist"},
        {msg::DeviceLost, "the port went away during the operation"},
        {msg::InternalError, "internal error of xiema: the operation stopped and the port was closed"},
        {msg::LoginRefused, "login refused: check the cable and the dealer password"},
        {msg::FillAllFields, "a port and every field are required"},
        {msg::FillPortAndPassword, "a port and the dealer password are required"},
        {msg::DealerPasswordEmpty, "the dealer passwords must not be empty"},
    };
    const auto gloss = glosses.constFind(message);
    // A message that carries its own English (a lane's word about the shared job's server) keeps it.
    static const QRegularExpression ownEnglish(QStringLiteral("\\([A-Za-z][^()]*\\)"));
    // The pattern wants parentheses that open with a Latin letter and have no others nested
    // inside: "(cannot write)" counts as English, "(1-6)" does not. A text found in the table
    // skips this test.
    if (gloss == glosses.constEnd() && ownEnglish.match(message).hasMatch())
        return message;
    // The fallback wording treats an unknown text as a refused input, so a new message of another
    // kind needs its own entry in the table.
    return message + " (" + (gloss != glosses.constEnd() ? *gloss : QStringLiteral("input the radio cannot hold"))
           + ")";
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
        shown.append(Glossed(m));
    QJsonObject json{{"ok", outcome == Outcome::Success},
                     {"outcome", OutcomeName(outcome)},
                     {"exitCode", ExitCodeOf(outcome)},
                     {"messages", shown}};
    // Context keeps the last cause it was given, so without the outcome test a success could carry
    // the cause of an earlier operation.
    if (outcome != Outcome::Success && cause != PortCause::None) {
        json.insert("cause", CauseName(cause));
        json.insert("remedy", CauseGloss(cause));
    }
    return json;
}

// Runs one operation on a link of its own and reports it at once. Commands that must keep a record
// of several operations first hold their results and call Report later.
TransactionResult RunAndReport(Context &c, const Operation &op, const QString &what)
{
    RadioLink link;
    link.Waits = c.waits();
    const TransactionResult result = RunTransaction(link, op);
    Report(c, result, what);
    return result;
}

void Report(Context &c, const TransactionResult &result, const QString &what)
{
    for (const ShownMessage &m : result.messages) {
        // Stored without its gloss, because ResultJson glosses the list itself; storing the
        // glossed line would pass it through Glossed twice.
        c.messages << m.text;
        QString line = what + ": " + Glossed(m.text);
        // The remedy goes under the message about the port alone, not under every message of the
        // same result.
        if (m.kind == MessageKind::Port && !CauseGloss(result.cause).isEmpty())
            line += QStringLiteral("\n    ") + CauseGloss(result.cause);
        c.note(line);
    }
    // A result without a cause leaves an earlier one in place, so after several operations the
    // final JSON can still explain the port's failure.
    if (result.cause != PortCause::None)
        c.cause = result.cause;
}

} // namespace xiema::cli
