#include "fleet_lane.h"

#include "delay.h"
#include "fleet_report_writer.h"
#include "messages.h"
#include "plain_views.h"
#include "port_causes.h"
#include "ports.h"
#include "radio_probe.h"
#include "shared_claims.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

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
constexpr int PortPollMs = 250;
// A shared job's server that could not be reached is asked again this often while a radio waits.
constexpr int ServerRetryMs = 3000;
// How often a wait looks whether the run still wants it.
constexpr int PauseSliceMs = 100;

const QString StepMain = QStringLiteral("主要设置");
const QString StepApn = QStringLiteral("APN");
const QString StepGps = QStringLiteral("GPS");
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

} // namespace

FleetLane::FleetLane(QString port, QString dealerPassword, FleetRowSource &rows, FleetReportWriter &report)
    : port_(std::move(port)), dealerPassword_(std::move(dealerPassword)), rows_(rows), report_(report)
{
}

FleetLane::~FleetLane() = default;

RadioLink &FleetLane::link()
{
    if (!link_)
        link_ = std::make_unique<RadioLink>();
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
    QString why;
    switch (checkRadio(&why)) {
    case Check::PortUnavailable:
        rows_.release();
        tell(LaneState::Failed, why);
        return;
    case Check::HoldsRow:
        rows_.release();
        tell(LaneState::Occupied, AlreadyProgrammed);
        return;
    case Check::Free:
        break;
    }
    bool unreachable = false;
    if (const auto taken = claimed(rows_.takePromised(port_), &unreachable, nullptr, true))
        programOne(taken->row, taken->job);
    else if (!unreachable && rows_.claims())
        tell(LaneState::Occupied, NoRowLeft);
}

std::optional<FleetRowSource::Taken> FleetLane::claimed(std::optional<FleetRowSource::Taken> taken, bool *unreachable,
                                                        QString *serverWhy, bool promised)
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
            *unreachable = true;
            if (serverWhy)
                *serverWhy = why;
            return std::nullopt;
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
    const OperationUi ui{};
    const Session session{port_, dealerPassword_};
    bool reachable = true;
    int named = 0;

    RadioLink &link = this->link();
    link.Waits = waits_;
    const auto runPart = [&](Part part, const QString &step, Operation op) {
        ++named;
        if (!reachable)
            return; // left out of the parts: the report calls it skipped
        tell(LaneState::Writing, step);
        // One radio: one that fell back to the fixed waits in a part keeps them for the next.
        op.sameRadio = named > 1;
        const TransactionResult r = RunTransaction(link, op);
        result.parts.append({part, r.outcome, r.lastText(), r.endedAtPort(), r.framesSent, r.loggedIn, r.lastEnglish()});
        if (r.cause != PortCause::None && result.portCause == PortCause::None) {
            result.portCause = r.cause;
            result.cause = CauseGloss(r.cause);
        }
        // A radio that refuses the login or has left the port will not do better for the next part.
        if (r.outcome == Outcome::LoginRefused || r.outcome == Outcome::PortUnavailable
            || r.outcome == Outcome::InternalError)
            reachable = false;
    };

    if (job.main) {
        PlainMainView view(session);
        view.fields = *job.main;
        view.fields.dealerPassword = dealerPassword_;
        runPart(Part::Main, StepMain, MainWriteOperation(view, ui));
    }
    if (job.apn) {
        PlainApnView view(session);
        view.fields = *job.apn;
        runPart(Part::Apn, StepApn, ApnWriteOperation(view, ui));
    }
    if (job.gps) {
        PlainGpsView view(session);
        view.fields = *job.gps;
        runPart(Part::Gps, StepGps, GpsWriteOperation(view, ui));
    }

    // The first part's port could not be opened before any frame went out: nothing reached the
    // radio, and the row waits for the next one. Once a frame went out (a retry that found the
    // port gone, a port lost on the way) part of the row may be in the radio: it is a failure.
    const FleetPartResult *first = result.parts.isEmpty() ? nullptr : &result.parts.first();
    if (first && first->outcome == Outcome::PortUnavailable && !first->framesSent
        && result.portCause != PortCause::Lost) {
        const QString why = PortText(first->message, first->english, result.portCause);
        endClaim(job, nullptr);
        rows_.giveBack(row);
        emit givenBack(row, why);
        tell(LaneState::Failed, why);
        return false;
    }

    result.done = named > 0 && result.parts.size() == named
                  && std::all_of(result.parts.begin(), result.parts.end(),
                                 [](const FleetPartResult &p) { return p.outcome == Outcome::Success; });
    if (!result.done) {
        // The part that failed says why, not a later part that went through.
        const auto failed = std::find_if(result.parts.begin(), result.parts.end(),
                                         [](const FleetPartResult &p) { return p.outcome != Outcome::Success; });
        const bool told = failed != result.parts.end() && !failed->message.isEmpty();
        result.message = told ? failed->message : said::WriteFailed.zh;
        result.english = told ? failed->english : said::WriteFailed.en;
        result.messageAtPort = told && failed->endedAtPort;
        if (named == 0) {
            result.message = QStringLiteral("no part to write");
            result.english.clear();
        }
    }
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

