#pragma once
// A fleet plan: the settings every radio shares (a profile) and each radio's own (rows of a CSV),
// read and checked whole, every problem listed, before the first radio is touched.
#include "fleet/fleet_job.h"
#include "fleet/fleet_profile.h"
#include "fleet/fleet_types.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace xiema {

struct FleetRow {
    int line = 0; // the row's number as the spreadsheet shows it (a CSV's quoted line break starts none)
    QString account;
    QString password;
    QString phone;
    QString id;
    // The radio's own number (机身号) when the rows have a number column: the radio scanned with
    // it gets this row. Kept upper case.
    QString serial;

    QString Key() const { return FleetRowKey(account, id); }
};

// A part the profile leaves out is not written to any radio.
struct FleetPlan {
    std::optional<FleetMainProfile> main;
    std::optional<ApnSettings> apn;
    std::optional<FleetGpsProfile> gps;
    QList<FleetRow> rows;
    // The rows have a number column: each radio gets the row of its scanned number.
    bool numbered = false;

    // The fields a window would hold for this row; the dealer password is the caller's.
    MainSettings MainFor(const FleetRow &row) const;
    GpsSettings GpsFor(const FleetRow &row) const;
};

// Either a plan (problems empty) or every problem found, each at its place.
struct FleetPlanResult {
    std::optional<FleetPlan> plan;
    QList<PlanProblem> problems;
    // What was read but is not written to any radio (ignored columns), told once before the first radio.
    QList<PlanProblem> notes;
    // Where the rows were read: a workbook's sheet (the others visible beside it are not read), or
    // a CSV's separator.
    QString sheet;
    QStringList otherSheets;
    QChar separator;

    QStringList chinese() const { return ChineseTexts(problems); }
    QStringList english() const { return EnglishTexts(problems); }
};

// The profile (see fleet_profile.h), the rows and the report checked whole: the rows are a CSV (UTF-8
// or GBK) or the sheet an .xlsx workbook opens on, with a header naming account, password, phone and id
// (see FleetColumnNames) in any order and letter case; main needs account and password, gps needs
// phone and id. Other columns, and those of a part the profile leaves out, are ignored with a note. The report must be one
// that can be appended to and read back. `origin`: where the profile came from, when from a file.
FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath,
                               const ProfileOrigin *origin = nullptr);
// The same for a profile file, read by the one profile reader.
FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath);

// One job per row of a checked plan, in the rows' order.
QList<FleetJob> FleetJobs(const FleetPlan &plan);

// The rows file as far as it can be read, for showing before the plan is checked: passwords
// stay in the file. Fails (in Chinese) when it has no usable header. With `parts`, `notes` tells
// the columns that a plan of those parts would ignore.
Result<QList<FleetRow>, QString> PreviewFleetRows(const QString &rowsPath, const FleetProfile *parts = nullptr,
                                                  QList<PlanProblem> *notes = nullptr);

// Where the report goes unless the operator says otherwise: beside the rows, "<name>-报告.csv".
QString DefaultReportPath(const QString &rowsPath);

} // namespace xiema

// A sheet's rows are moved as bytes when the list of them grows.
Q_DECLARE_TYPEINFO(xiema::FleetRow, Q_RELOCATABLE_TYPE);
