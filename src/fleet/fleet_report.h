#pragma once
// The report of a fleet run: one CSV line per radio, on disk before the next radio is started, and
// read back so that a rerun skips the radios already done. It never holds a password.
#include "fleet/fleet_job.h"
#include "message/result.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace xiema {

enum class StepState {
    NotInPlan, // "-": the profile does not name the part
    Skipped,   // "skipped": not tried, e.g. the radio had already refused the login
    Ok,        // "ok": written and read back
    Failed,    // "failed"
};

struct StepResult {
    StepState state = StepState::NotInPlan;
    QString message; // why it failed; empty otherwise
};

struct FleetReportLine {
    QDateTime time;
    int row = 0;    // the row's line in the sheet; 0 for none
    QString account;
    QString phone;  // the terminal phone the row writes
    QString id;
    QString serial; // the radio's own number; empty when not known
    StepResult main;
    StepResult apn;
    StepResult gps;
    // A "being written" line, put on the disk before the radio's first frame: its result is
    // "writing" and `note` says where, until a later line of the same radio gives its result.
    bool writing = false;
    QString note;
};

// One line of a report as read back, for a rerun.
struct ReportRecord {
    QString time;
    QString account;
    QString id;
    // Empty in a report of the older form, which has no such columns.
    QString row;
    QString phone;
    QString serial;
    QString result;  // "done", "failed" or "writing"
    QString message;
    PartSet ok; // the parts written and verified
    bool done = false; // some part written, none failed or left untried
};

// How a part stands in the report: "-", "skipped", "ok" or "failed".
QString StateText(StepState state);
// How a part of a radio's result stands; `named`: the plan names the part.
StepResult PartStep(const FleetResult &result, Part part, bool named);

// time,row,account,phone,id,serial,main,apn,gps,result,message
const QStringList &ReportColumns();
// time,account,id,main,apn,gps,result,message: the report of earlier releases, still read by a
// rerun and appended to in its own form.
const QStringList &OldReportColumns();

// Done: at least one part written, and none failed or left untried.
bool IsDone(const FleetReportLine &line);

// Appends the line (and the header to a new or empty file), and has it on the disk before returning.
// A report of the older form gets its lines in that form: a file keeps one header.
// Fails with the report's name and the cause.
Result<void, QString> AppendReportLine(const QString &reportPath, const FleetReportLine &line);

// The keys (FleetRowKey) of the radios whose last line in the report says done, with the parts
// each had written and verified: a plan that now names another part must still write it. No
// report, none.
QHash<QString, PartSet> DoneParts(const QString &reportPath);
// Whether a row was done by an earlier run for a plan that names these parts.
bool DoneBefore(const QHash<QString, PartSet> &doneParts, const QString &key, bool main, bool apn, bool gps);

// The radios whose last line says "writing": the run that wrote it ended (a crash, a power
// cut) before their result, so nobody knows what they hold. By key (FleetRowKey).
QHash<QString, ReportRecord> UnfinishedLines(const QString &reportPath);
// The last line of every radio whose last line says done, in the report's order.
QList<ReportRecord> DoneLines(const QString &reportPath);

// Whether the report can be appended to and read back by a rerun; why not. Creates nothing: a
// run stopped by a problem leaves no file behind.
Result<void> ReportUsable(const QString &reportPath);

// A report is used by one run at a time: two runs on one report would each hand out its first
// row. The lock is a file beside the report ("<report>.lock") naming its holder; one left by a
// run that crashed is taken over.
class ReportLock {
public:
    explicit ReportLock(const QString &reportPath);
    ~ReportLock();
    ReportLock(const ReportLock &) = delete;
    ReportLock &operator=(const ReportLock &) = delete;
    // True when this run holds the report; otherwise `holder` says who does (program, pid, host).
    bool lock(QString *holder);
    // After a lock() that failed: whether another run holds it, rather than the lock file could
    // not be made (a full disk, no permission); cause() names that.
    bool heldByAnother() const;
    QString cause() const;

private:
    struct Private;
    Private *d_;
};

} // namespace xiema
