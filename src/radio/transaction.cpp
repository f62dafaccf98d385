#include "radio/transaction.h"

#include "link/delay.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/memory_map.h"
#include "radio/messages.h"
#include "radio/port_causes.h"
#include "link/ports.h"

namespace xiema {

namespace {

// Tells the operator a message of a kind.
using Tell = std::function<void(const Message &, MessageKind)>;

void Call(const std::function<void()> &f)
{
    if (f)
        f();
}

void SetButton(const Operation &op, bool enabled)
{
    if (op.setButtonEnabled)
        op.setButtonEnabled(enabled);
}

// A fault of this program is no port problem: the operator is told so, and the port this run
// opened does not stay open, or every later run would find it busy.
Outcome InternalError(RadioLink &link, const QString &what, const Tell &tell)
{
    if (link.Serial().IsOpen())
        link.Serial().ClosePort();
    // What failed is in the Chinese text, which the command line prints beside the English.
    tell(what.isEmpty() ? said::InternalError : Message{said::InternalError.zh + u'\n' + what, said::InternalError.en},
         MessageKind::Internal);
    return Outcome::InternalError;
}

// The operation's attempts, each opening the port and logging in, until one ends it; what they
// ended with. A failure told on the way sets what it means in `failureMeaning`.
Outcome MakeAttempts(RadioLink &link, const Operation &op, TransactionResult &result, Outcome &failureMeaning,
                     const Tell &report, const Tell &tell)
{
    Outcome outcome = Outcome::Failed;
    for (int n = 1; n <= op.attempts; ++n) {
        // An attempt on the reply waits that fails is made again on the fixed waits, which the
        // operator hears about only if they fail too: it is never the last.
        const bool onReplyWaits = link.RepliesEndWaits();
        const bool last = n == op.attempts && !onReplyWaits;
        const auto again = [&] {
            if (!onReplyWaits)
                return;
            link.FallBackToFixedWaits();
            --n;
        };
        try {
            Call(op.attemptStart);
            if (const PortOpened opened = link.Serial().OpenPort(); !opened) {
                result.cause = opened.why().cause;
                report(PortMessage(opened.why().cause, op.port ? op.port() : QString()), MessageKind::Port);
                outcome = Outcome::PortUnavailable;
                break;
            }
            Delay(op.waitAfterOpenMs);
            // The login password was checked for GBK before the first attempt, but the field
            // stays editable during the waits: never send a "?" in its place.
            const auto password = ToGbk(op.loginPassword ? op.loginPassword() : QString());
            if (password && link.Serial().SendBytes(LoginFrame(*password)))
                result.framesSent = true;
            link.WaitForAcknowledgement(op.waitAfterLoginMs);
            if (!link.Acknowledged()) {
                link.Serial().ClosePort();
                outcome = Outcome::LoginRefused;
                if (last) {
                    failureMeaning = Outcome::LoginRefused;
                    report(said::LoginRefused, MessageKind::Failure);
                    failureMeaning = Outcome::Failed;
                    Call(op.refusalExtra);
                }
                Call(op.loginRefused);
                again();
                continue;
            }
            result.loggedIn = true;
            Attempt attempt{link, report, last};
            if (op.body(attempt)) {
                outcome = Outcome::Success;
                break;
            }
            outcome = Outcome::Failed;
            if (attempt.noMoreAttempts)
                break;
            again();
        } catch (const std::exception &error) {
            outcome = InternalError(link, QString::fromLocal8Bit(error.what()), tell);
            break;
        } catch (...) {
            outcome = InternalError(link, QString(), tell);
            break;
        }
    }
    return outcome;
}

} // namespace

std::optional<InputProblem> CheckInputs(const Operation &op)
{
    for (const FieldText &field : op.inputChecks) {
        if (field && field().isEmpty())
            return InputProblem{Outcome::InputMissing, op.inputCheckMessage};
    }
    if (op.validate) {
        const Message problem = op.validate();
        if (!problem.isEmpty())
            return InputProblem{Outcome::InputInvalid, problem};
    }
    return std::nullopt;
}

TransactionResult RunTransaction(RadioLink &link, const Operation &op)
{
    TransactionResult result;
    bool inputsPassed = false;
    bool reached = false;
    // What a failure message means at the moment it is told: a refused login, or a failed step.
    Outcome failureMeaning = Outcome::Failed;
    const auto reach = [&](Outcome outcome) {
        if (reached || !inputsPassed)
            return;
        reached = true;
        if (!op.outcomeReached)
            return;
        TransactionResult now = result;
        now.outcome = outcome;
        op.outcomeReached(now);
    };
    const Tell tell = [&](const Message &message, MessageKind kind) {
        const QString &text = message.zh;
        result.messages.append({message, kind});
        switch (kind) {
        case MessageKind::Input:
            break;
        case MessageKind::Success:
            reach(Outcome::Success);
            break;
        case MessageKind::Failure:
            reach(failureMeaning);
            break;
        case MessageKind::Port:
            reach(Outcome::PortUnavailable);
            break;
        case MessageKind::Internal:
            reach(Outcome::InternalError);
            break;
        }
        if (!op.show)
            return;
        const QString line = kind == MessageKind::Port && op.causeLine ? op.causeLine(result.cause).zh : QString();
        op.show(line.isEmpty() ? text : text + u'\n' + line);
    };
    bool disabled = false;
    const auto finish = [&](Outcome outcome) {
        if (disabled)
            SetButton(op, true);
        if (disabled && op.focusButton)
            op.focusButton();
        reach(outcome);
        result.outcome = outcome;
        return result;
    };

    if (op.disableBeforeChecks) {
        SetButton(op, false);
        disabled = true;
    }
    if (const auto problem = CheckInputs(op)) {
        tell(problem->message, MessageKind::Input);
        return finish(problem->outcome);
    }
    inputsPassed = true;
    if (!op.disableBeforeChecks) {
        SetButton(op, false);
        disabled = true;
    }

    link.StartRun();
    // A device that vanished is what the operator must hear about, once, whatever failed after it;
    // a retry that got through after the device came back is a success to tell as such.
    bool lossReported = false;
    const Tell report = [&](const Message &message, MessageKind kind) {
        if (!link.DeviceLost() || kind == MessageKind::Success) {
            tell(message, kind);
            return;
        }
        result.cause = PortCause::Lost;
        if (!lossReported)
            tell(said::DeviceLost, MessageKind::Port);
        lossReported = true;
    };
    ApplyPortName(link.Serial(), op.port ? op.port() : QString());
    Call(op.preparation);

    if (!op.sameRadio)
        link.NextRadio();
    const Outcome outcome = MakeAttempts(link, op, result, failureMeaning, report, tell);
    return finish(outcome);
}

} // namespace xiema
