#include "fleet/fleet_plan.h"

#include "fleet/fleet_columns.h"
#include "fleet/fleet_row_reader.h"
#include "fleet/fleet_report.h"
#include "radio/radio_number.h"
#include "fleet/rerun_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace xiema {

namespace {

// A path that does not exist has an empty canonical path and counts as no match, so a report still
// to be created is not taken for the rows. Links are resolved, so two names for one file do match.
bool SameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The rows and the report checked against a profile whose own problems are already known.
FleetPlanResult CheckPlan(const FleetProfile &profile, const QList<PlanProblem> &profileProblems,
                          const QString &rowsPath, const QString &reportPath, const ProfileOrigin *origin)
{
    QList<PlanProblem> problems;
    QList<PlanProblem> notes;
    FleetPlan plan;
    plan.main = profile.main;
    plan.apn = profile.apn;
    plan.gps = profile.gps;
    const bool named = profile.main || profile.apn || profile.gps;
    RowsFileRead read;
    QFile rows(rowsPath);
    if (!rows.open(QIODevice::ReadOnly))
        problems.append({FilePlace(rowsPath, 0, 0), {QStringLiteral("无法读取 (%1)").arg(rows.errorString()),
                         QStringLiteral("cannot be read (%1)").arg(rows.errorString())}});
    else if (named)
        ReadPlanRows(rowsPath, rows, profile, plan, problems, notes, read);

    if (SameFile(reportPath, rowsPath) || (origin && SameFile(reportPath, origin->path)))
        problems.append({QDir::toNativeSeparators(reportPath), {QStringLiteral("报告文件必须是单独的文件, 不能是配置文件或表格"),
                         QStringLiteral("the report must be a file of its own, not the profile or the rows")}});
    else if (const Result<void> usable = ReportUsable(reportPath); !usable)
        problems.append({QString(), {QStringLiteral("报告文件不能使用: %1").arg(usable.why().zh), usable.why().en}});

    FleetPlanResult result;
    result.sheet = read.sheet;
    result.otherSheets = read.otherSheets;
    if (!read.separator.isNull())
        result.separator = read.separator;
    result.notes = notes;
    result.problems = profileProblems + problems + ChangedRowProblems(plan.rows, rowsPath, reportPath);
    if (result.problems.isEmpty())
        result.plan = plan;
    return result;
}

} // namespace

// Account "12" with ID "3" gives "2:123", and account "1" with ID "23" gives "1:123". The length
// is filled in first and the two texts together in one call, so a percent sign in an account is
// not taken for a place to fill.
QString FleetRowKey(const QString &account, const QString &id)
{
    // The length keeps "12"+"3" apart from "1"+"23".
    return QStringLiteral("%1:%2%3").arg(account.size()).arg(account, id);
}

// Joins the shared values with one row's own. The row check and FleetJobs both use it, so what was
// validated is what goes into the job. Without main settings in the plan, the shared fields keep
// their defaults.
MainSettings FleetPlan::MainFor(const FleetRow &row) const
{
    MainSettings s;
    if (main) {
        s.ip = main->ip;
        s.phoneOn = main->phoneOn;
    }
    s.account = row.account;
    s.password = row.password;
    return s;
}

GpsSettings FleetPlan::GpsFor(const FleetRow &row) const
{
    GpsSettings s;
    if (gps) {
        s.address = gps->address;
        s.port = gps->port;
    }
    s.phone = row.phone;
    s.id = row.id;
    return s;
}

// For a profile already in memory. origin may be null; the report is then compared with the rows
// file alone.
FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath,
                               const ProfileOrigin *origin)
{
    return CheckPlan(profile, CheckFleetProfile(profile, origin), rowsPath, reportPath, origin);
}

// For a profile in a file. Problems found while loading are passed on rather than ending the call,
// so the dealer sees them together with those of the rows.
FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath)
{
    const FleetProfileRead read = LoadFleetProfile(profilePath);
    return CheckPlan(read.profile, read.problems, rowsPath, reportPath, &read.origin);
}


QList<FleetJob> FleetJobs(const FleetPlan &plan)
{
    QList<FleetJob> jobs;
    for (const FleetRow &row : plan.rows) {
        FleetJob job;
        job.key = row.Key();
        job.account = row.account;
        job.terminalId = row.id;
        job.line = row.line;
        job.serial = row.serial;
        if (plan.main)
            job.main = plan.MainFor(row);
        job.apn = plan.apn;
        if (plan.gps)
            job.gps = plan.GpsFor(row);
        jobs << job;
    }
    return jobs;
}

Result<QList<FleetRow>, QString> PreviewFleetRows(const QString &rowsPath, const FleetProfile *parts,
                                                  QList<PlanProblem> *notes)
{
    QFile file(rowsPath);
    const QString shown = QDir::toNativeSeparators(rowsPath);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1: 无法读取 (%2)").arg(shown, file.errorString())};
    // Only the columns a plan reads are kept: a wide sheet costs no more than its used columns.
    const SheetTable table = ReadRowsTable(rowsPath, file.readAll(), nullptr, &PlanColumns());
    if (!table.problems.isEmpty()) {
        const SheetProblem &p = table.problems.first();
        return Failure{TablePlace(rowsPath, table, p.line, p.column) + QStringLiteral(": ") + p.what.zh};
    }
    if (!HasKnownColumn(table.header)) {
        // Without a header the first radio's cells would show as column names, password and all.
        return Failure{
            QStringLiteral("%1: 第一行不是标题: 应写出各列的名称, 如 账号,密码,终端手机号,终端ID").arg(shown)};
    }
    // Every column is shown; which are used is the plan check's matter.
    FleetProfile everything;
    everything.main = FleetMainProfile{};
    everything.gps = FleetGpsProfile{};
    const HeaderRead columns = ReadHeader(rowsPath, table, everything);
    if (notes)
        *notes = ReadHeader(rowsPath, table, parts ? *parts : everything).notes;
    QList<FleetRow> rows;
    rows.reserve(table.rows.size());
    for (const SheetRow &record : table.rows) {
        const auto cell = [&](const QString &column) {
            const SheetCell *found = RecordCell(record, columns.index.value(column, -1));
            return found ? found->text : QString();
        };
        // Numbered as the sheet numbers its rows: a CSV cell's line break starts no row.
        rows << FleetRow{table.sheet.isEmpty() ? record.row : record.line, cell("account"), QString(), cell("phone"),
                         cell("id"), NormalRadioNumber(cell("serial"))};
    }
    return rows;
}

QString DefaultReportPath(const QString &rowsPath)
{
    // The report goes beside the rows file. Only the last suffix is cut, so "radios.2.xlsx" gives
    // "radios.2-报告.csv"; "radios.csv" and "radios.xlsx" in one folder share the same report name.
    const QFileInfo rows(rowsPath);
    return rows.dir().filePath(rows.completeBaseName() + QStringLiteral("-报告.csv"));
}

} // namespace xiema
