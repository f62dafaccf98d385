#pragma once
// Which programs hold a serial device open, found by looking through /proc/*/fd, so that a busy
// port's message can name its holder (ModemManager probing a cable just plugged in, say). Only the
// processes this user may look into are seen: all of them for root, one's own otherwise.
#include <QString>
#include <QStringList>

namespace xiema {

// The names (as /proc/PID/comm gives them) of the other processes holding the device behind
// `devicePath` open; empty when none can be seen or the path is no device.
QStringList PortHolders(const QString &devicePath);

// ModemManager's process name.
inline const QString ModemManager = QStringLiteral("ModemManager");

} // namespace xiema
