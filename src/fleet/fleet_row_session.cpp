#include "fleet/fleet_row_session.h"

#include "radio/field_limits.h"
#include "link/frames.h"
#include "link/memory_map.h"
#include "radio/messages.h"
#include "radio/part_frames.h"

#include <algorithm>
#include <tuple>

namespace xiema {

namespace {

// The main window's and the dialogs' read waits.
constexpr int HeldReadWaitMs = 600;

mem::Block BlockOf(Part part)
{
    switch (part) {
    case Part::Main: return mem::MainBlock;
    case Part::Apn: return mem::ApnBlock;
    case Part::Gps: return mem::GpsBlock;
    }
    return mem::MainBlock;
}

bool Holds(const FleetJob &job, Part part, const QString &reply)
{
    switch (part) {
    case Part::Main: return CheckMainSettings(reply, *job.main);
    case Part::Apn: return CheckApnSettings(reply, *job.apn);
    case Part::Gps: return CheckGpsSettings(reply, *job.gps);
    }
    return false;
}

std::optional<PartWrite> WriteOf(const FleetJob &job, Part part)
{
    switch (part) {
    case Part::Main: return MainPartWrite(*job.main);
    case Part::Apn: return ApnPartWrite(*job.apn);
    case Part::Gps: return GpsPartWrite(*job.gps);
    }
    return std::nullopt;
}

// Reads a block; the reply, or nothing without a whole one.
std::optional<QString> ReadBlock(Attempt &a, mem::Block block, int waitMs)
{
    a.link.ClearReply();
    a.send(ReadFrame(block.address, block.count));
    a.waitForRead(waitMs, block.count);
    if (!a.replyHasLength(mem::ReplyLength(block.count)))
        return std::nullopt;
    return a.link.ReplyText();
}

QString Labels(const QList<Part> &parts, PartSet set, QString (*label)(Part), const QString &joiner)
{
    QStringList names;
    for (Part p : parts)
        if (set.contains(p))
            names << label(p);
    return names.join(joiner);
}

// The attempt ends at `at` (nothing: before any part) for `why`.
bool Fail(Attempt &a, RowSessionResult &s, std::optional<Part> at, const Message &why)
{
    s.failedAt = at;
    a.close();
    a.failed(why);
    return false;
}

// The identity block read back says whether the radio on the cable is the one the row began on;
// a radio swapped meanwhile ends the session for good, naming what went into the other.
bool StillTheSameRadio(Attempt &a, RowSessionResult &s, const FleetJob &job, Part identity,
                       const OtherRowCheck &otherRow)
{
    const auto reply = ReadBlock(a, BlockOf(identity), HeldReadWaitMs);
    if (!reply)
        return Fail(a, s, std::nullopt, said::ReadFailed);
    const HeldFields held = identity == Part::Main ? HeldFromReplies(*reply, {}) : HeldFromReplies({}, *reply);
    const FieldMatch own = MatchFields(held, job);
    const std::optional<int> other = otherRow ? otherRow(held) : std::nullopt;
    const bool oursIn = s.acknowledged.contains(identity);
    const bool blank = own.held == 0 && (!held.account || held.account->isEmpty())
                       && (!held.id || held.id->isEmpty()) && (!held.phone || held.phone->isEmpty());
    const bool same = !other && (oursIn ? own.held == own.of : own.held == own.of || blank);
    if (same)
        return true;
    s.otherRadio = true;
    s.otherRow = other;
    s.onOtherRadio = s.acknowledged;
    s.failedAt.reset();
    a.close();
    const QString parts = Labels(s.named, s.acknowledged, PartLabel, QStringLiteral("、"));
    const QString english = Labels(s.named, s.acknowledged, PartLabelEnglish, QStringLiteral(", "));
    a.failedForGood(parts.isEmpty() ? Message{QStringLiteral("写入中换了对讲机, 这台不是开始写的那台"),
                                              QStringLiteral("the radio was swapped while being written: this is not "
                                                             "the one the row began on")}
                                    : Message{parts + QStringLiteral("已写入另一台对讲机, 这台是新的"),
                                              english + QStringLiteral(" went into another radio; this one is new")});
    return false;
}

// Each part's frames, in order; false once a part is not acknowledged.
bool WriteParts(Attempt &a, RowSessionResult &s, const QList<PartWrite> &writes, const StepTeller &step)
{
    for (qsizetype k = 0; k < writes.size(); ++k) {
        const Part part = s.named.at(k);
        if (step)
            step(part);
        for (const TimedFrame &frame : writes.at(k).frames) {
            a.send(frame.bytes);
            s.sent.insert(part);
            a.waitForAcknowledgement(frame.waitMs);
        }
        // The part's last answer decides, as in the part's own operation: a radio swapped
        // meanwhile is logged out and refuses it, and nothing more goes to it.
        if (!a.acknowledged())
            return Fail(a, s, part, said::WriteFailed);
        s.acknowledged.insert(part);
    }
    return true;
}

// Reads each part back: those that hold what was written are verified, and the first that does
// not is where the session failed.
void VerifyParts(Attempt &a, RowSessionResult &s, const FleetJob &job, const QList<PartWrite> &writes)
{
    s.verified = {};
    for (qsizetype k = 0; k < writes.size(); ++k) {
        const Part part = s.named.at(k);
        const auto reply = ReadBlock(a, BlockOf(part), writes.at(k).readBackWaitMs);
        if (reply && Holds(job, part, *reply))
            s.verified.insert(part);
        else if (!s.failedAt)
            s.failedAt = part;
    }
}

} // namespace

QString PartLabel(Part part)
{
    switch (part) {
    case Part::Main: return QStringLiteral("主要设置");
    case Part::Apn: return QStringLiteral("APN设置");
    case Part::Gps: return QStringLiteral("GPS设置");
    }
    return {};
}

QString PartLabelEnglish(Part part)
{
    switch (part) {
    case Part::Main: return QStringLiteral("the main settings");
    case Part::Apn: return QStringLiteral("the APN");
    case Part::Gps: return QStringLiteral("the GPS settings");
    }
    return {};
}

bool RowSessionResult::done() const
{
    return transaction.ok() && !named.isEmpty()
           && std::all_of(named.begin(), named.end(), [this](Part p) { return verified.contains(p); });
}

RowSessionResult RunRowSession(RadioLink &link, const FleetJob &row, const QString &port,
                               const QString &dealerPassword, const OtherRowCheck &otherRow,
                               const StepTeller &step)
{
    // The main settings' read-back holds the dealer password the session logs in with.
    FleetJob job = row;
    if (job.main)
        job.main->dealerPassword = dealerPassword;
    RowSessionResult s;
    if (job.main)
        s.named << Part::Main;
    if (job.apn)
        s.named << Part::Apn;
    if (job.gps)
        s.named << Part::Gps;
    // The block that tells this row's radio from another: the account, else the terminal ID.
    const std::optional<Part> identity = job.main ? std::optional(Part::Main)
                                         : job.gps ? std::optional(Part::Gps)
                                                   : std::nullopt;

    QList<PartWrite> writes;
    for (Part p : s.named) {
        if (const auto w = WriteOf(job, p))
            writes << *w;
    }
    int waitAfterLoginMs = 0;
    for (const PartWrite &w : writes)
        waitAfterLoginMs = std::max(waitAfterLoginMs, w.waitAfterLoginMs);

    Operation op;
    op.port = [port] { return port; };
    op.loginPassword = [dealerPassword] { return dealerPassword; };
    op.inputChecks = {[port] { return port; }, [dealerPassword] { return dealerPassword; }};
    op.inputCheckMessage = said::FillAllFields;
    op.validate = [&] {
        Message problem = CheckLoginPassword(dealerPassword);
        if (problem.isEmpty() && writes.size() != s.named.size())
            problem = said::WriteFailed; // a field no longer fits: the rows were checked before
        return problem;
    };
    op.attempts = 3;
    op.waitAfterOpenMs = 100;
    op.waitAfterLoginMs = waitAfterLoginMs;
    op.body = [&](Attempt &a) {
        // A write of an earlier attempt may have reached this radio, or the one before it: the
        // radio must bear out what the row put in, and hold nothing of another row.
        if (!s.sent.isEmpty() && identity && !StillTheSameRadio(a, s, job, *identity, otherRow))
            return false;
        if (!WriteParts(a, s, writes, step))
            return false;
        if (step)
            step(std::nullopt);
        VerifyParts(a, s, job, writes);
        a.close();
        if (s.failedAt) {
            a.failed(said::WriteFailed);
            return false;
        }
        a.succeeded(said::WriteOk);
        return true;
    };
    s.transaction = RunTransaction(link, op);
    return s;
}

HeldRead ReadHeldFields(RadioLink &link, const QString &port, const QString &dealerPassword, bool main, bool gps)
{
    HeldRead read;
    Operation op;
    op.port = [port] { return port; };
    op.loginPassword = [dealerPassword] { return dealerPassword; };
    op.inputChecks = {[port] { return port; }, [dealerPassword] { return dealerPassword; }};
    op.inputCheckMessage = said::FillPortAndPassword;
    op.validate = [dealerPassword] { return CheckLoginPassword(dealerPassword); };
    op.attempts = 3;
    op.waitAfterOpenMs = 100;
    op.waitAfterLoginMs = 500;
    op.body = [&](Attempt &a) {
        read.mainReply.clear();
        read.gpsReply.clear();
        for (const auto &[wanted, block, reply] :
             {std::tuple{main, mem::MainBlock, &read.mainReply}, std::tuple{gps, mem::GpsBlock, &read.gpsReply}}) {
            if (!wanted)
                continue;
            const auto got = ReadBlock(a, block, HeldReadWaitMs);
            if (!got) {
                a.close();
                a.failed(said::ReadFailed);
                return false;
            }
            *reply = *got;
        }
        a.close();
        a.succeeded(said::ReadOk);
        return true;
    };
    read.transaction = RunTransaction(link, op);
    return read;
}

} // namespace xiema
