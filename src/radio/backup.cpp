#include "radio/backup.h"

#include "radio/key_rules.h"
#include "radio/private_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace xiema {

namespace {

// LoadBackup accepts this number and no other, so raising it shuts out the files saved before.
constexpr int BackupVersion = 1;
const QString BackupFormat = QStringLiteral("xiema-dump");

QJsonValue PhoneJson(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// A part is malformed when a key it needs is missing or not a text.
bool Texts(const QJsonObject &part, const QStringList &keys)
{
    // An empty text passes here; what a text may contain is for the part's own validation.
    for (const QString &key : keys) {
        if (!part.value(key).isString())
            return false;
    }
    return true;
}

Result<MainSettings> MainPart(const QJsonObject &m)
{
    const QJsonArray ip = m.value("ip").toArray();
    const QString phone = m.value("phone").toString();
    if (ip.size() != 4 || !Texts(m, {"account", "accountPassword", "dealerPassword"})
        || (phone != "on" && phone != "off")) {
        return Fail(QStringLiteral("主要设置不完整"), QStringLiteral("the main part is malformed"));
    }
    MainSettings s;
    for (int k = 0; k < 4; ++k) {
        if (!ip[k].isString()) {
            return Fail(QStringLiteral("主要设置不完整"), QStringLiteral("the main part is malformed"));
        }
        s.ip[k] = ip[k].toString();
    }
    s.account = m.value("account").toString();
    s.password = m.value("accountPassword").toString();
    s.phoneOn = phone == "on";
    s.dealerPassword = m.value("dealerPassword").toString();
    // The radio is left with this password: one the window's field cannot take would lock the
    // radio out of the window.
    if (!s.dealerPassword.isEmpty() && !Typable(rules::DealerPassword, s.dealerPassword)) {
        return Fail(
            QStringLiteral("备份中的经销商密码只能是1到6位字母或数字"),
            QStringLiteral("the backup's dealer password must be 1 to 6 letters or digits: the window could not "
                           "type any other to unlock the radio"));
    }
    const Message problem = ValidateMainSettings(s);
    if (!problem.isEmpty()) {
        return Fail(problem);
    }
    return s;
}

Result<ApnSettings> ApnPart(const QJsonObject &a)
{
    if (!Texts(a, {"name", "password"})) {
        return Fail(QStringLiteral("APN设置不完整"), QStringLiteral("the APN part is malformed"));
    }
    ApnSettings s{a.value("name").toString(), a.value("password").toString()};
    const Message problem = ValidateApnSettings(s);
    if (!problem.isEmpty()) {
        return Fail(problem);
    }
    return s;
}

Result<GpsSettings> GpsPart(const QJsonObject &g)
{
    if (!Texts(g, {"address", "port", "phone", "id"})) {
        return Fail(QStringLiteral("GPS设置不完整"), QStringLiteral("the GPS part is malformed"));
    }
    GpsSettings s{g.value("address").toString(), g.value("port").toString(), g.value("phone").toString(),
                  g.value("id").toString()};
    const Message problem = ValidateGpsSettings(s);
    if (!problem.isEmpty()) {
        return Fail(problem);
    }
    return s;
}

// What a read of an erased or half-programmed radio gives for a part it holds nothing for.
bool MainHeld(const ReadMainSettingsResult &r)
{
    // The first octet stands for the whole address: if it is empty, or the phone state is unknown,
    // the main part is left out of the backup.
    return !r.ip[0].isEmpty() && r.phoneOn.has_value();
}

} // namespace

OperationRunner RunOn(RadioLink &link)
{
    // The step name is ignored here; it serves runners that want to label an operation. The link
    // is held by reference and must outlive the runner.
    return [&link](const Operation &op, const QString &) { return RunTransaction(link, op); };
}

// Runs the three reads in order and stops at the first that fails, returning that read's result.
// `backup` is left untouched on failure and replaced as a whole on success.
TransactionResult ReadBackup(const Session &session, const OperationUi &ui, const OperationRunner &run,
                             RadioBackup &backup)
{
    PlainMainView main(session);
    PlainApnView apn(session);
    PlainGpsView gps(session);
    TransactionResult result = run(MainReadOperation(main, ui), QStringLiteral("read-main"));
    if (result.ok())
        result = run(ApnReadOperation(apn, ui), QStringLiteral("read-apn"));
    if (result.ok())
        result = run(GpsReadOperation(gps, ui), QStringLiteral("read-gps"));
    if (!result.ok())
        return result;
    backup = {};
    const ReadMainSettingsResult &m = main.read;
    if (MainHeld(m)) {
        MainSettings s;
        s.ip = m.ip;
        s.account = m.account;
        s.password = m.password;
        s.phoneOn = *m.phoneOn;
        s.dealerPassword = m.dealerPassword;
        backup.main = s;
    }
    // The name decides: without one the part is omitted, even if a password was read. A restore
    // then leaves the radio's APN as it is.
    if (!apn.fields.name.isEmpty())
        backup.apn = apn.fields;
    if (!gps.fields.address.isEmpty())
        backup.gps = gps.fields;
    return result;
}

// A part that is not held gets no key at all, which is how LoadBackup tells it from a part with
// empty texts.
QJsonObject BackupJson(const RadioBackup &b)
{
    QJsonObject json{{"format", BackupFormat}, {"version", BackupVersion}};
    if (b.main)
        json.insert("main", QJsonObject{{"ip", QJsonArray::fromStringList(QStringList(b.main->ip.begin(), b.main->ip.end()))},
                                        {"account", b.main->account},
                                        {"accountPassword", b.main->password},
                                        {"phone", PhoneJson(b.main->phoneOn)},
                                        {"dealerPassword", b.main->dealerPassword}});
    if (b.apn)
        json.insert("apn", QJsonObject{{"name", b.apn->name}, {"password", b.apn->password}});
    if (b.gps)
        json.insert("gps", QJsonObject{{"address", b.gps->address},
                                       {"port", b.gps->port},
                                       {"phone", b.gps->phone},
                                       {"id", b.gps->id}});
    return json;
}

Result<void, QString> SaveBackup(const QString &path, const RadioBackup &backup)
{
    QFile file(path);
    // The mode is set before a byte is written: the passwords are never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !RestrictToOwner(file)
        || file.write(QJsonDocument(BackupJson(backup)).toJson()) < 0 || !file.flush())
        return Failure{file.errorString()};
    return {};
}

