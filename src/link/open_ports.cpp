#include "link/open_ports.h"

#include <QHash>

#include <mutex>

namespace xiema {

namespace {

// The fleet's lanes open their ports on threads of their own.
std::mutex Mutex;

// Each open device file, and whether a fleet lane opened it.
QHash<QString, bool> &Open()
{
    static QHash<QString, bool> open;
    return open;
}

QString Key(const QString &devicePath)
{
#ifdef Q_OS_WIN
    return devicePath.toUpper(); // COM3 and com3 are one port
#else
    return devicePath;
#endif
}

} // namespace

bool ClaimPort(const QString &devicePath, bool fleetLane, bool *heldByFleet)
{
    std::lock_guard lock(Mutex);
    const auto held = Open().constFind(Key(devicePath));
    if (held != Open().constEnd()) {
        *heldByFleet = held.value();
        return false;
    }
    Open().insert(Key(devicePath), fleetLane);
    return true;
}

void ReleasePort(const QString &devicePath)
{
    std::lock_guard lock(Mutex);
    Open().remove(Key(devicePath));
}

} // namespace xiema
