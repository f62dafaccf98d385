#pragma once
// What the operator can do when the system refuses the port: the remedy is the platform's own
// (a Linux user lacks the serial group; on Windows another program usually holds the port).
#include <QString>

namespace xiema {

// For the window's box.
QString PermissionDeniedLine();
// For the command line.
QString PermissionDeniedGloss();

} // namespace xiema
