#include "fleet/fleet_lane.h"

#include "link/delay.h"
#include "fleet/fleet_report_writer.h"
#include "fleet/fleet_row_session.h"
#include "radio/messages.h"
#include "radio/port_causes.h"
#include "link/ports.h"
#include "radio/radio_probe.h"
#include "fleet/shared_claims.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <utility>

namespace xiema {

namespace {

// About once a second, as the radio's own login screen is polled by hand.
constexpr int ProbeIntervalMs = 1000;
// A watching lane probes more often: radios swapped on a cable that stays plugged in may be off
// it for a fraction of a second, and the next one should not wait long to be noticed.
constexpr int WatchProbeGapMs = 200;
// The pause before a probe's read for a radio that dropped the read sent right after the login
// (it needs time after each reply): the wait after login of the main window's operations.
constexpr int SlowRadioReadPauseMs = 500;
// Silent probes in a row after which a radio that was just programmed counts as gone.
constexpr int SilentProbesForGone = 3;
// A lane that heard no radio this long looks for a slow one too.
constexpr int LongSilenceMs = 10000;
constexpr int PortPollMs = 250;
// A shared job's server that could not be reached is asked again this often while a radio waits.
constexpr int ServerRetryMs = 3000;
// How often a wait looks whether the run still wants it.
constexpr int PauseSliceMs = 100;

const QString StepMain = QStringLiteral("主要设置");
const QString StepApn = QStringLiteral("APN");
const QString StepGps = QStringLiteral("GPS");
const Message RadioGoneMidWrite{QStringLiteral("写入中对讲机被取下或不再接受登录: ") + said::LoginRefused.zh,
                                 QStringLiteral("the radio was taken off, or took no more logins, while being "
                                                "written: ")
                                     + said::LoginRefused.en};
const QString SheetFinished = QStringLiteral(" — 表格已全部写完 (every row of the sheet is handed out)");
const QString StepCheck = QStringLiteral("校验 (reading it back)");
const QString WaitingForPort = QStringLiteral("等待串口 (waiting for the port)");
const QString WaitingForRadio = QStringLiteral("等待对讲机 (waiting for a radio)");
const QString AlreadyProgrammed =
    QStringLiteral("这台对讲机已写过,请换下一台 (this radio holds a row already: connect the next)");
const QString NoRowLeft = QStringLiteral("没有可写的行了: 这台对讲机没有写入 (no row is left to write: this radio "
                                         "was not written)");
const QString ReadingRadio = QStringLiteral("读取对讲机");
const QString FoundNext = QStringLiteral("发现下一台对讲机 (found the next radio)");
const QString WaitingForScan = QStringLiteral("请扫码 (scan the radio's number)");
const QString ReportUnwritable = QStringLiteral("无法写入报告,未写入 (the report cannot be written: not written)");
const QString ServerAway = QStringLiteral("无法连接共享任务服务器,未领取 (the shared job's server cannot be reached: "
                                          "no row taken): ");
// %1: the seconds the server has been away.
const QString WaitingForServer = QStringLiteral("等待共享任务服务器 (已 %1 秒),恢复后自动继续领取 (waiting for the shared "
                                                "job's server, away %1 s: rows are taken again once it answers): ");

// A lane's words carry their English in brackets, as its own words above do.
QString WithEnglish(const QString &text, const QString &english)
{
    return english.isEmpty() ? text : text + QStringLiteral(" (") + english + u')';
}

// A port's message with its cause on the same line: a lane has one line to say why.
QString PortText(const QString &message, const QString &english, PortCause cause)
{
    return WithEnglish(WithCauseLine(message, cause).replace(u'\n', u' '), english);
}

// Each part the row named as it ended: written and verified, gone into another radio, or failed
// as the transaction did. A part left out (neither sent nor verified) has none: the report calls it
// skipped.
QList<FleetPartResult> PartResults(const RowSessionResult &session)
{
    const TransactionResult &r = session.transaction;
    QList<FleetPartResult> parts;
    for (Part part : session.named) {
        if (!session.sent.contains(part) && !session.verified.contains(part))
            continue;
        FleetPartResult p;
        p.part = part;
        p.framesSent = session.sent.contains(part);
        p.loggedIn = r.loggedIn;
        if (session.verified.contains(part) && !session.otherRadio) {
            p.outcome = Outcome::Success;
            p.message = said::WriteOk.zh;
            p.english = said::WriteOk.en;
        } else if (session.onOtherRadio.contains(part)) {
            p.outcome = Outcome::Failed;
            p.message = QStringLiteral("已写入另一台对讲机");
            p.english = QStringLiteral("went into another radio");
        } else {
            p.outcome = r.outcome == Outcome::Success ? Outcome::Failed : r.outcome;
            p.message = r.lastMessage().zh;
            p.english = r.lastMessage().en;
            p.endedAtPort = r.endedAtPort();
        }
        parts.append(p);
    }
    return parts;
}

// Why a row that is not done stopped, and what reached the radio on the port and the one before it.
void DescribeFailure(FleetResult &result, const RowSessionResult &session, const QString &port)
{
    const TransactionResult &r = session.transaction;
    // The part the session stopped at names the failure.
    const std::optional<Part> failed = session.failedAt ? session.failedAt
                                       : session.named.isEmpty() ? std::nullopt
                                                                 : std::optional(session.named.first());
    result.message = r.lastMessage().zh.isEmpty() ? said::WriteFailed.zh : r.lastMessage().zh;
    result.english = r.lastMessage().zh.isEmpty() ? said::WriteFailed.en : r.lastMessage().en;
    result.messageAtPort = r.endedAtPort();
    // Logged in once, written to, then no login went through: the radio went away mid-write.
    if (r.outcome == Outcome::LoginRefused && r.loggedIn && !session.sent.isEmpty()) {
        result.message = RadioGoneMidWrite.zh;
        result.english = RadioGoneMidWrite.en;
    }
    if (failed && !session.otherRadio && !r.endedAtPort()) {
        result.message = PartLabel(*failed) + QStringLiteral(": ") + result.message;
        result.english = PartLabelEnglish(*failed) + QStringLiteral(": ") + result.english;
    }
    if (session.named.isEmpty()) {
        result.message = QStringLiteral("no part to write");
        result.english.clear();
    }
    // What reached which radio: the one on the cable now, and the one before it.
    QStringList here;
    for (Part p : session.named)
        if (session.acknowledged.contains(p) && !session.onOtherRadio.contains(p))
            here << PartLabel(p);
    if (session.otherRadio)
        result.where = r.lastMessage().zh + QStringLiteral("; %1 上的这台对讲机未写入").arg(port);
    else if (!here.isEmpty())
        result.where = QStringLiteral("%1 上的这台对讲机已写入%2").arg(port, here.join(QStringLiteral("、")));
    else
        result.where = QStringLiteral("%1 上的这台对讲机未确认写入任何部分").arg(port);
}

} // namespace

FleetLane::FleetLane(QString port, QString dealerPassword, FleetRowSource &rows, FleetReportWriter &report)
    : port_(std::move(port)), dealerPassword_(std::move(dealerPassword)), rows_(rows), report_(report)
{
}

FleetLane::~FleetLane() = default;

RadioLink &FleetLane::link()
{
    if (!link_) {
        link_ = std::make_unique<RadioLink>();
        link_->Serial().FleetLane = true;
    }
    return *link_;
}

template <typename Work>
void FleetLane::command(Work work)
{
    // The run commands a lane only after it ended the last command; one arriving inside a
    // command's waits would run a second radio on the same port.
    if (busy_ || finishing_) {
        qWarning("lane %s: a command while busy is dropped", qPrintable(port_));
        return;
    }
    busy_ = true;
    work();
    busy_ = false;
    emit ended();
    if (finishing_)
        leave();
}

void FleetLane::programNext()
{
    command([this] { programRound(); });
}

void FleetLane::watch()
{
    command([this] {
        watching_ = true;
        // What the run said after this command and before the lane took it (stop watching, say)
        // counts before the first look at the port.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        watchPort();
    });
}

void FleetLane::writeRowAgain(int row)
{
    againRow_ = row;
    if (!busy_)
        command([this] { programAgain(); });
}

bool FleetLane::programAgain(bool *done)
{
    const int row = std::exchange(againRow_, -1);
    const auto taken = row >= 0 ? rows_.takeAgain(row) : std::nullopt;
    return taken && programOne(taken->row, taken->job, done);
}

void FleetLane::stopWatching()
{
    watching_ = false;
}

void FleetLane::setWaits(WaitMode waits)
{
    waits_ = waits;
}

void FleetLane::finish()
{
    watching_ = false;
    finishing_ = true;
    if (!busy_)
        leave();
}

void FleetLane::leave()
{
    link_.reset();
    thread()->quit();
}

bool FleetLane::keepWatching() const
{
    return watching_ && !finishing_ && rows_.anyLeft();
}

bool FleetLane::pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (keepWatching()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return true;
        Delay(int(std::min<qint64>(left, PauseSliceMs)));
    }
    return false;
}

