// The ports on Windows: the COM names the serial drivers register under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, looked at again when Windows announces a device change.
#include "link/ports_platform.h"

#include "link/serial_link.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <windows.h>
#include <dbt.h>

namespace xiema {

namespace {

// Each registered port as (driver's device name, COM name), e.g. ("\Device\Serial0", "COM1").
QList<QPair<QString, QString>> RegisteredPorts()
{
    QList<QPair<QString, QString>> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return ports; // no serial port at all: the key is made with the first one
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE *>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const QString port = QString::fromWCharArray(data).trimmed();
        if (!port.isEmpty())
            ports.append({QString::fromWCharArray(name, nameLength), port});
    }
    ::RegCloseKey(key);
    return ports;
}

// The COM name of a port as typed or as opened ("\\.\COM10" names COM10).
QString ComName(const QString &port)
{
    return port.startsWith(QStringLiteral("\\\\.\\")) ? port.mid(4) : port;
}

} // namespace

QStringList VirtualPorts()
{
    return {};
}

QStringList MachineSerialPorts()
{
    QStringList ports;
    if (!CurrentPortListing().machinePorts)
        return ports;
    const auto registered = RegisteredPorts();
    for (const auto &[device, name] : registered)
        ports << name;
    return ports;
}

QString PortDevice(const QString &name)
{
    return WindowsDeviceName(name);
}

QString PortFile(const QString &name)
{
    return WindowsDeviceName(name);
}

void ApplyPortName(SerialLink &comm, const QString &boxText)
{
    comm.DeviceName = WindowsDeviceName(boxText);
}

bool PortPresent(const QString &port)
{
    return !PortIdentity(port).isEmpty();
}

QString PortIdentity(const QString &port)
{
    // Another adapter given the same COM name comes with another driver device.
    const QString name = ComName(port);
    if (name.isEmpty())
        return QString();
    const auto registered = RegisteredPorts();
    for (const auto &[device, com] : registered)
        if (com.compare(name, Qt::CaseInsensitive) == 0)
            return device + u'=' + com.toUpper();
    return QString();
}

// Windows tells every top-level window of a device arriving or leaving; the filter sees those
// messages for the program's windows.
struct PortWatcher::DeviceEvents::State : QAbstractNativeEventFilter {
    explicit State(PortWatcher &w) : watcher(w) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_DEVICECHANGE)
            return false;
        if (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE
            || msg->wParam == DBT_DEVNODES_CHANGED)
            QMetaObject::invokeMethod(
                &watcher, [w = &watcher] { w->deviceChanged(); }, Qt::QueuedConnection);
        return false;
    }
    PortWatcher &watcher;
};

PortWatcher::DeviceEvents::DeviceEvents(PortWatcher &watcher) : state_(std::make_unique<State>(watcher))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(state_.get());
}

PortWatcher::DeviceEvents::~DeviceEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(state_.get());
}

void PortWatcher::DeviceEvents::looking() {}

} // namespace xiema
