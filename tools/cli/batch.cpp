// batch: one radio per row of a CSV, with the settings every radio shares from a profile, and
// a report that lets a rerun skip the radios already done.
#include "cli_internal.h"
#include "delay.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace xiema::cli {

namespace {

const QStringList ReportColumns{"time", "row", "account", "main", "apn", "gps"};

QStringList SplitCsvLine(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += ch;
        }
    }
    cells << cell.trimmed();
    return cells;
}

QString CsvCell(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QList<QStringList> ReadCsv(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return {};
    }
    QList<QStringList> rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            rows << SplitCsvLine(line);
    }
    return rows;
}

struct Profile {
    QStringList ip;
    bool phoneOn = false;
    QString apnName;
    QString apnPassword;
    QString gpsAddress;
    QString gpsPort;
};

struct Row {
    int number = 0; // 1 for the first row after the header
    QString account;
    QString password;
    QString phone;
    QString id;
};

std::optional<Profile> ReadProfile(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    QSettings ini(path, QSettings::IniFormat);
    Profile p;
    const QString ip = ini.value("main/ip").toString();
    if (!ip.isEmpty())
        p.ip = ip.split(u'.');
    p.phoneOn = ini.value("main/phone").toString() == "on";
    p.apnName = ini.value("apn/name").toString();
    p.apnPassword = ini.value("apn/password").toString();
    if (ini.contains("apn/password_file")) {
        const auto secret = ReadSecretFile(ini.value("apn/password_file").toString(), error);
        if (!secret)
            return std::nullopt;
        p.apnPassword = *secret;
    }
    p.gpsAddress = ini.value("gps/address").toString();
    p.gpsPort = ini.value("gps/port").toString();
    return p;
}

std::optional<QList<Row>> ReadRows(const QString &path, QString *error)
{
    const QList<QStringList> csv = ReadCsv(path, error);
    if (csv.isEmpty()) {
        if (error->isEmpty())
            *error = QStringLiteral("no header line");
        return std::nullopt;
    }
    const QStringList header = csv.first();
    const auto column = [&](const QStringList &names) {
        for (const QString &n : names) {
            if (header.contains(n, Qt::CaseInsensitive))
                return int(header.indexOf(QRegularExpression(n, QRegularExpression::CaseInsensitiveOption)));
        }
        return -1;
    };
    const int account = column({"account"});
    const int password = column({"password", "account_password"});
    const int phone = column({"phone", "terminal_phone"});
    const int id = column({"id", "terminal_id"});
    const auto cell = [](const QStringList &line, int k) { return k >= 0 && k < line.size() ? line[k] : QString(); };
    QList<Row> rows;
    for (qsizetype n = 1; n < csv.size(); ++n) {
        const QStringList &line = csv[n];
        rows.append({int(n), cell(line, account), cell(line, password), cell(line, phone), cell(line, id)});
    }
    return rows;
}

// Rows whose every part the report lists as ok, by row number (the last line of a row counts).
QSet<int> DoneRows(const QString &reportPath)
{
    QSet<int> done;
    QString error;
    const QList<QStringList> lines = ReadCsv(reportPath, &error);
    for (const QStringList &line : lines) {
        if (line.size() < ReportColumns.size() || line[1] == "row")
            continue;
        bool ok = true;
        for (int k = 3; k < ReportColumns.size(); ++k)
            ok = ok && (line[k] == "ok" || line[k] == "-");
        const int row = line[1].toInt();
        if (ok)
            done.insert(row);
        else
            done.remove(row);
    }
    return done;
}

bool AppendReport(const QString &path, const QStringList &cells)
{
    QFile file(path);
    const bool fresh = !file.exists() || file.size() == 0;
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    QStringList quoted;
    for (const QString &c : cells)
        quoted << CsvCell(c);
    QByteArray text;
    if (fresh)
        text += ReportColumns.join(',').toUtf8() + '\n';
    text += quoted.join(',').toUtf8() + '\n';
    return file.write(text) == text.size();
}

// Waits for the port to be there (or gone): a USB cable plugged into the next radio.
void WaitForPort(const QString &port, bool present)
{
    while (QFileInfo::exists(port.startsWith('/') ? port : "/dev/" + port) != present)
        Delay(200);
}

QString PartResult(std::optional<Outcome> outcome, const QStringList &messages)
{
    if (!outcome)
        return "-";
    if (*outcome == Outcome::Success)
        return "ok";
    return "failed: " + (messages.isEmpty() ? OutcomeName(*outcome) : Glossed(messages.last()));
}

} // namespace