void FleetLane::programRound()
{
    const Checked radio = checkRadio();
    switch (radio.check) {
    case Check::PortUnavailable:
        rows_.release();
        tell(LaneState::Failed, radio.why);
        return;
    case Check::HoldsRow:
        rows_.release();
        tell(LaneState::Occupied, AlreadyProgrammed);
        return;
    case Check::HoldsPart:
        rows_.release();
        tell(LaneState::Occupied, partText());
        emit partHeld(partRow_);
        return;
    case Check::NoAnswer:
        rows_.release();
        tell(LaneState::Failed, radio.why);
        return;
    case Check::Free:
        break;
    }
    const auto taken = claimed(rows_.takePromised(port_), true);
    if (!taken)
        return;
    if (*taken)
        programOne((*taken)->row, (*taken)->job);
    else if (const QString wait = reservedText(); !wait.isEmpty())
        tell(LaneState::Occupied, wait);
    else if (rows_.claims())
        tell(LaneState::Occupied, NoRowLeft);
}

Result<std::optional<FleetRowSource::Taken>, QString> FleetLane::claimed(std::optional<FleetRowSource::Taken> taken,
                                                                         bool promised)
{
    SharedClaims *claims = rows_.claims();
    while (taken && claims) {
        QString holder;
        QString why;
        const ClaimAnswer answer = claims->claim(taken->job.key, port_, &holder, &why);
        if (answer == ClaimAnswer::Claimed)
            return taken;
        if (answer == ClaimAnswer::Unreachable) {
            // Without the server's word another bench may write this row: nothing is written here.
            rows_.giveBack(taken->row);
            // A watching lane waits for the server and says so itself; an Enter's round ends here.
            if (!watching_)
                tell(LaneState::Failed, ServerAway + why);
            return Failure{why};
        }
        emit elsewhere(taken->row, answer == ClaimAnswer::Done, holder);
        taken = rows_.takeAgain(port_, *taken, promised);
    }
    return taken;
}

