#include "fleet_run.h"

#include "fleet_lane.h"
#include "fleet_report.h"
#include "port_causes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <memory>
#include <vector>

namespace xiema {

namespace {

const QString AlreadyDone = QStringLiteral("报告中已完成 (already done in the report)");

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
    std::unique_ptr<FleetRowSource> source;
    // Declared last: destroyed (joined) first, while everything their hooks reach still exists.
    std::vector<std::unique_ptr<FleetLane>> workers;
    bool automatic = false;
    bool stopping = false;
    bool finishedSent = false;
    bool dying = false;
    QString reportError;
};

FleetRun::FleetRun(QList<FleetJob> jobs, QStringList ports, QString dealerPassword, QString reportPath, QObject *parent)
    : QObject(parent), d_(new Private)
{
    d_->jobs = std::move(jobs);
    d_->ports = std::move(ports);
    d_->reportPath = std::move(reportPath);
    // Done in an earlier run only when every part this plan names was written then.
    const QHash<QString, QSet<QString>> done = DoneParts(d_->reportPath);
    QList<bool> taken;
    for (const FleetJob &job : d_->jobs) {
        const bool already = DoneBefore(done, job.key, job.main.has_value(), job.apn.has_value(), job.gps.has_value());
        taken << already;
        d_->rows.append({already ? RowStatus::Done : RowStatus::Pending, already ? AlreadyDone : QString(), {}});
    }
    d_->source = std::make_unique<FleetRowSource>(d_->jobs, taken);
    d_->lanes.resize(d_->ports.size());

    for (qsizetype k = 0; k < d_->ports.size(); ++k) {
        const int lane = int(k);
        // Every hook runs on the lane's thread and only posts to this object's thread; posts still
        // queued when this object goes are dropped with it.
        FleetLane::Hooks hooks;
        hooks.state = [this, lane](LaneState state, const QString &text) {
            QMetaObject::invokeMethod(this, [this, lane, state, text] { onLaneState(lane, state, text); },
                                      Qt::QueuedConnection);
        };
        hooks.rowStarted = [this, lane](int row) {
            QMetaObject::invokeMethod(this, [this, lane, row] { onRowStarted(lane, row); }, Qt::QueuedConnection);
        };
        hooks.result = [this](int row, const FleetResult &result) {
            QMetaObject::invokeMethod(this, [this, row, result] { onResult(row, result); }, Qt::QueuedConnection);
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
    delete d_;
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
    const auto taken = d_->source->take();
    if (!taken)
        return false;
    l.active = true;
    l.state = LaneState::Writing;
    l.text.clear();
    d_->workers[size_t(lane)]->program(taken->row, taken->job);
    onRowStarted(lane, taken->row);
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
    for (int lane = 0; lane < laneCount(); ++lane) {
        if (!d_->lanes[lane].active)
            return lane;
    }
    return -1;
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
    const FleetJob &job = d_->jobs[row];
    Private::Row &r = d_->rows[row];
    r.status = result.done ? RowStatus::Done : RowStatus::Failed;
    r.port = result.port;
    // The window shows a port's cause below its message, as the main window's box does.
    r.message = result.done            ? QString()
                : result.messageAtPort ? WithCauseLine(result.message, result.portCause).replace(u'\n', u' ')
                                       : result.message;

    FleetReportLine line;
    line.time = QDateTime::currentDateTime();
    line.account = job.account;
    line.id = job.terminalId;
    line.main = PartStep(result, QStringLiteral("main"), job.main.has_value());
    line.apn = PartStep(result, QStringLiteral("apn"), job.apn.has_value());
    line.gps = PartStep(result, QStringLiteral("gps"), job.gps.has_value());
    QString error;
    if (!AppendReportLine(d_->reportPath, line, &error) && d_->reportError.isEmpty()) {
        // Without its line a rerun would program this radio again: nothing more is started.
        d_->reportError = error.isEmpty() ? QStringLiteral("cannot append to %1").arg(d_->reportPath) : error;
        if (!d_->dying)
            stop();
    }
    if (d_->dying)
        return;
    emit rowChanged(row);
    emit resultReady(result);
}

void FleetRun::onLaneEnded(int lane)
{
    if (d_->dying)
        return;
    Private::Lane &l = d_->lanes[lane];
    l.active = false;
    if (l.state == LaneState::WaitingForRadio || l.state == LaneState::Occupied || l.state == LaneState::Writing
        || l.state == LaneState::Idle) {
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
