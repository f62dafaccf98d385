#pragma once
// Backups: every setting of a radio read into a file and written back, each part verified.
// The file holds the radio's passwords, so it is readable by its owner only.
#include "radio/plain_views.h"

#include "message/result.h"

#include <QJsonObject>
#include <optional>

namespace xiema {

struct RadioBackup {
    // A part the radio held nothing for is absent, and a restore leaves it as it is.
    std::optional<MainSettings> main; // dealerPassword: the one the radio keeps
    std::optional<ApnSettings> apn;
    std::optional<GpsSettings> gps;
};

// Runs one operation of a backup or restore; `what` names it ("read-main", "write-apn"...).
using OperationRunner = std::function<TransactionResult(const Operation &op, const QString &what)>;

// Runs each operation on the link as it is, its messages kept in its result for the caller to tell.
OperationRunner RunOn(RadioLink &link);

// Reads the main, APN and GPS settings; stops at the first part that fails and gives its result.
TransactionResult ReadBackup(const Session &session, const OperationUi &ui, const OperationRunner &run, RadioBackup &backup);

QJsonObject BackupJson(const RadioBackup &backup);
// Fails with the system's reason when the file cannot be written (it is created with mode 0600).
Result<void, QString> SaveBackup(const QString &path, const RadioBackup &backup);

enum class BackupFileProblem { None, Unreadable, Malformed };
// Why a file cannot be restored; for a file that cannot be read, the English is the system's reason.
struct BackupFileFailure {
    BackupFileProblem kind = BackupFileProblem::None;
    Message why;
};
// The backup in the file; a file that cannot be read, is not a backup, holds a malformed part or
// no settings at all fails.
Result<RadioBackup, BackupFileFailure> LoadBackup(const QString &path);

struct RestorePart {
    QString name; // "main", "apn" or "gps"
    TransactionResult result;
};

// The first part whose fields the window would refuse, as its operation would tell it, checked
// before any frame; nothing when the whole backup can be written. Later parts are checked with
// the dealer password they would log in with.
std::optional<RestorePart> CheckRestore(Session session, const RadioBackup &backup);

// Writes every part the backup holds, or none when CheckRestore refuses one; later parts log in
// with the dealer password the radio keeps once the main part has stored a new one.
// `keptDealerPassword`, when given, receives the dealer password the radio is believed to keep
// at the end.
QList<RestorePart> RestoreBackup(Session session, const RadioBackup &backup, const OperationUi &ui,
                                 const OperationRunner &run, QString *keptDealerPassword = nullptr);

} // namespace xiema
