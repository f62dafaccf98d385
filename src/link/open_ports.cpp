#include "open_ports.h"

#include <QSet>

#include <mutex>

namespace xiema {

namespace {

// The fleet's lanes open their ports on threads of their own.
std::mutex Mutex;

QSet<QString> &Open()
{
    static QSet<QString> open;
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

bool ClaimPort(const QString &devicePath)
{
    std::lock_guard lock(Mutex);
    if (Open().contains(Key(devicePath)))
        return false;
    Open().insert(Key(devicePath));
    return true;
}

void ReleasePort(const QString &devicePath)
{
    std::lock_guard lock(Mutex);
    Open().remove(Key(devicePath));
}

} // namespace xiema
