#include "fleet/rerun_check.h"

#include "fleet/fleet_report.h"

#include <QDir>
#include <QSet>

namespace xiema {
namespace {

// A row meets a done line on one half of its key (the account or the ID) and not the other. The
// texts take the matched half, then the time (Chinese) or the other half (English), as %1 %2 %3.
struct ChangedCase {
    bool byAccount;      // the account matched; else the ID
    bool otherHalfEmpty; // the profile has no part naming the row's other half
    const char16_t *chinese; // %1 matched half, %2 time, %3 the done line's other half
    const char16_t *english; // %1 matched half, %2 the done line's other half, %3 time
};

// In the order they are tried. A profile without the part that names the other half of the key
// (no [gps] for the ID, no [main] for the account) is not a changed row: the report was made by
// another profile.
constexpr ChangedCase ChangedCases[] = {
    {true, true,
     u"%1 已于 %2 连同 GPS设置 (ID %3) 写入;这次未选 GPS设置:请使用那次的配置,或使用新的报告",
     u"%1 was written with GPS settings (ID %2) on %3, and this profile has no [gps]; use that run's profile, "
     u"or start a new report"},
    {false, true,
     u"ID %1 已于 %2 连同主要设置 (账号 %3) 写入;这次未选主要设置:请使用那次的配置,或使用新的报告",
     u"ID %1 was written with main settings (account %2) on %3, and this profile has no [main]; use that "
     u"run's profile, or start a new report"},
    {true, false, u"%1 已于 %2 以 ID %3 写入;请使用新的报告,或把该行的 ID 改回 %3",
     u"%1 was written with ID %2 on %3; start a new report or change the row's ID back to %2"},
    {false, false, u"ID %1 已于 %2 以账号 %3 写入;请使用新的报告,或把该行的账号改回 %3",
     u"ID %1 was written with account %2 on %3; start a new report or change the row's account back to %2"},
};

} // namespace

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
        const auto changed = [&](const ReportRecord &record) {
            for (const ChangedCase &c : ChangedCases) {
                const QString &half = c.byAccount ? row.account : row.id;
                const QString &recordHalf = c.byAccount ? record.account : record.id;
                const QString &otherHalf = c.byAccount ? row.id : row.account;
                const QString &recordOther = c.byAccount ? record.id : record.account;
                if (half.isEmpty() || recordHalf != half || (c.otherHalfEmpty && !otherHalf.isEmpty()))
                    continue;
                problems.append({FilePlace(file, row.line, 0),
                                 {QString::fromUtf16(c.chinese).arg(half, record.time, recordOther),
                                 QString::fromUtf16(c.english).arg(half, recordOther, record.time)}});
                return true;
            }
            return false;
        };
        for (const ReportRecord &record : done)
            if (changed(record))
                break;
    }
    return problems;
}

} // namespace xiema
