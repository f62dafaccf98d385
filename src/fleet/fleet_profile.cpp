#include "fleet/fleet_profile.h"

#include "radio/field_limits.h"
#include "radio/gps_settings.h"
#include "radio/private_file.h"
#include "sheets/text_decoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace xiema {

namespace {

// Matched exactly, letter case included, so [Main] is reported as unknown.
const QStringList Sections{"main", "apn", "gps"};

// The keys Parse accepts in each section. A key added here is only let through: it has no effect
// until Extract reads it. QMap iterates in key order (apn, gps, main), which decides the order in
// which the hints in Parse look through the sections.
const QMap<QString, QStringList> &SectionKeys()
{
    static const QMap<QString, QStringList> keys{
        {"main", {"ip", "phone"}},
        {"apn", {"name", "password", "password_file"}},
        {"gps", {"address", "port"}},
    };
    return keys;
}

// The part's name in the fleet window, where a typed value's problem is shown.
QString PartTitle(const QString &section)
{
    if (section == QLatin1String("main"))
        return QStringLiteral("主要设置");
    if (section == QLatin1String("apn"))
        return QStringLiteral("APN设置");
    if (section == QLatin1String("gps"))
        return QStringLiteral("GPS设置");
    // Reached with an empty section name, which CheckFleetProfile passes for a problem of the
    // profile as a whole.
    return QStringLiteral("共享设置");
}

// Where the text after `from` starts, past the blanks.
qsizetype BlanksFrom(const QString &text, qsizetype from)
{
    // Gives text.size() when nothing but blanks follow, so the result may lie one past the last
    // character and must not be used as an index unchecked.
    while (from < text.size() && text[from].isSpace())
        ++from;
    return from;
}

// Drops one pair only, so a doubly quoted value keeps its inner quotes, as Quoted relies on. The
// size test keeps a lone quote character from counting as both the opening and the closing one.
QString Unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// The reader trims values and drops one pair of quotes: a value that would lose something is quoted.
QString Quoted(const QString &value)
{
    // A value that already stands in quotes needs a second pair: "x" is written as ""x"" and
    // Unquoted gives back "x". Without it the reader would take the value's own quotes for the
    // format's.
    const bool wrapped = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return value != value.trimmed() || wrapped ? u'"' + value + u'"' : value;
}

class Collector {
public:
    Collector(const QString &path, QList<PlanProblem> &problems) : path_(path), problems_(problems) {}
    void add(int line, int column, const Message &what) { problems_.append({FilePlace(path_, line, column), what}); }
    void add(int line, int column, const QString &zh, const QString &en) { add(line, column, Message{zh, en}); }

private:
    const QString &path_;
    QList<PlanProblem> &problems_;
};

// A section line: the section the lines after it are read in, empty for one not known (told).
// A likely meant section is read on as that one, so one run lists its keys' problems too.
QString ReadSectionLine(const QString &line, int lineNo, int indent, ProfileOrigin &origin, Collector &problems)
{
    if (!line.endsWith(u']') || line.size() < 3) {
        problems.add(lineNo, indent, QStringLiteral("一节的标题应写成 [main]、[apn] 或 [gps]"),
                     QStringLiteral("a section line is written [main], [apn] or [gps]"));
        return QString();
    }
    const QString name = line.mid(1, line.size() - 2).trimmed();
    QString known = name;
    if (!Sections.contains(name)) {
        known = Closest(name, Sections);
        const Message meant = DidYouMean(known, QStringLiteral("[%1]"));
        problems.add(lineNo, indent, QStringLiteral("未知的节 [%1]%2 (可用: [main]、[apn]、[gps])").arg(name, meant.zh),
                     QStringLiteral("unknown section [%1]%2 (known: [main], [apn], [gps])").arg(name, meant.en));
    }
    if (!known.isEmpty() && !origin.sectionLines.contains(known))
        origin.sectionLines.insert(known, lineNo);
    return known;
}

// The section a key outside any section belongs under, as the dealer is told to put it.
QString HomeOfKey(const QString &key)
{
    QString home;
    for (auto it = SectionKeys().begin(); it != SectionKeys().end() && home.isEmpty(); ++it) {
        if (!Closest(key, it.value()).isEmpty())
            home = it.key();
    }
    return home.isEmpty() ? QStringLiteral("[main], [apn] or [gps]") : QStringLiteral("[%1]").arg(home);
}

// A key the section does not know, told with the one most likely meant: that one, read on in
// its place, or empty when none is close.
QString MeantKey(const QString &key, const QString &section, int lineNo, int indent, Collector &problems)
{
    const QStringList &known = SectionKeys()[section];
    const QString effective = Closest(key, known);
    QString elsewhere;
    for (auto it = SectionKeys().begin(); it != SectionKeys().end(); ++it) {
        if (it.key() != section && it.value().contains(key))
            elsewhere = it.key();
    }
    const QString knownList = known.join(QStringLiteral(", "));
    const Message hint = !effective.isEmpty() ? DidYouMean(effective)
                         : !elsewhere.isEmpty()
                             ? Message{QStringLiteral(",%1 应放在 [%2] 下").arg(key, elsewhere),
                                       QStringLiteral("; %1 belongs under [%2]").arg(key, elsewhere)}
                             : Message{QStringLiteral(" ([%1] 可用: %2)").arg(section, knownList),
                                       QStringLiteral(" (known in [%1]: %2)").arg(section, knownList)};
    problems.add(lineNo, indent, QStringLiteral("[%2] 中没有键 %1%3").arg(key, section, hint.zh),
                 QStringLiteral("unknown key %1 in [%2]%3").arg(key, section, hint.en));
    return effective;
}

// Read by hand: QSettings folds the letter case of keys and forgets where each one stood.
void Parse(const QByteArray &bytes, ProfileOrigin &origin, Collector &problems)
{
    // Saved by Notepad (UTF-8) or by a Chinese Windows editor's default (GBK) alike.
    if (!Utf16Mark(bytes) && bytes.contains('\0')) {
        // A workbook, a zip, a document: no line of it is one to point at.
        problems.add(0, 0, QStringLiteral("这不是文本文件: 配置文件应是记事本等文本编辑器保存的文本"),
                     QStringLiteral("not a text file; a profile is text, as a text editor such as Notepad saves it"));
        return;
    }
    const DecodedText decoded = DecodeText(bytes);
    if (decoded.badLine) {
        problems.add(decoded.badLine, 0, NotProfileText());
        return;
    }
    const QStringList lines = decoded.text.split(u'\n');
    std::optional<QString> section; // nullopt before any section; empty in one not known
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        QString raw = lines[n];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString line = raw.trimmed();
        const int indent = int(BlanksFrom(raw, 0)) + 1;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            section = ReadSectionLine(line, lineNo, indent, origin, problems);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            problems.add(lineNo, indent, QStringLiteral("应写成 键 = 值"), QStringLiteral("expected key = value"));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        const int valueColumn = int(BlanksFrom(raw, raw.indexOf(u'=') + 1)) + 1;
        if (key.isEmpty()) {
            problems.add(lineNo, indent, QStringLiteral("= 前面没有键"), QStringLiteral("a value without a key before the ="));
            continue;
        }
        if (!section) {
            const QString under = HomeOfKey(key);
            problems.add(lineNo, indent, QStringLiteral("%1 不在任何一节中: 请放在 %2 下").arg(key, under),
                         QStringLiteral("%1 is outside any section; put it under %2").arg(key, under));
            continue;
        }
        if (section->isEmpty())
            continue; // the section line itself is reported
        QString effective = key;
        if (!SectionKeys()[*section].contains(key)) {
            effective = MeantKey(key, *section, lineNo, indent, problems);
            if (effective.isEmpty())
                continue;
        }
        QMap<QString, ProfileOrigin::Entry> &entries = origin.entries[*section];
        if (entries.contains(effective)) {
            const int first = entries[effective].line;
            problems.add(lineNo, indent,
                         QStringLiteral("[%2] 中 %1 写了两次 (第一次在第 %3 行)").arg(effective, *section).arg(first),
                         QStringLiteral("%1 is given twice in [%2] (first at line %3)").arg(effective, *section).arg(first));
            continue;
        }
        entries.insert(effective, {Unquoted(value), lineNo, indent, valueColumn});
    }
}

