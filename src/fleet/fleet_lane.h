#pragma once
// One port of a fleet run: a thread with its own serial component that programs the radios it is
// handed, or, automatically, each radio that appears on its port; and the rows the lanes share.
#include "fleet_job.h"
#include "fleet_types.h"
#include "memory_map.h"
#include "radio_link.h"
#include "shared_claims.h"

#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace xiema {

class RadioLink;

// Hands each row to exactly one lane, whichever thread asks; once stopped it hands out nothing
// but the rows promised to lanes started by hand before.
class FleetRowSource {
public:
    // Rows marked taken (already done) are never handed out.
    FleetRowSource(QList<FleetJob> jobs, QList<bool> taken);

    struct Taken {
        int row;
        FleetJob job;
    };
    std::optional<Taken> take();
    // A lane started by hand is promised a row before it reads its radio: it then takes the row
    // (takePromised), or gives the promise back (release) when the radio must not be written.
    bool promise();
    std::optional<Taken> takePromised();
    void release();
    // A row taken but not written (its port could not be opened) waits again for the next radio.
    void giveBack(int row);
    // Rows left that are not promised.
    bool anyLeft() const;
    int left() const;
    // Whether a row already handed out (done, failed or being written) has this account or this
    // terminal ID: a radio that holds one must not be given another row.
    bool handedOut(const QString &account, const QString &terminalId) const;
    // What the rows name: the main settings (with the account), the GPS (with the terminal ID).
    bool namesMain() const;
    bool namesGps() const;
    // A shared job: each row is claimed on the server before its radio is written.
    void share(SharedClaims *claims) { claims_ = claims; }
    SharedClaims *claims() const { return claims_; }
    // No more rows, but those promised; halt(): none at all (the report cannot be written).
    void stop();
    void halt();
    bool stopped() const;

private:
    std::optional<Taken> takeLocked();

    mutable std::mutex mutex_;
    const QList<FleetJob> jobs_;
    QList<bool> taken_;
    int promised_ = 0;
    SharedClaims *claims_ = nullptr;
    bool stopped_ = false;
    bool halted_ = false;
};

// How the radio on a port answered a lone login frame.
enum class ProbeAnswer { NoPort, Silent, Acknowledged, Refused };

// Opens the port, sends the login, waits briefly for an answer and closes the port again, so the
// write that follows finds it free. Runs on the calling thread's event loop.
ProbeAnswer ProbeRadio(RadioLink &link, const QString &port, const QString &dealerPassword);

struct ProbeRead {
    ProbeAnswer answer = ProbeAnswer::NoPort;
    // The block as read after an acknowledged login; empty when the radio sent no whole reply.
    QString reply;
};
// ProbeRadio that, once the login is acknowledged, also reads the block (in the same session, so
// a radio swapped a moment ago is told apart from the one before). waitAfterLoginMs: the pause
// before the read for a radio that needs time after its acknowledgement; 0 reads at once.
ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword, mem::Block block,
                            int waitAfterLoginMs);

class FleetLane {
public:
    // Called on the lane's thread; each must only hand its values over to another thread.
    struct Hooks {
        std::function<void(LaneState state, const QString &text)> state;
        std::function<void(int row)> rowStarted;
        // Before the radio's first frame: the row's "being written" line goes into the report;
        // false when it could not, and the radio is then not written.
        std::function<bool(int row)> begin;
        // The radio's result; it is in the report when this returns.
        std::function<void(int row, const FleetResult &result)> result;
        // A row taken and not written, since its port could not be opened: it waits again.
        std::function<void(int row, const QString &why)> givenBack;
        // A shared job's row this bench does not write: done by another bench, or held by one
        // (holder says which, and since when).
        std::function<void(int row, bool done, const QString &holder)> elsewhere;
        // The lane finished what it was told (a radio, or watching) and takes a new command.
        std::function<void()> ended;
    };

    FleetLane(QString port, QString dealerPassword, FleetRowSource &rows, Hooks hooks);
    // Lets the radio in progress finish, then ends the thread and waits for it.
    ~FleetLane();
    FleetLane(const FleetLane &) = delete;
    FleetLane &operator=(const FleetLane &) = delete;

    // Commands for an idle lane: read the radio on the port and, unless it holds a row of the run
    // already, program it with the next row; or wait for radios to appear.
    void programNext();
    void watch();
    // A watching lane ends after the radio in progress, without waiting for it to go.
    void stopWatching();
    // The waits after each frame for the radios programmed from now on.
    void setWaits(WaitMode waits) { waits_ = waits; }

private:
    struct Command {
        enum Kind { ProgramNext, Watch, Quit } kind;
    };
    void push(Command command);
    Command next();
    void run();
    void programNext(RadioLink &link);
    // False when the row went back to the rows: nothing was written to the radio. *done: the
    // radio holds the whole row.
    bool programOne(RadioLink &link, int row, const FleetJob &job, bool *done = nullptr);
    void watchPort(RadioLink &link);
    // What reading the radio on the port showed before a row is taken for it: a radio that
    // already holds a row of the run (programmed in an earlier round, or come back) is never
    // written; a port that cannot be used takes no row.
    enum class Check { Free, HoldsRow, PortUnavailable };
    Check checkRadio(RadioLink &link, QString *why);
    // What a probe's read found: the radio holds a row handed out in this run, or holds none;
    // nothing when the read got no whole reply.
    std::optional<Check> checkProbeRead(const QString &reply) const;
    // Tells the lane's state; tellOnce() only when it differs from the state told last.
    void tell(LaneState state, const QString &text);
    void tellOnce(LaneState state, const QString &text);
    // The row taken, once a shared job's server gave it to this bench (rows done or held
    // elsewhere are passed by); nothing when no row is left, or when the server could not be
    // asked: the lane then says so and *unreachable is set.
    std::optional<FleetRowSource::Taken> claimed(std::optional<FleetRowSource::Taken> taken, bool *unreachable);
    // Tells a shared job's server how the row ended.
    void endClaim(const FleetJob &job, const FleetResult *result);
    // Waits up to ms while the lane keeps watching; false as soon as it should not.
    bool pause(int ms);
    bool keepWatching() const;

    const QString port_;
    const QString dealerPassword_;
    FleetRowSource &rows_;
    const Hooks hooks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> commands_;
    std::atomic<bool> watching_{false};
    std::atomic<bool> quitting_{false};
    std::atomic<WaitMode> waits_{WaitMode::Fixed};
    // The state last told by tell().
    std::optional<std::pair<LaneState, QString>> told_;
    std::unique_ptr<QThread> thread_;
};

} // namespace xiema
