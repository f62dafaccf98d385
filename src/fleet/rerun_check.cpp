#include "rerun_check.h"

#include "fleet_report.h"

#include <QDir>
#include <QSet>

namespace xiema {

QList<PlanProblem> ChangedRowProblems(const QList<FleetRow> &rows, const QString &rowsPath, const QString &reportPath)
{
    const QList<ReportRecord> done = DoneLines(reportPath);
    if (done.isEmpty())
        return {}; // a new report: no row can have been written before
    QSet<QString> doneKeys;
    for (const ReportRecord &record : done)
        doneKeys.insert(FleetRowKey(record.account, record.id));
    const QString file = QDir::toNativeSeparators(rowsPath);
    QList<PlanProblem> problems;
    for (const FleetRow &row : rows) {
        if (doneKeys.contains(row.Key()))
            continue;
        for (const ReportRecord &record : done) {
            const QString where = FilePlace(file, row.line, 0);
            // A profile without the part that names the other half of the key (no [gps] for the ID,
            // no [main] for the account) is not a changed row: the report was made by another profile.
            if (!row.account.isEmpty() && record.account == row.account && row.id.isEmpty()) {
                problems.append({where,
                                 QStringLiteral("%1 已于 %2 连同 GPS设置 (ID %3) 写入;这次未选 GPS设置:请使用那次的配置,"
                                                "或使用新的报告")
                                     .arg(row.account, record.time, record.id),
                                 QStringLiteral("%1 was written with GPS settings (ID %2) on %3, and this profile has no "
                                                "[gps]; use that run's profile, or start a new report")
                                     .arg(row.account, record.id, record.time)});
                break;
            }
            if (!row.id.isEmpty() && record.id == row.id && row.account.isEmpty()) {
                problems.append({where,
                                 QStringLiteral("ID %1 已于 %2 连同主要设置 (账号 %3) 写入;这次未选主要设置:请使用那次的配置,"
                                                "或使用新的报告")
                                     .arg(row.id, record.time, record.account),
                                 QStringLiteral("ID %1 was written with main settings (account %2) on %3, and this "
                                                "profile has no [main]; use that run's profile, or start a new report")
                                     .arg(row.id, record.account, record.time)});
                break;
            }
            if (!row.account.isEmpty() && record.account == row.account) {
                problems.append({where,
                                 QStringLiteral("%1 已于 %2 以 ID %3 写入;请使用新的报告,或把该行的 ID 改回 %3")
                                     .arg(row.account, record.time, record.id),
                                 QStringLiteral("%1 was written with ID %2 on %3; start a new report or change the "
                                                "row's ID back to %2")
                                     .arg(row.account, record.id, record.time)});
                break;
            }
            if (!row.id.isEmpty() && record.id == row.id) {
                problems.append({where,
                                 QStringLiteral("ID %1 已于 %2 以账号 %3 写入;请使用新的报告,或把该行的账号改回 %3")
                                     .arg(row.id, record.time, record.account),
                                 QStringLiteral("ID %1 was written with account %2 on %3; start a new report or "
                                                "change the row's account back to %2")
                                     .arg(row.id, record.account, record.time)});
                break;
            }
        }
    }
    return problems;
}

} // namespace xiema