// A required key of a named part: its entry, or a problem at the section line.
const ProfileOrigin::Entry *Required(ProfileOrigin &origin, const QString &section, const QString &key,
                                    Collector &problems)
{
    // Creates an empty map for a section that has a title but no keys, so the lookups after this
    // need no separate case.
    const auto &entries = origin.entries[section];
    const auto it = entries.find(key);
    // Missing and empty are both marked here, because CheckFleetProfile would otherwise see an
    // empty value and report it a second time.
    if (it == entries.end() || it->value.isEmpty())
        origin.valuesWanting.insert(section + u'.' + key);
    if (it == entries.end()) {
        problems.add(origin.sectionLines[section], 0, QStringLiteral("[%1] 缺少 %2 =").arg(section, key),
                     QStringLiteral("[%1] has no %2 =, which it needs").arg(section, key));
        return nullptr;
    }
    if (it->value.isEmpty()) {
        problems.add(it->line, it->valueColumn, QStringLiteral("%1 是空的").arg(key), QStringLiteral("%1 is empty").arg(key));
        return nullptr;
    }
    // Points into origin.entries, so it is good only while that map keeps the entry. Extract
    // copies the value out at once.
    return &*it;
}

// The values of the parts the file names; what cannot be taken from it is a problem at its place,
// and that value is not judged again by the value checks.
// The [main] section's values, each checked as it is read.
FleetMainProfile ExtractMain(ProfileOrigin &origin, Collector &problems)
{
    FleetMainProfile main;
    if (const auto *ip = Required(origin, "main", "ip", problems)) {
        const QStringList octets = ip->value.split(u'.');
        for (qsizetype k = 0; k < 4 && k < octets.size(); ++k)
            main.ip[size_t(k)] = octets[k];
        if (octets.size() != 4)
            origin.valuesWanting.insert(QStringLiteral("main.ip"));
        if (octets.size() != 4)
            problems.add(
                ip->line, ip->valueColumn,
                QStringLiteral("ip %1 有 %2 段, 应为四段, 如 10.0.0.1").arg(ip->value).arg(octets.size()),
                QStringLiteral("ip %1 has %2 parts; it needs four, like 10.0.0.1").arg(ip->value).arg(octets.size()));
    }
    const auto &entries = origin.entries["main"];
    if (const auto phone = entries.find("phone"); phone != entries.end()) {
        if (phone->value == QLatin1String("on") || phone->value == QLatin1String("off")) {
            main.phoneOn = phone->value == QLatin1String("on");
        } else {
            const Message meant = DidYouMean(Closest(phone->value, {"on", "off"}));
            problems.add(phone->line, phone->valueColumn,
                         QStringLiteral("phone (电话开关) 只能是 on 或 off, 不能是 %1%2").arg(phone->value, meant.zh),
                         QStringLiteral("phone must be on or off (电话开关), not %1%2").arg(phone->value, meant.en));
        }
    }
    return main;
}

