#include "fleet/fleet_run.h"

#include "fleet/fleet_lane.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_report_writer.h"
#include "fleet/fleet_row_source.h"
#include "radio/port_causes.h"
#include "radio/radio_number.h"
#include "records/record_keeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QThread>
#include <memory>
#include <vector>

namespace xiema {

namespace {

QString NumberKey(const QString &number)
{
    return NumberRowPrefix + number;
}

const QString AlreadyDone = QStringLiteral("报告中已完成 (already done in the report)");
const QString DoneElsewhere = QStringLiteral("其他工作台已写过这一行,跳过 (written by another bench: passed by)");
// The holder stays in both languages: the windows drop the English sentence, the command line keeps it.
const QString HeldElsewhere = QStringLiteral("%1 (held by another bench)");

} // namespace

// What the run tells one lane: each signal reaches the lane's slot on the lane's thread, queued.
class LaneControl : public QObject {
    Q_OBJECT
signals:
    void programNext();
    void watch();
    void stopWatching();
    void setWaits(xiema::WaitMode waits);
    void finish();
    void writeRowAgain(int row);
};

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
        // The row the radio on the lane holds part of, as the lane last read it.
        int partRow = -1;
    };
    // A lane, the thread it lives on, and what the run tells it through.
    struct Worker {
        std::unique_ptr<LaneControl> control;
        std::unique_ptr<QThread> thread;
        std::unique_ptr<FleetLane> lane;
    };

    QList<FleetJob> jobs;
    QStringList ports;
    QString reportPath;
    QList<Row> rows;
    QList<Lane> lanes;
    std::unique_ptr<SharedClaims> claims;
    std::unique_ptr<BenchShares> shares;
    // A shared job's rows done (true) or held (false) by another bench.
    QMap<int, bool> elsewhere;
    std::unique_ptr<FleetRowSource> source;
    std::unique_ptr<FleetReportWriter> report;
    // Declared last: destroyed first, while the rows and the report they use still exist.
    std::vector<Worker> workers;
    bool automatic = false;
    WaitMode waits = WaitMode::Fixed;
    bool stopping = false;
    bool finishedSent = false;
    bool dying = false;
    QString refusal;
    std::unique_ptr<ReportLock> lock;
    // Unfinished rows held back, with what the operator is told about each.
    QMap<int, QString> unfinished;
    QMap<int, QString> unfinishedOn; // by row: the port an unfinished row was being written on
    RecordKeeper *records = nullptr;
    // The radios' numbers written in this run or by earlier runs on the report: when and where.
    QHash<QString, Message> usedNumbers;
};

