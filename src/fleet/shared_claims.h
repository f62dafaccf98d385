#pragma once
// A fleet run's side of a shared job: the row claimed on the shared server before its radio is
// written, and the row's end told to the server after. An end the server could not hear waits
// here (and in the bench's file of untold ends, for a later command should this one not live to
// tell it) and goes first at the next claim, so a row done here is never offered to another bench.
#include "fleet/shared_ends.h"
#include "shared_store/shared_job.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <memory>
#include <mutex>

namespace xiema {

struct SharedJob {
    std::shared_ptr<SharedJobStore> store;
    QString name;  // the job's name, the same on every bench
    QString bench; // this bench's name
    QString endsFile; // where this bench keeps the ends the server did not hear
    bool active() const { return store && !name.isEmpty(); }
};

class SharedClaims {
public:
    // endsFile: where ends the server did not hear are kept; empty: the job's.
    explicit SharedClaims(SharedJob job, QString endsFile = {});
    const SharedJob &job() const { return job_; }

    // Unreachable when an end still waiting cannot be told first: nothing is claimed meanwhile.
    // *holder says who holds a row Held elsewhere; *why says why the server could not be asked.
    // A row done elsewhere costs no round trip: the rows done are read in one query at the first
    // claim, and again (only those done since) when the server calls a row done.
    ClaimAnswer claim(const QString &row, const QString &port, QString *holder, QString *why);
    // The row's end: done for good; free again (nothing reached its radio); or held with why
    // (its radio may hold part of the row: an operator checks it and releases the row). Free and
    // held touch the row only while this bench holds it, never another bench's claim.
    void done(const QString &row);
    void free(const QString &row);
    void keepHeld(const QString &row, const QString &why);
    // Tells the server the ends still waiting; false, with why, while it cannot be reached.
    bool flush(QString *why);
    // Rows whose end the server has not heard yet.
    QStringList unsent() const;

private:
    void tell(SharedEnd::Kind kind, const QString &row, const QString &note);

    // Whether the server holds row as done by some bench, as last read; reads it first if never.
    bool knownDone(const QString &row);
    void readDone();

    const SharedJob job_;
    mutable std::mutex mutex_;
    SharedEndsFile endsFile_;
    QList<SharedEnd> waiting_;
    std::mutex doneMutex_;
    QSet<QString> done_;     // rows the server holds as done, as last read
    bool doneRead_ = false;
    QElapsedTimer doneReadClock_; // rows done elsewhere are read again at most once a second
    QDateTime doneLatest_;   // the latest time of a row read (the server's clock, not this bench's)
};

// Whether the holder is writing the row's radio now (its claim's own note, of the last two
// minutes), rather than left by a failure or a bench that died.
bool BeingWritten(const HeldRow &holder);

// For the windows: "bench-2 占用 (正在 ttyUSB1 上写入), 2026-12-16 10:02:11 起"; the note is the
// holding bench's own words.
QString HolderText(const HeldRow &holder);
// For the command line: "held by bench-2 (正在 ttyUSB1 上写入) since 2026-12-16 10:02:11".
QString HolderTextInEnglish(const HeldRow &holder);

} // namespace xiema
