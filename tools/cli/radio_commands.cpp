// The single-radio commands: each runs one operation of the windows on plain values and tells
// its result.
#include "cli/cli_internal.h"
#include "radio/key_rules.h"
#include "records/recorded_operations.h"

#include <QJsonDocument>

namespace xiema::cli {

namespace {

// Shared by write-main and change-password, which both refuse such a password before any operation
// runs.
QString NotTypableDealerPassword()
{
    return QStringLiteral("经销商新密码只能是1到6位字母或数字 (the new dealer password must be 1 to 6 letters or digits: "
                          "the window could not type any other, and the radio could no longer be unlocked there)");
}

// An input error naming every required option left out; nothing when all are given.
std::optional<int> MissingOptions(Context &c, const QString &command, const QStringList &options)
{
    QStringList missing;
    for (const QString &option : options) {
        // value() is empty both for an option left out and for one given an empty value, so --ip
        // "" is reported as missing too.
        if (c.options.value(option).isEmpty())
            missing << QStringLiteral("--") + option;
    }
    if (missing.isEmpty())
        return std::nullopt;
    return c.inputError(QStringLiteral("%1 缺少 %2 (%1 needs %2); see --help").arg(command, missing.join(QStringLiteral(", "))));
}

QJsonObject MainJson(const ReadMainSettingsResult &r)
{
    // phoneOn may hold no value; it then becomes JSON null, which PrintRead shows as "?" in text
    // mode. The two passwords are reduced to whether they are empty, so neither reaches the
    // output.
    return {{"ip", QStringList(r.ip.begin(), r.ip.end()).join('.')},
            {"account", r.account},
            {"accountPasswordSet", !r.password.isEmpty()},
            {"phone", r.phoneOn ? QJsonValue(*r.phoneOn ? "on" : "off") : QJsonValue()},
            {"dealerPasswordSet", !r.dealerPassword.isEmpty()}};
}

QJsonObject ApnJson(const ApnSettings &s)
{
    // Turns the password into a yes or no here, so PrintRead never receives the secret itself.
    return {{"name", s.name}, {"passwordSet", !s.password.isEmpty()}};
}

QJsonObject GpsJson(const GpsSettings &s)
{
    return {{"address", s.address}, {"port", s.port}, {"phone", s.phone}, {"id", s.id}};
}

// Prints what a read found; secrets are only said to be set or not.
void PrintRead(Context &c, Outcome outcome, const QString &section, const QJsonObject &settings)
{
    // JSON mode prints an object for a failed read as well, but adds the settings just on success,
    // so a script does not mistake a view's unfilled values for the radio's.
    if (c.json) {
        QJsonObject result = ResultJson(outcome, c.messages, c.cause);
        if (outcome == Outcome::Success)
            result.insert(section, settings);
        c.io.out << QJsonDocument(result).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    // In text mode Report has already told of the failure, so there is nothing left to print.
    if (outcome != Outcome::Success)
        return;
    // QJsonObject iterates in key order, not in the order written above: the GPS settings come out
    // as address, id, phone, port.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QJsonValue v = it.value();
        // toString() yields text for JSON strings alone, so a setting added as a number would
        // print blank unless it gets a case here.
        c.io.out << it.key() << ": " << (v.isBool() ? (v.toBool() ? "yes" : "no") : v.isNull() ? "?" : v.toString())
                 << '\n';
    }
}

// Closes the write commands and change-password: Report has told the operator by now, so this adds
// the JSON line if asked for and turns the outcome into the exit code.
int Finish(Context &c, const TransactionResult &result)
{
    const Outcome outcome = result.outcome;
    if (c.json)
        c.io.out << QJsonDocument(ResultJson(outcome, c.messages, c.cause)).toJson(QJsonDocument::Compact) << '\n';
    return ExitCodeOf(outcome);
}

// Every read runs its operation on a plain view and prints what the view was shown.
template <class View, class Base>
int ReadCommand(Context &c, Operation (*recorded)(Base &, const OperationUi &, RecordKeeper &), const QString &command,
                const QString &section, const std::function<QJsonObject(const View &)> &found)
{
    View view(c.session);
    const Operation op = recorded(view, c.ui(), c.records());
    const Outcome outcome = RunAndReport(c, op, command).outcome;
    PrintRead(c, outcome, section, found(view));
    return ExitCodeOf(outcome);
}

} // namespace

int CommandReadMain(Context &c)
{
    return ReadCommand<PlainMainView>(c, RecordedMainRead, "read-main", "main",
                                      [](const PlainMainView &v) { return MainJson(v.read); });
}

int CommandWriteMain(Context &c)
{
    if (const auto missing = MissingOptions(c, QStringLiteral("write-main"), {"ip", "account"}))
        return *missing;
    PlainMainView view(c.session);
    const QStringList ip = c.options.value("ip").split('.');
    if (ip.size() != 4)
        return c.inputError(QStringLiteral("--ip 应为四段 IP 地址 (give the server IP as four parts, e.g. 10.0.0.1)"));
    std::copy(ip.begin(), ip.end(), view.fields.ip.begin());
    view.fields.account = c.options.value("account");
    const QString phone = c.options.value("phone");
    if (!phone.isEmpty() && phone != "on" && phone != "off")
        return c.inputError(QStringLiteral("--phone 只能是 on 或 off (the phone switch is on or off)"));
    view.fields.phoneOn = phone == "on";
    const auto password = c.secret(AccountSecret);
    if (!password)
        return c.inputError(password.why());
    view.fields.password = *password;
    if (c.options.isSet("set-dealer-password")) {
        const auto fresh = c.secret(NewDealerSecret);
        if (!fresh)
            return c.inputError(fresh.why());
        if (!Typable(rules::DealerPassword, *fresh))
            return c.inputError(NotTypableDealerPassword());
        view.fields.setNewDealerPassword = true;
        view.fields.newDealerPassword = *fresh;
    }
    const Operation op = RecordedMainWrite(view, c.ui(), c.records());
    return Finish(c, RunAndReport(c, op, "write-main"));
}

int CommandChangePassword(Context &c)
{
    PlainDealerView view(c.session);
    const auto fresh = c.secret(NewDealerSecret);
    if (!fresh)
        return c.inputError(fresh.why());
    if (!Typable(rules::NewDealerPassword, *fresh))
        return c.inputError(NotTypableDealerPassword());
    view.change = {c.session.dealerPassword, *fresh};
    const Operation op = RecordedDealerPasswordChange(view, c.ui(), c.records());
    return Finish(c, RunAndReport(c, op, "change-password"));
}

int CommandReadApn(Context &c)
{
    return ReadCommand<PlainApnView>(c, RecordedApnRead, "read-apn", "apn",
                                     [](const PlainApnView &v) { return ApnJson(v.fields); });
}

int CommandWriteApn(Context &c)
{
    if (const auto missing = MissingOptions(c, QStringLiteral("write-apn"), {"apn-name"}))
        return *missing;
    PlainApnView view(c.session);
    view.fields.name = c.options.value("apn-name");
    const auto password = c.secret(ApnSecret);
    if (!password)
        return c.inputError(password.why());
    view.fields.password = *password;
    const Operation op = RecordedApnWrite(view, c.ui(), c.records());
    return Finish(c, RunAndReport(c, op, "write-apn"));
}

int CommandReadGps(Context &c)
{
    return ReadCommand<PlainGpsView>(c, RecordedGpsRead, "read-gps", "gps",
                                     [](const PlainGpsView &v) { return GpsJson(v.fields); });
}

int CommandWriteGps(Context &c)
{
    if (const auto missing = MissingOptions(c, QStringLiteral("write-gps"),
                                            {"address", "server-port", "phone-number", "terminal-id"}))
        return *missing;
    PlainGpsView view(c.session);
    view.fields = {c.options.value("address"), c.options.value("server-port"), c.options.value("phone-number"),
                   c.options.value("terminal-id")};
    const Operation op = RecordedGpsWrite(view, c.ui(), c.records());
    return Finish(c, RunAndReport(c, op, "write-gps"));
}

} // namespace xiema::cli
