#pragma once
// One port of a fleet run: a worker that lives on a thread of its own, with its own serial
// component and event loop, and programs the radio it is told to, or, watching, each radio that
// appears on its port. It tells the run what it does through its signals.
#include "fleet/fleet_job.h"
#include "fleet/fleet_row_source.h"
#include "fleet/fleet_types.h"
#include "fleet/fleet_holding.h"
#include "radio/radio_link.h"
#include "radio/radio_probe.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QElapsedTimer;

namespace xiema {

class FleetReportWriter;

class FleetLane : public QObject {
    Q_OBJECT
public:
    // The rows and the report are shared with the other lanes; both take calls from any thread.
    FleetLane(QString port, QString dealerPassword, FleetRowSource &rows, FleetReportWriter &report);
    ~FleetLane() override;

    const QString &port() const { return port_; }

public slots:
    // Commands for an idle lane, one at a time (the next once ended() came): read the radio on the
    // port and, unless it holds a row of the run already, program it with the next row; or wait
    // for radios to appear.
    void programNext();
    void watch();
    // Writes this row on the radio on the port, which holds part of it (partHeld): the operator
    // checked it. While watching, the lane takes it up at its next look at the port.
    void writeRowAgain(int row);
    // These arrive while a command is in progress too (the lane's waits run its event loop): a
    // watching lane ends after the radio in progress, without waiting for it to go.
    void stopWatching();
    // The waits after each frame for the radios programmed from now on.
    void setWaits(xiema::WaitMode waits);
    // No more commands: once the radio in progress is done the lane ends its thread's event loop.
    void finish();

signals:
    void stateChanged(xiema::LaneState state, const QString &text);
    void rowStarted(int row);
    // The radio's result; its line is in the report by then.
    void resultReady(int row, const xiema::FleetResult &result);
    // A row taken and not written, since its port could not be opened: it waits again.
    void givenBack(int row, const QString &why);
    // A shared job's row this bench does not write: done by another bench, or held by one
    // (holder says which, and since when).
    void elsewhere(int row, bool done, const QString &holder);
    // The radio on the port holds part of this row (and no other): the operator decides whether
    // it is written again on it (writeRowAgain()).
    void partHeld(int row);
    // The lane finished what it was told (a radio, or watching) and takes a new command.
    void ended();

private:
    // Made on the lane's thread, so that its port, notifiers and timers belong to that thread's loop.
    RadioLink &link();
    // Runs a command unless one is in progress; then says it ended, and leaves when told to.
    template <typename Work>
    void command(Work work);
    void leave();
    void programRound();
    // False when the row went back to the rows: nothing was written to the radio. *done: the
    // radio holds the whole row.
    bool programOne(int row, const FleetJob &job, bool *done = nullptr);
    void watchPort();
    // What the watch knows of the radio on the port between probes.
    struct Watch;
    // After a step of the watch: on to its next step with this radio, round again to the next
    // probe (the step waited as it needed to), or the watch is over.
    enum class WatchStep { On, Again, Done };
    ProbeRead probeOnWatch(const Watch &w);
    // A radio that answered the probe is looked at; silence or a refusal says what the port holds.
    WatchStep hearProbe(Watch &w, ProbeAnswer answer, const QElapsedTimer &sinceProbe);
    // Whether the radio that answered takes the next row: not one that holds a row or part of one,
    // nor one waiting for its scan.
    WatchStep lookAtRadio(Watch &w, const ProbeRead &probe, const QElapsedTimer &sinceProbe);
    WatchStep writeNextRow(Watch &w);
    void waitForNextProbe(const QElapsedTimer &sinceProbe);
    // The row the operator said to write again, if any; *done: the radio holds it whole.
    bool programAgain(bool *done = nullptr);
    // What reading the radio on the port showed before a row is taken for it: a radio that
    // already holds a row of the run (programmed in an earlier round, or come back) is never
    // written; a port that cannot be used takes no row.
    // A radio that holds part of a row (HoldsPart) waits for the operator; one that refused
    // every login or did not answer (NoAnswer) takes no row either.
    enum class Check { Free, HoldsRow, HoldsPart, PortUnavailable, NoAnswer };
    // What the lane says of a PortUnavailable or a NoAnswer goes with it.
    struct Checked {
        Check check;
        QString why;
    };
    Checked checkRadio();
    // What the fields read show; a HoldsPart names the row in partRow_.
    Check judge(const HeldFields &held);
    // What a radio here is told when the only row left was interrupted on another port; empty
    // when none is.
    QString reservedText() const;
    QString partText() const;
    // What a probe's reads found: the radio holds a row (all or part), or holds none; nothing
    // when the reads got no whole reply.
    std::optional<Check> checkProbeRead(const ProbeRead &probe);
    // Tells the lane's state; tellOnce() only when it differs from the state told last.
    void tell(LaneState state, const QString &text);
    void tellOnce(LaneState state, const QString &text);
    // The row taken, once a shared job's server gave it to this bench (rows done or
    // held elsewhere are passed by); nothing when no row is left; why, when the server could not
    // be asked (the lane then says so).
    Result<std::optional<FleetRowSource::Taken>, QString> claimed(std::optional<FleetRowSource::Taken> taken,
                                                                  bool promised = false);
    // Tells a shared job's server how the row ended.
    void endClaim(const FleetJob &job, const FleetResult *result);
    // Waits up to ms while the lane keeps watching; false as soon as it should not.
    bool pause(int ms);
    bool keepWatching() const;

    const QString port_;
    const QString dealerPassword_;
    FleetRowSource &rows_;
    FleetReportWriter &report_;
    std::unique_ptr<RadioLink> link_;

    // Only the lane's thread touches these: the slots that change them while a command is in
    // progress run inside its waits.
    bool busy_ = false;
    bool watching_ = false;
    bool finishing_ = false;
    WaitMode waits_ = WaitMode::Fixed;
    // The row the radio last read holds part of, and the row to write again on it.
    int partRow_ = -1;
    int againRow_ = -1;
    // The last row written stopped on another radio than the one it began on.
    bool otherRadio_ = false;
    // The state last told by tell().
    // Whether the lane last said a radio on its cable waits for its number.
    bool waitsForScan() const;
    std::optional<std::pair<LaneState, QString>> told_;
};

} // namespace xiema
