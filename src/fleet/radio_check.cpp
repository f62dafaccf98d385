/*
 * Checks a radio against the newest write recorded for it. CheckRadio looks the record up by the
 * radio's number, or by the account read from the radio when no number is given, then reads the
 * parts that record wrote and compares them. RadioHeld carries the parts from step to step, so one
 * read to find the record is not read again. CheckLines turns the outcome into text for the
 * operator.
 */
#include "fleet/radio_check.h"

#include "radio/plain_views.h"
#include "radio/radio_link.h"
#include "radio/radio_number.h"
#include "records/record_format.h"
#include "records/record_store.h"

namespace xiema {

namespace {

const QString Same = QStringLiteral("相同");
const QString Different = QStringLiteral("不同");

// The radio shows a stored phone without the zeros it was filled with on the left.
QString ShownPhone(const QString &phone)
{
    // "00123" becomes "123". A phone of nothing but zeros becomes empty, and so compares equal to
    // an empty one.
    QString digits = phone.trimmed();
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

// An address as four numbers: "010.0.0.1" is the radio's 10.0.0.1.
QString IpText(const QStringList &octets)
{
    QStringList numbers;
    for (const QString &octet : octets) {
        bool ok = false;
        const int value = octet.trimmed().toInt(&ok);
        // An octet that is not a number stays as trimmed text, so a malformed address still
        // compares unequal to a sound one instead of turning into zeros.
        numbers << (ok ? QString::number(value) : octet.trimmed());
    }
    return numbers.join(u'.');
}

FieldCheck Value(const Message &name, const QString &recorded, const QString &held, bool same)
{
    return {name, recorded, held, same, false};
}

// The comparison ends here: only the word for equal or different goes into held and recorded stays
// empty, so nothing built from a FieldCheck can show either password.
FieldCheck Secret(const Message &name, const QString &given, const QString &held)
{
    const bool same = given == held;
    return {name, QString(), same ? Same : Different, same, true};
}

} // namespace

// The number takes precedence, and the account is used only without one. With neither, the result
// is empty before the store is asked, since a query naming no radio could return the write of
// another one.
Result<std::optional<RadioRecord>, QString> FindRadioRecord(RecordStore &store, const QString &serial,
                                                            const QString &account)
{
    RecordQuery query;
    if (!serial.isEmpty())
        query.serial = NormalRadioNumber(serial);
    else if (!account.isEmpty())
        query.account = account;
    else
        return std::optional<RadioRecord>();
    // The writes that leave values in a radio; reads and backups tell nothing of what it should hold.
    query.operations = {QString::fromLatin1(recordop::FleetRadio), QString::fromLatin1(recordop::WriteMain),
                        QString::fromLatin1(recordop::WriteApn), QString::fromLatin1(recordop::WriteGps),
                        QString::fromLatin1(recordop::Restore)};
    // Sorted by time, newest first, and cut to one record. Earlier writes are not merged in, so a
    // part written only by an older record is not checked.
    query.sortBy = RecordColumn::Time;
    query.descending = true;
    const auto found = store.find(query, 0, 1);
    if (!found)
        return Failure{found.why()};
    if (found->isEmpty())
        return std::optional<RadioRecord>();
    return std::make_optional(found->first());
}

// A part is compared only if the record has its key value (ip, apnName or gpsAddress) and held has
// the part. ReadRecordedParts goes by the same three fields; keep the two in step, or a part is
// read and never compared, or the reverse.
QList<FieldCheck> CompareWithRecord(const RadioRecord &record, const RadioHeld &held, const CheckPasswords &passwords)
{
    QList<FieldCheck> fields;
    if (!record.ip.isEmpty() && held.main) {
        const ReadMainSettingsResult &m = *held.main;
        const QString ip = IpText(QStringList(m.ip.begin(), m.ip.end()));
        fields << Value({QStringLiteral("服务器IP"), QStringLiteral("server IP")}, record.ip, ip,
                        IpText(record.ip.split(u'.')) == ip);
        fields << Value({QStringLiteral("账号"), QStringLiteral("account")}, record.account, m.account, record.account == m.account);
        if (!record.phoneSwitch.isEmpty()) {
            // A switch state the radio did not give becomes "?", which equals neither "on" nor
            // "off", so a recorded setting then counts as different.
            const QString phone = !m.phoneOn ? QStringLiteral("?") : *m.phoneOn ? QStringLiteral("on") : QStringLiteral("off");
            fields << Value({QStringLiteral("电话"), QStringLiteral("telephone switch")}, record.phoneSwitch, phone,
                            record.phoneSwitch == phone);
        }
        // Only an absent password skips the comparison. An empty one that was given is compared
        // like any other.
        if (passwords.account)
            fields << Secret({QStringLiteral("账号密码"), QStringLiteral("account password")}, *passwords.account, m.password);
    }
    if (!record.apnName.isEmpty() && held.apn) {
        fields << Value({QStringLiteral("APN名称"), QStringLiteral("APN name")}, record.apnName, held.apn->name,
                        record.apnName == held.apn->name);
        if (passwords.apn)
            fields << Secret({QStringLiteral("APN密码"), QStringLiteral("APN password")}, *passwords.apn, held.apn->password);
    }
    if (!record.gpsAddress.isEmpty() && held.gps) {
        const GpsSettings &g = *held.gps;
        fields << Value({QStringLiteral("GPS服务器"), QStringLiteral("GPS server")}, record.gpsAddress, g.address,
                        record.gpsAddress == g.address);
        fields << Value({QStringLiteral("GPS端口"), QStringLiteral("GPS port")}, record.gpsPort, g.port, record.gpsPort == g.port);
        // Both phones are shown as they stand but compared without leading zeros, so a recorded
        // "00123" matches a held "123".
        fields << Value({QStringLiteral("终端手机号"), QStringLiteral("terminal phone")}, record.terminalPhone, g.phone,
                        ShownPhone(record.terminalPhone) == ShownPhone(g.phone));
        fields << Value({QStringLiteral("终端ID"), QStringLiteral("terminal ID")}, record.terminalId, g.id,
                        record.terminalId == g.id);
    }
    return fields;
}

// One transaction for each missing part, stopping at the first failure. Parts read before it stay
// in held, so another call with the same held asks only for the rest. An empty result means
// nothing failed.
std::optional<TransactionResult> ReadRecordedParts(RadioLink &link, const Session &session, const RadioRecord &record,
                                                  RadioHeld &held)
{
    const OperationUi ui{};
    if (!record.ip.isEmpty() && !held.main) {
        PlainMainView view(session);
        const TransactionResult r = RunTransaction(link, MainReadOperation(view, ui));
        if (!r.ok())
            return r;
        // Taken from the view only after ok(), so a failed read leaves the part absent rather than
        // partly filled.
        held.main = view.read;
    }
    if (!record.apnName.isEmpty() && !held.apn) {
        PlainApnView view(session);
        const TransactionResult r = RunTransaction(link, ApnReadOperation(view, ui));
        if (!r.ok())
            return r;
        held.apn = view.fields;
    }
    if (!record.gpsAddress.isEmpty() && !held.gps) {
        PlainGpsView view(session);
        const TransactionResult r = RunTransaction(link, GpsReadOperation(view, ui));
        if (!r.ok())
            return r;
        held.gps = view.fields;
    }
    return std::nullopt;
}

// A store that cannot be read gives a Failure, but a radio that cannot be read is still a
// RadioCheck, with verdict Unread and the transaction's result in failedRead.
Result<RadioCheck, QString> CheckRadio(RadioLink &link, const Session &session, RecordStore &store,
                                       const QString &serial, const CheckPasswords &passwords)
{
    RadioCheck check;
    RadioHeld held;
    if (serial.isEmpty()) {
        // Without its number the radio is known by the account it holds.
        PlainMainView view(session);
        const TransactionResult r = RunTransaction(link, MainReadOperation(view, OperationUi{}));
        if (!r.ok()) {
            check.failedRead = r;
            check.verdict = CheckVerdict::Unread;
            return check;
        }
        held.main = view.read;
    }
    // held.main is dereferenced only when serial is empty, which is the case in which the read
    // above has filled it.
    const auto found = serial.isEmpty() ? FindRadioRecord(store, {}, held.main->account)
                                        : FindRadioRecord(store, serial, {});
    if (!found)
        return Failure{found.why()};
    check.record = *found;
    check.foundBy = serial.isEmpty() ? QStringLiteral("账号") : QStringLiteral("机身号");
    if (!check.record) {
        check.verdict = CheckVerdict::NoRecord;
        return check;
    }
    // The assignment inside the condition is intended: a value is the failed read and ends the
    // check, with the record kept but no fields compared; empty lets it go on.
    if ((check.failedRead = ReadRecordedParts(link, session, *check.record, held))) {
        check.verdict = CheckVerdict::Unread;
        return check;
    }
    check.fields = CompareWithRecord(*check.record, held, passwords);
    // One differing field is enough for Differs, a password included.
    check.verdict = std::all_of(check.fields.begin(), check.fields.end(), [](const FieldCheck &f) { return f.same; })
                        ? CheckVerdict::Holds
                        : CheckVerdict::Differs;
    return check;
}

QStringList CheckLines(const RadioCheck &check)
{
    QStringList lines;
    if (!check.record) {
        lines << QStringLiteral("没有这台对讲机的记录 (no record matches this radio)");
        return lines;
    }
    const RadioRecord &r = *check.record;
    // The values go in with a single arg() call, so a "%1" inside a bench or port name is not
    // taken for a placeholder.
    QString what = QStringLiteral("记录 (record): %1 %2, %3 %4").arg(LocalTimeText(r.time), r.operation, r.bench, r.port);
    if (!r.job.isEmpty())
        what += QStringLiteral(", %1 %2").arg(r.job, r.row);
    if (!r.serial.isEmpty())
        what += QStringLiteral(", 机身号 %1").arg(r.serial);
    // A failed write can be the record found, so its message is given to explain why values may
    // differ.
    what += r.done ? QStringLiteral(", 完成 (done)") : QStringLiteral(", 失败 (failed): %1").arg(r.message);
    lines << what;
    for (const FieldCheck &f : check.fields) {
        const QString mark = f.same ? QStringLiteral("一致 (holds)") : QStringLiteral("不一致 (differs)");
        // Secrets come first because their recorded text is empty, and only the word in held may
        // be printed. An equal field shows one value, the recorded one; a differing field shows
        // both.
        if (f.secret)
            lines << QStringLiteral("%1 (%2): %3 — %4").arg(f.name.zh, f.name.en, f.held, mark);
        else if (f.same)
            lines << QStringLiteral("%1 (%2): %3 — %4").arg(f.name.zh, f.name.en, f.recorded, mark);
        else
            lines << QStringLiteral("%1 (%2): 写入 (written) %3, 现为 (now) %4 — %5").arg(f.name.zh, f.name.en, f.recorded, f.held, mark);
    }
    switch (check.verdict) {
    case CheckVerdict::Holds:
        lines << QStringLiteral("对讲机保存的与记录一致 (the radio holds what was written)");
        break;
    case CheckVerdict::Differs:
        lines << QStringLiteral("对讲机保存的与记录不同 (the radio differs from its record)");
        break;
    // These add no closing line: without a record the function has already returned, and after a
    // failed read there is no comparison to sum up.
    case CheckVerdict::Unread:
    case CheckVerdict::NoRecord:
        break;
    }
    return lines;
}

} // namespace xiema
