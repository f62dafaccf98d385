/*
 * Translates GPS settings between the operator's text and the bytes of the radio's GPS block, in
 * both directions. A write validates the fields, sends the server, the phone and the ID as three
 * frames, then reads the whole block back and compares it with the fields. A read fetches the same
 * block, decodes it and shows it. GpsPartWrite gives the same frames and waits as data, with no
 * view behind them. Both operations hold the view by reference, so it must outlive them.
 */
#include "radio/gps_settings.h"

#include "radio/part_frames.h"

#include "radio/read_steps.h"
#include "radio/block_operations.h"
#include "radio/field_limits.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "link/memory_map.h"
#include "radio/messages.h"

#include <algorithm>

namespace xiema {

namespace {

// The window's write and GpsPartWrite both take these waits, in milliseconds, so a change here
// reaches both.
constexpr int GpsWaitAfterLoginMs = 300;
constexpr int GpsWriteWaitMs = 300;
constexpr int GpsReadBackWaitMs = 300;
constexpr int PortDigits = 5;

const FieldName ServerName{{QStringLiteral("GPS服务器地址和端口"), QStringLiteral("the GPS server address and port")}};
const FieldName AddressName{{QStringLiteral("服务器地址"), QStringLiteral("the server address")}};
const FieldName PortName{{QStringLiteral("服务器端口"), QStringLiteral("the server port")}};
const FieldName PhoneName{{QStringLiteral("终端手机号"), QStringLiteral("the terminal phone (终端手机号)")}};
const FieldName IdName{{QStringLiteral("终端ID"), QStringLiteral("the terminal ID (终端ID)")}};

// The reply covers the whole GPS block, so a field is found by its offset within the block, not by
// its radio address.
std::optional<QByteArray> Decode(const QString &reply, mem::Field field)
{
    return DecodeField(reply, mem::GpsBlock.offsetOf(field), field.size, field.longestText());
}

// The limit holds for the joined text: a five-digit port and its comma take 6 bytes away from the
// address.
std::optional<QByteArray> ServerBytes(const GpsSettings &f, Message *problem)
{
    return FitText(f.address + u',' + f.port, ServerName, mem::GpsServer.longestText(), problem);
}

std::optional<QByteArray> IdBytes(const GpsSettings &f, Message *problem)
{
    return FitText(f.id, IdName, mem::TerminalId.longestText(), problem);
}

// The comma is what parts address from port in the stored text. An address "a,b" with port 80
// would be stored as "a,b,80", and the read-back check would then compare "b" with the port and
// fail.
bool AddressSplitsOnReadBack(const QString &address)
{
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c == u',' || c == u'"')
            return true;
    }
    return false;
}

// Frames of a write; the settings have passed ValidateGpsSettings.
using FrameOf = QByteArray (*)(const GpsSettings &);

QByteArray ServerFrame(const GpsSettings &f)
{
    const QByteArray server = ServerBytes(f, nullptr).value_or(QByteArray());
    return WriteFrame(mem::GpsServer.address, std::uint8_t(server.size() + 1), CountedText(server));
}

QByteArray PhoneFrame(const GpsSettings &f)
{
    // The leading byte gives the digit count, which is the same for every number because
    // PhoneDigits pads the short ones.
    return WriteFrame(mem::TerminalPhone.address, mem::PhoneWriteCount,
                      QByteArray(1, char(mem::PhoneDigits)) + PhoneDigits(f.phone));
}

QByteArray IdFrame(const GpsSettings &f)
{
    // The radio expects the count 08h here, whatever the ID's length.
    return WriteFrame(mem::TerminalId.address, mem::TerminalIdWriteCount,
                      CountedText(IdBytes(f, nullptr).value_or(QByteArray())));
}

DealerLogin Login(GpsView &view)
{
    return {[&view] { return view.Port(); }, [&view] { return view.LoginPassword(); }};
}

} // namespace

QByteArray PhoneDigits(const QString &phone)
{
    const QByteArray digits = phone.toLatin1();
    // A short number is padded, so 12345 becomes 000000012345. One of more than 12 digits keeps
    // its first 12, though validation refuses it before a write.
    if (digits.size() >= mem::PhoneDigits)
        return digits.left(mem::PhoneDigits);
    return QByteArray(mem::PhoneDigits - digits.size(), '0') + digits;
}

bool CheckGpsSettings(const QString &replyText, const GpsSettings &f)
{
    bool serverHolds = false;
    if (const auto server = Decode(replyText, mem::GpsServer)) {
        // A stored text without two items cannot be the address and port that were written.
        const auto items = SplitDelimited(*server, ',');
        serverHolds = items.size() >= 2 && SameAsTyped(items[0], f.address) && SameAsTyped(items[1], f.port);
    }
    // The radio keeps exactly the 12 digits that were written: anything else is another number.
    const auto phone = Decode(replyText, mem::TerminalPhone);
    // The empty test is needed because PhoneDigits turns an empty number into twelve zeros, which
    // would match a radio that stores just that.
    const bool phoneHolds = phone && !f.phone.isEmpty() && *phone == PhoneDigits(f.phone);
    const auto id = Decode(replyText, mem::TerminalId);
    const bool idHolds = SameAsTyped(id, f.id);
    return serverHolds && phoneHolds && idHolds;
}

