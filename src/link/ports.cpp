#include "ports.h"

#include "comm.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <algorithm>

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

} // namespace

QString VirtualPortDir()
{
    const QString overridden = qEnvironmentVariable("XIEMA_VIRTUAL_DIR");
    if (!overridden.isEmpty())
        return overridden;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/xiema-radio");
}

QStringList VirtualPorts()
{
    QStringList ports;
    const QDir dir(VirtualPortDir());
    const auto entries = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A radio that died leaves a link to a terminal that is gone.
        if (entry.isSymLink() && QFileInfo::exists(entry.symLinkTarget()))
            ports << entry.absoluteFilePath();
    }
    return ports;
}

QStringList MachineSerialPorts()
{
    QStringList ports;
    if (qEnvironmentVariableIsSet("XIEMA_NO_MACHINE_PORTS"))
        return ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports << info.portName();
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
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    list = sorted;
}

QString WindowsDeviceName(const QString &boxText)
{
    if (boxText.size() < 5)
        return boxText;
    return QStringLiteral("\\\\.\\") + boxText;
}

void ApplyPortName(TComm &comm, const QString &boxText)
{
#ifdef Q_OS_WIN
    comm.CommName = WindowsDeviceName(boxText);
#else
    // ttyUSB0 opens /dev/ttyUSB0; a virtual radio is listed by its full path.
    comm.CommName = boxText;
#endif
}

PortWatcher::PortWatcher(QObject *parent) : QObject(parent)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(300);
    connect(&debounce_, &QTimer::timeout, this, [this] { Rescan(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { debounce_.start(); });
    watchFolders();
    ListSerialPorts(last_);
}

void PortWatcher::watchFolders()
{
    QDir().mkpath(VirtualPortDir());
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
