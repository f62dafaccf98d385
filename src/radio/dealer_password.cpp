#include "radio/dealer_password.h"

#include "radio/field_limits.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/memory_map.h"
#include "radio/messages.h"

#include <memory>

namespace xiema {

namespace {

constexpr int ChangeWaitMs = 500;
constexpr int NewPasswordMaxBytes = 6;

std::optional<QByteArray> NewPasswordBytes(const QString &text, Message *problem)
{
    return FitText(text, {{QStringLiteral("新密码"), QStringLiteral("the new password")}, true}, NewPasswordMaxBytes,
                   problem);
}

} // namespace

bool CheckDealerPassword(const QString &replyText, const QString &newPassword)
{
    const auto stored = DecodeField(replyText, mem::DealerBlock.offsetOf(mem::DealerPassword), mem::DealerPassword.size,
                                    mem::DealerPassword.longestText());
    return SameAsTyped(stored, newPassword);
}

Message ValidateDealerPasswordChange(const DealerPasswordChange &change)
{
    Message problem = CheckLoginPassword(change.oldPassword);
    if (problem.isEmpty())
        NewPasswordBytes(change.newPassword, &problem);
    return problem;
}

Operation DealerPasswordOperation(DealerPasswordView &view, const OperationUi &ui)
{
    Operation op;
    op.setButtonEnabled = ui.setButtonEnabled;
    op.show = ui.show;
    op.causeLine = ui.causeLine;
    op.disableBeforeChecks = false;
    op.port = [&view] { return view.Port(); };
    // The port is not among the checks: an empty port box fails at the open.
    op.inputChecks = {[&view] { return view.Fields().oldPassword; }, [&view] { return view.Fields().newPassword; }};
    op.inputCheckMessage = said::DealerPasswordEmpty;
    op.validate = [&view] { return ValidateDealerPasswordChange(view.Fields()); };
    op.attempts = 1;
    // The change has one attempt on the fixed waits; an attempt made again after the reply waits
    // failed may follow one in which the radio took the new password: it logs in with the
    // password the radio was last seen to keep.
    auto changed = std::make_shared<bool>(false);
    op.loginPassword = [&view, changed] { return *changed ? view.Fields().newPassword : view.Fields().oldPassword; };
    op.waitAfterOpenMs = 500;
    op.waitAfterLoginMs = 500;
    op.refusalExtra = [&view] { view.EmptyFields(); };
    // Every message of this body is shown while the port is still open.
    op.body = [&view, changed](Attempt &a) {
        const auto finish = [&](bool ok) {
            if (ok)
                a.succeeded(said::ChangeOk);
            else
                a.failed(said::ChangeFailed); // the change has a single attempt: always the last
            a.close();
            return ok;
        };
        const auto password = NewPasswordBytes(view.Fields().newPassword, nullptr);
        if (!password)
            return finish(false);
        const int chunksBefore = a.chunksReceived();
        a.send(WriteFrame(mem::DealerPassword.address, std::uint8_t(password->size() + 1), CountedText(*password)));
        a.waitForAcknowledgement(ChangeWaitMs);
        if (a.chunksReceived() > chunksBefore && a.acknowledged())
            *changed = true;
        if (!a.acknowledged())
            return finish(false);
        a.send(ReadFrame(mem::DealerBlock.address, mem::DealerBlock.count));
        a.waitForRead(ChangeWaitMs, mem::DealerBlock.count);
        if (!a.replyHasLength(mem::ReplyLength(mem::DealerBlock.count)))
            return finish(false);
        const QString typed = view.Fields().newPassword;
        const bool kept = CheckDealerPassword(a.link.ReplyText(), typed);
        *changed = kept;
        if (kept)
            view.PasswordChanged(typed);
        return finish(kept);
    };
    return op;
}

} // namespace xiema
