#pragma once
// The rows of a fleet run as the lanes take them, one radio at a time, from their own threads.
#include "fleet/fleet_holding.h"
#include "fleet/fleet_job.h"
#include "fleet/shared_claims.h"

#include <QHash>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>
#include <utility>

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
    // A promised round whose row was done or held elsewhere takes the next free row instead,
    // stopped or not: the radio on its cable was promised a row.
    std::optional<Taken> takeInsteadOfPromised();
    void release();
    // The row, for the radio that holds part of it, once the operator said to write it again
    // there: handed out whether or not it was before (the run knows it is not done).
    std::optional<Taken> takeAgain(int row);
    // A row taken but not written (its port could not be opened) waits again for the next radio.
    void giveBack(int row);
    // A row interrupted on a port is written there only: the radio it began on is on that cable,
    // and another radio would make two of one row. The lane on port takes it before any other.
    void reserve(int row, const QString &port);
    // A row left that only another port's lane may take, and that port.
    std::optional<std::pair<int, QString>> reservedElsewhere(const QString &port) const;
    // Whether a row left waits for the radio on this port.
    bool reservedFor(const QString &port) const;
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
    // The radios' own numbers (机身号). A number set for a port belongs to the next radio taken
    // there: take(port) gives it the row of that number when the rows carry numbers (numbered()),
    // else the next row, and the job then carries the number. With numbers required (or rows
    // that carry them) a port with none set waits for one (awaitsNumber).
    void requireNumbers(bool on);
    bool numbersRequired() const;
    bool numbered() const;
    void setNumber(const QString &port, const QString &number);
    QString numberFor(const QString &port) const;
    bool awaitsNumber(const QString &port) const;
    std::optional<Taken> take(const QString &port);
    std::optional<Taken> takePromised(const QString &port);
    // After a shared job's row went to another bench: the next row for the same radio (its number
    // kept; for a promised round, as takeInsteadOfPromised); none when the rows carry numbers,
    // since the radio's row is the one passed.
    std::optional<Taken> takeAgain(const QString &port, const Taken &passed, bool promised);
    // The row whose number this is (numbered rows), or -1; the number the row's radio got.
    int rowOfNumber(const QString &number) const;
    QString numberOf(int row) const;
    // The row a radio of this number took (being written or ended), or -1.
    int takenWithNumber(const QString &number) const;
    // A shared job: each row is claimed on the server before its radio is written.
    void share(SharedClaims *claims) { claims_ = claims; }
    SharedClaims *claims() const { return claims_; }
    // No more rows, but those promised; halt(): none at all (the report cannot be written).
    void stop();
    void halt();
    bool stopped() const;

private:
    // The first free row: one reserved for port first, then one reserved for none.
    std::optional<Taken> takeLocked(const QString &port = {});
    std::optional<Taken> takeNumberedLocked(const QString &port);

    mutable std::mutex mutex_;
    const QList<FleetJob> jobs_;
    QList<bool> taken_;
    const QSet<QString> sharedPhones_;
    int promised_ = 0;
    SharedClaims *claims_ = nullptr;
    bool stopped_ = false;
    bool halted_ = false;
    bool numbersRequired_ = false;
    bool numbered_ = false;
    QHash<QString, QString> pendingNumbers_; // port -> the number of the next radio there
    QList<QString> numbers_;                 // by row: the number its radio got
    QList<QString> takenBy_;                 // by row: the port that took it with a number
    QList<QString> reservedFor_;             // by row: the only port it may be written on
};

} // namespace xiema
