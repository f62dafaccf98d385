/*
 * Keeps the latest reply from the serial component as text and notes a lost device.
 */
#include "radio_link.h"

#include "frames.h"
#include "memory_map.h"

namespace xiema {

RadioLink::RadioLink()
{
    Comm1.OnReceiveData = [this](const QByteArray &chunk) { Comm1ReceiveData(chunk); };
    Comm1.OnDeviceLost = [this] { DeviceLost = true; };
}

void RadioLink::Comm1ReceiveData(const QByteArray &chunk)
{
    // Each chunk replaces the one before; nothing is appended.
    ReplyText = ReplyHex(chunk);
}

bool RadioLink::Acknowledged() const
{
    return ReplyText == QLatin1String(mem::AckText);
}

} // namespace xiema
