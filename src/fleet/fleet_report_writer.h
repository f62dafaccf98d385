#pragma once
// What a fleet run keeps of each radio: its lines in the report and its record, written by the
// lane that programs it, on the lane's thread, before the lane goes on.
#include "fleet/fleet_job.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

namespace xiema {

class FleetRowSource;
class RecordKeeper;
struct FleetReportLine;

class FleetReportWriter : public QObject {
    Q_OBJECT
public:
    // Once a line cannot be appended, `rows` hands out nothing more.
    FleetReportWriter(QString reportPath, FleetRowSource &rows, RecordKeeper &records);

    // The name the records give the run: the report's, unless a shared job names it.
    void nameRecords(const QString &jobName);

    // Before the radio's first frame: the row's "being written" line. False when it could not be
    // written, and the radio must then not be written either: a crash in the middle would leave
    // that radio unknown to a rerun.
    bool begin(const FleetJob &job, const QString &port);
    // The radio's result: its line in the report, then its record.
    void end(const FleetJob &job, const FleetResult &result);

    // Fails with the reason once the report could not be appended to.
    Result<void, QString> healthy() const;
    // The radios whose results could not go into the report.
    QList<UnreportedRadio> unreported() const;

signals:
    // The first line the report did not take; emitted on the lane's thread.
    void failed();

private:
    bool append(const FleetReportLine &line, const UnreportedRadio *radio);

    const QString reportPath_;
    FleetRowSource &rows_;
    RecordKeeper &records_;
    mutable std::mutex mutex_;
    QString jobName_;
    QString error_;
    QList<UnreportedRadio> unreported_;
};

} // namespace xiema
