#include "fleet_plan.h"

#include "csv_table.h"
#include "field_limits.h"
#include "fleet_report.h"
#include "rerun_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>

namespace xiema {

namespace {

QString ColumnTitle(const QString &column)
{
    static const QMap<QString, QString> titles{{"account", QStringLiteral("account (账号)")},
                                               {"password", QStringLiteral("password (密码)")},
                                               {"phone", QStringLiteral("phone (终端手机号)")},
                                               {"id", QStringLiteral("id (终端ID)")}};
    return titles.value(column, column);
}

class Problems {
public:
    void Add(const QString &file, int line, int column, const QString &message)
    {
        list_.append({FilePlace(file, line, column), message, message});
    }
    void Add(const QString &where, const QString &message) { list_.append({where, message, message}); }
    QList<PlanProblem> List() const { return list_; }

private:
    QList<PlanProblem> list_;
};

std::optional<QByteArray> ReadWholeFile(const QString &path, Problems &problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.Add(path, 0, 0, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// The shared values the rows are checked against: a part whose own values are wrong is not
// blamed on every row as well.
bool MainUsable(const FleetProfile &profile)
{
    if (!profile.main)
        return false;
    for (int k = 0; k < 4; ++k) {
        if (!CheckOctet(profile.main->ip[size_t(k)], k + 1).isEmpty())
            return false;
    }
    return true;
}

bool GpsUsable(const FleetProfile &profile)
{
    return profile.gps && !profile.gps->address.isEmpty() && !profile.gps->port.isEmpty()
           && ValidateGpsSettings({profile.gps->address, profile.gps->port, "1", "1"}).isEmpty();
}

void ReadRows(const QString &path, const QByteArray &bytes, const FleetProfile &parts, FleetPlan &plan,
              Problems &problems)
{
    const CsvTable table = ParseCsv(bytes);
    for (const CsvProblem &p : table.problems)
        problems.Add(path, p.line, p.column, p.message);
    if (!table.problems.isEmpty())
        return; // cells after a broken quote are not where the dealer thinks they are
    if (table.header.line == 0) {
        problems.Add(path, 0, 0, QStringLiteral("the file is empty; it needs a header line such as account,password,phone,id"));
        return;
    }
    const CsvRecord &header = table.header;
    const bool anyKnown = std::any_of(header.cells.begin(), header.cells.end(),
                                      [](const CsvCell &c) { return FleetColumnNames().contains(c.text); });
    if (!anyKnown) {
        // Without a header the first radio's cells would be shown as column names, password and all.
        problems.Add(path, header.line, 0,
                     QStringLiteral("the first line is not a header; it should name the columns, such as "
                                    "account,password,phone,id"));
        return;
    }
    QMap<QString, int> index;
    bool headerValid = true;
    for (qsizetype k = 0; k < header.cells.size(); ++k) {
        const CsvCell &cell = header.cells[k];
        if (cell.text.isEmpty()) {
            problems.Add(path, cell.line, cell.column, QStringLiteral("column %1 has no name").arg(k + 1));
            headerValid = false;
            continue;
        }
        if (!FleetColumnNames().contains(cell.text)) {
            problems.Add(path, cell.line, cell.column,
                         QStringLiteral("unknown column %1%2 (known: account, password, phone, id)")
                             .arg(cell.text, DidYouMean(Closest(cell.text, FleetColumnNames().keys()))));
            headerValid = false;
            continue;
        }
        const QString column = FleetColumnNames()[cell.text];
        if (index.contains(column)) {
            problems.Add(path, cell.line, cell.column,
                         QStringLiteral("column %1 repeats column %2 (%3)")
                             .arg(cell.text)
                             .arg(index[column] + 1)
                             .arg(header.cells[index[column]].text));
            headerValid = false;
            continue;
        }
        index.insert(column, int(k));
    }
    const std::pair<QString, bool> needs[]{{"account", parts.main.has_value()},
                                           {"password", parts.main.has_value()},
                                           {"phone", parts.gps.has_value()},
                                           {"id", parts.gps.has_value()}};
    for (const auto &[column, needed] : needs) {
        const QString part = column == "account" || column == "password" ? "main" : "gps";
        if (needed && !index.contains(column)) {
            problems.Add(path, header.line, 0,
                         QStringLiteral("no %1 column, which [%2] needs").arg(ColumnTitle(column), part));
            headerValid = false;
        } else if (!needed && index.contains(column)) {
            // Usually a forgotten section: the column would otherwise be dropped without a word.
            const CsvCell &cell = header.cells[index[column]];
            problems.Add(path, cell.line, cell.column,
                         QStringLiteral("column %1 is given but the profile has no [%2]; add [%2] or remove the column")
                             .arg(cell.text, part));
            headerValid = false;
        }
    }
    if (table.rows.isEmpty()) {
        problems.Add(path, header.line, 0, QStringLiteral("no radios: the file has a header but no rows"));
        return;
    }
    if (!headerValid)
        return;

    QHash<QString, int> accountLines;
    QHash<QString, int> idLines;
    for (const CsvRecord &record : table.rows) {
        if (record.cells.size() != header.cells.size()) {
            const int column = record.cells.size() > header.cells.size() ? record.cells[header.cells.size()].column : 0;
            problems.Add(path, record.line, column,
                         QStringLiteral("this row has %1 cells, the header %2")
                             .arg(record.cells.size())
                             .arg(header.cells.size()));
            continue;
        }
        const auto cell = [&](const QString &column) {
            return index.contains(column) ? record.cells[index[column]] : CsvCell{};
        };
        FleetRow row{record.line, cell("account").text, cell("password").text, cell("phone").text, cell("id").text};
        bool filled = true;
        for (const auto &[column, needed] : needs) {
            if (needed && cell(column).text.isEmpty()) {
                problems.Add(path, record.line, cell(column).column,
                             QStringLiteral("%1 is empty").arg(ColumnTitle(column)));
                filled = false;
            }
        }
        const auto unique = [&](const QString &column, QHash<QString, int> &seen) {
            const QString value = cell(column).text;
            if (value.isEmpty())
                return;
            if (seen.contains(value))
                problems.Add(path, record.line, cell(column).column,
                             QStringLiteral("%1 %2 is on line %3 too; each radio needs its own")
                                 .arg(ColumnTitle(column), value)
                                 .arg(seen[value]));
            else
                seen.insert(value, record.line);
        };
        unique("account", accountLines);
        unique("id", idLines);
        if (filled && MainUsable(parts)) {
            const QString why = ValidateMainSettings(plan.MainFor(row));
            if (!why.isEmpty()) {
                FleetRow accountOnly = row;
                accountOnly.password = QStringLiteral("0");
                const bool accountAtFault = !ValidateMainSettings(plan.MainFor(accountOnly)).isEmpty();
                problems.Add(path, record.line, cell(accountAtFault ? "account" : "password").column, why);
            }
        }
        if (filled && GpsUsable(parts)) {
            const QString why = ValidateGpsSettings(plan.GpsFor(row));
            if (!why.isEmpty()) {
                FleetRow phoneOnly = row;
                phoneOnly.id = QStringLiteral("0");
                const bool phoneAtFault = !ValidateGpsSettings(plan.GpsFor(phoneOnly)).isEmpty();
                problems.Add(path, record.line, cell(phoneAtFault ? "phone" : "id").column, why);
            }
        }
        plan.rows.append(row);
    }
}

bool SameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The rows and the report checked against a profile whose own problems are already known.
FleetPlanResult CheckPlan(const FleetProfile &profile, const QList<PlanProblem> &profileProblems,
                          const QString &rowsPath, const QString &reportPath, const ProfileOrigin *origin)
{
    Problems problems;
    FleetPlan plan;
    plan.main = profile.main;
    plan.apn = profile.apn;
    plan.gps = profile.gps;
    const bool named = profile.main || profile.apn || profile.gps;
    if (const auto bytes = ReadWholeFile(rowsPath, problems); bytes && named)
        ReadRows(rowsPath, *bytes, profile, plan, problems);

    if (SameFile(reportPath, rowsPath) || (origin && SameFile(reportPath, origin->path)))
        problems.Add(QDir::toNativeSeparators(reportPath),
                     QStringLiteral("the report must be a file of its own, not the profile or the rows"));
    else if (const QString why = ReportProblem(reportPath); !why.isEmpty())
        problems.Add(QString(), why);

    FleetPlanResult result;
    result.problems = profileProblems + problems.List() + ChangedRowProblems(plan.rows, rowsPath, reportPath);
    if (result.problems.isEmpty())
        result.plan = plan;
    return result;
}

} // namespace

QString FleetRowKey(const QString &account, const QString &id)
{
    // The length keeps "12"+"3" apart from "1"+"23".
    return QStringLiteral("%1:%2%3").arg(account.size()).arg(account, id);
}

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

FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath,
                               const ProfileOrigin *origin)
{
    return CheckPlan(profile, CheckFleetProfile(profile, origin), rowsPath, reportPath, origin);
}

FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath)
{
    const FleetProfileRead read = LoadFleetProfile(profilePath);
    return CheckPlan(read.profile, read.problems, rowsPath, reportPath, &read.origin);
}

const QMap<QString, QString> &FleetColumnNames()
{
    static const QMap<QString, QString> names{
        {"account", "account"}, {"password", "password"},    {"account_password", "password"},
        {"phone", "phone"},     {"terminal_phone", "phone"}, {"id", "id"},
        {"terminal_id", "id"},
    };
    return names;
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
        if (plan.main)
            job.main = plan.MainFor(row);
        job.apn = plan.apn;
        if (plan.gps)
            job.gps = plan.GpsFor(row);
        jobs << job;
    }
    return jobs;
}

