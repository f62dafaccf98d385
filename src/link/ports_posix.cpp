// The ports on Linux: serial devices from sysfs, virtual radios from their runtime folder, and
// changes seen by watching /dev and that folder.
#include "link/ports_platform.h"

#include "link/private_folder.h"
#include "link/serial_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSerialPortInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace xiema {

namespace {

// The virtual radios' folder when only this user can have put links in it; otherwise nothing,
// and the reason is told once per folder.
QString TrustedVirtualPortDir()
{
    const QString folder = VirtualPortDir();
    if (folder.isEmpty() || (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink()))
        return {};
    const Result<void, QString> trusted = PrivateFolder(folder);
    if (trusted)
        return folder;
    // Fleet lanes look up their ports from threads of their own.
    static QMutex mutex;
    static QStringList told;
    const QMutexLocker lock(&mutex);
    if (!told.contains(folder)) {
        told << folder;
        qWarning("xiema: virtual radios in %s are ignored: %s; remove it (it is created again, closed to others)",
                 qPrintable(folder), qPrintable(trusted.why()));
    }
    return {};
}

// A virtual radio's link, when it is one of this user's in the trusted folder.
bool OwnVirtualLink(const QFileInfo &entry)
{
    return entry.isSymLink() && OwnedByUser(entry.absoluteFilePath());
}

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The link of a virtual radio that is still running. One that died without removing its link
// leaves it pointing at a pseudo-terminal number that the system hands out again, maybe to
// another radio: a terminal made (its inode changed) after the link is not the one the link was
// made for.
bool LiveVirtualLink(const QFileInfo &entry)
{
    if (!OwnVirtualLink(entry))
        return false;
    const QByteArray link = QFile::encodeName(entry.absoluteFilePath());
    struct stat linkStat {};
    struct stat terminalStat {};
    if (::lstat(link.constData(), &linkStat) != 0 || ::stat(link.constData(), &terminalStat) != 0)
        return false;
    return !Before(linkStat.st_mtim, terminalStat.st_ctim);
}

} // namespace

QStringList VirtualPorts()
{
    QStringList ports;
    const QString folder = TrustedVirtualPortDir();
    if (folder.isEmpty())
        return ports;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (LiveVirtualLink(entry))
            ports << entry.fileName();
    }
    return ports;
}

QStringList MachineSerialPorts()
{
    QStringList ports;
    if (!CurrentPortListing().machinePorts)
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

QString PortDevice(const QString &name)
{
    // A path opens as it stands, and a machine port keeps its device name: a virtual radio
    // never takes the place of a real device of the same name.
    if (name.isEmpty() || name.contains(u'/') || QFileInfo::exists(QStringLiteral("/dev/") + name))
        return name;
    const QString folder = TrustedVirtualPortDir();
    const QString virtualPort = QDir(folder).absoluteFilePath(name);
    // A dead radio's link opens nothing: the port is missing, never another radio's.
    if (!folder.isEmpty() && LiveVirtualLink(QFileInfo(virtualPort)))
        return virtualPort;
    return name;
}

QString PortFile(const QString &name)
{
    // The serial port opens a bare name from /dev.
    const QString device = PortDevice(name);
    return device.contains(u'/') ? device : QStringLiteral("/dev/") + device;
}

void ApplyPortName(SerialLink &comm, const QString &boxText)
{
    comm.DeviceName = PortDevice(boxText);
}

bool PortPresent(const QString &port)
{
    if (port.isEmpty())
        return false;
    return QFileInfo::exists(PortFile(port));
}

QString PortIdentity(const QString &port)
{
    return QFileInfo(PortFile(port)).canonicalFilePath();
}

struct PortWatcher::DeviceEvents::State {
    QFileSystemWatcher watcher;
};

PortWatcher::DeviceEvents::DeviceEvents(PortWatcher &watcher) : state_(std::make_unique<State>())
{
    QObject::connect(&state_->watcher, &QFileSystemWatcher::directoryChanged, &watcher,
                     [&watcher] { watcher.deviceChanged(); });
    looking();
}

PortWatcher::DeviceEvents::~DeviceEvents() = default;

void PortWatcher::DeviceEvents::looking()
{
    // The virtual radio folder may be made after the watcher starts; whether it is private is
    // checked where its ports are looked up.
    const QString virtualFolder = VirtualPortDir();
    if (!virtualFolder.isEmpty())
        static_cast<void>(MakePrivateFolder(virtualFolder));
    for (const QString &folder : {QStringLiteral("/dev"), virtualFolder}) {
        if (!folder.isEmpty() && !state_->watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            state_->watcher.addPath(folder);
    }
}

} // namespace xiema