FleetRun::FleetRun(QList<FleetJob> jobs, QStringList ports, QString dealerPassword, QString reportPath,
                   RecordKeeper &records, QObject *parent)
    : QObject(parent), d_(new Private)
{
    d_->jobs = std::move(jobs);
    d_->ports = std::move(ports);
    d_->reportPath = std::move(reportPath);
    d_->lock = std::make_unique<ReportLock>(d_->reportPath);
    QString holder;
    if (!d_->lock->lock(&holder))
        d_->refusal = d_->lock->heldByAnother()
                          ? QStringLiteral("报告正被另一次批量写码使用 (the report is in use by another run): %1, held by %2")
                                .arg(QDir::toNativeSeparators(d_->reportPath), holder)
                          : QStringLiteral("无法建立报告的占用标记 (the report's lock file cannot be made): %1: %2")
                                .arg(QDir::toNativeSeparators(d_->reportPath) + QStringLiteral(".lock"),
                                     d_->lock->cause());
    // Done in an earlier run only when every part this plan names was written then.
    const QHash<QString, PartSet> done = DoneParts(d_->reportPath);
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
            if (const QString port = WritingPort(line.message); !port.isEmpty())
                d_->unfinishedOn.insert(int(d_->rows.size()), port);
        }
        d_->rows.append({already ? RowStatus::Done : RowStatus::Pending, message, {}});
    }
    d_->source = std::make_unique<FleetRowSource>(d_->jobs, taken);
    d_->records = &records;
    for (const ReportRecord &line : DoneLines(d_->reportPath))
        if (!line.serial.isEmpty())
            d_->usedNumbers.insert(line.serial, {QStringLiteral("报告中 %1 已写入 (第 %2 行)").arg(line.time, line.row),
                                                 QStringLiteral("written at %1 by this report's run (row %2)").arg(line.time, line.row)});
    if (!d_->refusal.isEmpty()) {
        d_->stopping = true;
        d_->source->stop();
    }
    d_->lanes.resize(d_->ports.size());

    d_->report = std::make_unique<FleetReportWriter>(d_->reportPath, *d_->source, records);
    // Without its line a rerun would program a radio again: nothing more is started.
    connect(d_->report.get(), &FleetReportWriter::failed, this, &FleetRun::stop, Qt::QueuedConnection);

    for (qsizetype k = 0; k < d_->ports.size(); ++k) {
        const int lane = int(k);
        Private::Worker worker;
        worker.control = std::make_unique<LaneControl>();
        worker.thread = std::make_unique<QThread>();
        worker.thread->setObjectName(QStringLiteral("lane ") + d_->ports[k]);
        worker.lane = std::make_unique<FleetLane>(d_->ports[k], dealerPassword, *d_->source, *d_->report);
        worker.lane->moveToThread(worker.thread.get());
        LaneControl *control = worker.control.get();
        FleetLane *l = worker.lane.get();
        connect(control, &LaneControl::programNext, l, &FleetLane::programNext);
        connect(control, &LaneControl::watch, l, &FleetLane::watch);
        connect(control, &LaneControl::stopWatching, l, &FleetLane::stopWatching);
        connect(control, &LaneControl::setWaits, l, &FleetLane::setWaits);
        connect(control, &LaneControl::finish, l, &FleetLane::finish);
        connect(control, &LaneControl::writeRowAgain, l, &FleetLane::writeRowAgain);
        connect(l, &FleetLane::partHeld, this, [this, lane](int row) {
            d_->lanes[lane].partRow = row;
            emit laneChanged(lane);
        });
        // Emitted on the lane's thread: each reaches this object on its own thread, queued; what is
        // still queued when this object goes is dropped with it.
        connect(l, &FleetLane::stateChanged, this,
                [this, lane](LaneState state, const QString &text) { onLaneState(lane, state, text); });
        connect(l, &FleetLane::rowStarted, this, [this, lane](int row) { onRowStarted(lane, row); });
        connect(l, &FleetLane::resultReady, this, &FleetRun::onResult);
        connect(l, &FleetLane::givenBack, this, &FleetRun::onGivenBack);
        connect(l, &FleetLane::elsewhere, this, &FleetRun::onElsewhere);
        connect(l, &FleetLane::ended, this, [this, lane] { onLaneEnded(lane); });
        worker.thread->start();
        d_->workers.push_back(std::move(worker));
    }
    // A plan the report already holds whole has nothing left to do.
    QMetaObject::invokeMethod(this, [this] { checkFinished(); }, Qt::QueuedConnection);
}

FleetRun::~FleetRun()
{
    d_->source->stop();
    // Each lane ends its thread once its radio in progress is done, and that radio's result is in
    // the report by then, or a rerun would write the row to another radio. A lane never waits for
    // this thread, which is blocked here meanwhile.
    for (auto &worker : d_->workers)
        emit worker.control->finish();
    for (auto &worker : d_->workers)
        worker.thread->wait();
    d_->workers.clear();
    // What the lanes said last is still queued here: nobody is told any more.
    d_->dying = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (d_->claims)
        (void)d_->claims->flush();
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
        // The operator checked the radio this bench was writing: the claim it left is taken over
        // when the row is written again, and until then no other bench takes the row. A row
        // released meanwhile and claimed by another bench stays that bench's.
        if (d_->claims)
            d_->claims->carryOver(d_->jobs.at(row).key);
        // The radio it began on is the one to finish it: on the port it was interrupted on.
        if (d_->unfinishedOn.contains(row))
            d_->source->reserve(row, d_->unfinishedOn.value(row));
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
    d_->report->nameRecords(d_->claims->job().name);
    d_->shares = std::make_unique<BenchShares>(d_->claims->job());
    connect(d_->shares.get(), &BenchShares::changed, this, &FleetRun::benchSharesChanged);
    // A row this bench programmed before (or while the server was away) is done for every bench.
    for (qsizetype row = 0; row < d_->rows.size(); ++row)
        if (d_->rows.at(row).status == RowStatus::Done)
            d_->claims->done(d_->jobs.at(row).key);
}

