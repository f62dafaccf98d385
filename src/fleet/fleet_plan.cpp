#include "fleet_plan.h"

#include "csv_table.h"
#include "field_limits.h"
#include "fleet_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>

namespace xiema {

namespace {

const QStringList Sections{"main", "apn", "gps"};

const QMap<QString, QStringList> &SectionKeys()
{
    static const QMap<QString, QStringList> keys{
        {"main", {"ip", "phone"}},
        {"apn", {"name", "password", "password_file"}},
        {"gps", {"address", "port"}},
    };
    return keys;
}


QString ColumnTitle(const QString &column)
{
    static const QMap<QString, QString> titles{{"account", QStringLiteral("account (账号)")},
                                               {"password", QStringLiteral("password (密码)")},
                                               {"phone", QStringLiteral("phone (终端手机号)")},
                                               {"id", QStringLiteral("id (终端ID)")}};
    return titles.value(column, column);
}

int EditDistance(const QString &a, const QString &b)
{
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known name the dealer most likely meant: the same in other letter case, else one a typo or two away.
QString Closest(const QString &name, const QStringList &known)
{
    for (const QString &k : known) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    QString best;
    int bestDistance = 3;
    for (const QString &k : known) {
        const int d = EditDistance(name.toLower(), k);
        if (d < bestDistance && d < k.size()) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

QString DidYouMean(const QString &suggestion, const QString &format = QStringLiteral("%1"))
{
    return suggestion.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(format.arg(suggestion));
}

class Problems {
public:
    void Add(const QString &file, int line, int column, const QString &message)
    {
        QString where = QDir::toNativeSeparators(file);
        if (line > 0)
            where += QStringLiteral(":%1").arg(line);
        if (line > 0 && column > 0)
            where += QStringLiteral(":%1").arg(column);
        list_.append(QStringLiteral("%1: %2").arg(where, message));
    }
    void Add(const QString &message) { list_.append(message); }
    qsizetype Count() const { return list_.size(); }
    QStringList List() const { return list_; }

private:
    QStringList list_;
};

struct Entry {
    QString value;
    int line = 0;
    int keyColumn = 0;
    int valueColumn = 0;
};

struct Profile {
    QMap<QString, int> sectionLines;             // the first line naming each part
    QMap<QString, QMap<QString, Entry>> entries; // section -> key -> entry
};

// Where the text after `from` starts, past the blanks.
qsizetype BlanksFrom(const QString &text, qsizetype from)
{
    while (from < text.size() && text[from].isSpace())
        ++from;
    return from;
}

QString Unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// Read by hand: QSettings folds the letter case of keys and forgets where each one stood.
Profile ParseProfile(const QString &path, const QByteArray &bytes, Problems &problems)
{
    Profile profile;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QList<QByteArray> lines = data.split('\n');
    std::optional<QString> section; // nullopt before any section; empty in one not known
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        QString raw = QString::fromUtf8(lines[n]);
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString line = raw.trimmed();
        const int indent = int(BlanksFrom(raw, 0)) + 1;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3) {
                problems.Add(path, lineNo, indent, QStringLiteral("a section line is written [main], [apn] or [gps]"));
                section = QString();
                continue;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            QString known = name;
            if (!Sections.contains(name)) {
                known = Closest(name, Sections);
                problems.Add(path, lineNo, indent,
                             QStringLiteral("unknown section [%1]%2 (known: [main], [apn], [gps])")
                                 .arg(name, DidYouMean(known, QStringLiteral("[%1]"))));
            }
            // A likely meant section is read on as that one, so one run lists its keys' problems too.
            section = known;
            if (!known.isEmpty() && !profile.sectionLines.contains(known))
                profile.sectionLines.insert(known, lineNo);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            problems.Add(path, lineNo, indent, QStringLiteral("expected key = value"));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        const int valueColumn = int(BlanksFrom(raw, raw.indexOf(u'=') + 1)) + 1;
        if (key.isEmpty()) {
            problems.Add(path, lineNo, indent, QStringLiteral("a value without a key before the ="));
            continue;
        }
        if (!section) {
            QString home;
            for (auto it = SectionKeys().begin(); it != SectionKeys().end() && home.isEmpty(); ++it) {
                if (!Closest(key, it.value()).isEmpty())
                    home = it.key();
            }
            problems.Add(path, lineNo, indent,
                         QStringLiteral("%1 is outside any section; put it under %2")
                             .arg(key, home.isEmpty() ? QStringLiteral("[main], [apn] or [gps]")
                                                      : QStringLiteral("[%1]").arg(home)));
            continue;
        }
        if (section->isEmpty())
            continue; // the section line itself is reported
        const QStringList &known = SectionKeys()[*section];
        QString effective = key;
        if (!known.contains(key)) {
            effective = Closest(key, known);
            QString elsewhere;
            for (auto it = SectionKeys().begin(); it != SectionKeys().end(); ++it) {
                if (it.key() != *section && it.value().contains(key))
                    elsewhere = it.key();
            }
            const QString hint = !effective.isEmpty() ? DidYouMean(effective)
                                 : !elsewhere.isEmpty()
                                     ? QStringLiteral("; %1 belongs under [%2]").arg(key, elsewhere)
                                     : QStringLiteral(" (known in [%1]: %2)").arg(*section, known.join(QStringLiteral(", ")));
            problems.Add(path, lineNo, indent, QStringLiteral("unknown key %1 in [%2]%3").arg(key, *section, hint));
            if (effective.isEmpty())
                continue;
        }
        QMap<QString, Entry> &entries = profile.entries[*section];
        if (entries.contains(effective)) {
            problems.Add(path, lineNo, indent,
                         QStringLiteral("%1 is given twice in [%2] (first at line %3)")
                             .arg(effective, *section)
                             .arg(entries[effective].line));
            continue;
        }
        entries.insert(effective, {Unquoted(value), lineNo, indent, valueColumn});
    }
    return profile;
}

std::optional<QByteArray> ReadWholeFile(const QString &path, Problems &problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.Add(path, 0, 0, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

struct ProfileRead {
    std::optional<FleetMainProfile> main;
    std::optional<ApnSettings> apn;
    std::optional<FleetGpsProfile> gps;
    bool named = false;       // the profile names some part
    bool mainValid = false;   // the shared values passed; rows are checked against them
    bool gpsValid = false;
};

// A required key of a named part: its entry, or a problem at the section line.
const Entry *Required(const Profile &profile, const QString &path, const QString &section, const QString &key,
                      Problems &problems)
{
    const auto &entries = profile.entries[section];
    const auto it = entries.find(key);
    if (it == entries.end()) {
        problems.Add(path, profile.sectionLines[section], 0,
                     QStringLiteral("[%1] has no %2 =, which it needs").arg(section, key));
        return nullptr;
    }
    if (it->value.isEmpty()) {
        problems.Add(path, it->line, it->valueColumn, QStringLiteral("%1 is empty").arg(key));
        return nullptr;
    }
    return &*it;
}

ProfileRead ReadShared(const Profile &profile, const QString &path, Problems &problems)
{
    ProfileRead parts;
    parts.named = !profile.sectionLines.isEmpty();
    if (profile.sectionLines.contains("main")) {
        const qsizetype before = problems.Count();
        FleetMainProfile main;
        if (const Entry *ip = Required(profile, path, "main", "ip", problems)) {
            const QStringList octets = ip->value.split(u'.');
            if (octets.size() != 4) {
                problems.Add(path, ip->line, ip->valueColumn,
                             QStringLiteral("ip %1 has %2 parts; it needs four, like 10.0.0.1").arg(ip->value).arg(octets.size()));
            } else {
                for (int k = 0; k < 4; ++k) {
                    const QString why = CheckOctet(octets[k], k + 1);
                    if (!why.isEmpty())
                        problems.Add(path, ip->line, ip->valueColumn, QStringLiteral("ip %1: %2").arg(ip->value, why));
                    main.ip[k] = octets[k];
                }
            }
        }
        const auto &entries = profile.entries["main"];
        if (const auto phone = entries.find("phone"); phone != entries.end()) {
            if (phone->value == QLatin1String("on") || phone->value == QLatin1String("off"))
                main.phoneOn = phone->value == QLatin1String("on");
            else
                problems.Add(path, phone->line, phone->valueColumn,
                             QStringLiteral("phone must be on or off (电话开关), not %1%2")
                                 .arg(phone->value, DidYouMean(Closest(phone->value, {"on", "off"}))));
        }
        parts.mainValid = problems.Count() == before;
        parts.main = main;
    }
    if (profile.sectionLines.contains("apn")) {
        const qsizetype before = problems.Count();
        ApnSettings apn;
        const Entry *name = Required(profile, path, "apn", "name", problems);
        if (name)
            apn.name = name->value;
        const auto &entries = profile.entries["apn"];
        const auto password = entries.find("password");
        const auto passwordFile = entries.find("password_file");
        const bool hasPassword = password != entries.end();
        const bool hasFile = passwordFile != entries.end();
        const Entry *passwordEntry = hasPassword ? &*password : hasFile ? &*passwordFile : nullptr;
        if (hasPassword && hasFile) {
            const Entry &later = password->line > passwordFile->line ? *password : *passwordFile;
            problems.Add(path, later.line, later.keyColumn,
                         QStringLiteral("[apn] has both password and password_file; keep one"));
        } else if (!hasPassword && !hasFile) {
            problems.Add(path, profile.sectionLines["apn"], 0,
                         QStringLiteral("[apn] needs password = (empty for none) or password_file ="));
        } else if (hasPassword) {
            apn.password = password->value;
        } else if (passwordFile->value.isEmpty()) {
            problems.Add(path, passwordFile->line, passwordFile->valueColumn, QStringLiteral("password_file is empty"));
        } else {
            const QString secretPath = QFileInfo(path).dir().filePath(passwordFile->value);
            QFile secret(secretPath);
            if (!secret.open(QIODevice::ReadOnly)) {
                problems.Add(path, passwordFile->line, passwordFile->valueColumn,
                             QStringLiteral("password_file %1 cannot be read (%2)")
                                 .arg(QDir::toNativeSeparators(secretPath), secret.errorString()));
            } else if (secret.size() == 0) {
                problems.Add(path, passwordFile->line, passwordFile->valueColumn,
                             QStringLiteral("password_file %1 is empty; for an APN without a password write "
                                            "password = instead")
                                 .arg(QDir::toNativeSeparators(secretPath)));
            } else {
                QString first = QString::fromUtf8(secret.readLine());
                while (first.endsWith(u'\n') || first.endsWith(u'\r'))
                    first.chop(1);
                apn.password = first;
            }
        }
        if (problems.Count() == before) {
            // The message names the field, never its value.
            const QString why = ValidateApnSettings(apn);
            if (!why.isEmpty()) {
                const bool nameAtFault = !ValidateApnSettings({apn.name, QString()}).isEmpty();
                const Entry *at = nameAtFault ? name : passwordEntry;
                problems.Add(path, at->line, at->valueColumn, why);
            }
        }
        parts.apn = apn;
    }
    if (profile.sectionLines.contains("gps")) {
        const qsizetype before = problems.Count();
        FleetGpsProfile gps;
        const Entry *address = Required(profile, path, "gps", "address", problems);
        const Entry *port = Required(profile, path, "gps", "port", problems);
        if (address)
            gps.address = address->value;
        if (port)
            gps.port = port->value;
        if (address && port) {
            // Checked once here with a terminal that fits, so that rows are not blamed for the server.
            const QString why = ValidateGpsSettings({gps.address, gps.port, "1", "1"});
            if (!why.isEmpty()) {
                const bool portAtFault = ValidateGpsSettings({gps.address, "1", "1", "1"}).isEmpty();
                const Entry *at = portAtFault ? port : address;
                problems.Add(path, at->line, at->valueColumn, why);
            }
        }
        parts.gpsValid = problems.Count() == before;
        parts.gps = gps;
    }
    return parts;
}

void ReadRows(const QString &path, const QByteArray &bytes, const ProfileRead &parts, FleetPlan &plan,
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
        if (filled && parts.main && parts.mainValid) {
            const QString why = ValidateMainSettings(plan.MainFor(row));
            if (!why.isEmpty()) {
                FleetRow accountOnly = row;
                accountOnly.password = QStringLiteral("0");
                const bool accountAtFault = !ValidateMainSettings(plan.MainFor(accountOnly)).isEmpty();
                problems.Add(path, record.line, cell(accountAtFault ? "account" : "password").column, why);
            }
        }
        if (filled && parts.gps && parts.gpsValid) {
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

FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath)
{
    Problems problems;
    FleetPlan plan;
    ProfileRead parts;
    if (const auto bytes = ReadWholeFile(profilePath, problems)) {
        const Profile profile = ParseProfile(profilePath, *bytes, problems);
        parts = ReadShared(profile, profilePath, problems);
        if (!parts.named)
            problems.Add(profilePath, 0, 0,
                         QStringLiteral("names no part to write; add [main], [apn] or [gps]"));
        else if (!parts.main && !parts.gps)
            problems.Add(profilePath, 0, 0,
                         QStringLiteral("with only [apn] the report cannot tell the radios apart; add [main] "
                                        "(account) or [gps] (terminal ID)"));
        plan.main = parts.main;
        plan.apn = parts.apn;
        plan.gps = parts.gps;
    }
    if (const auto bytes = ReadWholeFile(rowsPath, problems); bytes && parts.named)
        ReadRows(rowsPath, *bytes, parts, plan, problems);

    if (SameFile(reportPath, rowsPath) || SameFile(reportPath, profilePath))
        problems.Add(QStringLiteral("%1: the report must be a file of its own, not the profile or the rows")
                         .arg(QDir::toNativeSeparators(reportPath)));
    else if (const QString why = ReportProblem(reportPath); !why.isEmpty())
        problems.Add(why);

    FleetPlanResult result;
    result.problems = problems.List();
    if (result.problems.isEmpty())
        result.plan = plan;
    return result;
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

} // namespace xiema
