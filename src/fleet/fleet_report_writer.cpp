/*
 * Puts each radio's progress into the report and its outcome into the records. A lane calls
 * begin() before writing a radio and end() afterwards; both build a line from the job and pass it
 * to append(), which lanes share under one mutex. The first failed append latches error_, halts
 * the row source and emits failed(); from then on results collect in unreported_ instead of the
 * report.
 */
#include "fleet/fleet_report_writer.h"

#include "fleet/fleet_record.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_row_source.h"
#include "records/record_keeper.h"

#include <QDateTime>
#include <QFileInfo>

namespace xiema {

namespace {

// The row's own columns, the same on its "being written" line and on its result.
FleetReportLine RowLine(const FleetJob &job)
{
    FleetReportLine line;
    line.time = QDateTime::currentDateTime();
    line.row = job.line;
    line.account = job.account;
    line.phone = job.gps ? job.gps->phone : QString();
    line.id = job.terminalId;
    line.serial = job.serial;
    return line;
}

QString Label(const FleetJob &job, const QString &port)
{
    // simplified() closes the gap an empty account leaves: "", "5001" and "COM3" give "5001
    // (COM3)".
    return QStringLiteral("%1 %2 (%3)").arg(job.account, job.terminalId, port).simplified();
}

} // namespace

// jobName_ reads the member, as the parameter is already moved from; reportPath_ must therefore
// stay declared before it.
FleetReportWriter::FleetReportWriter(QString reportPath, FleetRowSource &rows, RecordKeeper &records)
    : reportPath_(std::move(reportPath)), rows_(rows), records_(records),
      jobName_(QFileInfo(reportPath_).completeBaseName())
{
}

void FleetReportWriter::nameRecords(const QString &jobName)
{
    std::lock_guard lock(mutex_);
    jobName_ = jobName;
}

bool FleetReportWriter::begin(const FleetJob &job, const QString &port)
{
    FleetReportLine line = RowLine(job);
    line.writing = true;
    line.note = QStringLiteral("正在 %1 上写入").arg(port);
    return append(line, nullptr);
}

void FleetReportWriter::end(const FleetJob &job, const FleetResult &result)
{
    FleetReportLine line = RowLine(job);
    line.main = PartStep(result, Part::Main, job.main.has_value());
    line.apn = PartStep(result, Part::Apn, job.apn.has_value());
    line.gps = PartStep(result, Part::Gps, job.gps.has_value());
    line.note = result.where;
    const UnreportedRadio radio{Label(job, result.port), result.done};
    // The return value can be ignored: a refused line leaves the radio in unreported_, and its
    // record is still made.
    append(line, &radio);
    QString jobName;
    {
        std::lock_guard lock(mutex_);
        jobName = jobName_;
    }
    // A shared job's radios are found by the job's name on every bench.
    records_.record(FleetRecord(jobName, job, result));
}

bool FleetReportWriter::append(const FleetReportLine &line, const UnreportedRadio *radio)
{
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        Result<void, QString> appended = Failure{QString()};
        if (error_.isEmpty() && (appended = AppendReportLine(reportPath_, line)))
            return true;
        if (error_.isEmpty()) {
            // Without its line a rerun would program this radio again: nothing more is started.
            error_ = appended.why().isEmpty() ? QStringLiteral("cannot append to %1").arg(reportPath_) : appended.why();
            // Runs with mutex_ held, so halt() must not call back into this writer.
            rows_.halt();
            first = true;
        }
        if (radio)
            unreported_.append(*radio);
    }
    // Emitted after the lock is released, since a directly connected slot may call healthy() or
    // unreported(), which take the same non-recursive mutex.
    if (first)
        emit failed();
    return false;
}

Result<void, QString> FleetReportWriter::healthy() const
{
    std::lock_guard lock(mutex_);
    if (!error_.isEmpty())
        return Failure{error_};
    return {};
}

QList<UnreportedRadio> FleetReportWriter::unreported() const
{
    std::lock_guard lock(mutex_);
    return unreported_;
}

} // namespace xiema
