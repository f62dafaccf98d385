#include "radio/apn_settings.h"

#include "radio/part_frames.h"

#include "radio/read_steps.h"
#include "radio/block_operations.h"
#include "radio/field_limits.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/memory_map.h"
#include "radio/messages.h"

namespace xiema {

namespace {

constexpr int ApnWaitAfterLoginMs = 500;
constexpr int ApnWriteWaitMs = 500;
constexpr int ApnReadBackWaitMs = 600;

std::optional<QByteArray> NameBytes(const QString &text, Message *problem)
{
    return FitText(text, {{QStringLiteral("APN名称"), QStringLiteral("the APN name")}}, mem::ApnName.longestText(),
                   problem);
}

std::optional<QByteArray> PasswordBytes(const QString &text, Message *problem)
{
    return FitText(text, {{QStringLiteral("APN密码"), QStringLiteral("the APN password")}, true},
                   mem::ApnPassword.longestText(), problem);
}

std::optional<QByteArray> Decode(const QString &reply, mem::Field field)
{
    // The reply covers the whole APN block, so a field is found by its offset from the start of
    // the block, not by its address.
    return DecodeField(reply, mem::ApnBlock.offsetOf(field), field.size, field.longestText());
}

// Sends one counted-text write of the field; false when the text no longer fits.
bool SendCounted(Attempt &a, mem::Field field, const std::optional<QByteArray> &text)
{
    if (!text)
        return false;
    // The length includes the count byte: a text of 5 bytes is written as 6.
    a.send(WriteFrame(field.address, std::uint8_t(text->size() + 1), CountedText(*text)));
    return true;
}

DealerLogin Login(ApnView &view)
{
    return {[&view] { return view.Port(); }, [&view] { return view.LoginPassword(); }};
}

} // namespace

bool CheckApnSettings(const QString &replyText, const ApnSettings &f)
{
    const bool nameHolds = SameAsTyped(Decode(replyText, mem::ApnName), f.name);
    const bool passwordHolds = SameAsTyped(Decode(replyText, mem::ApnPassword), f.password);
    return nameHolds && passwordHolds;
}

ApnSettings DecodeApnSettings(const QString &replyText)
{
    // A field that cannot be decoded is shown as an empty text.
    return {FromGbk(Decode(replyText, mem::ApnName).value_or(QByteArray())),
            FromGbk(Decode(replyText, mem::ApnPassword).value_or(QByteArray()))};
}

void ShowApnSettings(ApnView &view, const QString &replyText)
{
    view.Show(DecodeApnSettings(replyText));
}

Message ValidateApnSettings(const ApnSettings &f)
{
    Message problem;
    if (NameBytes(f.name, &problem))
        PasswordBytes(f.password, &problem);
    return problem;
}

std::optional<PartWrite> ApnPartWrite(const ApnSettings &fields)
{
    const auto name = NameBytes(fields.name, nullptr);
    const auto password = PasswordBytes(fields.password, nullptr);
    if (!name || !password)
        return std::nullopt;
    PartWrite write;
    write.frames = {{WriteFrame(mem::ApnName.address, std::uint8_t(name->size() + 1), CountedText(*name)), ApnWriteWaitMs},
                    {WriteFrame(mem::ApnPassword.address, std::uint8_t(password->size() + 1), CountedText(*password)),
                     ApnWriteWaitMs}};
    write.waitAfterLoginMs = ApnWaitAfterLoginMs;
    write.readBackWaitMs = ApnReadBackWaitMs;
    return write;
}

Operation ApnWriteOperation(ApnView &view, const OperationUi &ui)
{
    return BlockWriteOperation(
        Login(view), ui, {[&view] { return view.Fields().name; }, [&view] { return view.Fields().password; }},
        [&view] { return ValidateApnSettings(view.Fields()); }, ApnWaitAfterLoginMs,
        [&view](Attempt &a) {
            const auto fail = [&] {
                a.close();
                a.failed(said::WriteFailed);
                return false;
            };
            // The answer to the name is not looked at: the password's answer and the read-back decide.
            if (!SendCounted(a, mem::ApnName, NameBytes(view.Fields().name, nullptr)))
                return fail();
            a.waitForAcknowledgement(ApnWriteWaitMs);
            if (!SendCounted(a, mem::ApnPassword, PasswordBytes(view.Fields().password, nullptr)))
                return fail();
            a.waitForAcknowledgement(ApnWriteWaitMs);
            if (!a.acknowledged())
                return fail();
            return ReadBackAndCheck(a, mem::ApnBlock, ApnReadBackWaitMs,
                                    [&view](const QString &reply) { return CheckApnSettings(reply, view.Fields()); });
        });
}

Operation ApnReadOperation(ApnView &view, const OperationUi &ui)
{
    return BlockReadOperation(Login(view), ui, mem::ApnBlock,
                               [&view](const QString &reply) { ShowApnSettings(view, reply); });
}

} // namespace xiema