FleetLane::Check FleetLane::checkRadio(QString *why)
{
    RadioLink &link = this->link();
    const OperationUi ui{};
    const Session session{port_, dealerPassword_};
    link.Waits = waits_;
    tell(LaneState::Writing, ReadingRadio);
    const auto checked = [&](const TransactionResult &r, bool holds) {
        if (r.outcome == Outcome::PortUnavailable) {
            *why = PortText(r.lastText(), r.lastEnglish(), r.cause);
            return Check::PortUnavailable;
        }
        // A radio that does not answer the read holds nothing known: the write tells what it is.
        return r.ok() && holds ? Check::HoldsRow : Check::Free;
    };
    if (rows_.namesMain()) {
        PlainMainView view(session);
        const TransactionResult r = RunTransaction(link, MainReadOperation(view, ui));
        return checked(r, rows_.handedOut(view.read.account, QString()));
    }
    if (rows_.namesGps()) {
        PlainGpsView view(session);
        const TransactionResult r = RunTransaction(link, GpsReadOperation(view, ui));
        return checked(r, rows_.handedOut(QString(), view.fields.id));
    }
    return Check::Free;
}

std::optional<FleetLane::Check> FleetLane::checkProbeRead(const QString &reply) const
{
    if (reply.isEmpty())
        return std::nullopt;
    const bool holds = rows_.namesMain() ? rows_.handedOut(DecodeMainSettings(reply).account, QString())
                                         : rows_.handedOut(QString(), DecodeGpsSettings(reply).id);
    return holds ? Check::HoldsRow : Check::Free;
}

void FleetLane::tell(LaneState state, const QString &text)
{
    told_ = std::make_pair(state, text);
    emit stateChanged(state, text);
}

void FleetLane::tellOnce(LaneState state, const QString &text)
{
    if (told_ != std::make_pair(state, text))
        tell(state, text);
}

