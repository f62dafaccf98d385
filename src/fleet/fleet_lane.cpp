#include "fleet_lane.h"

#include "delay.h"
#include "frames.h"
#include "gbk.h"
#include "messages.h"
#include "plain_views.h"
#include "port_causes.h"
#include "ports.h"
#include "radio_link.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace xiema {

namespace {

// A radio plugged in answers a login within a few hundred milliseconds; the serial component
// hands the answer over after its 100 ms of silence.
constexpr int ProbeSettleMs = 100;
constexpr int ProbeAnswerMs = 600;
// About once a second, as the radio's own login screen is polled by hand.
constexpr int ProbeIntervalMs = 1000;
// Silent probes in a row after which a radio that was just programmed counts as gone.
constexpr int SilentProbesForGone = 3;
constexpr int PortPollMs = 250;
// How often a wait looks whether the run still wants it.
constexpr int PauseSliceMs = 100;

const QString StepMain = QStringLiteral("主要设置");
const QString StepApn = QStringLiteral("APN");
const QString StepGps = QStringLiteral("GPS");
const QString WaitingForPort = QStringLiteral("等待串口 (waiting for the port)");
const QString WaitingForRadio = QStringLiteral("等待对讲机 (waiting for a radio)");
const QString AlreadyProgrammed =
    QStringLiteral("这台对讲机已写过,请换下一台 (this radio holds a row already: connect the next)");
const QString ReadingRadio = QStringLiteral("读取对讲机");
const QString ReportUnwritable = QStringLiteral("无法写入报告,未写入 (the report cannot be written: not written)");
const QString ServerAway = QStringLiteral("无法连接共享任务服务器,不再领取 (the shared job's server cannot be reached: "
                                          "no row taken): ");

// A port's message with its cause on the same line: a lane has one line to say why.
QString PortText(const QString &message, PortCause cause)
{
    return WithCauseLine(message, cause).replace(u'\n', u' ');
}

} // namespace

FleetRowSource::FleetRowSource(QList<FleetJob> jobs, QList<bool> taken) : jobs_(std::move(jobs)), taken_(std::move(taken))
{
    taken_.resize(jobs_.size());
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeLocked()
{
    for (qsizetype row = 0; row < taken_.size(); ++row) {
        if (!taken_[row]) {
            taken_[row] = true;
            return Taken{int(row), jobs_.at(row)};
        }
    }
    return std::nullopt;
}

std::optional<FleetRowSource::Taken> FleetRowSource::take()
{
    std::lock_guard lock(mutex_);
    if (stopped_ || taken_.count(false) <= promised_)
        return std::nullopt;
    return takeLocked();
}

bool FleetRowSource::promise()
{
    std::lock_guard lock(mutex_);
    if (stopped_ || taken_.count(false) <= promised_)
        return false;
    ++promised_;
    return true;
}

std::optional<FleetRowSource::Taken> FleetRowSource::takePromised()
{
    std::lock_guard lock(mutex_);
    promised_ = std::max(0, promised_ - 1);
    if (halted_)
        return std::nullopt;
    return takeLocked();
}

void FleetRowSource::release()
{
    std::lock_guard lock(mutex_);
    promised_ = std::max(0, promised_ - 1);
}

void FleetRowSource::giveBack(int row)
{
    std::lock_guard lock(mutex_);
    if (row >= 0 && row < taken_.size())
        taken_[row] = false;
}

bool FleetRowSource::handedOut(const QString &account, const QString &terminalId) const
{
    std::lock_guard lock(mutex_);
    for (qsizetype row = 0; row < taken_.size(); ++row) {
        if (!taken_[row])
            continue;
        const FleetJob &job = jobs_.at(row);
        if ((!account.isEmpty() && job.main && job.account == account)
            || (!terminalId.isEmpty() && job.gps && job.terminalId == terminalId))
            return true;
    }
    return false;
}

bool FleetRowSource::namesMain() const
{
    return !jobs_.isEmpty() && jobs_.first().main.has_value();
}

bool FleetRowSource::namesGps() const
{
    return !jobs_.isEmpty() && jobs_.first().gps.has_value();
}

bool FleetRowSource::anyLeft() const
{
    return left() > 0;
}

int FleetRowSource::left() const
{
    std::lock_guard lock(mutex_);
    return stopped_ ? 0 : std::max(0, int(taken_.count(false)) - promised_);
}

void FleetRowSource::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void FleetRowSource::halt()
{
    std::lock_guard lock(mutex_);
    stopped_ = halted_ = true;
}

bool FleetRowSource::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

ProbeAnswer ProbeRadio(RadioLink &link, const QString &port, const QString &dealerPassword)
{
    const auto password = ToGbk(dealerPassword);
    if (!password || !PortPresent(port))
        return ProbeAnswer::NoPort;
    ApplyPortName(link.Serial, port);
    link.ReplyText.clear();
    try {
        link.Serial.OpenPort();
    } catch (const PortOpenError &) {
        // Held by another program, or gone between the look and the open: no radio to program now.
        return ProbeAnswer::NoPort;
    }
    Delay(ProbeSettleMs);
    link.ReplyText.clear();
    link.Serial.SendBytes(LoginFrame(*password));
    QElapsedTimer clock;
    clock.start();
    while (link.ReplyText.isEmpty() && link.Serial.IsOpen() && clock.elapsed() < ProbeAnswerMs)
        Delay(50);
    link.Serial.ClosePort();
    if (link.ReplyText.isEmpty())
        return ProbeAnswer::Silent;
    return link.Acknowledged() ? ProbeAnswer::Acknowledged : ProbeAnswer::Refused;
}

FleetLane::FleetLane(QString port, QString dealerPassword, FleetRowSource &rows, Hooks hooks)
    : port_(std::move(port)), dealerPassword_(std::move(dealerPassword)), rows_(rows), hooks_(std::move(hooks))
{
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("lane ") + port_);
    thread_->start();
}