// The [apn] section's values; the password given, or read from the file it names (`passwordPath`).
ApnSettings ExtractApn(ProfileOrigin &origin, Collector &problems, QString *passwordPath)
{
    ApnSettings apn;
    if (const auto *name = Required(origin, "apn", "name", problems))
        apn.name = name->value;
    const auto &entries = origin.entries["apn"];
    const auto password = entries.find("password");
    const auto passwordFile = entries.find("password_file");
    const bool hasPassword = password != entries.end();
    const bool hasFile = passwordFile != entries.end();
    if (hasPassword && hasFile) {
        const auto &later = password->line > passwordFile->line ? *password : *passwordFile;
        problems.add(later.line, later.keyColumn, QStringLiteral("[apn] 同时有 password 和 password_file: 只留一个"),
                     QStringLiteral("[apn] has both password and password_file; keep one"));
    } else if (!hasPassword && !hasFile) {
        problems.add(origin.sectionLines["apn"], 0, QStringLiteral("[apn] 需要 password = 或 password_file ="),
                     QStringLiteral("[apn] needs password = or password_file ="));
    } else if (hasPassword) {
        apn.password = password->value;
    } else if (passwordFile->value.isEmpty()) {
        problems.add(passwordFile->line, passwordFile->valueColumn, QStringLiteral("password_file 是空的"),
                     QStringLiteral("password_file is empty"));
    } else {
        const QString secretPath
            = QFileInfo(QFileInfo(origin.path).dir().filePath(passwordFile->value)).absoluteFilePath();
        const QString shown = QDir::toNativeSeparators(secretPath);
        *passwordPath = secretPath;
        QFile secret(secretPath);
        if (!secret.open(QIODevice::ReadOnly)) {
            problems.add(passwordFile->line, passwordFile->valueColumn,
                         QStringLiteral("无法读取 password_file %1 (%2)").arg(shown, secret.errorString()),
                         QStringLiteral("password_file %1 cannot be read (%2)").arg(shown, secret.errorString()));
        } else {
            QString first = DecodeText(secret.readLine()).text;
            while (first.endsWith(u'\n') || first.endsWith(u'\r'))
                first.chop(1);
            apn.password = first;
            if (first.isEmpty())
                problems.add(passwordFile->line, passwordFile->valueColumn,
                             QStringLiteral("password_file %1 的第一行是空的").arg(shown),
                             QStringLiteral("password_file %1 has an empty first line").arg(shown));
        }
    }
    if (!hasPassword || hasFile)
        origin.valuesWanting.insert(QStringLiteral("apn.password")); // a file's problems are told above
    return apn;
}