const SharedJob *FleetRun::sharedJob() const
{
    return d_->claims ? &d_->claims->job() : nullptr;
}

QList<BenchDone> FleetRun::benchShares() const
{
    return d_->shares ? d_->shares->shares() : QList<BenchDone>();
}

void FleetRun::askBenchShares()
{
    if (d_->shares)
        d_->shares->refresh();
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
    if (!d_->claims || heldElsewhere().isEmpty())
        return;
    // The job's rows in one query, whatever the number held.
    QString ignored;
    const auto rows = d_->claims->job().store->rows(d_->claims->job().name, {}, &ignored);
    if (!rows)
        return;
    QHash<QString, SharedRow> byKey;
    for (const SharedRow &shared : *rows)
        byKey.insert(shared.holder.row, shared);
    for (int row : heldElsewhere()) {
        const auto found = byKey.constFind(d_->jobs.at(row).key);
        if (found == byKey.constEnd())
            onFreedElsewhere(row);
        else if (found->state == SharedRowState::Done)
            onElsewhere(row, true, {});
        else
            onElsewhere(row, false, HolderText(found->holder));
    }
}

void FleetRun::releasedByRadio(int row, bool done)
{
    if (!d_->claims || row < 0 || row >= rowCount())
        return;
    // The hold as last read is the bench's that no longer holds it: the next claim asks the server.
    d_->claims->forgetHeld(d_->jobs.at(row).key);
    if (done)
        onElsewhere(row, true, {});
    else if (d_->elsewhere.contains(row))
        onFreedElsewhere(row);
}

void FleetRun::onFreedElsewhere(int row)
{
    // Released by an operator (or freed by the bench that held it): this bench may write it now,
    // and no one is to be told to release it.
    d_->elsewhere.remove(row);
    if (d_->claims)
        d_->claims->forgetHeld(d_->jobs.at(row).key);
    Private::Row &r = d_->rows[row];
    r.status = RowStatus::Pending;
    r.message.clear();
    d_->source->giveBack(row);
    // A run that had nothing left is told to finish again once the row is written here.
    if (!d_->stopping)
        d_->finishedSent = false;
    emit rowChanged(row);
}

Result<void, QString> FleetRun::tellEnds()
{
    if (!d_->claims)
        return {};
    return d_->claims->flush();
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

QList<UnreportedRadio> FleetRun::unreported() const
{
    return d_->report->unreported();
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
        emit worker.control->stopWatching();
}

bool FleetRun::automatic() const
{
    return d_->automatic;
}

void FleetRun::setWaits(WaitMode waits)
{
    d_->waits = waits;
    for (auto &worker : d_->workers)
        emit worker.control->setWaits(waits);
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
        emit d_->workers[size_t(lane)].control->watch();
        emit laneChanged(lane);
        return true;
    }
    // A radio that needs its number is not even read before it is scanned.
    if (d_->source->awaitsNumber(d_->ports[lane]))
        return false;
    if (!d_->source->promise())
        return false;
    l.active = true;
    l.state = LaneState::Writing;
    l.text.clear();
    emit d_->workers[size_t(lane)].control->programNext();
    emit laneChanged(lane);
    return true;
}

int FleetRun::lanePartRow(int lane) const
{
    return lane >= 0 && lane < d_->lanes.size() ? d_->lanes[lane].partRow : -1;
}