void FleetLane::watchPort()
{
    RadioLink &link = this->link();
    // The radio on the port holds a row of the run (the one just written, or one it came back
    // with): the lane waits for it to go, and writes nothing to it.
    bool radioStays = false;
    // The radio that stays failed its write: it may hold nothing of the row, so only a probe
    // answered after a silent one shows that another radio came.
    bool staysFailed = false;
    QString device;
    int silentProbes = 0;
    // The radio dropped the read sent right after the login: it needs a pause before it.
    bool slowRadio = false;
    // Since when a shared job's server has not answered (invalid: it answers).
    QElapsedTimer serverAway;
    const mem::Block identity = rows_.namesMain() ? mem::MainBlock : mem::GpsBlock;
    const bool readsIdentity = rows_.namesMain() || rows_.namesGps();
    while (keepWatching()) {
        if (!PortPresent(port_)) {
            radioStays = false;
            tellOnce(LaneState::WaitingForRadio, WaitingForPort);
            pause(PortPollMs);
            continue;
        }
        // Another device behind the port (an adapter swapped for another) is another radio.
        if (radioStays && PortIdentity(port_) != device)
            radioStays = false;
        if (!radioStays)
            tellOnce(LaneState::WaitingForRadio, rows_.awaitsNumber(port_) ? WaitingForScan : WaitingForRadio);
        QElapsedTimer clock;
        clock.start();
        // Radios swapped on a cable that stays plugged in leave the port as it was, and the swap
        // may be over between two probes: every probe reads what the radio holds, and a radio
        // that holds no row of the run is the next one, however quickly it came.
        const ProbeRead probe = readsIdentity
                                    ? ProbeAndReadRadio(link, port_, dealerPassword_, identity,
                                                        slowRadio ? SlowRadioReadPauseMs : 0)
                                    : ProbeRead{ProbeRadio(link, port_, dealerPassword_), {}};
        const auto next = [&] { pause(int(std::max<qint64>(0, WatchProbeGapMs - clock.elapsed()))); };
        switch (probe.answer) {
        case ProbeAnswer::NoPort:
            // Held by another program, or gone between the look and the open: it tells nothing.
            next();
            continue;
        case ProbeAnswer::Silent:
            // A radio that stays can fall quiet for a moment (a restart after the write, a lost
            // frame): only a radio silent for several probes in a row has gone.
            if (++silentProbes >= SilentProbesForGone)
                radioStays = false;
            next();
            continue;
        case ProbeAnswer::Refused:
            silentProbes = 0;
            if (radioStays) {
                next();
                continue;
            }
            // A wrong dealer password stays wrong: the operator has to look before it is tried again.
            tell(LaneState::Failed, WithEnglish(said::LoginRefused.zh, said::LoginRefused.en));
            watching_ = false;
            return;
        case ProbeAnswer::Acknowledged:
            break;
        }
        const bool afterSilence = silentProbes > 0;
        silentProbes = 0;
        if (readsIdentity && probe.reply.isEmpty())
            slowRadio = true;
        std::optional<Check> check = checkProbeRead(probe.reply);
        if (!check && !radioStays) {
            // The probe's read got no whole reply: the operation's read, with its attempts, says.
            QString why;
            check = checkRadio(&why);
            if (check == Check::PortUnavailable) {
                // Held by another program a moment: no row is taken, the lane looks again.
                tell(LaneState::WaitingForRadio, why);
                pause(ProbeIntervalMs);
                continue;
            }
        }
        if (!check || check == Check::HoldsRow || (radioStays && staysFailed && !afterSilence)) {
            if (!radioStays && check) {
                // A radio left on the cable from a manual round, or one that came back, holds its
                // row already: writing the next row over it would leave that row on no radio.
                tell(LaneState::Occupied, AlreadyProgrammed);
                radioStays = true;
                staysFailed = false;
                device = PortIdentity(port_);
            }
            next();
            continue;
        }
        if (radioStays)
            tell(LaneState::Writing, FoundNext);
        radioStays = false;
        // Scanning: the radio is written once its number is scanned; the probes go on meanwhile.
        if (rows_.awaitsNumber(port_)) {
            tellOnce(LaneState::WaitingForRadio, WaitingForScan);
            next();
            continue;
        }
        bool unreachable = false;
        QString serverWhy;
        const auto taken = claimed(rows_.take(port_), &unreachable, &serverWhy);
        if (!taken && unreachable) {
            // A server away for a moment (restarted, a network blip) is asked again every few
            // seconds, saying for how long; the radio on the port is found again by the next probe.
            if (!serverAway.isValid())
                serverAway.start();
            tell(LaneState::WaitingForRadio, WaitingForServer.arg(serverAway.elapsed() / 1000) + serverWhy);
            pause(ServerRetryMs);
            continue;
        }
        serverAway.invalidate();
        if (!taken)
            break;
        slowRadio = false;
        device = PortIdentity(port_);
        bool done = false;
        if (!programOne(taken->row, taken->job, &done)) {
            pause(ProbeIntervalMs);
            continue;
        }
        radioStays = true;
        staysFailed = !done;
    }
    watching_ = false;
}

} // namespace xiema
