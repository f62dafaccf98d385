#pragma once
// The record each kind of operation leaves, made from how it ended (its TransactionResult) and the
// values its view held: written values as they were sent, read values only from a read that
// succeeded. Never a password: only whether one went to the radio.
#include "radio/backup.h"
#include "records/radio_record.h"

namespace xiema {

RadioRecord MainWriteRecord(const QString &port, const MainSettings &written, const TransactionResult &result);
RadioRecord MainReadRecord(const QString &port, const ReadMainSettingsResult &read, const TransactionResult &result);
RadioRecord DealerPasswordRecord(const QString &port, const TransactionResult &result);
RadioRecord ApnWriteRecord(const QString &port, const ApnSettings &written, const TransactionResult &result);
RadioRecord ApnReadRecord(const QString &port, const ApnSettings &read, const TransactionResult &result);
RadioRecord GpsWriteRecord(const QString &port, const GpsSettings &written, const TransactionResult &result);
RadioRecord GpsReadRecord(const QString &port, const GpsSettings &read, const TransactionResult &result);
// lastStep: the step of the backup that ran last ("read-apn"), the one that failed when it failed.
RadioRecord BackupRecord(const QString &port, const RadioBackup &read, const TransactionResult &result,
                         const QString &lastStep);
RadioRecord RestoreRecord(const QString &port, const RadioBackup &written, const QList<RestorePart> &parts);

} // namespace xiema
