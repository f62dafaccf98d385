#pragma once
// A radio that comes back checked against its record: what was written to it, when and where,
// and whether it still holds each value. Passwords are never kept in the records; one the
// operator gives is compared and told only as "相同" or "不同".
#include "message/result.h"
#include "radio/apn_settings.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"
#include "radio/plain_views.h"
#include "records/radio_record.h"
#include "radio/transaction.h"

#include <QList>
#include <QString>
#include <optional>

namespace xiema {

class RadioLink;
class RecordStore;

// What the radio holds, part by part: a part not read is absent.
struct RadioHeld {
    std::optional<ReadMainSettingsResult> main;
    std::optional<ApnSettings> apn;
    std::optional<GpsSettings> gps;
};

// One value of the record against the radio's.
struct FieldCheck {
    Message name;     // "服务器IP" (server IP), "账号" (account), ...
    QString recorded; // as written; "相同"/"不同" stand for a password's value
    QString held;
    bool same = false;
    bool secret = false; // a password: recorded and held are never its value
};

enum class CheckVerdict { Holds, Differs, NoRecord, Unread };

struct RadioCheck {
    CheckVerdict verdict = CheckVerdict::NoRecord;
    std::optional<RadioRecord> record;
    QList<FieldCheck> fields;
    // Why the radio could not be read, when it could not (its transaction's result).
    std::optional<TransactionResult> failedRead;
    // Who found the record: "机身号" or "账号".
    QString foundBy;
};

// The passwords the operator has for comparing; absent ones are not compared.
struct CheckPasswords {
    std::optional<QString> account;
    std::optional<QString> apn;
};

// The record of the last write that reached the radio: by its number when one is given, else by
// the account it holds. Nothing when none matches; why when the store could not be read.
Result<std::optional<RadioRecord>, QString> FindRadioRecord(RecordStore &store, const QString &serial,
                                                            const QString &account);

// The parts the record wrote, compared value by value with what the radio holds.
QList<FieldCheck> CompareWithRecord(const RadioRecord &record, const RadioHeld &held, const CheckPasswords &passwords);

// Reads the parts the record wrote that held does not have yet, each once; the failed read's
// result when one failed.
std::optional<TransactionResult> ReadRecordedParts(RadioLink &link, const Session &session, const RadioRecord &record,
                                                  RadioHeld &held);

// Reads the radio on the session's port (the main settings first when no number is given, since
// its account finds the record), finds the record and compares; every part read once. Why, when
// the records could not be read.
Result<RadioCheck, QString> CheckRadio(RadioLink &link, const Session &session, RecordStore &store,
                                       const QString &serial, const CheckPasswords &passwords);

// The check's lines for the operator, each in Chinese with its English; never a password.
QStringList CheckLines(const RadioCheck &check);

} // namespace xiema
