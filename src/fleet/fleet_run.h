#pragma once
// A fleet run: the plan's rows programmed on one or more ports at once. Each port is a lane with
// its own thread, serial component and event loop, so that no lane waits on another's waits; a
// row goes to exactly one radio, and the report is appended and synced after every radio.
#include "fleet/bench_shares.h"
#include "fleet/fleet_job.h"
#include "fleet/fleet_types.h"
#include "radio/messages.h"
#include "radio/radio_link.h"
#include "fleet/shared_claims.h"

#include <QObject>
#include <QList>
#include <QStringList>

namespace xiema {

class RecordKeeper;

class FleetRun : public QObject {
    Q_OBJECT
public:
    // Rows whose key the report already lists as done start as Done and are never written again.
    // Each radio's record goes to `records`, which must outlive the run.
    FleetRun(QList<FleetJob> jobs, QStringList ports, QString dealerPassword, QString reportPath,
             RecordKeeper &records, QObject *parent = nullptr);
    // Stops, and waits for the radios in progress to finish or fail.
    ~FleetRun() override;

    // Why the run cannot start at all (another run holds the report); empty when it can.
    QString refusal() const;
    // Ends an idle run's hold on its report, so another run (a command-line batch) may use it; the
    // rows and lanes keep what they showed, and no radio is started here again. False while busy.
    bool releaseReport();
    bool holdsReport() const;
    // Rows whose "being written" line in the report has no result: an earlier run ended while
    // writing them, and the radio it wrote may hold them. They wait until retryUnfinished().
    QList<int> unfinishedRows() const;
    // The operator checked those radios: the rows are handed out again.
    void retryUnfinished();

    // A job shared with other benches through a server: each row is claimed there before its
    // radio is written. Called once, before any lane starts; rows the report holds as done are
    // told to the server as done.
    void shareJob(SharedJob job);
    const SharedJob *sharedJob() const;
    // A shared job's rows this bench did not write: done by another bench (their status is
    // Done), or held by one (Pending, with who holds them as the message).
    bool rowElsewhere(int row) const;
    int doneElsewhere() const;
    QList<int> heldElsewhere() const;
    // Asks the server again about the rows held elsewhere (a bench may have finished them since,
    // or an operator released them: those are handed out here again).
    void recheckElsewhere();
    // An operator released a row another bench held, on the word of its radio (ReleaseByRadio):
    // done, it is passed by for good; free, it is handed out again. Nothing is asked of the server.
    void releasedByRadio(int row, bool done);
    // A shared job's rows done by each bench (this one included), as the server last counted
    // them; askBenchShares() asks it again, at most once a second (benchSharesChanged() comes
    // with a new count). Empty until it answered, and when the job is this bench's alone.
    QList<BenchDone> benchShares() const;
    void askBenchShares();
    // A shared job's rows whose end the server has not heard (it was away): told at the next claim.
    QStringList unsentEnds() const;
    // Tells the server those ends now; why not, while it cannot be reached.
    Result<void, QString> tellEnds();

    int laneCount() const;
    QString lanePort(int lane) const;
    LaneState laneState(int lane) const;
    // The lane's step while writing ("主要设置", "APN", "GPS"), the row it wrote, or the message of a failure.
    QString laneText(int lane) const;

    int rowCount() const;
    const FleetJob &job(int row) const;
    RowStatus rowStatus(int row) const;
    QString rowMessage(int row) const;
    QString rowPort(int row) const;

    struct Totals {
        int pending = 0, writing = 0, done = 0, failed = 0;
    };
    Totals totals() const;

    // Automatic: an idle lane starts its next radio when one appears on its port (the port comes,
    // or a radio answers the login probe), and after a radio waits for it to go away.
    void setAutomatic(bool on);
    bool automatic() const;
    // The waits after each frame for the radios started from now on (fixed unless told).
    void setWaits(WaitMode waits);
    WaitMode waits() const;
    // Reads the radio on the lane and, unless it holds a row of this run already, starts the
    // next pending row on it (in automatic mode: sets the lane waiting for its radio); false when
    // the lane is busy, the run is stopping, or no row is left.
    bool startLane(int lane);
    // The row whose part the radio on the lane holds (the lane will not write another row on it),
    // or -1; writeRowAgain(): the operator checked it, and that row is written on it again.
    int lanePartRow(int lane) const;
    bool writeRowAgain(int lane);
    // startLane for every idle lane (by hand: no more than rows are left); the number started.
    int startAll();
    // The first idle lane, one whose radio was refused last; or -1.
    int idleLane() const;
    // The lane is writing, or in automatic mode watching its port; startLane() refuses it meanwhile.
    bool laneBusy(int lane) const;
    // No radio is started any more; those in progress (a lane started by hand reading its radio
    // included) finish (or fail), then finished() comes.
    void stop();
    bool stopping() const;
    // Some lane is writing (or, in automatic mode, waiting for a radio).
    bool busy() const;
    // Fails with the reason once the report could not be appended to; the run then stops, since a
    // radio missing from the report would be programmed again by a rerun.
    Result<void, QString> reportHealthy() const;
    // The radios whose results could not go into the report ("acc002 502 on ttyUSB1: done").
    QList<UnreportedRadio> unreported() const;

    // The radios' own numbers (机身号). With numbers required, or rows that carry them, each radio
    // is written only after its number is scanned for its lane: by hand, the scan starts the lane;
    // automatic, it belongs to the next radio put on that lane's cable. A number is refused before
    // any frame when it is unsound, already waiting on a lane, already written in this run, the
    // report or the records, or (rows with numbers) not in the rows.
    void requireNumbers(bool on);
    bool numbersRequired() const;
    bool numbered() const;
    Message numberRefusal(int lane, const QString &text) const;
    bool scan(int lane, const QString &text, Message *refusal = nullptr);
    QString laneNumber(int lane) const;
    // The lane waits for a number: idle by hand, or watching with none set.
    bool laneAwaitsNumber(int lane) const;

signals:
    void rowChanged(int row);
    void laneChanged(int lane);
    void resultReady(const xiema::FleetResult &result);
    void benchSharesChanged();
    // After stop(), or when no row is left, once every lane is idle.
    void finished();

private:
    // The lanes' signals, queued from each lane's thread to this object's.
    void onLaneState(int lane, LaneState state, const QString &text);
    void onRowStarted(int lane, int row);
    void onResult(int row, const FleetResult &result);
    void onGivenBack(int row, const QString &why);
    void onElsewhere(int row, bool done, const QString &holder);
    void onFreedElsewhere(int row);
    void onLaneEnded(int lane);
    // A shared job: the number claimed for this bench; why not when it cannot be.
    Message claimNumber(int lane, const QString &number);
    void checkFinished();

    struct Private;
    Private *d_;
};

} // namespace xiema
