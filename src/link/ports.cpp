#include "ports.h"

#include "private_folder.h"
#include "serial_link.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSerialPortInfo>
#include <algorithm>
#include <unistd.h>

namespace xiema {

namespace {

PortSource &CurrentSource()
{
    static PortSource source;
    return source;
}

std::optional<QStringList> DefaultPorts()
{
    return MachineSerialPorts() + VirtualPorts();
}

// The virtual radios' folder when only this user can have put links in it; otherwise nothing,
// and the reason is told once per folder.
QString TrustedVirtualPortDir()
{
    const QString folder = VirtualPortDir();
    if (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink())
        return {};
    QString why;
    if (PrivateFolder(folder, &why))
        return folder;
    // Fleet lanes look up their ports from threads of their own.
    static QMutex mutex;
    static QStringList told;
    const QMutexLocker lock(&mutex);
    if (!told.contains(folder)) {
        told << folder;
        qWarning("xiema: virtual radios in %s are ignored: %s; remove it (it is created again, closed to others)",
                 qPrintable(folder), qPrintable(why));
    }
    return {};
}

// A virtual radio's link, when it is one of this user's in the trusted folder.
bool OwnVirtualLink(const QFileInfo &entry)
{
    return entry.isSymLink() && OwnedByUser(entry.absoluteFilePath());
}

} // namespace

QString VirtualPortDir()
{
    const QString overridden = qEnvironmentVariable("XIEMA_VIRTUAL_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // Without a runtime folder (root on a console), a per-user folder in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/xiema-radio");
    return QDir::tempPath() + QStringLiteral("/xiema-radio-%1").arg(::getuid());
}

QStringList VirtualPorts()
{
    QStringList ports;
    const QString folder = TrustedVirtualPortDir();
    if (folder.isEmpty())
        return ports;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A radio that died leaves a link to a terminal that is gone.
        if (OwnVirtualLink(entry) && QFileInfo::exists(entry.symLinkTarget()))
            ports << entry.fileName();
    }
    return ports;
}

QStringList MachineSerialPorts()
{
    QStringList ports;
    if (qEnvironmentVariableIsSet("XIEMA_NO_MACHINE_PORTS"))
        return ports;
    // sysfs names every tty with a device behind it without opening any, and quickly; a UART
    // slot with no hardware says type 0.
    const QDir ttys(QStringLiteral("/sys/class/tty"));
    if (!ttys.exists()) {
        const auto infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : infos)
            ports << info.portName();
        return ports;
    }
    const QStringList names = ttys.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString base = ttys.absoluteFilePath(name);
        if (!QFileInfo::exists(base + QStringLiteral("/device/driver")))
            continue;
        QFile type(base + QStringLiteral("/type"));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        ports << name;
    }
    return ports;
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
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    list = sorted;
}

QString PreferredPort(const QStringList &ports, const QString &lastUsed, const QStringList &virtualPorts)
{
    if (!lastUsed.isEmpty() && ports.contains(lastUsed))
        return lastUsed;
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
    if (boxText.size() < 5)
        return boxText;
    return QStringLiteral("\\\\.\\") + boxText;
}

QString PortDevice(const QString &name)
{
    // A path opens as it stands, and a machine port keeps its device name: a virtual radio
    // never takes the place of a real device of the same name.
    if (name.isEmpty() || name.contains(u'/') || QFileInfo::exists(QStringLiteral("/dev/") + name))
        return name;
    const QString folder = TrustedVirtualPortDir();
    const QString virtualPort = QDir(folder).absoluteFilePath(name);
    if (!folder.isEmpty() && OwnVirtualLink(QFileInfo(virtualPort)))
        return virtualPort;
    return name;
}

QString PortFile(const QString &name)
{
    // The serial port opens a bare name from /dev.
    const QString device = PortDevice(name);
    return device.contains(u'/') ? device : QStringLiteral("/dev/") + device;
}

bool PortPresent(const QString &port)
{
    return !port.isEmpty() && QFileInfo::exists(PortFile(port));
}

QString PortIdentity(const QString &port)
{
    return QFileInfo(PortFile(port)).canonicalFilePath();
}

void ApplyPortName(SerialLink &comm, const QString &boxText)
{
    comm.DeviceName = PortDevice(boxText);
}

PortWatcher::PortWatcher(QStringList known, QObject *parent) : QObject(parent), last_(std::move(known))
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(300);
    connect(&debounce_, &QTimer::timeout, this, [this] { Rescan(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { debounce_.start(); });
    watchFolders();
}

void PortWatcher::watchFolders()
{
    MakePrivateFolder(VirtualPortDir());
    for (const QString &folder : {QStringLiteral("/dev"), VirtualPortDir()}) {
        if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir())
            watcher_.addPath(folder);
    }
}

void PortWatcher::Rescan()
{
    watchFolders();
    QStringList now;
    ListSerialPorts(now);
    if (now == last_)
        return;
    last_ = now;
    if (OnChange)
        OnChange();
}

} // namespace xiema