FleetProfile Extract(ProfileOrigin &origin, Collector &problems)
{
    FleetProfile profile;
    if (origin.sectionLines.contains("main"))
        profile.main = ExtractMain(origin, problems);
    if (origin.sectionLines.contains("apn"))
        profile.apn = ExtractApn(origin, problems, &profile.apnPasswordFile);
    if (origin.sectionLines.contains("gps")) {
        FleetGpsProfile gps;
        if (const auto *address = Required(origin, "gps", "address", problems))
            gps.address = address->value;
        if (const auto *port = Required(origin, "gps", "port", problems))
            gps.port = port->value;
        profile.gps = gps;
    }
    return profile;
}

} // namespace

QString ProfileOrigin::place(const QString &section, const QString &key) const
{
    // value() returns a copy, which the const reference keeps alive for the whole function. Unlike
    // operator[], it adds no empty section and so works on a const origin.
    const auto &inSection = entries.value(section);
    if (const auto it = inSection.find(key); it != inSection.end())
        return FilePlace(path, it->line, it->valueColumn);
    // Without an entry the section's title is the nearest place; without the section the line is
    // 0.
    return FilePlace(path, sectionLines.value(section), 0);
}

FleetProfileRead LoadFleetProfile(const QString &path)
{
    FleetProfileRead read;
    read.origin.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.problems.append({FilePlace(path, 0, 0), {QStringLiteral("无法读取 (%1)").arg(file.errorString()),
                              QStringLiteral("cannot be read (%1)").arg(file.errorString())}});
        return read;
    }
    Collector problems(path, read.problems);
    Parse(file.readAll(), read.origin, problems);
    read.profile = Extract(read.origin, problems);
    read.problems << CheckFleetProfile(read.profile, &read.origin);
    return read;
}

