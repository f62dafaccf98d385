#include "rerun_check.h"

#include "fleet_report.h"

#include <QDir>
#include <QSet>

namespace xiema {

QList<PlanProblem> ChangedRowProblems(const QList<FleetRow> &rows, const QString &rowsPath, const QString &reportPath)
{
    const QList<ReportRecord> done = DoneLines(reportPath);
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
