#pragma once
// A fleet job shared by several benches through one server: each row is claimed before a radio is
// programmed with it, so every row is programmed once and no row twice.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace xiema {

enum class ClaimAnswer {
    Claimed,     // this bench now holds the row
    Done,        // some bench programmed it already
    Held,        // another bench (or a bench that died) holds it; an operator must release it
    Unreachable, // the server could not be asked: claim nothing, write nothing
};

struct HeldRow {
    QString row;
    QString bench;
    QDateTime since; // UTC
    QString note;    // where it is written ("writing on ttyUSB1"), or why it stays held (a failure)
};

// A shared job's radio numbers are claimed as rows of their own ("serial:N"): a number taken by
// one bench is refused on every other one. They are no rows of the order.
inline const QString NumberRowPrefix = QStringLiteral("serial:");

// How many of the order's rows a bench has done in the job, by the bench's name on the server.
struct BenchDone {
    QString bench;
    int rows = 0;
    bool operator==(const BenchDone &) const = default;
};

// How a row stands in the shared job: free for any bench, held by one, or done for good.
enum class SharedRowState { Free, Held, Done };

// A row of the job that is not free: done (by holder.bench, since holder.since) or held.
struct SharedRow {
    SharedRowState state = SharedRowState::Free;
    HeldRow holder;
};

class SharedJobStore {
public:
    virtual ~SharedJobStore() = default;
    // For messages: the server, never a password.
    virtual QString where() const = 0;
    // note: where the bench writes it (its port), shown to whoever lists the held rows. One
    // round trip, whatever the job's size; *holder (when given) says who holds a row Held.
    virtual ClaimAnswer claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                              HeldRow *holder, QString *error) = 0;
    ClaimAnswer claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                      QString *error)
    {
        return claim(job, row, bench, note, nullptr, error);
    }
    // A row this bench still holds from a run that was interrupted writing it, taken over for the
    // radio it began on (a new note, a new claim); a row bench does not hold is claimed as claim()
    // does, so a row released and claimed by another bench meanwhile stays that bench's.
    virtual ClaimAnswer reclaim(const QString &job, const QString &row, const QString &bench, const QString &note,
                                HeldRow *holder, QString *error) = 0;
    // done: the row is closed for good, whoever held it; not done (nothing reached the radio, or it
    // failed before any frame was sent): the row is free for any bench again, but only when bench
    // still holds it: a row released and claimed by another bench meanwhile stays that bench's.
    virtual bool finish(const QString &job, const QString &row, const QString &bench, bool done, QString *error) = 0;
    // A row that failed after frames reached its radio stays held by bench, with why, until released.
    virtual bool keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                          QString *error) = 0;
    // The row's state, and who holds it when it is held; nothing when the server cannot be asked.
    virtual std::optional<SharedRowState> state(const QString &job, const QString &row, HeldRow *holder,
                                                QString *error) = 0;
    // Nothing when the server cannot be asked.
    virtual std::optional<QList<HeldRow>> held(const QString &job, QString *error) = 0;
    // Every row of the job that is not free, in one query; with `since`, only those that became
    // done or held from then on. Nothing when the server cannot be asked.
    virtual std::optional<QList<SharedRow>> rows(const QString &job, const QDateTime &since, QString *error) = 0;
    // Each bench's rows done in the job (its radio numbers not counted), most first, in one
    // query. Nothing when the server cannot be asked.
    virtual std::optional<QList<BenchDone>> doneByBench(const QString &job, QString *error) = 0;
    // Frees a held row after an operator checked its radio; false when it was not held (or the
    // server cannot be asked), with why.
    virtual bool release(const QString &job, const QString &row, QString *error) = 0;
    // The job's profile: the first bench to ask stores its own; every bench gets the job's back.
    // Nothing when the server cannot be asked.
    virtual std::optional<QString> adoptProfile(const QString &job, const QString &profile, const QString &bench,
                                                QString *error) = 0;
};

} // namespace xiema
