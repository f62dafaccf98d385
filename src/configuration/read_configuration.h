#pragma once
// The one reader of the environment and the settings files, for the programs' main().
#include "configuration/configuration.h"

namespace xiema {

// The configuration as the environment and the settings files give it. Called once the
// application is named: the data folders are the application's.
//  - the settings files, first found first: the user's (~/.config/xiema/xiema.ini), the system's
//    (/etc/xdg/xiema/xiema.ini), then the shipped one (beside the executable, or installed in
//    ../share/xiema from it); a key is taken from the first file that has it;
//  - what the windows remember: XIEMA_STATE_FILE, else state.ini beside the user's xiema.ini;
//  - the records: XIEMA_RECORDS_FILE, else records.sqlite in the user's data folder; their spool
//    XIEMA_RECORDS_SPOOL, else beside it; the shared ends XIEMA_SHARED_ENDS, else beside it;
//  - the windows' message log: XIEMA_MESSAGE_LOG.
Configuration ReadConfiguration();

// The settings files in the order their values are taken.
QStringList SettingsFiles();

// Where the ports are looked for: XIEMA_VIRTUAL_DIR, else xiema-radio in the runtime folder (a
// folder of this user's in /tmp without one; none on Windows, where a virtual radio stands
// behind a COM port); the machine's serial devices unless XIEMA_NO_MACHINE_PORTS is set.
PortListing ReadPortListing();

} // namespace xiema
