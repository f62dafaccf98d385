#include "fleet_profile.h"

#include "csv_table.h"
#include "field_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

namespace xiema {

namespace {

QString Unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// The reader trims values and drops one pair of quotes: a value that would lose something is quoted.
QString Quoted(const QString &value)
{
    const bool wrapped = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return value != value.trimmed() || wrapped ? u'"' + value + u'"' : value;
}

QString FirstLine(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    QString first = *ok ? QString::fromUtf8(file.readLine()) : QString();
    while (first.endsWith(u'\n') || first.endsWith(u'\r'))
        first.chop(1);
    return first;
}

// The problems the plan reader finds in the profile itself; those of the (absent) rows are not its.
QStringList ReaderProblems(const QString &path)
{
    QTemporaryDir scratch;
    const FleetPlanResult read =
        ReadFleetPlan(path, scratch.filePath(QStringLiteral("rows.csv")), scratch.filePath(QStringLiteral("report.csv")));
    const QString prefix = QDir::toNativeSeparators(path) + u':';
    QStringList own;
    for (const QString &problem : read.problems) {
        if (problem.startsWith(prefix))
            own << problem;
    }
    return own;
}


} // namespace

FleetProfileRead LoadFleetProfile(const QString &path)
{
    FleetProfileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problems << QStringLiteral("%1: cannot be read (%2)").arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // The values are taken leniently here, so the fields show what the file says; the plan reader
    // below says what is wrong with it, where.
    QMap<QString, QMap<QString, QString>> sections;
    QString section;
    for (const QByteArray &bytes : data.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            sections[section];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !section.isEmpty())
            sections[section].insert(line.left(equals).trimmed(), Unquoted(line.mid(equals + 1).trimmed()));
    }
    FleetProfile &profile = result.profile;
    if (sections.contains("main")) {
        const auto &m = sections["main"];
        FleetMainProfile main;
        const QStringList octets = m.value("ip").split(u'.');
        for (qsizetype k = 0; k < 4 && k < octets.size(); ++k)
            main.ip[k] = octets[k];
        main.phoneOn = m.value("phone") == QLatin1String("on");
        profile.main = main;
    }
    if (sections.contains("apn")) {
        const auto &a = sections["apn"];
        ApnSettings apn{a.value("name"), a.value("password")};
        if (!a.contains("password") && !a.value("password_file").isEmpty()) {
            profile.apnPasswordFile = QFileInfo(QFileInfo(path).dir().filePath(a.value("password_file"))).absoluteFilePath();
            bool ok = false;
            apn.password = FirstLine(profile.apnPasswordFile, &ok);
        }
        profile.apn = apn;
    }
    if (sections.contains("gps")) {
        const auto &g = sections["gps"];
        profile.gps = FleetGpsProfile{g.value("address"), g.value("port")};
    }
    result.problems << ReaderProblems(path);
    return result;
}