int CommandBatch(Context &c)
{
    const QStringList positional = c.options.positionalArguments();
    const QString reportPath = c.options.value("report");
    if (positional.size() != 3 || reportPath.isEmpty())
        return c.inputError(QStringLiteral("用法 (usage): batch PROFILE.ini ROWS.csv --report REPORT.csv"));
    QString error;
    const auto profile = ReadProfile(positional[1], &error);
    if (!profile)
        return c.inputError(QStringLiteral("无法读取配置 (cannot read the profile) %1: %2").arg(positional[1], error));
    const auto rows = ReadRows(positional[2], &error);
    if (!rows)
        return c.inputError(QStringLiteral("无法读取 (cannot read the rows) %1: %2").arg(positional[2], error));

    const QSet<int> done = DoneRows(reportPath);
    const bool waitPort = c.options.isSet("wait-port");
    int programmed = 0;
    int failed = 0;
    int skipped = 0;
    QJsonArray results;
    for (const Row &row : *rows) {
        if (done.contains(row.number)) {
            ++skipped;
            continue;
        }
        const QString label = QStringLiteral("row %1, account %2").arg(row.number).arg(row.account);
        if (c.io.nextRadio) {
            if (!c.io.nextRadio(row.number, label))
                break;
        } else if (waitPort) {
            c.note(QStringLiteral("等待对讲机连接 (waiting for the radio of %1 on %2)").arg(label, c.session.port));
            WaitForPort(c.session.port, true);
        } else {
            c.io.err << QStringLiteral("请连接下一台对讲机后按回车 (connect the radio of %1, then press Enter): ").arg(label)
                     << Qt::flush;
            QTextStream in(stdin);
            if (in.readLine().isNull())
                break;
        }

        std::optional<Outcome> main, apn, gps;
        QStringList mainMessages, apnMessages, gpsMessages;
        const auto run = [&](const Operation &op, const QString &what, QStringList &messages) {
            const qsizetype before = c.messages.size();
            const Outcome outcome = RunAndReport(c, op, what);
            messages = c.messages.mid(before);
            return outcome;
        };
        if (profile->ip.size() == 4 && !row.account.isEmpty()) {
            PlainMainView view(c.session);
            std::copy(profile->ip.begin(), profile->ip.end(), view.fields.ip.begin());
            view.fields.account = row.account;
            view.fields.password = row.password;
            view.fields.phoneOn = profile->phoneOn;
            main = run(MainWriteOperation(view, c.ui()), "write-main", mainMessages);
        }
        // A radio that refuses the login or has left the port will not do better for the next part.
        const bool reachable = !main || (*main != Outcome::LoginRefused && *main != Outcome::PortUnavailable);
        if (reachable && !profile->apnName.isEmpty()) {
            PlainApnView view(c.session);
            view.fields = {profile->apnName, profile->apnPassword};
            apn = run(ApnWriteOperation(view, c.ui()), "write-apn", apnMessages);
        }
        if (reachable && !profile->gpsAddress.isEmpty() && !row.phone.isEmpty()) {
            PlainGpsView view(c.session);
            view.fields = {profile->gpsAddress, profile->gpsPort, row.phone, row.id};
            gps = run(GpsWriteOperation(view, c.ui()), "write-gps", gpsMessages);
        }
        const QStringList cells{QDateTime::currentDateTime().toString(Qt::ISODate), QString::number(row.number),
                                row.account, PartResult(main, mainMessages), PartResult(apn, apnMessages),
                                PartResult(gps, gpsMessages)};
        const bool ok = (!main || *main == Outcome::Success) && (!apn || *apn == Outcome::Success)
                        && (!gps || *gps == Outcome::Success) && (main || apn || gps);
        ok ? ++programmed : ++failed;
        if (!AppendReport(reportPath, cells)) {
            c.io.err << "xiema-cli: " << QStringLiteral("无法写入报告 (cannot write the report) ") << reportPath << '\n';
            return ExitOther;
        }
        c.note(QStringLiteral("%1: %2").arg(label, ok ? QStringLiteral("完成 (done)") : QStringLiteral("失败 (failed)")));
        results.append(QJsonObject{{"row", row.number}, {"account", row.account}, {"ok", ok},
                                   {"main", cells[3]}, {"apn", cells[4]}, {"gps", cells[5]}});
        if (waitPort && !c.io.nextRadio) {
            c.note(QStringLiteral("请断开这台对讲机 (disconnect this radio)"));
            WaitForPort(c.session.port, false);
        }
    }
    c.note(QStringLiteral("%1 done, %2 failed, %3 skipped (already done)").arg(programmed).arg(failed).arg(skipped));
    if (c.json)
        c.io.out << QJsonDocument(QJsonObject{{"ok", failed == 0}, {"done", programmed}, {"failed", failed},
                                              {"skipped", skipped}, {"rows", results}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    return failed == 0 ? ExitOk : ExitVerifyFailed;
}

} // namespace xiema::cli
