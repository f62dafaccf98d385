#include "radio/block_operations.h"

#include "radio/read_steps.h"
#include "radio/field_limits.h"
#include "radio/messages.h"

namespace xiema {

namespace {

constexpr int DialogReadWaitMs = 600;

Operation LoggingInWith(const DealerLogin &login, const OperationUi &ui)
{
    Operation op;
    op.setButtonEnabled = ui.setButtonEnabled;
    op.show = ui.show;
    op.causeLine = ui.causeLine;
    op.port = login.port;
    op.attempts = 3;
    op.loginPassword = login.dealerPassword;
    return op;
}

} // namespace

Operation BlockReadOperation(const DealerLogin &login, const OperationUi &ui, mem::Block block,
                             std::function<void(const QString &reply)> show)
{
    Operation op = LoggingInWith(login, ui);
    op.disableBeforeChecks = false;
    op.inputChecks = {login.port, login.dealerPassword};
    op.inputCheckMessage = said::FillPortAndPassword;
    op.validate = [password = login.dealerPassword] { return CheckLoginPassword(password()); };
    op.waitAfterOpenMs = 200;
    op.waitAfterLoginMs = 500;
    op.body = [block, show = std::move(show)](Attempt &a) { return ReadAndShow(a, block, DialogReadWaitMs, show); };
    return op;
}

Operation BlockWriteOperation(const DealerLogin &login, const OperationUi &ui, std::vector<FieldText> fields,
                              std::function<Message()> validate, int waitAfterLoginMs,
                              std::function<bool(Attempt &)> body)
{
    Operation op = LoggingInWith(login, ui);
    op.disableBeforeChecks = true;
    op.inputChecks = {login.port, login.dealerPassword};
    op.inputChecks.insert(op.inputChecks.end(), fields.begin(), fields.end());
    op.inputCheckMessage = said::FillAllFields;
    op.validate = [password = login.dealerPassword, validate = std::move(validate)] {
        Message problem = CheckLoginPassword(password());
        return problem.isEmpty() ? validate() : problem;
    };
    op.waitAfterOpenMs = 100;
    op.waitAfterLoginMs = waitAfterLoginMs;
    op.body = std::move(body);
    return op;
}

} // namespace xiema