QList<PlanProblem> CheckFleetProfile(const FleetProfile &profile, const ProfileOrigin *origin)
{
    QList<PlanProblem> problems;
    const auto at = [origin](const QString &section, const QString &key) {
        return origin ? origin->place(section, key) : PartTitle(section);
    };
    const auto judged = [origin](const QString &value) { return !origin || !origin->valuesWanting.contains(value); };
    const QString whole = origin ? FilePlace(origin->path, 0, 0) : PartTitle(QString());
    if (!profile.main && !profile.apn && !profile.gps)
        return {{whole,
                 {QStringLiteral("没有选择任何一项: 请选择主要设置、APN设置或GPS设置 ([main]、[apn]、[gps])"),
                  QStringLiteral("names no part to write; add [main], [apn] or [gps]")}}};
    if (!profile.main && !profile.gps)
        problems.append({whole,
                         {QStringLiteral("只有APN设置时报告无法区分对讲机: 请加上主要设置 (账号) 或GPS设置 (终端ID)"),
                         QStringLiteral("with only [apn] the report cannot tell the radios apart; add [main] "
                                        "(account) or [gps] (terminal ID)")}});
    if (profile.main && judged("main.ip")) {
        const auto &ip = profile.main->ip;
        const QString shown = QStringList(ip.begin(), ip.end()).join(u'.');
        for (int k = 0; k < 4; ++k) {
            const Message why = CheckOctet(ip[size_t(k)], k + 1);
            if (!why.isEmpty())
                problems.append({at("main", "ip"), {why.zh, QStringLiteral("ip %1: %2").arg(shown, why.en)}});
        }
    }
    if (profile.apn) {
        const QString passwordKey =
            origin && origin->entries.value("apn").contains("password_file") ? QStringLiteral("password_file")
                                                                            : QStringLiteral("password");
        // The APN operation needs both fields: an empty password would fail on every radio.
        if (profile.apn->name.isEmpty() && judged("apn.name"))
            problems.append({at("apn", "name"), {QStringLiteral("APN名称不能为空"), QStringLiteral("the APN name is empty")}});
        if (profile.apn->password.isEmpty() && judged("apn.password"))
            problems.append({at("apn", passwordKey), {QStringLiteral("APN密码不能为空 (对讲机需要APN密码)"),
                             QStringLiteral("the APN password is empty; the radio needs one")}});
        if (!profile.apn->name.isEmpty() && !profile.apn->password.isEmpty()) {
            // The message names the field, never its value.
            const Message why = ValidateApnSettings(*profile.apn);
            if (!why.isEmpty()) {
                const bool nameAtFault = !ValidateApnSettings({profile.apn->name, QStringLiteral("0")}).isEmpty();
                problems.append({at("apn", nameAtFault ? QStringLiteral("name") : passwordKey), why});
            }
        }
    }
    if (profile.gps) {
        const FleetGpsProfile &gps = *profile.gps;
        if (gps.address.isEmpty() && judged("gps.address"))
            problems.append({at("gps", "address"), {QStringLiteral("服务器地址不能为空"), QStringLiteral("address is empty")}});
        if (gps.port.isEmpty() && judged("gps.port"))
            problems.append({at("gps", "port"), {QStringLiteral("服务器端口不能为空"), QStringLiteral("port is empty")}});
        if (!gps.address.isEmpty() && !gps.port.isEmpty()) {
            // Checked once here with a terminal that fits, so that rows are not blamed for the server.
            const Message why = ValidateGpsSettings({gps.address, gps.port, "1", "1"});
            if (!why.isEmpty()) {
                const bool portAtFault = ValidateGpsSettings({gps.address, "1", "1", "1"}).isEmpty();
                problems.append({at("gps", portAtFault ? QStringLiteral("port") : QStringLiteral("address")), why});
            }
        }
    }
    return problems;
}

Result<void, QString> SaveFleetProfile(const QString &path, const FleetProfile &profile)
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
    if (text.contains(u'\r') || text.count(u'\n') != lines.size() - 1)
        return Failure{QStringLiteral(
            "有一项含有换行, 配置文件无法保存 (a value holds a line break, which a profile cannot carry)")};
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && (!holdsPassword || RestrictToOwner(file))
                         && file.write(text.toUtf8()) >= 0 && file.flush();
    if (!written)
        return Failure{file.errorString()};
    return {};
}

} // namespace xiema
