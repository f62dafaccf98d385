#pragma once
// What a platform provides behind SerialLink: open with the radio's line settings, write, close,
// and received bytes and a vanished device reported to the owner on the owner's thread.
#include "link/serial_link.h"

namespace xiema {

class SerialLink::Port {
public:
    explicit Port(SerialLink &owner);
    ~Port();
    // Opens `device` at 57600 8N1; on any failure the port is left closed.
    PortOpened open(const QString &device);
    // Queues or sends the bytes; false when not all of them could be handed to the device.
    bool write(const QByteArray &bytes);
    void close();
    bool isOpen() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace xiema