void FleetLane::endClaim(const FleetJob &job, const FleetResult *result)
{
    SharedClaims *claims = rows_.claims();
    if (!claims)
        return;
    if (!result) {
        claims->free(job.key);
        return;
    }
    if (result->done) {
        claims->done(job.key);
        return;
    }
    // A radio that refused every login took no write; once a write went out it may hold part of
    // the row (its account, say), even when a later attempt's login was refused, and writing the
    // row to another radio would give two radios one account: the row stays held until an
    // operator has checked this one.
    const bool refusedAtLogin = !result->parts.isEmpty() && result->parts.first().outcome == Outcome::LoginRefused
                                && !result->parts.first().loggedIn;
    if (refusedAtLogin)
        claims->free(job.key);
    else
        claims->keepHeld(job.key, QStringLiteral("failed on %1: %2").arg(port_, result->message));
}

bool FleetLane::programOne(int row, const FleetJob &job, bool *done)
{
    emit rowStarted(row);
    // Without its "being written" line a crash in the middle would leave this radio unknown to
    // the rerun, which would write the row onto the next radio as well.
    if (!report_.begin(job, port_)) {
        endClaim(job, nullptr);
        rows_.giveBack(row);
        emit givenBack(row, ReportUnwritable);
        tell(LaneState::Failed, ReportUnwritable);
        return false;
    }
    FleetResult result;
    result.key = job.key;
    result.port = port_;
    RadioLink &link = this->link();
    link.SetWaits(waits_);
    const auto step = [this](std::optional<Part> part) {
        tell(LaneState::Writing, part ? (*part == Part::Main ? StepMain : *part == Part::Apn ? StepApn : StepGps)
                                      : StepCheck);
    };
    const auto otherRow = [this, row](const HeldFields &held) -> std::optional<int> {
        const RowHolding h = rows_.holding(held);
        return h.holding != Holding::Nothing && h.row != row ? std::optional(h.row) : std::nullopt;
    };
    const RowSessionResult session = RunRowSession(link, job, port_, dealerPassword_, otherRow, step);
    const TransactionResult &r = session.transaction;
    if (r.cause != PortCause::None) {
        result.portCause = r.cause;
        result.cause = CauseLine(r.cause).en;
    }

    // No write frame went out (the port could not be opened, the login was refused, nothing
    // answered): nothing of the row reached any radio, and it waits for the next one.
    if (session.sent.isEmpty() && result.portCause != PortCause::Lost && !session.otherRadio) {
        const QString why = r.endedAtPort() ? PortText(r.lastMessage().zh, r.lastMessage().en, result.portCause)
                                            : WithEnglish(r.lastMessage().zh, r.lastMessage().en);
        endClaim(job, nullptr);
        rows_.giveBack(row);
        emit givenBack(row, why);
        tell(LaneState::Failed, why);
        return false;
    }

    result.parts = PartResults(session);
    result.done = session.done();
    result.otherRadio = session.otherRadio;
    otherRadio_ = session.otherRadio;
    if (!result.done)
        DescribeFailure(result, session, port_);
    if (done)
        *done = result.done;
    const QString label = job.account.isEmpty() ? job.terminalId : job.account;
    // The report first: the operator must not swap the radio before its line is on the disk.
    report_.end(job, result);
    emit resultReady(row, result);
    endClaim(job, &result);
    if (result.done)
        tell(LaneState::Done, (watching_ ? QStringLiteral("成功: %1 — 请取下这台对讲机,换下一台")
                                          : QStringLiteral("成功: %1 — 请换下一台"))
                                  .arg(label));
    else
        tell(LaneState::Failed,
                     result.messageAtPort ? PortText(result.message, result.english, result.portCause)
                                          : WithEnglish(result.message, result.english));
    return true;
}

