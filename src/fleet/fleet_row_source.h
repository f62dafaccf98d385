#pragma once
// The rows of a fleet run as the lanes take them, one radio at a time, from their own threads.
#include "fleet_holding.h"
#include "fleet_job.h"
#include "shared_claims.h"

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace xiema {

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
    // The row, for the radio that holds part of it, once the operator said to write it again
    // there: handed out whether or not it was before (the run knows it is not done).
    std::optional<Taken> takeAgain(int row);
    // A row taken but not written (its port could not be opened) waits again for the next radio.
    void giveBack(int row);
    // Rows left that are not promised.
    bool anyLeft() const;
    int left() const;
    // Whether a row already handed out (done, failed or being written) has this account or this
    // terminal ID: a radio that holds one must not be given another row.
    bool handedOut(const QString &account, const QString &terminalId) const;
    // Which row the fields read from a radio belong to, all or in part (see JudgeHolding).
    RowHolding holding(const HeldFields &held) const;
    // The row's line in the rows file.
    int lineOf(int row) const;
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
    const QSet<QString> sharedPhones_;
    int promised_ = 0;
    SharedClaims *claims_ = nullptr;
    bool stopped_ = false;
    bool halted_ = false;
};

} // namespace xiema