// A server or phone that cannot be decoded leaves its fields empty, and the rest is still filled
// in.
GpsSettings DecodeGpsSettings(const QString &replyText)
{
    GpsSettings s;
    if (const auto server = Decode(replyText, mem::GpsServer)) {
        const auto items = SplitDelimited(*server, ',');
        if (!items.isEmpty())
            s.address = FromGbk(items[0]);
        if (items.size() >= 2)
            s.port = FromGbk(items[1]);
    }
    // The phone field holds 12 digits; a longer stored text is not a phone number.
    if (const auto phone = DecodeField(replyText, mem::GpsBlock.offsetOf(mem::TerminalPhone), mem::TerminalPhone.size,
                                       mem::PhoneDigits)) {
        // Takes off the padding PhoneDigits added: 000000012345 shows as 12345. A zero the
        // operator typed in front is lost too, but writing the shown number again stores the same
        // 12 digits. A field of zeros alone shows as an empty phone.
        QByteArray digits = *phone;
        while (digits.startsWith('0'))
            digits.remove(0, 1);
        s.phone = FromGbk(digits);
    }
    s.id = FromGbk(Decode(replyText, mem::TerminalId).value_or(QByteArray()));
    return s;
}

void ShowGpsSettings(GpsView &view, const QString &replyText)
{
    view.Show(DecodeGpsSettings(replyText));
}

Message ValidateGpsTerminal(const QString &phone, const QString &id)
{
    Message problem = CheckDigits(phone, PhoneName, 1, mem::PhoneDigits);
    if (problem.isEmpty())
        problem = FitProblem(id, IdName, mem::TerminalId.longestText());
    return problem;
}

// The first problem found is the one returned, in the order address, port, phone, server length,
// ID.
Message ValidateGpsSettings(const GpsSettings &f)
{
    if (AddressSplitsOnReadBack(f.address))
        return {QStringLiteral("%1不能含有逗号、空格或双引号!").arg(AddressName.name.zh),
                QStringLiteral("%1 must hold no comma, blank or double quote").arg(AddressName.name.en)};
    Message problem = CheckDigits(f.port, PortName, 1, PortDigits);
    // CheckDigits has let through at most five digits, so toInt cannot overflow; 0 and 99999 are
    // left for the range test.
    const int port = problem.isEmpty() ? f.port.toInt() : 0;
    if (problem.isEmpty() && (port < 1 || port > 65535))
        problem = {QStringLiteral("%1应在1~65535之间!").arg(PortName.name.zh),
                   QStringLiteral("%1 must be from 1 to 65535").arg(PortName.name.en)};
    if (problem.isEmpty())
        problem = CheckDigits(f.phone, PhoneName, 1, mem::PhoneDigits);
    // ServerBytes' and IdBytes' checks, without building the bytes: a fleet checks every row.
    const auto ascii = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    };
    // ASCII takes a byte a character: the pair is measured without being joined.
    const bool serverFits = ascii(f.address) && ascii(f.port)
                            && f.address.size() + 1 + f.port.size() <= mem::GpsServer.longestText();
    // A false serverFits does not yet mean a problem: a non-ASCII address comes here as well, and
    // FitProblem measures it in GBK and may accept it.
    if (problem.isEmpty() && !serverFits)
        problem = FitProblem(f.address + u',' + f.port, ServerName, mem::GpsServer.longestText());
    if (problem.isEmpty())
        problem = FitProblem(f.id, IdName, mem::TerminalId.longestText());
    return problem;
}

// Fields that fail validation give no write at all, rather than some of the frames.
std::optional<PartWrite> GpsPartWrite(const GpsSettings &fields)
{
    if (!ValidateGpsSettings(fields).isEmpty())
        return std::nullopt;
    PartWrite write;
    for (const FrameOf frame : {ServerFrame, PhoneFrame, IdFrame})
        write.frames.append({frame(fields), GpsWriteWaitMs});
    write.waitAfterLoginMs = GpsWaitAfterLoginMs;
    write.readBackWaitMs = GpsReadBackWaitMs;
    return write;
}

Operation GpsWriteOperation(GpsView &view, const OperationUi &ui)
{
    // The terminal ID is required too: an empty one would erase the stored ID in a write that
    // can never verify.
    return BlockWriteOperation(
        Login(view), ui,
        {[&view] { return view.Fields().address; }, [&view] { return view.Fields().port; },
         [&view] { return view.Fields().phone; }, [&view] { return view.Fields().id; }},
        [&view] { return ValidateGpsSettings(view.Fields()); }, GpsWaitAfterLoginMs,
        [&view](Attempt &a) {
            bool sent = true;
            for (const FrameOf frame : {ServerFrame, PhoneFrame, IdFrame}) {
                // The fields stay editable during the waits: each frame is built from what they hold now.
                const GpsSettings f = view.Fields();
                // An edit made during a wait can spoil the fields, so they are validated again
                // before each frame. Frames already sent are not taken back.
                sent = ValidateGpsSettings(f).isEmpty();
                if (!sent)
                    break;
                a.send(frame(f));
                a.waitForAcknowledgement(GpsWriteWaitMs);
            }
            if (!sent || !a.acknowledged()) {
                a.close();
                a.failed(said::WriteFailed);
                return false;
            }
            // The comparison uses the fields as they stand when the reply is checked, so a value
            // changed after its frame went out fails it.
            return ReadBackAndCheck(a, mem::GpsBlock, GpsReadBackWaitMs,
                                    [&view](const QString &reply) { return CheckGpsSettings(reply, view.Fields()); });
        });
}

// Shows what the reply decodes to without validating it: the rules for ports and digits are
// applied on the way to the radio.
Operation GpsReadOperation(GpsView &view, const OperationUi &ui)
{
    return BlockReadOperation(Login(view), ui, mem::GpsBlock,
                               [&view](const QString &reply) { ShowGpsSettings(view, reply); });
}

} // namespace xiema
