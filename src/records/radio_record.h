#pragma once
// One record of an operation that talked to a radio: which radio got what, when, from which bench.
// It never holds a password, only whether one was written.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace xiema {

// The operations a record names (stored as these texts, shown translated by the windows).
namespace recordop {
inline constexpr char WriteMain[] = "write-main";
inline constexpr char ReadMain[] = "read-main";
inline constexpr char ChangePassword[] = "change-password";
inline constexpr char WriteApn[] = "write-apn";
inline constexpr char ReadApn[] = "read-apn";
inline constexpr char WriteGps[] = "write-gps";
inline constexpr char ReadGps[] = "read-gps";
inline constexpr char Backup[] = "backup";
inline constexpr char Restore[] = "restore";
inline constexpr char FleetRadio[] = "fleet";
} // namespace recordop

struct RadioRecord {
    qint64 id = 0;      // the store's number; 0 before the record is stored
    QString uid;        // unique across benches and spools: a record merged twice is stored once
    QDateTime time;     // UTC when stored; the windows show local time
    QString bench;      // host name, or [records] bench= in xiema.ini
    QString operatorName; // the OS user
    QString port;
    QString operation;  // one of recordop
    QString source;     // "window", "cli" or "fleet"
    // The radio as known after the operation (read or written).
    QString account;
    QString terminalId;
    // The values written or read; empty when the operation did not touch them.
    QString ip;          // "a.b.c.d"
    QString phoneSwitch; // "on", "off" or empty
    QString apnName;
    QString gpsAddress;
    QString gpsPort;
    QString terminalPhone;
    bool passwordWritten = false; // an account, dealer or APN password went to the radio
    bool done = false;            // the radio holds what was written, or the read succeeded
    QString message;              // the failure's message as the operator saw it
    QString failingPart;          // "main", "apn", "gps" for a failure of one part
    QString portCause;            // why the port could not be used, in English; empty for none
    QString job;                  // a fleet radio's job (its report, or a shared job's name)
    QString row;                  // a fleet radio's row key
    QString serial;               // the radio's own number (机身号), upper case; empty when not known
};

enum class RecordColumn { Time, Operation, Account, TerminalId, Ip, Outcome, Bench, Port, Serial };

// What the records window and `xiema-cli records` ask for; every part is optional.
struct RecordQuery {
    QString text;              // equals the account, terminal ID, terminal phone, IP or radio's number (each indexed)
    QString account;           // exact
    QString terminalId;        // exact
    QString serial;            // exact, upper case
    QDateTime since;           // inclusive, UTC
    QDateTime until;           // exclusive, UTC
    std::optional<bool> done;  // only done, or only failed
    std::optional<qint64> throughId; // only records stored up to this one (a snapshot)
    QStringList operations;    // empty: all
    RecordColumn sortBy = RecordColumn::Time;
    bool descending = true;
};

} // namespace xiema