bool FleetRun::writeRowAgain(int lane)
{
    // A run stopping still finishes the round the operator began on this radio: the command
    // line's input may end with the line that found it.
    if (lane < 0 || lane >= d_->lanes.size() || !d_->refusal.isEmpty())
        return false;
    Private::Lane &l = d_->lanes[lane];
    const int row = l.partRow;
    if (row < 0 || row >= d_->rows.size() || d_->rows[row].status == RowStatus::Done
        || d_->rows[row].status == RowStatus::Writing || (l.active && !d_->automatic))
        return false;
    l.partRow = -1;
    if (!l.active) {
        l.active = true;
        l.state = LaneState::Writing;
        l.text.clear();
    }
    emit d_->workers[size_t(lane)].control->writeRowAgain(row);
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
    // A row interrupted on a port waits for the radio put back there: that lane goes first.
    for (int lane = 0; lane < laneCount(); ++lane)
        if (!d_->lanes[lane].active && d_->source->reservedFor(d_->ports[lane]))
            return lane;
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
        emit worker.control->stopWatching();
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

Result<void, QString> FleetRun::reportHealthy() const
{
    return d_->report->healthy();
}

void FleetRun::onLaneState(int lane, LaneState state, const QString &text)
{
    if (d_->dying)
        return;
    Private::Lane &l = d_->lanes[lane];
    if (l.state == state && l.text == text)
        return;
    // Another state than waiting for the operator's word: the radio with part of a row is gone,
    // or being written.
    if (state != LaneState::Occupied)
        l.partRow = -1;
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
    if (const QString number = d_->source->numberOf(row); !number.isEmpty()) {
        d_->jobs[row].serial = number;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d_->usedNumbers.insert(number, {QStringLiteral("本次 %1 在 %2 上写入 (第 %3 行)").arg(now, d_->ports[lane]).arg(d_->jobs[row].line),
                                        QStringLiteral("written at %1 on %2 in this run (row %3)")
                                            .arg(now, d_->ports[lane])
                                            .arg(d_->jobs[row].line)});
    }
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
    // Only a radio done is programmed: one that failed may be scanned again (its row, in a sheet of
    // numbers, stays failed until the rerun), as a rerun with this report and the records allow.
    if (const QString number = d_->source->numberOf(row); !result.done && !number.isEmpty())
        d_->usedNumbers.remove(number);
    // The number's claim closes with its radio done; a failed radio keeps it held here.
    if (const QString number = d_->source->numberOf(row); d_->claims && result.done && !number.isEmpty()) {
        const SharedJob &job = d_->claims->job();
        QString ignored;
        job.store->finish(job.name, NumberKey(number), job.bench, true, &ignored);
    }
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
    // By hand a scan belongs to the one start it made: a lane that took no row with it (the radio
    // holds a row, the port could not be opened) lets the number go, so it can be scanned again.
    if (!d_->automatic)
        d_->source->setNumber(d_->ports[lane], {});
    // A manual start refused for a radio that holds a row keeps saying so until the next start.
    const bool told = l.state == LaneState::Occupied && !d_->automatic;
    if (!told
        && (l.state == LaneState::WaitingForRadio || l.state == LaneState::WaitingForScan || l.state == LaneState::Occupied
            || l.state == LaneState::Writing || l.state == LaneState::Idle)) {
        l.state = d_->stopping ? LaneState::Stopped : LaneState::Idle;
        l.text.clear();
    }
    emit laneChanged(lane);
    checkFinished();
}

void FleetRun::requireNumbers(bool on)
{
    d_->source->requireNumbers(on);
}

bool FleetRun::numbersRequired() const
{
    return d_->source->numbersRequired();
}

bool FleetRun::numbered() const
{
    return d_->source->numbered();
}

Message FleetRun::numberRefusal(int lane, const QString &text) const
{
    Message why;
    const std::optional<RadioNumber> number = ParseRadioNumber(text, &why);
    if (!number)
        return why;
    const QString &n = number->text;
    for (int other = 0; other < laneCount(); ++other)
        if (d_->source->numberFor(d_->ports[other]) == n)
            return {QStringLiteral("机身号 %1 已扫给 %2").arg(n, d_->ports[other]),
                    QStringLiteral("radio number %1 is already scanned for %2").arg(n, d_->ports[other])};
    // Taken on a lane a moment ago: its row has not been told here yet. A row that failed with it
    // does not count: that radio may be scanned again.
    int writing = -1;
    for (int r = 0; r < int(d_->rows.size()) && writing < 0; ++r)
        if (d_->rows[r].status != RowStatus::Failed && d_->source->numberOf(r) == n)
            writing = r;
    if (writing >= 0 && !d_->usedNumbers.contains(n))
        return {QStringLiteral("机身号 %1 正在写入 (第 %2 行)").arg(n).arg(d_->jobs[writing].line),
                QStringLiteral("radio number %1 is being written (row %2)").arg(n).arg(d_->jobs[writing].line)};
    if (const auto used = d_->usedNumbers.constFind(n); used != d_->usedNumbers.constEnd())
        return {QStringLiteral("机身号 %1 已写过: %2").arg(n, used->zh),
                QStringLiteral("radio number %1 was programmed already: %2").arg(n, used->en)};
    if (d_->source->numbered()) {
        const int row = d_->source->rowOfNumber(n);
        if (row < 0)
            return {QStringLiteral("机身号 %1 不在表格中").arg(n), QStringLiteral("radio number %1 is not in the rows").arg(n)};
        if (d_->rows[row].status != RowStatus::Pending || d_->unfinished.contains(row) || d_->elsewhere.contains(row))
            return {QStringLiteral("机身号 %1 的行 (第 %2 行) 不在待写入中: %3")
                        .arg(n)
                        .arg(d_->jobs[row].line)
                        .arg(d_->rows[row].message.isEmpty() ? QStringLiteral("已写过或正在写入") : d_->rows[row].message),
                    QStringLiteral("radio number %1's row (row %2) is not waiting to be written").arg(n).arg(d_->jobs[row].line)};
    }
    // A radio written by any earlier run or bench that kept its record here.
    RecordQuery query;
    query.serial = n;
    query.done = true;
    if (const auto found = d_->records->store().find(query, 0, 1); found && !found->isEmpty()) {
        const RadioRecord &r = found->first();
        const QString when = r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString where = QStringLiteral("%1 %2%3").arg(r.bench, r.port, r.job.isEmpty() ? QString() : u' ' + r.job + u' ' + r.row);
        return {QStringLiteral("机身号 %1 已于 %2 在 %3 写过").arg(n, when, where),
                QStringLiteral("radio number %1 was programmed at %2 on %3").arg(n, when, where)};
    }
    Q_UNUSED(lane);
    return {};
}

bool FleetRun::scan(int lane, const QString &text, Message *refusal)
{
    Message why;
    if (lane < 0 || lane >= laneCount() || d_->stopping)
        why = {QStringLiteral("没有等待扫码的串口"), QStringLiteral("no port is waiting for a number")};
    else
        why = numberRefusal(lane, text);
    const QString number = NormalRadioNumber(text);
    if (why.isEmpty() && d_->claims)
        why = claimNumber(lane, number);
    if (why.isEmpty()) {
        const QString &port = d_->ports[lane];
        d_->source->setNumber(port, number);
        // By hand the scan starts the lane; a watching lane takes it for the next radio that comes.
        if (!d_->automatic && !startLane(lane)) {
            d_->source->setNumber(port, {});
            why = {QStringLiteral("%1 现在不能开始").arg(port), QStringLiteral("%1 cannot start now").arg(port)};
        }
    }
    if (refusal)
        *refusal = why;
    if (why.isEmpty())
        emit laneChanged(lane);
    return why.isEmpty();
}

Message FleetRun::claimNumber(int lane, const QString &number)
{
    const SharedJob &job = d_->claims->job();
    QString error;
    const QString key = NumberKey(number);
    const ClaimAnswer answer = job.store->claim(job.name, key, job.bench, QStringLiteral("机身号, %1").arg(d_->ports[lane]), &error);
    if (answer == ClaimAnswer::Claimed)
        return {};
    if (answer == ClaimAnswer::Unreachable)
        return {QStringLiteral("无法连接共享任务服务器, 机身号 %1 未领取: %2").arg(number, error),
                QStringLiteral("the shared job's server cannot be reached, radio number %1 not claimed: %2").arg(number, error)};
    HeldRow holder;
    const auto state = job.store->state(job.name, key, &holder, &error);
    // Held by this bench: scanned here before and not written (a run stopped, a port that failed).
    if (answer == ClaimAnswer::Held && state == SharedRowState::Held && holder.bench == job.bench)
        return {};
    const QString who = holder.bench.isEmpty() ? QStringLiteral("?") : holder.bench;
    const QString since = holder.since.isValid() ? holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    return {QStringLiteral("机身号 %1 已在共享任务中由工作台 %2 使用 %3").arg(number, who, since).trimmed(),
            QStringLiteral("radio number %1 was used in the shared job by bench %2 %3").arg(number, who, since).trimmed()};
}

QString FleetRun::laneNumber(int lane) const
{
    return lane >= 0 && lane < laneCount() ? d_->source->numberFor(d_->ports[lane]) : QString();
}

bool FleetRun::laneAwaitsNumber(int lane) const
{
    if (lane < 0 || lane >= laneCount() || d_->stopping || !d_->source->numbersRequired())
        return false;
    if (d_->automatic)
        return d_->lanes[lane].active && d_->source->awaitsNumber(d_->ports[lane]);
    return !d_->lanes[lane].active;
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

#include "fleet_run.moc"