FleetLane::~FleetLane()
{
    quitting_ = true;
    watching_ = false;
    push({Command::Quit});
    thread_->wait();
}

void FleetLane::programNext()
{
    push({Command::ProgramNext});
}

void FleetLane::watch()
{
    watching_ = true;
    push({Command::Watch});
}

void FleetLane::stopWatching()
{
    watching_ = false;
}

void FleetLane::push(Command command)
{
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.notify_one();
}

FleetLane::Command FleetLane::next()
{
    std::unique_lock lock(mutex_);
    // Nothing is open while the lane waits for a command, so it needs no events meanwhile.
    wake_.wait(lock, [this] { return !commands_.empty(); });
    Command command = std::move(commands_.front());
    commands_.pop_front();
    return command;
}

void FleetLane::run()
{
    // Created here so that its port, notifiers and timers belong to this thread's event loop.
    RadioLink link;
    for (;;) {
        const Command command = next();
        if (command.kind == Command::Quit)
            break;
        if (command.kind == Command::ProgramNext)
            programNext(link);
        else
            watchPort(link);
        hooks_.ended();
    }
}

bool FleetLane::keepWatching() const
{
    return watching_ && !quitting_ && rows_.anyLeft();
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

void FleetLane::programNext(RadioLink &link)
{
    QString why;
    switch (checkRadio(link, &why)) {
    case Check::PortUnavailable:
        rows_.release();
        hooks_.state(LaneState::Failed, why);
        return;
    case Check::HoldsRow:
        rows_.release();
        hooks_.state(LaneState::Occupied, AlreadyProgrammed);
        return;
    case Check::Free:
        break;
    }
    bool unreachable = false;
    if (const auto taken = claimed(rows_.takePromised(), &unreachable))
        programOne(link, taken->row, taken->job);
}

std::optional<FleetRowSource::Taken> FleetLane::claimed(std::optional<FleetRowSource::Taken> taken, bool *unreachable)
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
            hooks_.state(LaneState::Failed, ServerAway + why);
            *unreachable = true;
            return std::nullopt;
        }
        hooks_.elsewhere(taken->row, answer == ClaimAnswer::Done, holder);
        taken = rows_.take();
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

bool FleetLane::programOne(RadioLink &link, int row, const FleetJob &job)
{
    hooks_.rowStarted(row);
    // Without its "being written" line a crash in the middle would leave this radio unknown to
    // the rerun, which would write the row onto the next radio as well.
    if (!hooks_.begin(row)) {
        endClaim(job, nullptr);
        rows_.giveBack(row);
        hooks_.givenBack(row, ReportUnwritable);
        hooks_.state(LaneState::Failed, ReportUnwritable);
        return false;
    }
    FleetResult result;
    result.key = job.key;
    result.port = port_;
    const OperationUi ui{};
    const Session session{port_, dealerPassword_};
    bool reachable = true;
    int named = 0;

    const auto runPart = [&](const QString &part, const QString &step, const Operation &op) {
        ++named;
        if (!reachable)
            return; // left out of the parts: the report calls it skipped
        hooks_.state(LaneState::Writing, step);
        const TransactionResult r = RunTransaction(link, op);
        result.parts.append({part, r.outcome, r.lastText(), r.endedAtPort(), r.framesSent, r.loggedIn});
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
        runPart(QStringLiteral("main"), StepMain, MainWriteOperation(view, ui));
    }
    if (job.apn) {
        PlainApnView view(session);
        view.fields = *job.apn;
        runPart(QStringLiteral("apn"), StepApn, ApnWriteOperation(view, ui));
    }
    if (job.gps) {
        PlainGpsView view(session);
        view.fields = *job.gps;
        runPart(QStringLiteral("gps"), StepGps, GpsWriteOperation(view, ui));
    }

    // The first part's port could not be opened before any frame went out: nothing reached the
    // radio, and the row waits for the next one. Once a frame went out (a retry that found the
    // port gone, a port lost on the way) part of the row may be in the radio: it is a failure.
    const FleetPartResult *first = result.parts.isEmpty() ? nullptr : &result.parts.first();
    if (first && first->outcome == Outcome::PortUnavailable && !first->framesSent
        && result.portCause != PortCause::Lost) {
        const QString why = PortText(first->message, result.portCause);
        endClaim(job, nullptr);
        rows_.giveBack(row);
        hooks_.givenBack(row, why);
        hooks_.state(LaneState::Failed, why);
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
        result.message = told ? failed->message : msg::WriteFailed;
        result.messageAtPort = told && failed->endedAtPort;
        if (named == 0)
            result.message = QStringLiteral("no part to write");
    }
    const QString label = job.account.isEmpty() ? job.terminalId : job.account;
    // The report first: the operator must not swap the radio before its line is on the disk.
    hooks_.result(row, result);
    endClaim(job, &result);
    if (result.done)
        hooks_.state(LaneState::Done, QStringLiteral("成功: %1 — 请换下一台").arg(label));
    else
        hooks_.state(LaneState::Failed,
                     result.messageAtPort ? PortText(result.message, result.portCause) : result.message);
    return true;
}