FleetLane::Checked FleetLane::checkRadio()
{
    RadioLink &link = this->link();
    link.SetWaits(waits_);
    tell(LaneState::Writing, ReadingRadio);
    // Rows that name neither block are still not taken for a radio that does not answer.
    const HeldRead read = ReadHeldFields(link, port_, dealerPassword_, rows_.namesMain(), rows_.namesGps());
    const TransactionResult &r = read.transaction;
    if (r.outcome == Outcome::PortUnavailable)
        return {Check::PortUnavailable, PortText(r.lastMessage().zh, r.lastMessage().en, r.cause)};
    // A radio that refused every login, or none that answered: nothing is written, no row is
    // spent on it.
    if (!r.loggedIn)
        return {Check::NoAnswer, WithEnglish(r.lastMessage().zh, r.lastMessage().en)};
    // A radio that answers the login but not the read holds nothing known: the write tells what it is.
    if (!r.ok())
        return {Check::Free, {}};
    return {judge(HeldFromReplies(read.mainReply, read.gpsReply)), {}};
}

FleetLane::Check FleetLane::judge(const HeldFields &held)
{
    const RowHolding h = rows_.holding(held);
    switch (h.holding) {
    case Holding::Nothing: return Check::Free;
    case Holding::Whole: return Check::HoldsRow;
    case Holding::Part: partRow_ = h.row; return Check::HoldsPart;
    }
    return Check::Free;
}

QString FleetLane::reservedText() const
{
    const auto reserved = rows_.reservedElsewhere(port_);
    if (!reserved)
        return {};
    return QStringLiteral("第 %1 行在 %2 上中断: 请把那台对讲机放到 %2 (row %1 was interrupted on %2: put that radio "
                          "on %2; this radio was not written)")
        .arg(rows_.lineOf(reserved->first))
        .arg(reserved->second);
}

QString FleetLane::partText() const
{
    return QStringLiteral("这台对讲机有第 %1 行的一部分: 请检查后再写 (this radio holds part of a row: check it "
                          "before it is written)")
        .arg(rows_.lineOf(partRow_));
}

std::optional<FleetLane::Check> FleetLane::checkProbeRead(const ProbeRead &probe)
{
    if (probe.reply.isEmpty() || (rows_.namesMain() && rows_.namesGps() && probe.more.isEmpty()))
        return std::nullopt;
    const QString mainReply = rows_.namesMain() ? probe.reply : QString();
    const QString gpsReply = rows_.namesMain() ? (probe.more.isEmpty() ? QString() : probe.more.first()) : probe.reply;
    return judge(HeldFromReplies(mainReply, gpsReply));
}

void FleetLane::tell(LaneState state, const QString &text)
{
    told_ = std::make_pair(state, text);
    emit stateChanged(state, text);
}

bool FleetLane::waitsForScan() const
{
    return told_ && told_->first == LaneState::WaitingForScan;
}

void FleetLane::tellOnce(LaneState state, const QString &text)
{
    if (told_ != std::make_pair(state, text))
        tell(state, text);
}

