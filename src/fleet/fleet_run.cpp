#include "fleet_run.h"

#include "fleet_lane.h"
#include "fleet_record.h"
#include "fleet_report.h"
#include "port_causes.h"
#include "record_keeper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

namespace xiema {

namespace {

const QString AlreadyDone = QStringLiteral("报告中已完成 (already done in the report)");
const QString DoneElsewhere = QStringLiteral("已由其他工作台完成 (done by another bench)");
const QString HeldElsewhere = QStringLiteral("其他工作台占用 (%1)");

QString Label(const FleetJob &job, const QString &port)
{
    return QStringLiteral("%1 %2 (%3)").arg(job.account, job.terminalId, port).simplified();
}

} // namespace

struct FleetRun::Private {
    struct Row {
        RowStatus status = RowStatus::Pending;
        QString message;
        QString port;
    };
    struct Lane {
        LaneState state = LaneState::Idle;
        QString text;
        // Told to do something and not yet back; only the owner's thread looks at it.
        bool active = false;
    };

    QList<FleetJob> jobs;
    QStringList ports;
    QString reportPath;
    QList<Row> rows;
    QList<Lane> lanes;
    std::unique_ptr<SharedClaims> claims;
    // A shared job's rows done (true) or held (false) by another bench.
    QMap<int, bool> elsewhere;
    std::unique_ptr<FleetRowSource> source;
    // Declared last: destroyed (joined) first, while everything their hooks reach still exists.
    std::vector<std::unique_ptr<FleetLane>> workers;
    bool automatic = false;
    WaitMode waits = WaitMode::Fixed;
    bool stopping = false;
    bool finishedSent = false;
    bool dying = false;
    QString refusal;
    std::unique_ptr<ReportLock> lock;
    // Unfinished rows held back, with what the operator is told about each.
    QMap<int, QString> unfinished;
    // The lanes write the report from their threads, one line at a time.
    mutable std::mutex reportMutex;
    QString reportError;
    QStringList unreported;
};

FleetRun::FleetRun(QList<FleetJob> jobs, QStringList ports, QString dealerPassword, QString reportPath, QObject *parent)
    : QObject(parent), d_(new Private)
{
    d_->jobs = std::move(jobs);
    d_->ports = std::move(ports);
    d_->reportPath = std::move(reportPath);
    d_->lock = std::make_unique<ReportLock>(d_->reportPath);
    QString holder;
    if (!d_->lock->lock(&holder))
        d_->refusal = QStringLiteral("报告正被另一次批量写码使用 (the report is in use by another run): %1, held by %2")
                          .arg(QDir::toNativeSeparators(d_->reportPath), holder);
    // Done in an earlier run only when every part this plan names was written then.
    const QHash<QString, QSet<QString>> done = DoneParts(d_->reportPath);
    const QHash<QString, ReportRecord> unfinished = UnfinishedLines(d_->reportPath);
    QList<bool> taken;
    for (const FleetJob &job : d_->jobs) {
        const bool already = DoneBefore(done, job.key, job.main.has_value(), job.apn.has_value(), job.gps.has_value());
        const bool open = !already && unfinished.contains(job.key);
        taken << (already || open);
        QString message = already ? AlreadyDone : QString();
        if (open) {
            const ReportRecord &line = unfinished[job.key];
            message = QStringLiteral("上次写入中断,请检查那台对讲机 (%1, %2) (an earlier run ended while writing "
                                     "this row: check that radio)")
                          .arg(line.message, line.time);
            d_->unfinished.insert(int(d_->rows.size()), message);
        }
        d_->rows.append({already ? RowStatus::Done : RowStatus::Pending, message, {}});
    }
    d_->source = std::make_unique<FleetRowSource>(d_->jobs, taken);
    if (!d_->refusal.isEmpty()) {
        d_->stopping = true;
        d_->source->stop();
    }
    d_->lanes.resize(d_->ports.size());

    for (qsizetype k = 0; k < d_->ports.size(); ++k) {
        const int lane = int(k);
        // Every hook runs on the lane's thread and only posts to this object's thread; posts still
        // queued when this object goes are dropped with it. The jobs and ports are only read there,
        // through at(): a non-const [] would detach a list the row source shares, under a reader.
        FleetLane::Hooks hooks;
        hooks.state = [this, lane](LaneState state, const QString &text) {
            QMetaObject::invokeMethod(this, [this, lane, state, text] { onLaneState(lane, state, text); },
                                      Qt::QueuedConnection);
        };
        hooks.rowStarted = [this, lane](int row) {
            QMetaObject::invokeMethod(this, [this, lane, row] { onRowStarted(lane, row); }, Qt::QueuedConnection);
        };
        hooks.begin = [this, lane](int row) {
            const FleetJob &job = d_->jobs.at(row);
            FleetReportLine line;
            line.time = QDateTime::currentDateTime();
            line.account = job.account;
            line.id = job.terminalId;
            line.writing = true;
            line.note = QStringLiteral("正在 %1 上写入").arg(d_->ports.at(lane));
            return appendLine(line, QString());
        };
        hooks.result = [this](int row, const FleetResult &result) {
            const FleetJob &job = d_->jobs.at(row);
            FleetReportLine line;
            line.time = QDateTime::currentDateTime();
            line.account = job.account;
            line.id = job.terminalId;
            line.main = PartStep(result, QStringLiteral("main"), job.main.has_value());
            line.apn = PartStep(result, QStringLiteral("apn"), job.apn.has_value());
            line.gps = PartStep(result, QStringLiteral("gps"), job.gps.has_value());
            const QString label = Label(job, result.port)
                                  + (result.done ? QStringLiteral(": 完成 (done)") : QStringLiteral(": 失败 (failed)"));
            appendLine(line, label);
            // A shared job's radios are found by the job's name on every bench.
            KeepRecord(FleetRecord(d_->claims ? d_->claims->job().name : QFileInfo(d_->reportPath).completeBaseName(),
                                   job, result));
            QMetaObject::invokeMethod(this, [this, row, result] { onResult(row, result); }, Qt::QueuedConnection);
        };
        hooks.givenBack = [this](int row, const QString &why) {
            QMetaObject::invokeMethod(this, [this, row, why] { onGivenBack(row, why); }, Qt::QueuedConnection);
        };
        hooks.elsewhere = [this](int row, bool doneThere, const QString &heldBy) {
            QMetaObject::invokeMethod(this, [this, row, doneThere, heldBy] { onElsewhere(row, doneThere, heldBy); },
                                      Qt::QueuedConnection);
        };
        hooks.ended = [this, lane] {
            QMetaObject::invokeMethod(this, [this, lane] { onLaneEnded(lane); }, Qt::QueuedConnection);
        };
        d_->workers.push_back(std::make_unique<FleetLane>(d_->ports[k], dealerPassword, *d_->source, std::move(hooks)));
    }
    // A plan the report already holds whole has nothing left to do.
    QMetaObject::invokeMethod(this, [this] { checkFinished(); }, Qt::QueuedConnection);
}

FleetRun::~FleetRun()
{
    d_->source->stop();
    for (auto &worker : d_->workers)
        worker->stopWatching();
    // Each waits for its radio in progress.
    d_->workers.clear();
    // Their last results still go into the report, or a rerun would write those rows to other
    // radios; nobody is told any more.
    d_->dying = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (d_->claims) {
        QString ignored;
        d_->claims->flush(&ignored);
    }
    delete d_;
}

QString FleetRun::refusal() const
{
    return d_->refusal;
}

bool FleetRun::releaseReport()
{
    if (busy())
        return false;
    d_->stopping = true;
    d_->automatic = false;
    if (d_->source)
        d_->source->stop();
    d_->lock.reset();
    return true;
}

bool FleetRun::holdsReport() const
{
    return d_->lock && d_->refusal.isEmpty();
}

QList<int> FleetRun::unfinishedRows() const
{
    return d_->unfinished.keys();
}

void FleetRun::retryUnfinished()
{
    if (!d_->refusal.isEmpty())
        return;
    const QList<int> rows = d_->unfinished.keys();
    d_->unfinished.clear();
    for (int row : rows) {
        d_->rows[row].message.clear();
        // The operator checked the radio this bench was writing: the claim it left goes too. A row
        // released meanwhile and claimed by another bench stays that bench's.
        if (d_->claims)
            d_->claims->free(d_->jobs.at(row).key);
        d_->source->giveBack(row);
        emit rowChanged(row);
    }
}

void FleetRun::shareJob(SharedJob job)
{
    if (!job.active() || d_->claims)
        return;
    d_->claims = std::make_unique<SharedClaims>(std::move(job));
    d_->source->share(d_->claims.get());
    // A row this bench programmed before (or while the server was away) is done for every bench.
    for (qsizetype row = 0; row < d_->rows.size(); ++row)
        if (d_->rows.at(row).status == RowStatus::Done)
            d_->claims->done(d_->jobs.at(row).key);
}

const SharedJob *FleetRun::sharedJob() const
{
    return d_->claims ? &d_->claims->job() : nullptr;
}

bool FleetRun::rowElsewhere(int row) const
{
    return d_->elsewhere.contains(row);
}

int FleetRun::doneElsewhere() const
{
    return int(std::count(d_->elsewhere.begin(), d_->elsewhere.end(), true));
}

QList<int> FleetRun::heldElsewhere() const
{
    QList<int> rows;
    for (auto it = d_->elsewhere.begin(); it != d_->elsewhere.end(); ++it)
        if (!it.value())
            rows << it.key();
    return rows;
}

void FleetRun::recheckElsewhere()
{
    if (!d_->claims)
        return;
    for (int row : heldElsewhere()) {
        HeldRow holder;
        QString ignored;
        const auto state = d_->claims->job().store->state(d_->claims->job().name, d_->jobs.at(row).key, &holder, &ignored);
        if (state == SharedRowState::Done)
            onElsewhere(row, true, {});
        else if (state == SharedRowState::Held)
            onElsewhere(row, false, HolderText(holder));
        else if (state == SharedRowState::Free)
            onFreedElsewhere(row);
    }
}

void FleetRun::onFreedElsewhere(int row)
{
    // Released by an operator (or freed by the bench that held it): this bench may write it now,
    // and no one is to be told to release it.
    d_->elsewhere.remove(row);
    Private::Row &r = d_->rows[row];
    r.status = RowStatus::Pending;
    r.message.clear();
    d_->source->giveBack(row);
    // A run that had nothing left is told to finish again once the row is written here.
    if (!d_->stopping)
        d_->finishedSent = false;
    emit rowChanged(row);
}

QStringList FleetRun::unsentEnds() const
{
    QStringList labels;
    if (!d_->claims)
        return labels;
    for (const QString &key : d_->claims->unsent()) {
        for (const FleetJob &job : d_->jobs)
            if (job.key == key)
                labels << QStringLiteral("%1 %2").arg(job.account, job.terminalId).simplified();
    }
    return labels;
}

void FleetRun::onElsewhere(int row, bool done, const QString &holder)
{
    if (d_->dying)
        return;
    d_->elsewhere[row] = done;
    Private::Row &r = d_->rows[row];
    r.status = done ? RowStatus::Done : RowStatus::Pending;
    r.message = done ? DoneElsewhere : HeldElsewhere.arg(holder);
    r.port.clear();
    emit rowChanged(row);
}

QStringList FleetRun::unreported() const
{
    std::lock_guard lock(d_->reportMutex);
    return d_->unreported;
}

bool FleetRun::appendLine(const FleetReportLine &line, const QString &unreportedLabel)
{
    std::lock_guard lock(d_->reportMutex);
    QString error;
    if (d_->reportError.isEmpty() && AppendReportLine(d_->reportPath, line, &error))
        return true;
    if (d_->reportError.isEmpty()) {
        // Without its line a rerun would program this radio again: nothing more is started.
        d_->reportError = error.isEmpty() ? QStringLiteral("cannot append to %1").arg(d_->reportPath) : error;
        d_->source->halt();
        QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
    }
    if (!unreportedLabel.isEmpty())
        d_->unreported.append(unreportedLabel);
    return false;
}

int FleetRun::laneCount() const
{
    return int(d_->lanes.size());
}

QString FleetRun::lanePort(int lane) const
{
    return d_->ports.value(lane);
}

LaneState FleetRun::laneState(int lane) const
{
    return lane >= 0 && lane < d_->lanes.size() ? d_->lanes[lane].state : LaneState::Idle;
}

QString FleetRun::laneText(int lane) const
{
    return lane >= 0 && lane < d_->lanes.size() ? d_->lanes[lane].text : QString();
}

int FleetRun::rowCount() const
{
    return int(d_->jobs.size());
}

const FleetJob &FleetRun::job(int row) const
{
    return d_->jobs.at(row);
}

RowStatus FleetRun::rowStatus(int row) const
{
    return d_->rows.at(row).status;
}

QString FleetRun::rowMessage(int row) const
{
    return d_->rows.at(row).message;
}

QString FleetRun::rowPort(int row) const
{
    return d_->rows.at(row).port;
}

FleetRun::Totals FleetRun::totals() const
{
    Totals t;
    for (const Private::Row &row : d_->rows) {
        switch (row.status) {
        case RowStatus::Pending:
            ++t.pending;
            break;
        case RowStatus::Writing:
            ++t.writing;
            break;
        case RowStatus::Done:
            ++t.done;
            break;
        case RowStatus::Failed:
            ++t.failed;
            break;
        }
    }
    return t;
}

void FleetRun::setAutomatic(bool on)
{
    d_->automatic = on;
    if (on) {
        startAll();
        return;
    }
    for (auto &worker : d_->workers)
        worker->stopWatching();
}

bool FleetRun::automatic() const
{
    return d_->automatic;
}

void FleetRun::setWaits(WaitMode waits)
{
    d_->waits = waits;
    for (auto &worker : d_->workers)
        worker->setWaits(waits);
}

WaitMode FleetRun::waits() const
{
    return d_->waits;
}

bool FleetRun::startLane(int lane)
{
    if (lane < 0 || lane >= d_->lanes.size() || d_->stopping || d_->lanes[lane].active)
        return false;
    Private::Lane &l = d_->lanes[lane];
    if (d_->automatic) {
        if (!d_->source->anyLeft())
            return false;
        l.active = true;
        l.state = LaneState::WaitingForRadio;
        l.text.clear();
        d_->workers[size_t(lane)]->watch();
        emit laneChanged(lane);
        return true;
    }
    if (!d_->source->promise())
        return false;
    l.active = true;
    l.state = LaneState::Writing;
    l.text.clear();
    d_->workers[size_t(lane)]->programNext();
    emit laneChanged(lane);
    return true;
}

int FleetRun::startAll()
{
    int started = 0;
    for (int lane = 0; lane < laneCount(); ++lane)
        started += startLane(lane) ? 1 : 0;
    return started;
}

int FleetRun::idleLane() const
{
    if (d_->stopping)
        return -1;
    // A lane whose radio was refused waits for the operator to swap it: another goes first.
    int occupied = -1;
    for (int lane = 0; lane < laneCount(); ++lane) {
        if (d_->lanes[lane].active)
            continue;
        if (d_->lanes[lane].state != LaneState::Occupied)
            return lane;
        if (occupied < 0)
            occupied = lane;
    }
    return occupied;
}

bool FleetRun::laneBusy(int lane) const
{
    return lane >= 0 && lane < d_->lanes.size() && d_->lanes[lane].active;
}

void FleetRun::stop()
{
    if (d_->stopping)
        return;
    d_->stopping = true;
    d_->source->stop();
    for (auto &worker : d_->workers)
        worker->stopWatching();
    for (int lane = 0; lane < laneCount(); ++lane) {
        if (!d_->lanes[lane].active && d_->lanes[lane].state == LaneState::Idle) {
            d_->lanes[lane].state = LaneState::Stopped;
            emit laneChanged(lane);
        }
    }
    // Queued: whoever called stop() hears finished() only after it returns.
    QMetaObject::invokeMethod(this, [this] { checkFinished(); }, Qt::QueuedConnection);
}

bool FleetRun::stopping() const
{
    return d_->stopping;
}

bool FleetRun::busy() const
{
    return std::any_of(d_->lanes.begin(), d_->lanes.end(), [](const Private::Lane &l) { return l.active; });
}

bool FleetRun::reportHealthy(QString *error) const
{
    std::lock_guard lock(d_->reportMutex);
    if (error)
        *error = d_->reportError;
    return d_->reportError.isEmpty();
}

void FleetRun::onLaneState(int lane, LaneState state, const QString &text)
{
    if (d_->dying)
        return;
    Private::Lane &l = d_->lanes[lane];
    if (l.state == state && l.text == text)
        return;
    l.state = state;
    l.text = text;
    emit laneChanged(lane);
}

void FleetRun::onRowStarted(int lane, int row)
{
    if (d_->dying)
        return;
    Private::Row &r = d_->rows[row];
    if (r.status == RowStatus::Writing)
        return;
    r.status = RowStatus::Writing;
    r.port = d_->ports[lane];
    r.message.clear();
    emit rowChanged(row);
}

void FleetRun::onResult(int row, const FleetResult &result)
{
    if (d_->dying)
        return;
    Private::Row &r = d_->rows[row];
    r.status = result.done ? RowStatus::Done : RowStatus::Failed;
    r.port = result.port;
    // The window shows a port's cause below its message, as the main window's box does.
    r.message = result.done            ? QString()
                : result.messageAtPort ? WithCauseLine(result.message, result.portCause).replace(u'\n', u' ')
                                       : result.message;
    emit rowChanged(row);
    emit resultReady(result);
}

void FleetRun::onGivenBack(int row, const QString &why)
{
    if (d_->dying)
        return;
    Private::Row &r = d_->rows[row];
    r.status = RowStatus::Pending;
    r.message = why;
    emit rowChanged(row);
}

void FleetRun::onLaneEnded(int lane)
{
    if (d_->dying)
        return;
    Private::Lane &l = d_->lanes[lane];
    l.active = false;
    // A manual start refused for a radio that holds a row keeps saying so until the next start.
    const bool told = l.state == LaneState::Occupied && !d_->automatic;
    if (!told
        && (l.state == LaneState::WaitingForRadio || l.state == LaneState::Occupied
            || l.state == LaneState::Writing || l.state == LaneState::Idle)) {
        l.state = d_->stopping ? LaneState::Stopped : LaneState::Idle;
        l.text.clear();
    }
    emit laneChanged(lane);
    checkFinished();
}

void FleetRun::checkFinished()
{
    if (d_->dying || d_->finishedSent || busy())
        return;
    if (!d_->stopping && d_->source->anyLeft())
        return;
    d_->finishedSent = true;
    emit finished();
}

} // namespace xiema