bool FleetLane::waitForRadio(RadioLink &link)
{
    while (keepWatching()) {
        if (!PortPresent(port_)) {
            hooks_.state(LaneState::WaitingForRadio, WaitingForPort);
            pause(PortPollMs);
            continue;
        }
        hooks_.state(LaneState::WaitingForRadio, WaitingForRadio);
        QElapsedTimer clock;
        clock.start();
        const ProbeAnswer answer = ProbeRadio(link, port_, dealerPassword_);
        if (answer == ProbeAnswer::Acknowledged)
            return true;
        if (answer == ProbeAnswer::Refused) {
            // A wrong dealer password stays wrong: the operator has to look before it is tried again.
            hooks_.state(LaneState::Failed, msg::LoginRefused);
            return false;
        }
        pause(int(std::max<qint64>(0, ProbeIntervalMs - clock.elapsed())));
    }
    return false;
}

bool FleetLane::waitForLeave(RadioLink &link)
{
    // A radio swapped for the next within a probe's interval must not pass for the one just
    // programmed: the port is looked at often, and a device behind it that changed counts as gone.
    const QString device = PortIdentity(port_);
    int silentProbes = 0;
    while (keepWatching()) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ProbeIntervalMs) {
            if (!PortPresent(port_) || PortIdentity(port_) != device)
                return true;
            if (!pause(PauseSliceMs))
                return false;
        }
        // A radio that stays can fall quiet for a moment (a restart after the write, a lost
        // frame), and another program may hold the port a while: only a radio silent for
        // several probes in a row has gone. A port that cannot be opened tells nothing.
        const ProbeAnswer answer = ProbeRadio(link, port_, dealerPassword_);
        if (answer == ProbeAnswer::Silent)
            ++silentProbes;
        else if (answer != ProbeAnswer::NoPort)
            silentProbes = 0;
        if (silentProbes >= SilentProbesForGone)
            return true;
    }
    return false;
}

FleetLane::Check FleetLane::checkRadio(RadioLink &link, QString *why)
{
    const OperationUi ui{};
    const Session session{port_, dealerPassword_};
    hooks_.state(LaneState::Writing, ReadingRadio);
    const auto checked = [&](const TransactionResult &r, bool holds) {
        if (r.outcome == Outcome::PortUnavailable) {
            *why = PortText(r.lastText(), r.cause);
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

void FleetLane::watchPort(RadioLink &link)
{
    while (keepWatching()) {
        if (!waitForRadio(link))
            break;
        // A radio left on the cable from a manual round, or one that came back, holds its row
        // already: writing the next row over it would leave that row on no radio at all.
        QString why;
        const Check check = checkRadio(link, &why);
        if (check == Check::HoldsRow) {
            hooks_.state(LaneState::Occupied, AlreadyProgrammed);
            if (!waitForLeave(link))
                break;
            continue;
        }
        if (check == Check::PortUnavailable) {
            // Held by another program a moment: no row is taken, the lane looks again.
            hooks_.state(LaneState::WaitingForRadio, why);
            pause(ProbeIntervalMs);
            continue;
        }
        bool unreachable = false;
        const auto taken = claimed(rows_.take(), &unreachable);
        if (!taken)
            break;
        if (!programOne(link, taken->row, taken->job)) {
            pause(ProbeIntervalMs);
            continue;
        }
        if (!waitForLeave(link))
            break;
    }
    watching_ = false;
}

} // namespace xiema
