#pragma once
// The settings a fleet shares as the fleet window holds them: filled from typed fields or a
// profile file, checked field by field, saved in the format the plan reader reads.
#include "fleet_job.h"
#include "fleet_plan.h"

#include <QString>
#include <QStringList>

namespace xiema {

struct FleetProfile {
    std::optional<FleetMainProfile> main;
    std::optional<ApnSettings> apn;
    // The absolute path of the file the APN password was read from; saved as that reference,
    // so the password itself never lands in the profile.
    QString apnPasswordFile;
    std::optional<FleetGpsProfile> gps;
};

// What a profile file holds, whatever its problems; each problem is "file:line[:column]: message",
// exactly as the plan reader gives it.
struct FleetProfileRead {
    FleetProfile profile;
    QStringList problems;
};
FleetProfileRead LoadFleetProfile(const QString &path);

// Writes the profile; with a password in it (not a file reference) the file is readable by its
// owner only, set before a byte is written.
bool SaveFleetProfile(const QString &path, const FleetProfile &profile, QString *error);

// Every problem of the typed profile, each naming its field; none when it can be written.
QStringList CheckFleetProfile(const FleetProfile &profile);

// The typed profile, the rows and the report path checked whole: the plan, or every problem.
FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath);

// One job per row of a checked plan, in the rows' order.
QList<FleetJob> FleetJobs(const FleetPlan &plan);

// The rows file as far as it can be read, for showing before the plan is checked: passwords
// stay in the file. Empty with `error` set when it has no usable header.
QList<FleetRow> PreviewFleetRows(const QString &rowsPath, QString *error);

// Where the report goes unless the operator says otherwise: beside the rows, "<name>-report.csv".
QString DefaultReportPath(const QString &rowsPath);

} // namespace xiema
