/*
 * Turns the outcome of a radio operation into the record that is kept of it. The functions for a
 * single result start from Ended, which copies success, message, failing part and port cause, then
 * add the settings through SetMain, SetGps or a single field. Written values go in whatever the
 * outcome, the single-part reads add theirs only on success, and a backup adds each part it holds.
 * A restore has one result per part, so it folds them into one record itself. Time, bench,
 * operator and uid are left unset here.
 */
#include "records/operation_records.h"

#include "radio/port_causes.h"

namespace xiema {

namespace {

// `part` is used only when the result failed, so callers pass it without looking at the outcome.
// The port cause is tested on its own and does not depend on the failure branch.
RadioRecord Ended(const char *operation, const QString &port, const QString &part, const TransactionResult &result)
{
    RadioRecord r;
    r.operation = QString::fromLatin1(operation);
    r.port = port;
    r.done = result.ok();
    if (!r.done) {
        r.message = result.lastMessage().zh;
        r.failingPart = part;
    }
    if (result.cause != PortCause::None)
        r.portCause = CauseName(result.cause);
    return r;
}

// Whatever a write sends after the login may have reached the radio, passwords included, even
// when a later attempt's login was refused.
bool WentToRadio(const TransactionResult &result)
{
    return result.framesSent && result.loggedIn;
}

// Keeps three states apart: true gives "on", false "off", and no value an empty text, so an
// unknown switch is never recorded as off.
QString PhoneSwitch(std::optional<bool> on)
{
    return on ? (*on ? QStringLiteral("on") : QStringLiteral("off")) : QString();
}

void SetMain(RadioRecord &r, const std::array<QString, 4> &ip, const QString &account, std::optional<bool> phoneOn)
{
    // A radio that holds no IP reads as four empty parts: no IP, not "...".
    const bool none = std::all_of(ip.begin(), ip.end(), [](const QString &part) { return part.isEmpty(); });
    r.ip = none ? QString() : QStringList(ip.begin(), ip.end()).join(u'.');
    r.account = account;
    r.phoneSwitch = PhoneSwitch(phoneOn);
}

void SetGps(RadioRecord &r, const GpsSettings &gps)
{
    r.gpsAddress = gps.address;
    r.gpsPort = gps.port;
    r.terminalPhone = gps.phone;
    r.terminalId = gps.id;
}

} // namespace

RadioRecord MainWriteRecord(const QString &port, const MainSettings &written, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::WriteMain, port, QStringLiteral("main"), result);
    SetMain(r, written.ip, written.account, written.phoneOn);
    // The main block always carries the account and dealer passwords.
    r.passwordWritten = WentToRadio(result);
    return r;
}

RadioRecord MainReadRecord(const QString &port, const ReadMainSettingsResult &read, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::ReadMain, port, QStringLiteral("main"), result);
    if (r.done)
        SetMain(r, read.ip, read.account, read.phoneOn);
    return r;
}

// Takes no settings, so the record tells only whether a password went out, never which one; a
// failure is put down to "main".
RadioRecord DealerPasswordRecord(const QString &port, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::ChangePassword, port, QStringLiteral("main"), result);
    r.passwordWritten = WentToRadio(result);
    return r;
}

RadioRecord ApnWriteRecord(const QString &port, const ApnSettings &written, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::WriteApn, port, QStringLiteral("apn"), result);
    r.apnName = written.name;
    r.passwordWritten = WentToRadio(result);
    return r;
}

RadioRecord ApnReadRecord(const QString &port, const ApnSettings &read, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::ReadApn, port, QStringLiteral("apn"), result);
    if (r.done)
        r.apnName = read.name;
    return r;
}

// passwordWritten keeps its default of false here, unlike in the main and APN writes.
RadioRecord GpsWriteRecord(const QString &port, const GpsSettings &written, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::WriteGps, port, QStringLiteral("gps"), result);
    SetGps(r, written);
    return r;
}

RadioRecord GpsReadRecord(const QString &port, const GpsSettings &read, const TransactionResult &result)
{
    RadioRecord r = Ended(recordop::ReadGps, port, QStringLiteral("gps"), result);
    if (r.done)
        SetGps(r, read);
    return r;
}

// The failing part is what follows the first dash of the step: "read-apn" gives "apn". Values do
// not depend on success: a backup that failed at "read-gps" still records the main and APN parts
// it holds.
RadioRecord BackupRecord(const QString &port, const RadioBackup &read, const TransactionResult &result,
                         const QString &lastStep)
{
    RadioRecord r = Ended(recordop::Backup, port, lastStep.section(u'-', 1), result);
    if (read.main)
        SetMain(r, read.main->ip, read.main->account, read.main->phoneOn);
    if (read.apn)
        r.apnName = read.apn->name;
    if (read.gps)
        SetGps(r, *read.gps);
    return r;
}

RadioRecord RestoreRecord(const QString &port, const RadioBackup &written, const QList<RestorePart> &parts)
{
    RadioRecord r;
    r.operation = QString::fromLatin1(recordop::Restore);
    r.port = port;
    // all_of is true for an empty list, so the test for emptiness keeps a restore that ran no part
    // from counting as done.
    r.done = !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const RestorePart &p) {
        return p.result.ok();
    });
    // The first failure names the part and the message: with main ok, then apn and gps failed, the
    // record says "apn". The first port cause is looked for separately. Values go in for each
    // listed part that the backup holds, failed or not, and a password once sent stays recorded
    // whatever later parts did.
    for (const RestorePart &part : parts) {
        if (part.name == QLatin1String("main") && written.main) {
            SetMain(r, written.main->ip, written.main->account, written.main->phoneOn);
            r.passwordWritten = r.passwordWritten || WentToRadio(part.result);
        } else if (part.name == QLatin1String("apn") && written.apn) {
            r.apnName = written.apn->name;
            r.passwordWritten = r.passwordWritten || WentToRadio(part.result);
        } else if (part.name == QLatin1String("gps") && written.gps) {
            SetGps(r, *written.gps);
        }
        if (!part.result.ok() && r.failingPart.isEmpty()) {
            r.failingPart = part.name;
            r.message = part.result.lastMessage().zh;
        }
        if (part.result.cause != PortCause::None && r.portCause.isEmpty())
            r.portCause = CauseName(part.result.cause);
    }
    return r;
}

} // namespace xiema
