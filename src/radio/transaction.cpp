#include "transaction.h"

#include "delay.h"
#include "frames.h"
#include "gbk.h"
#include "memory_map.h"
#include "messages.h"
#include "ports.h"

namespace xiema {

namespace {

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

enum class AttemptResult { Success, LoginRefused, Failed };

} // namespace

Outcome RunTransaction(RadioLink &link, const Operation &op)
{
    bool disabled = false;
    const auto finish = [&](Outcome outcome) {
        if (disabled)
            SetButton(op, true);
        if (disabled && op.focusButton)
            op.focusButton();
        return outcome;
    };

    if (op.disableBeforeChecks) {
        SetButton(op, false);
        disabled = true;
    }
    for (const FieldText &field : op.inputChecks) {
        if (field && field().isEmpty()) {
            op.show(op.inputCheckMessage);
            return finish(Outcome::InputMissing);
        }
    }
    if (op.validate) {
        const QString problem = op.validate();
        if (!problem.isEmpty()) {
            op.show(problem);
            return finish(Outcome::InputInvalid);
        }
    }
    if (!op.disableBeforeChecks) {
        SetButton(op, false);
        disabled = true;
    }

    link.ReplyText.clear();
    link.DeviceLost = false;
    link.Cause = PortCause::None;
    // A device that vanished is what the operator must hear about, once, whatever failed after it.
    bool lossReported = false;
    const MessageSink show = [&](const QString &text) {
        // A retry that got through after the device came back is a success to tell as such.
        const bool success = text == msg::WriteOk || text == msg::ReadOk || text == msg::ChangeOk;
        if (!link.DeviceLost || success) {
            op.show(text);
            return;
        }
        link.Cause = PortCause::Lost;
        if (!lossReported)
            op.show(msg::DeviceLost);
        lossReported = true;
    };
    ApplyPortName(link.Serial, op.port ? op.port() : QString());
    Call(op.preparation);

    Outcome outcome = Outcome::Failed;
    for (int n = 1; n <= op.attempts; ++n) {
        const bool last = n == op.attempts;
        bool openedHere = false;
        try {
            Call(op.attemptStart);
            link.Serial.OpenPort();
            openedHere = true;
            Delay(op.waitAfterOpenMs);
            // The login password was checked for GBK before the first attempt, but the field
            // stays editable during the waits: never send a "?" in its place.
            const auto password = ToGbk(op.loginPassword ? op.loginPassword() : QString());
            if (password)
                link.Serial.SendBytes(LoginFrame(*password));
            Delay(op.waitAfterLoginMs);
            if (!link.Acknowledged()) {
                link.Serial.ClosePort();
                outcome = Outcome::LoginRefused;
                if (last) {
                    show(msg::LoginRefused);
                    Call(op.refusalExtra);
                }
                Call(op.loginRefused);
                continue;
            }
            Attempt attempt{link, show, last};
            if (op.body(attempt)) {
                outcome = Outcome::Success;
                break;
            }
            outcome = Outcome::Failed;
        } catch (const PortOpenError &error) {
            link.Cause = error.cause();
            show(msg::PortInUse);
            outcome = Outcome::PortUnavailable;
            break;
        } catch (...) {
            // A port this attempt opened must not stay open, or every later run would find it busy.
            if (openedHere)
                link.Serial.ClosePort();
            link.Cause = PortCause::Other;
            show(msg::PortInUse);
            outcome = Outcome::PortUnavailable;
            break;
        }
    }
    return finish(outcome);
}

} // namespace xiema