QList<FleetRow> PreviewFleetRows(const QString &rowsPath, QString *error)
{
    QFile file(rowsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read (%2)").arg(QDir::toNativeSeparators(rowsPath), file.errorString());
        return {};
    }
    const CsvTable table = ParseCsv(file.readAll());
    QMap<QString, qsizetype> index;
    for (qsizetype k = 0; k < table.header.cells.size(); ++k) {
        const QString column = FleetColumnNames().value(table.header.cells[k].text);
        if (!column.isEmpty() && !index.contains(column))
            index.insert(column, k);
    }
    if (index.isEmpty()) {
        // Without a header the first radio's cells would show as column names, password and all.
        *error = QStringLiteral("%1: the first line is not a header such as account,password,phone,id")
                     .arg(QDir::toNativeSeparators(rowsPath));
        return {};
    }
    QList<FleetRow> rows;
    for (const CsvRecord &record : table.rows) {
        const auto cell = [&](const QString &column) {
            const qsizetype k = index.value(column, -1);
            return k >= 0 && k < record.cells.size() ? record.cells[k].text : QString();
        };
        rows << FleetRow{record.line, cell("account"), QString(), cell("phone"), cell("id")};
    }
    return rows;
}

QString DefaultReportPath(const QString &rowsPath)
{
    const QFileInfo rows(rowsPath);
    return rows.dir().filePath(rows.completeBaseName() + QStringLiteral("-report.csv"));
}

} // namespace xiema
