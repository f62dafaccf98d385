#pragma once
// The serial component: opens the port with the radio's line settings, sends frames, and hands
// every received chunk (ended by 100 ms of silence or at 2048 bytes) as chunkReceived().
#include "message/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace xiema {

// Why a port could not be used: the operator's remedy depends on it.
enum class PortCause {
    None,
    PermissionDenied, // the user lacks access to the device
    Busy,             // another program holds the port
    HeldByModemManager, // busy, and ModemManager is the holder (it probes new serial ports)
    HeldByFleetWindow, // busy, held by a lane of this program's fleet window
    HeldHere,         // busy, held elsewhere in this same program (the main window's operation)
    Missing,          // no such device: the adapter was unplugged
    NotSerial,        // a plain file, a folder, /dev/null...
    Lost,             // the device went away while it was open
    Other,
};

// Why a port was not opened: the cause, and the system's own words for a log.
struct PortFailure {
    PortCause cause = PortCause::Other;
    QString detail;
};

// An opened port, or why it is not open.
using PortOpened = Result<void, PortFailure>;

inline Failure<PortFailure> PortRefused(PortCause cause, QString detail)
{
    return {PortFailure{cause, std::move(detail)}};
}

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Device to open; set from the port box before every operation.
    QString DeviceName = QStringLiteral("COM2");
    // Set by the fleet window's lanes: a port one holds is named as the fleet window's.
    bool FleetLane = false;

    static constexpr int ReadIntervalTimeoutMs = 100;
    static constexpr int MaxChunkBytes = 2048;
    static constexpr int BaudRate = 57600;

    // Opens DeviceName; on any failure the port is left closed.
    PortOpened OpenPort();
    // Queues the bytes for sending; false when the port is not open or there is nothing to send.
    bool SendBytes(const QByteArray &bytes);
    void ClosePort();
    bool IsOpen() const;
    // The device file DeviceName stands for.
    QString DevicePath() const;

    // The bytes received since the last chunk was handed over.
    QByteArray PendingBytes() const { return pending_; }
    // Hands the pending bytes over as a chunk now, without waiting for the silence that ends one.
    void EndChunk();

signals:
    // One per received chunk, only while the event loop dispatches.
    void chunkReceived(const QByteArray &chunk);
    // Once when the device disappears while open (cable pulled); the port is closed by then.
    void deviceLost();
    // Whenever bytes arrive, before the chunk they belong to has ended: a wait that knows what
    // reply it expects can end as soon as that reply is in.
    void bytesArrived();

private:
    // The platform's port (serial_link_posix.cpp, serial_link_win.cpp): it hands received bytes to
    // received() and a vanished device to lost(), both on the thread that owns this object.
    class Port;
    void received(const QByteArray &bytes);
    void lost();
    void deliverChunk();

    std::unique_ptr<Port> port_;
    QTimer silence_;
    QByteArray pending_;
    QString claimed_; // the device file this link holds in the process's list of open ports
};

} // namespace xiema
