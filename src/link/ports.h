#pragma once
// The serial ports offered in the port box: the machine's serial devices and the virtual radios.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace xiema {

class SerialLink;

// Where the ports are looked for: the folder the virtual radios link their pseudo-terminals in
// (none: no virtual radios), and whether the machine's own serial devices are listed.
struct PortListing {
    QString virtualFolder;
    bool machinePorts = true;
};
// The listing every port lookup of this process follows, from the lanes' threads too. The program
// sets it at its start from its configuration; until then no port is listed.
void UsePortListing(PortListing listing);
PortListing CurrentPortListing();

// The folder of the port listing in use.
QString VirtualPortDir();
// Virtual radio ports that are up now, by name ("virtual-radio"): the port box is too narrow for
// paths. None on Windows, where a virtual radio stands behind a COM port like a cable.
QStringList VirtualPorts();
// The machine's serial devices (ttyUSB0, ttyS0...; COM3, COM10... on Windows), none when the
// port listing leaves them out.
QStringList MachineSerialPorts();

// Names of the ports, or nothing when they cannot be read. Tests inject their own.
using PortSource = std::function<std::optional<QStringList>()>;
void SetPortSource(PortSource source);
void ResetPortSource();

// Replaces the list with the port names sorted case-insensitively by the user's locale
// (COM1, COM10, COM2); leaves it untouched when the names cannot be read.
void ListSerialPorts(QStringList &list);

// The port to pick when the operator has picked none: the one used last time when present,
// else a USB serial adapter, else a virtual radio, before a port built into the machine (whose
// ttyS0 is often its console). Empty for an empty list.
QString PreferredPort(const QStringList &ports, const QString &lastUsed, const QStringList &virtualPorts);

// The device name space rule of Windows: names of 5 or more characters get "\\.\" in front.
QString WindowsDeviceName(const QString &boxText);
// The device to open for a port as listed: a machine port by its name (ttyUSB0), a virtual
// radio by the path of its link, a path as it stands.
QString PortDevice(const QString &name);
// The file behind a port as listed: /dev/ttyUSB0 for ttyUSB0, a virtual radio's link by its name.
QString PortFile(const QString &name);
// The port's device is there (a USB adapter in the cable comes and goes with the radio).
bool PortPresent(const QString &port);
// The device the port's name leads to now (a link's target; on Windows the driver's device
// behind the COM name), to tell a swapped device apart; empty when there is none.
QString PortIdentity(const QString &port);
// Sets the device to open from the port box's text, as the platform names its devices.
void ApplyPortName(SerialLink &comm, const QString &boxText);

// Notices ports that come and go (a USB adapter, a virtual radio) and reports a changed list.
class PortWatcher : public QObject {
    Q_OBJECT
public:
    // `known` is the list as the port box was last filled: only a change from it is reported.
    explicit PortWatcher(QStringList known, QObject *parent = nullptr);
    ~PortWatcher() override;
    // Looks again now (also done on every device change the platform announces: a change seen in
    // /dev or the virtual radio folder, Windows' WM_DEVICECHANGE).
    void Rescan();

signals:
    // The set of ports has changed since the last look.
    void changed();

private:
    // The platform's news of devices coming and going (ports_posix.cpp, ports_win.cpp); it calls
    // deviceChanged(), and is told of every look in case it must watch again.
    class DeviceEvents;
    // A device came or went: the ports are looked at once the news has settled.
    void deviceChanged() { debounce_.start(); }
    std::unique_ptr<DeviceEvents> events_;
    QTimer debounce_;
    QStringList last_;
};

} // namespace xiema