Result<RadioBackup, BackupFileFailure> LoadBackup(const QString &path)
{
    const auto fail = [](BackupFileProblem kind, const Message &why) { return Failure{BackupFileFailure{kind, why}}; };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(BackupFileProblem::Unreadable,
                    {file.exists() ? QStringLiteral("文件无法打开 (没有读取权限, 或被其他程序占用)")
                                   : QStringLiteral("文件不存在"),
                     file.errorString()});
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject json = doc.object();
    if (parse.error != QJsonParseError::NoError || json.value("format").toString() != BackupFormat
        || json.value("version").toInt() != BackupVersion)
        return fail(BackupFileProblem::Malformed,
                    {QStringLiteral("不是写码的备份文件"), QStringLiteral("not a xiema backup")});
    RadioBackup backup;
    // Every part present is restored or the file is refused: none is left out without a word.
    if (json.contains("main")) {
        const Result<MainSettings> main = MainPart(json.value("main").toObject());
        if (!main)
            return fail(BackupFileProblem::Malformed, main.why());
        backup.main = *main;
    }
    if (json.contains("apn")) {
        const Result<ApnSettings> apn = ApnPart(json.value("apn").toObject());
        if (!apn)
            return fail(BackupFileProblem::Malformed, apn.why());
        backup.apn = *apn;
    }
    if (json.contains("gps")) {
        const Result<GpsSettings> gps = GpsPart(json.value("gps").toObject());
        if (!gps)
            return fail(BackupFileProblem::Malformed, gps.why());
        backup.gps = *gps;
    }
    if (!backup.main && !backup.apn && !backup.gps)
        return fail(BackupFileProblem::Malformed,
                    {QStringLiteral("备份中没有任何设置 (是从空白对讲机备份的吗?)"),
                     QStringLiteral("the backup holds no settings: taken from an erased radio?")});
    return backup;
}

