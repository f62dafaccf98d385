#pragma once
// The one reader of the environment and the settings files, for the programs' main().
#include "configuration/configuration.h"

namespace xiema {

// The configuration as the environment and the settings files give it. Called once the
// application is named: the data folders are the application's.
Configuration ReadConfiguration();

// Where the ports are looked for: XIEMA_VIRTUAL_DIR, else xiema-radio in the runtime folder (a
// folder of this user's in /tmp without one; none on Windows, where a virtual radio stands
// behind a COM port); the machine's serial devices unless XIEMA_NO_MACHINE_PORTS is set.
PortListing ReadPortListing();

} // namespace xiema
