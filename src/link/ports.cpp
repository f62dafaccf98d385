/*
 * Gathers port names from an injected source or the platform's lookups, sorts them, picks a
 * default and watches for changes. The listing is shared between threads, so it is handed out as a
 * copy taken under the mutex. In PortWatcher, device news starts a timer whose end leads to
 * Rescan, which compares a fresh list with the last one.
 */
#include "link/ports.h"

#include "link/ports_platform.h"

#include <QCollator>
#include <QMutex>
#include <algorithm>

namespace xiema {

namespace {

QMutex listingMutex;
// Nothing is listed before the program says where to look: a process that never does (a test)
// never comes upon the machine's own serial devices.
PortListing &Listing()
{
    static PortListing listing{QString(), false};
    return listing;
}

PortSource &CurrentSource()
{
    static PortSource source;
    return source;
}

std::optional<QStringList> DefaultPorts()
{
    return MachineSerialPorts() + VirtualPorts();
}

} // namespace

void UsePortListing(PortListing listing)
{
    const QMutexLocker lock(&listingMutex);
    Listing() = std::move(listing);
}

PortListing CurrentPortListing()
{
    const QMutexLocker lock(&listingMutex);
    return Listing();
}

QString VirtualPortDir()
{
    return CurrentPortListing().virtualFolder;
}

void SetPortSource(PortSource source)
{
    CurrentSource() = std::move(source);
}

void ResetPortSource()
{
    CurrentSource() = nullptr;
}

void ListSerialPorts(QStringList &list)
{
    const std::optional<QStringList> names = CurrentSource() ? CurrentSource()() : DefaultPorts();
    if (!names)
        return;
    QStringList sorted = *names;
    sorted.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    // Stable, so names the collator holds equal, such as those differing only in case, keep the
    // order the source gave.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    list = sorted;
}

QString PreferredPort(const QStringList &ports, const QString &lastUsed, const QStringList &virtualPorts)
{
    if (!lastUsed.isEmpty() && ports.contains(lastUsed))
        return lastUsed;
    // The lowest rank wins and the earlier port keeps a tie: ttyS0, virtual-radio and ttyUSB0 rank
    // 2, 1 and 0, so ttyUSB0 is picked.
    const auto rank = [&](const QString &port) {
        if (port.startsWith(QLatin1String("ttyUSB")) || port.startsWith(QLatin1String("ttyACM")))
            return 0;
        return virtualPorts.contains(port) ? 1 : 2;
    };
    QString best;
    for (const QString &port : ports) {
        if (best.isEmpty() || rank(port) < rank(best))
            best = port;
    }
    return best;
}

QString WindowsDeviceName(const QString &boxText)
{
    // COM3 has four characters and stays as it is; COM10 has five and needs the prefix for Windows
    // to open it.
    if (boxText.size() < 5)
        return boxText;
    return QStringLiteral("\\\\.\\") + boxText;
}

PortWatcher::PortWatcher(QStringList known, QObject *parent)
    : QObject(parent), events_(std::make_unique<DeviceEvents>(*this)),
      last_(std::move(known))
{
    debounce_.setSingleShot(true);
    // Each further event restarts the wait, so a burst of news leads to one look, 300 ms after the
    // last.
    debounce_.setInterval(300);
    connect(&debounce_, &QTimer::timeout, this, [this] { Rescan(); });
}

// Defined here because unique_ptr needs the complete DeviceEvents to destroy it, and the header
// only declares that type.
PortWatcher::~PortWatcher() = default;

void PortWatcher::Rescan()
{
    events_->looking();
    QStringList now;
    ListSerialPorts(now);
    if (now == last_)
        return;
    // Stored before the signal, so a slot that calls Rescan again does not report the same change
    // twice.
    last_ = now;
    emit changed();
}

} // namespace xiema
