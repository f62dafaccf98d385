#pragma once
// What the operator can do when the system refuses the port: the remedy is the platform's own
// (a Linux user lacks the serial group; on Windows another program usually holds the port).
#include "message/message.h"

namespace xiema {

// One line for the window's box, and its English for the command line.
Message PermissionDeniedLine();

} // namespace xiema
