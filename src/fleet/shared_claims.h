#pragma once
// A fleet run's side of a shared job: the row claimed on the shared server before its radio is
// written, and the row's end told to the server after. An end the server could not hear waits
// here (and in the bench's file of untold ends, for a later command should this one not live to
// tell it) and goes first at the next claim, so a row done here is never offered to another bench.
#include "fleet/shared_ends.h"
#include "shared_store/shared_job.h"

#include <QElapsedTimer>
#include <QHash>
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
    // A row done or held by another bench costs no round trip: the job's rows that are not free
    // are read in one query at the first claim, and again (only those changed since) when the
    // server calls a row done or held, at most once a second. A free row costs one statement.
    ClaimAnswer claim(const QString &row, const QString &port, QString *holder, QString *why);
    // A row this bench left held when a run was interrupted writing it, to be written again: its
    // claim is taken over at its next claim, never freed meanwhile for another bench to take.
    void carryOver(const QString &row);
    // A row read as held elsewhere was found free again (released, or freed by its bench): the
    // next claim of it asks the server.
    void forgetHeld(const QString &row);
    // The row's end: done for good; free again (nothing reached its radio); or held with why
    // (its radio may hold part of the row: an operator checks it and releases the row). Free and
    // held touch the row only while this bench holds it, never another bench's claim.
    void done(const QString &row);
    void free(const QString &row);
    void keepHeld(const QString &row, const QString &why);
    // Tells the server the ends still waiting; why not, while it cannot be reached.
    Result<void, QString> flush();
    // Rows whose end the server has not heard yet.
    QStringList unsent() const;

private:
    void tell(SharedEnd::Kind kind, const QString &row, const QString &note);

    // How the server holds a row done, or held by another bench, as last read.
    struct Known {
        ClaimAnswer answer;
        HeldRow holder;
    };
    // The row as last read, when it is done or held elsewhere; reads the job first if never.
    std::optional<Known> knownElsewhere(const QString &row);
    void readElsewhere();

    const SharedJob job_;
    mutable std::mutex mutex_;
    SharedEndsFile endsFile_;
    QList<SharedEnd> waiting_;
    std::mutex elsewhereMutex_;
    QHash<QString, Known> elsewhere_; // rows done or held elsewhere, as last read
    QSet<QString> carried_;            // this bench's held rows to be taken over (carryOver)
    bool elsewhereRead_ = false;
    QElapsedTimer elsewhereReadClock_; // read again at most once a second
    QDateTime latest_;   // the latest time of a row read (the server's clock, not this bench's)
};

// The port a "being written" note names ("正在 COM7 上写入", a claim's or a report line's); empty
// for any other note.
QString WritingPort(const QString &note);

// Whether the holder is writing the row's radio now (its claim's own note, of the last two
// minutes), rather than left by a failure or a bench that died.
bool BeingWritten(const HeldRow &holder);

// For the windows: "bench-2 占用 (正在 ttyUSB1 上写入), 2026-12-16 10:02:11 起"; the note is the
// holding bench's own words.
QString HolderText(const HeldRow &holder);
// For the command line: "held by bench-2 (正在 ttyUSB1 上写入) since 2026-12-16 10:02:11".
QString HolderTextInEnglish(const HeldRow &holder);

} // namespace xiema
