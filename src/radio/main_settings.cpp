#include "radio/main_settings.h"

#include "radio/part_frames.h"

#include "radio/read_steps.h"
#include "radio/field_limits.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/memory_map.h"
#include "radio/messages.h"

#include <memory>

namespace xiema {

namespace {

constexpr int MainWaitAfterLoginMs = 500;
constexpr int MainWriteWaitMs = 500;
constexpr int MainReadBackWaitMs = 500;
constexpr int MainReadWaitMs = 600;
// The dealer password fields of the window take 6 characters.
constexpr int DealerFieldMaxBytes = 6;

const FieldName IpName{{QStringLiteral("IP地址"), QStringLiteral("the IP address")}};
const FieldName AccountName{{QStringLiteral("账号"), QStringLiteral("the account (账号)")}};
const FieldName PasswordName{{QStringLiteral("密码"), QStringLiteral("the password (密码)")}, true};
const FieldName NewDealerName{{QStringLiteral("经销商新密码"), QStringLiteral("the new dealer password")}, true};

// A field is found by its offset from the start of MainBlock, so the reply has to come from a read
// of that whole block.
std::optional<QByteArray> Decode(const QString &reply, mem::Field field, int longest)
{
    return DecodeField(reply, mem::MainBlock.offsetOf(field), field.size, longest);
}

std::optional<QByteArray> Decode(const QString &reply, mem::Field field)
{
    return Decode(reply, field, field.longestText());
}

QString IpText(const MainSettings &f)
{
    return f.ip[0] + u'.' + f.ip[1] + u'.' + f.ip[2] + u'.' + f.ip[3];
}

std::optional<QByteArray> NewDealerPasswordData(const MainSettings &f, Message *problem)
{
    return FitText(f.newDealerPassword, NewDealerName, DealerFieldMaxBytes, problem);
}

} // namespace

// The read-back counts as good only when all five fields hold; one mismatch fails the whole write.
bool CheckMainSettings(const QString &replyText, const MainSettings &f)
{
    using namespace mem;
    const auto ip = Decode(replyText, ServerIp);
    bool ipHolds = false;
    if (ip) {
        const auto items = SplitDelimited(*ip, '.');
        // The size is checked before items[k] is touched: with three items ipHolds is false and
        // the loop never runs.
        ipHolds = items.size() >= 4;
        for (int k = 0; ipHolds && k < 4; ++k)
            ipHolds = SameAsTyped(items[k], f.ip[k]);
    }
    const bool accountHolds = SameAsTyped(Decode(replyText, Account), f.account);
    const bool passwordHolds = SameAsTyped(Decode(replyText, UserPassword), f.password);
    const auto phone = DecodeByte(replyText, MainBlock.offsetOf(PhoneSwitch));
    // A byte that is neither PhoneOn nor PhoneOff fails for both positions of the switch, as does
    // a missing one.
    const bool phoneHolds = phone && *phone == (f.phoneOn ? PhoneOn : PhoneOff);
    // The main block frame does not carry the dealer password, so without a new one the radio must
    // still hold the password that logged in.
    const bool dealerHolds = SameAsTyped(Decode(replyText, DealerPassword),
                                         f.setNewDealerPassword ? f.newDealerPassword : f.dealerPassword);
    return ipHolds && accountHolds && passwordHolds && phoneHolds && dealerHolds;
}

// Each field is decoded on its own, so one that cannot be read stays empty and the others are
// still shown.
ReadMainSettingsResult DecodeMainSettings(const QString &replyText)
{
    using namespace mem;
    ReadMainSettingsResult r;
    if (const auto ip = Decode(replyText, ServerIp)) {
        const auto items = SplitDelimited(*ip, '.');
        // The address is taken whole or not at all: fewer than four parts leave all four texts
        // empty.
        if (items.size() >= 4) {
            for (int k = 0; k < 4; ++k)
                r.ip[k] = FromGbk(items[k]);
        }
    }
    r.account = FromGbk(Decode(replyText, Account).value_or(QByteArray()));
    r.password = FromGbk(Decode(replyText, UserPassword).value_or(QByteArray()));
    const auto phone = DecodeByte(replyText, MainBlock.offsetOf(PhoneSwitch));
    // An unknown or missing byte equals neither constant and leaves phoneOn without a value, which
    // is different from off.
    if (phone == PhoneOn)
        r.phoneOn = true;
    else if (phone == PhoneOff)
        r.phoneOn = false;
    // The login field takes 6 characters: a longer stored password is shown as none.
    r.dealerPassword = FromGbk(Decode(replyText, DealerPassword, DealerFieldMaxBytes).value_or(QByteArray()));
    return r;
}

void ShowMainSettings(MainSettingsView &view, const QString &replyText)
{
    view.Show(DecodeMainSettings(replyText));
}

std::optional<QByteArray> MainBlockData(const MainSettings &f, Message *problem)
{
    Message why;
    for (int k = 0; k < 4 && why.isEmpty(); ++k)
        why = CheckOctet(f.ip[k], k + 1);
    QByteArray data;
    if (why.isEmpty()) {
        const auto ip = FitText(IpText(f), IpName, 15, &why);
        const auto account = ip ? FitText(f.account, AccountName, 15, &why) : std::nullopt;
        const auto password = account ? FitText(f.password, PasswordName, 15, &why) : std::nullopt;
        if (password) {
            data = MakeBlock(*ip) + MakeBlock(*account) + MakeBlock(*password);
            data.append(char(f.phoneOn ? mem::PhoneOn : mem::PhoneOff));
        }
    }
    if (problem)
        *problem = why;
    if (!why.isEmpty())
        return std::nullopt;
    return data;
}

Message ValidateMainAccount(const QString &account, const QString &password)
{
    Message problem = FitProblem(account, AccountName, 15);
    if (problem.isEmpty())
        problem = FitProblem(password, PasswordName, 15);
    return problem;
}

Message ValidateMainSettings(const MainSettings &f)
{
    Message problem = CheckLoginPassword(f.dealerPassword);
    // MainBlockData's checks in its order, without building the block: a fleet checks every row.
    for (int k = 0; k < 4 && problem.isEmpty(); ++k)
        problem = CheckOctet(f.ip[k], k + 1);
    // Four octets of at most three digits make at most 15 bytes: the address itself always fits.
    if (problem.isEmpty())
        problem = ValidateMainAccount(f.account, f.password);
    if (problem.isEmpty() && f.setNewDealerPassword)
        problem = FitProblem(f.newDealerPassword, NewDealerName, DealerFieldMaxBytes);
    return problem;
}

namespace {

// What the main settings' write and read share: the button, the port, three attempts, and
// the waits the radio needs after the open and after the login.
Operation MainSettingsOperation(MainSettingsView &view, const OperationUi &ui)
{
    Operation op;
    op.setButtonEnabled = ui.setButtonEnabled;
    op.focusButton = ui.focusButton;
    op.show = ui.show;
    op.causeLine = ui.causeLine;
    op.port = [&view] { return view.Port(); };
    op.attempts = 3;
    op.waitAfterOpenMs = 100;
    op.waitAfterLoginMs = MainWaitAfterLoginMs;
    return op;
}

// The fields a write of the main settings requires.
std::vector<FieldText> MainWriteInputs(MainSettingsView &view)
{
    return {
        [&view] { return view.Port(); },
        [&view] { return view.Fields().dealerPassword; },
        [&view] { return view.Fields().ip[0]; },
        [&view] { return view.Fields().ip[1]; },
        [&view] { return view.Fields().ip[2]; },
        [&view] { return view.Fields().ip[3]; },
        [&view] { return view.Fields().account; },
        [&view] { return view.Fields().password; },
        // The new dealer password is required only while its check box is set.
        [&view] {
            const MainSettings f = view.Fields();
            return f.setNewDealerPassword ? f.newDealerPassword : QStringLiteral("-");
        },
    };
}

// Which dealer password the radio is believed to keep, through the attempts of one write.
struct DealerPasswordBelief {
    bool sent = false;  // the new one was sent at least once
    bool isNew = false; // the radio is believed to keep the new one
};

// Sends the new dealer password after the main block; false when it cannot be sent. What the
// radio answered turns the belief.
bool SendNewDealerPassword(Attempt &a, const MainSettings &f, DealerPasswordBelief &belief,
                           const std::function<void(bool isNew)> &believe)
{
    const auto password = NewDealerPasswordData(f, nullptr);
    if (!password)
        return false;
    const int chunksBefore = a.chunksReceived();
    a.send(WriteFrame(mem::DealerPassword.address, std::uint8_t(password->size() + 1), CountedText(*password)));
    a.waitForAcknowledgement(MainWriteWaitMs);
    belief.sent = true;
    // A refusal (another byte than 06h) keeps the old; an answer lost may hide either.
    const bool answered = a.chunksReceived() > chunksBefore;
    believe(!answered || a.acknowledged());
    return true;
}

} // namespace

std::optional<PartWrite> MainPartWrite(const MainSettings &fields)
{
    const auto block = MainBlockData(fields);
    if (!block)
        return std::nullopt;
    PartWrite write;
    write.frames = {{WriteFrame(mem::MainBlock.address, mem::MainWriteCount, *block), MainWriteWaitMs}};
    write.waitAfterLoginMs = MainWaitAfterLoginMs;
    write.readBackWaitMs = MainReadBackWaitMs;
    return write;
}

Operation MainWriteOperation(MainSettingsView &view, const OperationUi &ui)
{
    Operation op = MainSettingsOperation(view, ui);
    op.disableBeforeChecks = true;
    op.inputChecks = MainWriteInputs(view);
    op.inputCheckMessage = said::FillAllFields;
    op.validate = [&view] { return ValidateMainSettings(view.Fields()); };
    // Once the radio has taken a new dealer password it answers only to that one: the remaining
    // attempts log in with the password it is believed to keep. An acknowledgement or a silence
    // after the frame makes it the new one; a read-back says for sure; a refused login after the
    // frame was sent turns the belief to the other one.
    auto newPasswordStored = std::make_shared<DealerPasswordBelief>();
    const auto believe = [&view, newPasswordStored](bool isNew) {
        if (isNew != newPasswordStored->isNew)
            view.NewDealerPasswordHeld(isNew);
        newPasswordStored->isNew = isNew;
    };
    op.loginPassword = [&view, newPasswordStored] {
        const MainSettings f = view.Fields();
        return newPasswordStored->isNew ? f.newDealerPassword : f.dealerPassword;
    };
    op.loginRefused = [newPasswordStored, believe] {
        if (newPasswordStored->sent)
            believe(!newPasswordStored->isNew);
    };
    op.preparation = [&view] { view.SetProgressMax(3); };
    op.attemptStart = [&view] { view.SetProgress(0); };
    op.body = [&view, newPasswordStored, believe](Attempt &a) {
        const auto giveUp = [&] {
            a.close();
            view.SetProgress(0);
            a.failed(said::WriteFailed);
            return false;
        };
        view.SetProgress(1);
        const auto block = MainBlockData(view.Fields());
        if (!block)
            return giveUp();
        a.send(WriteFrame(mem::MainBlock.address, mem::MainWriteCount, *block));
        a.waitForAcknowledgement(MainWriteWaitMs);
        if (const MainSettings f = view.Fields(); f.setNewDealerPassword) {
            if (!SendNewDealerPassword(a, f, *newPasswordStored, believe))
                return giveUp();
        }
        if (!a.acknowledged())
            return giveUp();
        view.SetProgress(2);
        return ReadBackAndCheck(
            a, mem::MainBlock, MainReadBackWaitMs,
            [&view, believe](const QString &reply) {
                const MainSettings f = view.Fields();
                // The read-back tells which dealer password the radio really keeps, whatever
                // its acknowledgement said.
                if (f.setNewDealerPassword)
                    believe(SameAsTyped(Decode(reply, mem::DealerPassword, DealerFieldMaxBytes), f.newDealerPassword));
                return CheckMainSettings(reply, f);
            },
            [&view](int progress) { view.SetProgress(progress); });
    };
    return op;
}

Operation MainReadOperation(MainSettingsView &view, const OperationUi &ui)
{
    Operation op = MainSettingsOperation(view, ui);
    op.disableBeforeChecks = false;
    op.inputChecks = {[&view] { return view.Port(); }, [&view] { return view.Fields().dealerPassword; }};
    op.inputCheckMessage = said::FillPortAndPassword;
    op.validate = [&view] { return CheckLoginPassword(view.Fields().dealerPassword); };
    op.loginPassword = [&view] { return view.Fields().dealerPassword; };
    op.preparation = [&view] { view.SetProgressMax(2); };
    op.body = [&view](Attempt &a) {
        view.SetProgress(1);
        return ReadAndShow(
            a, mem::MainBlock, MainReadWaitMs, [&view](const QString &reply) { ShowMainSettings(view, reply); },
            [&view](int progress) { view.SetProgress(progress); });
    };
    return op;
}

} // namespace xiema
