// dump and restore: every setting of a radio to a JSON backup and back, each part verified.
#include "cli_internal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace xiema::cli {

namespace {

constexpr int DumpVersion = 1;

QJsonObject DumpJson(const MainView &main, const ApnCliView &apn, const GpsCliView &gps)
{
    const ReadMainSettingsResult &m = main.read;
    return {{"format", "xiema-dump"},
            {"version", DumpVersion},
            {"main",
             QJsonObject{{"ip", QJsonArray::fromStringList(QStringList(m.ip.begin(), m.ip.end()))},
                         {"account", m.account},
                         {"accountPassword", m.password},
                         {"phone", m.phoneOn ? QJsonValue(*m.phoneOn ? "on" : "off") : QJsonValue()},
                         {"dealerPassword", m.dealerPassword}}},
            {"apn", QJsonObject{{"name", apn.fields.name}, {"password", apn.fields.password}}},
            {"gps", QJsonObject{{"address", gps.fields.address},
                                {"port", gps.fields.port},
                                {"phone", gps.fields.phone},
                                {"id", gps.fields.id}}}};
}

} // namespace

Outcome ReadAll(Context &c, MainView &main, ApnCliView &apn, GpsCliView &gps)
{
    Outcome outcome = RunAndReport(c, MainReadOperation(main, c.ui()), "read-main");
    if (outcome == Outcome::Success)
        outcome = RunAndReport(c, ApnReadOperation(apn, c.ui()), "read-apn");
    if (outcome == Outcome::Success)
        outcome = RunAndReport(c, GpsReadOperation(gps, c.ui()), "read-gps");
    return outcome;
}

int CommandDump(Context &c)
{
    const QString path = c.options.value("out");
    if (path.isEmpty())
        return c.inputError(QStringLiteral("dump 需要 --out FILE (dump needs --out FILE)"));
    MainView main(c.session);
    ApnCliView apn(c.session);
    GpsCliView gps(c.session);
    const Outcome outcome = ReadAll(c, main, apn, gps);
    if (outcome != Outcome::Success) {
        if (c.json)
            c.io.out << QJsonDocument(ResultJson(outcome, c.messages)).toJson(QJsonDocument::Compact) << '\n';
        return ExitCodeOf(outcome);
    }
    // The backup holds the radio's passwords: readable by its owner only.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QJsonDocument(DumpJson(main, apn, gps)).toJson()) < 0) {
        c.io.err << "xiema-cli: " << QStringLiteral("无法写入 (cannot write) ") << path << ": " << file.errorString()
                 << '\n';
        return ExitOther;
    }
    c.note(QStringLiteral("dump: %1").arg(path));
    if (c.json)
        c.io.out << QJsonDocument(ResultJson(outcome, c.messages)).toJson(QJsonDocument::Compact) << '\n';
    return ExitOk;
}

int CommandRestore(Context &c)
{
    const QString path = c.options.value("in");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return c.inputError(QStringLiteral("restore 需要可读的 --in FILE (restore needs a readable --in FILE): ")
                            + file.errorString());
    const QJsonObject dump = QJsonDocument::fromJson(file.readAll()).object();
    if (dump.value("format").toString() != "xiema-dump" || dump.value("version").toInt() != DumpVersion)
        return c.inputError(QStringLiteral("%1 不是 xiema 备份文件 (is not a xiema dump)").arg(path));

    // Parts the radio held nothing for are left as they are.
    QList<std::pair<QString, Outcome>> parts;
    const QJsonObject m = dump.value("main").toObject();
    const QJsonArray ip = m.value("ip").toArray();
    if (ip.size() == 4 && !ip[0].toString().isEmpty()) {
        MainView main(c.session);
        for (int k = 0; k < 4; ++k)
            main.fields.ip[k] = ip[k].toString();
        main.fields.account = m.value("account").toString();
        main.fields.password = m.value("accountPassword").toString();
        main.fields.phoneOn = m.value("phone").toString() == "on";
        const QString dealer = m.value("dealerPassword").toString();
        main.fields.setNewDealerPassword = !dealer.isEmpty() && dealer != c.session.dealerPassword;
        main.fields.newDealerPassword = dealer;
        parts.append({"main", RunAndReport(c, MainWriteOperation(main, c.ui()), "write-main")});
        // Later parts log in with the password the radio now keeps.
        if (parts.last().second == Outcome::Success && main.fields.setNewDealerPassword)
            c.session.dealerPassword = dealer;
    }
    const QJsonObject a = dump.value("apn").toObject();
    if (!a.value("name").toString().isEmpty()) {
        ApnCliView apn(c.session);
        apn.fields = {a.value("name").toString(), a.value("password").toString()};
        parts.append({"apn", RunAndReport(c, ApnWriteOperation(apn, c.ui()), "write-apn")});
    }
    const QJsonObject g = dump.value("gps").toObject();
    if (!g.value("address").toString().isEmpty()) {
        GpsCliView gps(c.session);
        gps.fields = {g.value("address").toString(), g.value("port").toString(), g.value("phone").toString(),
                      g.value("id").toString()};
        parts.append({"gps", RunAndReport(c, GpsWriteOperation(gps, c.ui()), "write-gps")});
    }

    Outcome worst = Outcome::Success;
    QJsonObject result;
    for (const auto &[name, outcome] : parts) {
        result.insert(name, OutcomeName(outcome));
        if (worst == Outcome::Success)
            worst = outcome;
    }
    if (c.json) {
        QJsonObject out = ResultJson(worst, c.messages);
        out.insert("parts", result);
        c.io.out << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
    }
    return ExitCodeOf(worst);
}

} // namespace xiema::cli
