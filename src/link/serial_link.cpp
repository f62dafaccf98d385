/*
 * Ties an opened device to a claim in the process's list of open ports and cuts the incoming bytes
 * into chunks. Bytes from the platform's port gather in pending_, which is handed over at the size
 * limit, after a silence or on EndChunk(). Closing, also by destruction or a lost device, drops
 * pending bytes and gives the claim back.
 */
#include "link/serial_link.h"

#include "link/open_ports.h"
#include "link/ports.h"
#include "link/serial_link_port.h"

namespace xiema {

SerialLink::SerialLink(QObject *parent) : QObject(parent), port_(std::make_unique<Port>(*this))
{
    silence_.setSingleShot(true);
    silence_.setTimerType(Qt::PreciseTimer);
    silence_.setInterval(ReadIntervalTimeoutMs);
    connect(&silence_, &QTimer::timeout, this, [this] { deliverChunk(); });
}

SerialLink::~SerialLink()
{
    ClosePort();
}

PortOpened SerialLink::OpenPort()
{
    if (port_->isOpen())
        return PortRefused(PortCause::Busy, "port " + DeviceName + " is already open");
    if (DeviceName.isEmpty())
        return PortRefused(PortCause::Missing, QStringLiteral("no port name"));
    // Checked before the device is touched: a port this program holds is named as such.
    const QString path = PortFile(DeviceName);
    bool heldByFleet = false;
    if (!ClaimPort(path, FleetLane, &heldByFleet))
        return PortRefused(heldByFleet ? PortCause::HeldByFleetWindow : PortCause::HeldHere,
                           "port " + DeviceName + " is in use by this program");
    // The platform may still throw (a reader thread that cannot start): the claim goes back then too.
    PortOpened opened;
    try {
        opened = port_->open(DeviceName);
    } catch (...) {
        ReleasePort(path);
        throw;
    }
    if (!opened) {
        ReleasePort(path);
        return opened;
    }
    // Kept because DeviceName can be changed while the port is open; ClosePort() must release the
    // path that was claimed.
    claimed_ = path;
    pending_.clear();
    return {};
}

QString SerialLink::DevicePath() const
{
    return PortFile(DeviceName);
}

bool SerialLink::SendBytes(const QByteArray &bytes)
{
    if (!port_->isOpen() || bytes.isEmpty())
        return false;
    return port_->write(bytes);
}

void SerialLink::ClosePort()
{
    silence_.stop();
    pending_.clear();
    if (port_->isOpen())
        port_->close();
    if (!claimed_.isEmpty()) {
        ReleasePort(claimed_);
        claimed_.clear();
    }
}

bool SerialLink::IsOpen() const
{
    return port_->isOpen();
}

void SerialLink::received(const QByteArray &bytes)
{
    pending_.append(bytes);
    // With 2000 bytes pending and 2100 arriving, the 4100 make two chunks of 2048, and 4 bytes
    // stay for the silence to end.
    while (pending_.size() >= MaxChunkBytes) {
        const QByteArray chunk = pending_.left(MaxChunkBytes);
        pending_.remove(0, MaxChunkBytes);
        emit chunkReceived(chunk);
    }
    if (pending_.isEmpty())
        silence_.stop();
    else
        silence_.start();
    emit bytesArrived();
}

void SerialLink::EndChunk()
{
    silence_.stop();
    deliverChunk();
}

void SerialLink::deliverChunk()
{
    if (pending_.isEmpty())
        return;
    // Emptied before the signal, so a slot that calls EndChunk() does not deliver the same bytes
    // twice.
    const QByteArray chunk = pending_;
    pending_.clear();
    emit chunkReceived(chunk);
}

void SerialLink::lost()
{
    // Further errors from the same loss find the port closed and stop here, so deviceLost() is not
    // repeated.
    if (!port_->isOpen())
        return;
    ClosePort();
    emit deviceLost();
}

} // namespace xiema