bool SaveFleetProfile(const QString &path, const FleetProfile &profile, QString *error)
{
    QStringList lines;
    if (profile.main) {
        const auto &ip = profile.main->ip;
        lines << QStringLiteral("[main]") << QStringLiteral("ip = %1.%2.%3.%4").arg(ip[0], ip[1], ip[2], ip[3])
              << QStringLiteral("phone = %1").arg(profile.main->phoneOn ? "on" : "off") << QString();
    }
    bool holdsPassword = false;
    if (profile.apn) {
        lines << QStringLiteral("[apn]") << QStringLiteral("name = %1").arg(Quoted(profile.apn->name));
        if (!profile.apnPasswordFile.isEmpty()) {
            // Relative to the profile's folder, as the reader resolves it.
            lines << QStringLiteral("password_file = %1")
                         .arg(Quoted(QFileInfo(path).absoluteDir().relativeFilePath(profile.apnPasswordFile)));
        } else {
            lines << QStringLiteral("password = %1").arg(Quoted(profile.apn->password));
            holdsPassword = !profile.apn->password.isEmpty();
        }
        lines << QString();
    }
    if (profile.gps)
        lines << QStringLiteral("[gps]") << QStringLiteral("address = %1").arg(Quoted(profile.gps->address))
              << QStringLiteral("port = %1").arg(Quoted(profile.gps->port)) << QString();
    const QString text = lines.join(u'\n');
    if (text.contains(u'\r') || text.count(u'\n') != lines.size() - 1) {
        if (error)
            *error = QStringLiteral("a value holds a line break, which a profile cannot carry");
        return false;
    }
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && (!holdsPassword || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                         && file.write(text.toUtf8()) >= 0 && file.flush();
    if (!written && error)
        *error = file.errorString();
    return written;
}

QStringList CheckFleetProfile(const FleetProfile &profile)
{
    QStringList problems;
    if (!profile.main && !profile.apn && !profile.gps)
        return {QStringLiteral("共享设置: 没有选择任何一项 (choose 主要设置, APN设置 or GPS设置)")};
    if (!profile.main && !profile.gps)
        problems << QStringLiteral("共享设置: 只有APN设置时报告无法区分对讲机 (add 主要设置 for the account or "
                                   "GPS设置 for the terminal ID)");
    if (profile.main) {
        for (int k = 0; k < 4; ++k) {
            const QString why = CheckOctet(profile.main->ip[k], k + 1);
            if (!why.isEmpty())
                problems << QStringLiteral("主要设置: %1").arg(why);
        }
    }
    if (profile.apn) {
        if (profile.apn->name.isEmpty())
            problems << QStringLiteral("APN设置: APN名称不能为空");
        if (profile.apn->password.isEmpty())
            problems << (profile.apnPasswordFile.isEmpty()
                             ? QStringLiteral("APN设置: APN密码不能为空")
                             : QStringLiteral("APN设置: APN密码文件 %1 不可读或为空")
                                   .arg(QDir::toNativeSeparators(profile.apnPasswordFile)));
        if (!profile.apn->name.isEmpty() && !profile.apn->password.isEmpty()) {
            // The message names the field, never its value.
            const QString why = ValidateApnSettings(*profile.apn);
            if (!why.isEmpty())
                problems << QStringLiteral("APN设置: %1").arg(why);
        }
    }
    if (profile.gps) {
        if (profile.gps->address.isEmpty())
            problems << QStringLiteral("GPS设置: 服务器地址不能为空");
        if (profile.gps->port.isEmpty())
            problems << QStringLiteral("GPS设置: 服务器端口不能为空");
        if (!profile.gps->address.isEmpty() && !profile.gps->port.isEmpty()) {
            // A terminal that fits, so that the server alone is judged here.
            const QString why = ValidateGpsSettings({profile.gps->address, profile.gps->port, "1", "1"});
            if (!why.isEmpty())
                problems << QStringLiteral("GPS设置: %1").arg(why);
        }
    }
    return problems;
}

FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath)
{
    FleetPlanResult result;
    result.problems = CheckFleetProfile(profile);
    // The rows and the report are checked by the plan reader itself, from the typed profile saved
    // to a private file; the APN password stays out of it, as the rows do not depend on it.
    QTemporaryDir scratch;
    const QString typedPath = scratch.filePath(QStringLiteral("typed.ini"));
    FleetProfile typed = profile;
    typed.apnPasswordFile.clear();
    if (typed.apn)
        typed.apn->password = QStringLiteral("0");
    QString error;
    if (!scratch.isValid() || !SaveFleetProfile(typedPath, typed, &error)) {
        result.problems << QStringLiteral("共享设置: cannot be checked (%1)").arg(error);
        return result;
    }
    const FleetPlanResult read = ReadFleetPlan(typedPath, rowsPath, reportPath);
    const QString typedPrefix = QDir::toNativeSeparators(typedPath);
    const bool typedFine = result.problems.isEmpty();
    for (const QString &problem : read.problems) {
        if (!problem.startsWith(typedPrefix))
            result.problems << problem;
        else if (typedFine) // never expected: the typed checks mirror the reader's
            result.problems << QStringLiteral("共享设置") + problem.mid(typedPrefix.size());
    }
    if (result.problems.isEmpty() && read.plan) {
        result.plan = read.plan;
        result.plan->apn = profile.apn;
    }
    return result;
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
