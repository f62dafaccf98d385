#include "serial_link.h"

#include "port_holders.h"
#include "ports.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xiema {

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    silence_.setSingleShot(true);
    silence_.setTimerType(Qt::PreciseTimer);
    silence_.setInterval(ReadIntervalTimeoutMs);
    connect(&silence_, &QTimer::timeout, this, [this] { deliverChunk(); });
    connect(&port_, &QSerialPort::readyRead, this, [this] { readAvailable(); });
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { handleError(e); });
}

SerialLink::~SerialLink()
{
    ClosePort();
}

void SerialLink::OpenPort()
{
    if (port_.isOpen())
        throw PortOpenError("port " + DeviceName.toStdString() + " is already open", PortCause::Busy);
    if (DeviceName.isEmpty())
        throw PortOpenError("no port name", PortCause::Missing);
    port_.setPortName(DeviceName);
    if (!port_.open(QIODevice::ReadWrite)) {
        const std::string reason = port_.errorString().toStdString();
        const PortCause cause = ClassifyOpenFailure(DevicePath(), port_.error());
        port_.close();
        throw PortOpenError("cannot open " + DeviceName.toStdString() + ": " + reason, cause);
    }
    const bool lineSet = port_.setBaudRate(BaudRate) && port_.setDataBits(QSerialPort::Data8)
                         && port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop)
                         && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!lineSet) {
        const std::string reason = port_.errorString().toStdString();
        port_.close();
        throw PortOpenError("cannot set the line of " + DeviceName.toStdString() + ": " + reason,
                            ClassifyOpenFailure(DevicePath(), QSerialPort::UnsupportedOperationError));
    }
    // A pseudo-terminal has no modem lines; the port works without them.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clear(QSerialPort::AllDirections);
    pending_.clear();
}

QString SerialLink::DevicePath() const
{
    return PortFile(DeviceName);
}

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

bool SerialLink::SendBytes(const QByteArray &bytes)
{
    if (!port_.isOpen() || bytes.isEmpty())
        return false;
    return port_.write(bytes) == bytes.size();
}

void SerialLink::ClosePort()
{
    silence_.stop();
    pending_.clear();
    if (port_.isOpen())
        port_.close();
}

bool SerialLink::IsOpen() const
{
    return port_.isOpen();
}

void SerialLink::readAvailable()
{
    pending_.append(port_.readAll());
    while (pending_.size() >= MaxChunkBytes) {
        const QByteArray chunk = pending_.left(MaxChunkBytes);
        pending_.remove(0, MaxChunkBytes);
        if (OnReceiveData)
            OnReceiveData(chunk);
    }
    if (pending_.isEmpty())
        silence_.stop();
    else
        silence_.start();
}

void SerialLink::deliverChunk()
{
    if (pending_.isEmpty())
        return;
    const QByteArray chunk = pending_;
    pending_.clear();
    if (OnReceiveData)
        OnReceiveData(chunk);
}

void SerialLink::handleError(QSerialPort::SerialPortError error)
{
    // A vanished device floods these errors until the port is closed.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!port_.isOpen())
        return;
    ClosePort();
    if (OnDeviceLost)
        OnDeviceLost();
}

} // namespace xiema
