// The serial port on Linux: Qt's QSerialPort, with the cause of a refused open looked up in the
// device file.
#include "link/serial_link_posix.h"
#include "link/serial_link_port.h"

#include "link/port_holders.h"
#include "link/ports.h"

#include <QFile>
#include <QSerialPort>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xiema {

namespace {

// ModemManager sends AT commands to serial ports it does not know and holds them while it does:
// its remedy differs from another program's.
PortCause BusyCause(const QString &path)
{
    return PortHolders(path).contains(ModemManager) ? PortCause::HeldByModemManager : PortCause::Busy;
}

} // namespace

PortCause ClassifyOpenFailure(const QString &path, QSerialPort::SerialPortError openError)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == EACCES ? PortCause::PermissionDenied : PortCause::Missing;
    if (!S_ISCHR(info.st_mode))
        return PortCause::NotSerial;
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        return errno == EACCES ? PortCause::PermissionDenied : PortCause::Other;
    // A device this user may open that the serial port still refused: held by another program
    // (its lock), or a character device that is no terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const bool terminal = ::isatty(fd);
        ::close(fd);
        if (!terminal)
            return PortCause::NotSerial;
    } else if (errno == EBUSY) {
        return BusyCause(path);
    } else if (errno == EACCES || errno == EPERM) {
        // Refused past the file's mode: a security module or confinement.
        return PortCause::PermissionDenied;
    }
    if (openError == QSerialPort::PermissionError)
        return BusyCause(path);
    if (openError == QSerialPort::DeviceNotFoundError)
        return PortCause::Missing;
    return PortCause::Other;
}

struct SerialLink::Port::State {
    QSerialPort port;
};

SerialLink::Port::Port(SerialLink &owner) : state_(std::make_unique<State>())
{
    QSerialPort &port = state_->port;
    QObject::connect(&port, &QSerialPort::readyRead, &owner, [&owner, &port] { owner.received(port.readAll()); });
    QObject::connect(&port, &QSerialPort::errorOccurred, &owner, [&owner](QSerialPort::SerialPortError error) {
        // A vanished device floods these errors until the port is closed.
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
            owner.lost();
    });
}

SerialLink::Port::~Port() = default;

PortOpened SerialLink::Port::open(const QString &device)
{
    QSerialPort &port = state_->port;
    port.setPortName(device);
    const QString path = PortFile(device);
    if (!port.open(QIODevice::ReadWrite)) {
        const QString reason = port.errorString();
        const PortCause cause = ClassifyOpenFailure(path, port.error());
        port.close();
        return PortRefused(cause, "cannot open " + device + ": " + reason);
    }
    const bool lineSet = port.setBaudRate(BaudRate) && port.setDataBits(QSerialPort::Data8)
                         && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop)
                         && port.setFlowControl(QSerialPort::NoFlowControl);
    if (!lineSet) {
        const QString reason = port.errorString();
        port.close();
        return PortRefused(ClassifyOpenFailure(path, QSerialPort::UnsupportedOperationError),
                           "cannot set the line of " + device + ": " + reason);
    }
    // A pseudo-terminal has no modem lines; the port works without them.
    port.setDataTerminalReady(true);
    port.setRequestToSend(true);
    port.clear(QSerialPort::AllDirections);
    return {};
}

bool SerialLink::Port::write(const QByteArray &bytes)
{
    return state_->port.write(bytes) == bytes.size();
}

void SerialLink::Port::close()
{
    state_->port.close();
}

bool SerialLink::Port::isOpen() const
{
    return state_->port.isOpen();
}

} // namespace xiema