// What the watch knows of the radio on the port between one probe and the next.
struct FleetLane::Watch {
    // The radio on the port holds a row of the run (the one just written, or one it came back
    // with): the lane waits for it to go, and writes nothing to it.
    bool radioStays = false;
    // The radio that stays failed its write: it may hold nothing of the row, so only a probe
    // answered after a silent one shows that another radio came.
    bool staysFailed = false;
    QString device;
    int silentProbes = 0;
    // The radio dropped the read sent right after the login twice in a row: it needs a pause
    // before it. Once is a radio taken off between the login and the read.
    bool slowRadio = false;
    // Since when a shared job's server has not answered (invalid: it answers).
    QElapsedTimer serverAway;
    int droppedReads = 0;
    // Since a radio last answered a probe.
    QElapsedTimer heard;
    // The blocks that hold a row's own fields: the account, the terminal phone and ID.
    QList<mem::Block> identity;
    bool readsIdentity = false;
};

void FleetLane::watchPort()
{
    Watch w;
    w.heard.start();
    if (rows_.namesMain())
        w.identity << mem::MainBlock;
    if (rows_.namesGps())
        w.identity << mem::GpsBlock;
    w.readsIdentity = rows_.namesMain() || rows_.namesGps();
    while (keepWatching()) {
        if (againRow_ >= 0) {
            bool done = false;
            if (programAgain(&done)) {
                w.radioStays = !otherRadio_;
                w.staysFailed = !done;
                w.device = PortIdentity(port_);
            }
            continue;
        }
        if (!PortPresent(port_)) {
            w.radioStays = false;
            tellOnce(LaneState::WaitingForRadio, WaitingForPort);
            pause(PortPollMs);
            continue;
        }
        // Another device behind the port (an adapter swapped for another) is another radio.
        if (w.radioStays && PortIdentity(port_) != w.device)
            w.radioStays = false;
        // A radio waiting for its scan stays so between probes; only its silence says it went.
        if (!w.radioStays && !waitsForScan())
            tellOnce(LaneState::WaitingForRadio, rows_.awaitsNumber(port_) ? WaitingForScan : WaitingForRadio);
        QElapsedTimer clock;
        clock.start();
        const ProbeRead probe = probeOnWatch(w);
        WatchStep step = hearProbe(w, probe.answer, clock);
        if (step == WatchStep::On)
            step = lookAtRadio(w, probe, clock);
        if (step == WatchStep::On)
            step = writeNextRow(w);
        if (step == WatchStep::Done)
            break;
    }
    // Nothing left to hand out: the operator is told, after what the last radio came to.
    if (watching_ && !finishing_ && !rows_.stopped() && !rows_.anyLeft() && told_)
        tell(told_->first, told_->second + SheetFinished);
    watching_ = false;
}

void FleetLane::waitForNextProbe(const QElapsedTimer &sinceProbe)
{
    pause(int(std::max<qint64>(0, WatchProbeGapMs - sinceProbe.elapsed())));
}

ProbeRead FleetLane::probeOnWatch(const Watch &w)
{
    // Radios swapped on a cable that stays plugged in leave the port as it was, and the swap
    // may be over between two probes: every probe reads what the radio holds, and a radio
    // that holds no row of the run is the next one, however quickly it came.
    // A radio gone is looked for again soon: probes wait briefly for the answers; after a
    // long silence every fourth waits the full time, for a radio slow to answer.
    const bool longSilence = w.silentProbes > 0 && w.heard.elapsed() > LongSilenceMs;
    const int answerMs = longSilence && w.silentProbes % 4 == 3 ? ProbeAnswerMs : QuickProbeAnswerMs;
    RadioLink &link = this->link();
    return w.readsIdentity ? ProbeAndReadRadio(link, port_, dealerPassword_, w.identity,
                                               w.slowRadio ? SlowRadioReadPauseMs : 0, answerMs)
                           : ProbeRead{ProbeRadio(link, port_, dealerPassword_, answerMs), {}, {}};
}

