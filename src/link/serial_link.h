#pragma once
// The serial component: opens the port with the radio's line settings, sends frames, and hands
// every received chunk (ended by 100 ms of silence or at 2048 bytes) to OnReceiveData.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <functional>
#include <stdexcept>

namespace xiema {

class PortOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SerialLink : public QObject {
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Device to open; set from the port box before every operation.
    QString DeviceName = QStringLiteral("COM2");

    static constexpr int ReadIntervalTimeoutMs = 100;
    static constexpr int MaxChunkBytes = 2048;
    static constexpr int BaudRate = 57600;

    // Opens DeviceName; throws PortOpenError and leaves the port closed on any failure.
    void OpenPort();
    // Queues the bytes for sending; false when the port is not open or there is nothing to send.
    bool SendBytes(const QByteArray &bytes);
    void ClosePort();
    bool IsOpen() const;

    // One call per received chunk, only while the event loop dispatches.
    std::function<void(const QByteArray &chunk)> OnReceiveData;
    // Called once when the device disappears while open (cable pulled); the port is closed by then.
    std::function<void()> OnDeviceLost;

private:
    void readAvailable();
    void deliverChunk();
    void handleError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QTimer silence_;
    QByteArray pending_;
};

} // namespace xiema
