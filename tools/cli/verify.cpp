// verify: a radio that comes back read and checked against its record, value by value.
#include "cli/cli_internal.h"
#include "fleet/radio_check.h"
#include "radio/radio_link.h"
#include "radio/radio_number.h"
#include "records/record_keeper.h"
#include "cli/secrets.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace xiema::cli {

namespace {

// Exit codes of their own: the radio is fine, differs from its record, or has none.
constexpr int ExitDiffers = ExitVerifyFailed;
constexpr int ExitNoRecord = 6;

// A password is compared only when the operator gives it (its file or variable): verify never
// asks for one.
std::optional<QString> GivenPassword(Context &c, const SecretSource &source, std::optional<QString> *password)
{
    // Nothing as the result means no error: either no password was given, and *password stays as
    // it was, or it was read into *password. A returned string is why reading failed.
    if (!c.options.isSet(source.fileOption) && !qEnvironmentVariableIsSet(source.envVariable.toLocal8Bit().constData()))
        return std::nullopt;
    const Result<QString, QString> given = c.secret(source);
    if (!given)
        return given.why();
    *password = *given;
    return std::nullopt;
}

} // namespace

// Checks the input first, then brings the records up to date, then has CheckRadio read and
// compare; a bad number or password file ends the command before the radio is touched. The verdict
// decides both the exit code and the report, as text or JSON.
int CommandVerify(Context &c)
{
    // The number is optional: an empty one skips the parsing and goes to CheckRadio as it is.
    const QString serial = c.options.value("serial");
    if (!serial.isEmpty()) {
        Message why;
        if (!ParseRadioNumber(serial, &why))
            return c.inputError(Said(why.zh, why.en));
    }
    CheckPasswords passwords;
    for (const auto &[source, password] : {std::pair{&AccountSecret, &passwords.account}, std::pair{&ApnSecret, &passwords.apn}})
        if (const auto error = GivenPassword(c, *source, password))
            return c.inputError(*error);

    // The spool is merged before CheckRadio gets the store, so a waiting record can be found; the
    // merge's result is dropped and the check goes on regardless.
    RecordKeeper &keeper = c.records();
    // A record still waiting in the spool is the radio's record too.
    (void)keeper.mergeSpool();
    RadioLink link;
    link.SetWaits(c.waits());
    // A failed result speaks of the records only; a radio that could not be read comes back as a
    // result with the verdict Unread and its failedRead.
    const auto checked = CheckRadio(link, c.session, keeper.store(), serial, passwords);
    if (!checked)
        return c.fileError(
            QStringLiteral("无法读取记录 (cannot read the records) %1: %2").arg(keeper.store().where(), checked.why()));
    const RadioCheck &check = *checked;
    if (check.verdict == CheckVerdict::Unread) {
        Report(c, *check.failedRead, QStringLiteral("verify"));
        const int code = ExitCodeOf(check.failedRead->outcome);
        if (c.json)
            c.io.out << QJsonDocument(ResultJson(check.failedRead->outcome, c.messages, c.cause)).toJson(QJsonDocument::Compact)
                     << '\n';
        return code;
    }
    // Unread has returned above, so the last branch stands for a radio without a record.
    const int code = check.verdict == CheckVerdict::Holds     ? ExitOk
                     : check.verdict == CheckVerdict::Differs ? ExitDiffers
                                                              : ExitNoRecord;
    if (c.json) {
        QJsonObject out{{"ok", code == ExitOk},
                        {"exitCode", code},
                        {"outcome", check.verdict == CheckVerdict::Holds     ? "holds"
                                    : check.verdict == CheckVerdict::Differs ? "differs"
                                                                             : "no-record"}};
        // Without a record the JSON ends at the outcome: neither record nor fields appears.
        if (check.record) {
            const RadioRecord &r = *check.record;
            out["record"] = QJsonObject{{"time", r.time.toString(Qt::ISODate)}, {"operation", r.operation},
                                        {"bench", r.bench},  {"port", r.port},
                                        {"job", r.job},      {"row", r.row},
                                        {"serial", r.serial}, {"done", r.done}};
            QJsonArray fields;
            for (const FieldCheck &f : check.fields) {
                QJsonObject field{{"field", f.name.en}, {"same", f.same}};
                // A secret field tells only whether it is the same; its two values stay out of the
                // output.
                if (!f.secret) {
                    field["written"] = f.recorded;
                    field["held"] = f.held;
                }
                fields.append(field);
            }
            out["fields"] = fields;
        }
        c.io.out << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
        return code;
    }
    for (const QString &line : CheckLines(check))
        c.io.out << line << '\n';
    return code;
}

} // namespace xiema::cli
