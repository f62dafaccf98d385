#pragma once
// The single-radio operations, backups and restores with their records: each keeps, in `records`,
// the record of how it ended before the operator is told it. The windows and the command line run
// these same ones, so an operation and its record are paired in one place.
#include "radio/apn_settings.h"
#include "radio/backup.h"
#include "radio/dealer_password.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"

namespace xiema {

class RecordKeeper;

// The record names the port the operation opens (the view's when the operation is made); a write
// records the fields as the view holds them when the outcome is known (the windows' fields stay
// editable through the waits, and the write sends and checks them as they are then).
Operation RecordedMainWrite(MainSettingsView &view, const OperationUi &ui, RecordKeeper &records);
// Records what the read showed the view.
Operation RecordedMainRead(MainSettingsView &view, const OperationUi &ui, RecordKeeper &records);
Operation RecordedDealerPasswordChange(DealerPasswordView &view, const OperationUi &ui, RecordKeeper &records);
Operation RecordedApnWrite(ApnView &view, const OperationUi &ui, RecordKeeper &records);
// A read records the view's fields as the read left them.
Operation RecordedApnRead(ApnView &view, const OperationUi &ui, RecordKeeper &records);
Operation RecordedGpsWrite(GpsView &view, const OperationUi &ui, RecordKeeper &records);
Operation RecordedGpsRead(GpsView &view, const OperationUi &ui, RecordKeeper &records);

// A backup's reads and a restore's writes, each recorded once when they end, as one backup or
// one restore; a backup that failed names the part whose read failed.
TransactionResult RecordedReadBackup(const Session &session, const OperationUi &ui, const OperationRunner &run,
                                     RadioBackup &backup, RecordKeeper &records);
QList<RestorePart> RecordedRestore(const Session &session, const RadioBackup &backup, const OperationUi &ui,
                                   const OperationRunner &run, RecordKeeper &records,
                                   QString *keptDealerPassword = nullptr);

} // namespace xiema