namespace {

// The main part as a restore writes it: logged in with the session's dealer password, storing the
// backup's when it differs.
void RestoreFields(PlainMainView &main, const Session &session, const MainSettings &stored)
{
    // With "abc" in the session and "xyz" in the backup, the write logs in with "abc" and stores
    // "xyz" as the new password. If the backup's password is empty or the same, the flag is false
    // and the radio keeps the one it has.
    main.fields = stored;
    main.fields.dealerPassword = session.dealerPassword;
    main.fields.setNewDealerPassword = !stored.dealerPassword.isEmpty() && stored.dealerPassword != session.dealerPassword;
    main.fields.newDealerPassword = stored.dealerPassword;
}

// Shapes an input problem like the result of an operation that ran, so callers handle a refused
// part and a failed one alike.
RestorePart Refused(const QString &name, const InputProblem &problem)
{
    RestorePart part{name, {}};
    part.result.outcome = problem.outcome;
    part.result.messages.append({problem.message, MessageKind::Input});
    return part;
}

} // namespace

// Returns the first part whose inputs are refused, or nothing when all present parts pass. It runs
// no operation, so an empty OperationUi will do. The session is a copy: changing its password
// below does not reach the caller.
std::optional<RestorePart> CheckRestore(Session session, const RadioBackup &backup)
{
    if (backup.main) {
        PlainMainView main(session);
        RestoreFields(main, session, *backup.main);
        if (const auto problem = CheckInputs(MainWriteOperation(main, OperationUi{})))
            return Refused(QStringLiteral("main"), *problem);
        // Assumes the main write will succeed, so the APN and GPS parts are checked with the
        // password they would then log in with.
        if (main.fields.setNewDealerPassword)
            session.dealerPassword = backup.main->dealerPassword;
    }
    if (backup.apn) {
        PlainApnView apn(session);
        apn.fields = *backup.apn;
        if (const auto problem = CheckInputs(ApnWriteOperation(apn, OperationUi{})))
            return Refused(QStringLiteral("apn"), *problem);
    }
    if (backup.gps) {
        PlainGpsView gps(session);
        gps.fields = *backup.gps;
        if (const auto problem = CheckInputs(GpsWriteOperation(gps, OperationUi{})))
            return Refused(QStringLiteral("gps"), *problem);
    }
    return std::nullopt;
}

// Returns one entry for each part present, or a single entry for a refused part with nothing
// written. A part that fails does not stop the ones after it, so the caller must look at each
// result.
QList<RestorePart> RestoreBackup(Session session, const RadioBackup &backup, const OperationUi &ui,
                                 const OperationRunner &run, QString *keptDealerPassword)
{
    // Set before the check, so that a refused restore still reports the password the session came
    // with.
    if (keptDealerPassword)
        *keptDealerPassword = session.dealerPassword;
    // A part refused after an earlier one was written would leave the radio half restored.
    if (const auto refused = CheckRestore(session, backup))
        return {*refused};
    QList<RestorePart> parts;
    if (backup.main) {
        PlainMainView main(session);
        RestoreFields(main, session, *backup.main);
        const QString stored = backup.main->dealerPassword;
        parts.append({QStringLiteral("main"), run(MainWriteOperation(main, ui), QStringLiteral("write-main"))});
        // Later parts log in with the password the radio now keeps.
        if (main.newDealerPasswordHeld)
            session.dealerPassword = stored;
    }
    if (backup.apn) {
        PlainApnView apn(session);
        apn.fields = *backup.apn;
        parts.append({QStringLiteral("apn"), run(ApnWriteOperation(apn, ui), QStringLiteral("write-apn"))});
    }
    if (backup.gps) {
        PlainGpsView gps(session);
        gps.fields = *backup.gps;
        parts.append({QStringLiteral("gps"), run(GpsWriteOperation(gps, ui), QStringLiteral("write-gps"))});
    }
    // Differs from the first value once the main write has stored a new password; the next session
    // must log in with this one.
    if (keptDealerPassword)
        *keptDealerPassword = session.dealerPassword;
    return parts;
}

} // namespace xiema