FleetLane::WatchStep FleetLane::hearProbe(Watch &w, ProbeAnswer answer, const QElapsedTimer &sinceProbe)
{
    switch (answer) {
    case ProbeAnswer::NoPort:
        // Held by another program, or gone between the look and the open: it tells nothing.
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    case ProbeAnswer::Silent:
        // The radio that needed a pause before its read may have gone: the next is read at once.
        w.slowRadio = false;
        w.droppedReads = 0;
        if (waitsForScan())
            tell(LaneState::WaitingForRadio, WaitingForScan);
        // A radio that stays can fall quiet for a moment (a restart after the write, a lost
        // frame): only a radio silent for several probes in a row has gone.
        if (++w.silentProbes >= SilentProbesForGone)
            w.radioStays = false;
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    case ProbeAnswer::Refused:
        w.silentProbes = 0;
        w.heard.restart();
        if (w.radioStays) {
            waitForNextProbe(sinceProbe);
            return WatchStep::Again;
        }
        // A wrong dealer password stays wrong: the operator has to look before it is tried again.
        tell(LaneState::Failed, WithEnglish(said::LoginRefused.zh, said::LoginRefused.en));
        watching_ = false;
        return WatchStep::Done;
    case ProbeAnswer::Acknowledged:
        break;
    }
    return WatchStep::On;
}

FleetLane::WatchStep FleetLane::lookAtRadio(Watch &w, const ProbeRead &probe, const QElapsedTimer &sinceProbe)
{
    const bool afterSilence = w.silentProbes > 0;
    w.silentProbes = 0;
    w.heard.restart();
    std::optional<Check> check = checkProbeRead(probe);
    w.droppedReads = w.readsIdentity && !check ? w.droppedReads + 1 : 0;
    if (w.droppedReads >= 2)
        w.slowRadio = true;
    if (!check && w.droppedReads == 1) {
        // A radio taken off or put on between the login and the read: the next probe says.
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    }
    if (!check && !w.radioStays) {
        // The probe's read got no whole reply: the operation's read, with its attempts, says.
        const Checked radio = checkRadio();
        check = radio.check;
        if (check == Check::PortUnavailable || check == Check::NoAnswer) {
            // Held by another program a moment, or the radio went quiet: no row is taken,
            // the lane looks again.
            tell(LaneState::WaitingForRadio, radio.why);
            pause(ProbeIntervalMs);
            return WatchStep::Again;
        }
    }
    if (check == Check::HoldsPart) {
        // Part of a row is in this radio: no other row goes into it until the operator says.
        if (!w.radioStays) {
            tell(LaneState::Occupied, partText());
            emit partHeld(partRow_);
            w.radioStays = true;
            w.staysFailed = false;
            w.device = PortIdentity(port_);
        }
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    }
    if (!check || check == Check::HoldsRow || (w.radioStays && w.staysFailed && !afterSilence)) {
        if (!w.radioStays && check) {
            // A radio left on the cable from a manual round, or one that came back, holds its
            // row already: writing the next row over it would leave that row on no radio.
            tell(LaneState::Occupied, AlreadyProgrammed);
            w.radioStays = true;
            w.staysFailed = false;
            w.device = PortIdentity(port_);
        }
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    }
    if (w.radioStays)
        tell(LaneState::Writing, FoundNext);
    w.radioStays = false;
    // Scanning: the radio is written once its number is scanned; the probes go on meanwhile.
    if (rows_.awaitsNumber(port_)) {
        tellOnce(LaneState::WaitingForScan, WaitingForScan);
        waitForNextProbe(sinceProbe);
        return WatchStep::Again;
    }
    return WatchStep::On;
}

FleetLane::WatchStep FleetLane::writeNextRow(Watch &w)
{
    const auto claim = claimed(rows_.take(port_));
    if (!claim) {
        // A server away for a moment (restarted, a network blip) is asked again every few
        // seconds, saying for how long; the radio on the port is found again by the next probe.
        if (!w.serverAway.isValid())
            w.serverAway.start();
        tell(LaneState::WaitingForRadio, WaitingForServer.arg(w.serverAway.elapsed() / 1000) + claim.why());
        pause(ServerRetryMs);
        return WatchStep::Again;
    }
    w.serverAway.invalidate();
    const std::optional<FleetRowSource::Taken> &taken = *claim;
    if (!taken) {
        if (const QString wait = reservedText(); !wait.isEmpty())
            tell(LaneState::Occupied, wait);
        return WatchStep::Done;
    }
    w.slowRadio = false;
    w.device = PortIdentity(port_);
    bool done = false;
    if (!programOne(taken->row, taken->job, &done)) {
        pause(ProbeIntervalMs);
        return WatchStep::Again;
    }
    // A row that stopped on another radio than it began on leaves that radio new: it is
    // looked at afresh.
    w.radioStays = !otherRadio_;
    w.staysFailed = !done;
    return WatchStep::Again;
}

} // namespace xiema
