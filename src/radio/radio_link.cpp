#include "radio_link.h"

#include "frames.h"
#include "memory_map.h"

namespace xiema {

RadioLink::RadioLink()
{
    Serial.OnReceiveData = [this](const QByteArray &chunk) { ReceiveChunk(chunk); };
    Serial.OnDeviceLost = [this] { DeviceLost = true; };
}

void RadioLink::ReceiveChunk(const QByteArray &chunk)
{
    ReplyText = ReplyHex(chunk);
    ++ChunksReceived;
}

bool RadioLink::Acknowledged() const
{
    return ReplyText == QLatin1String(mem::AckText);
}

} // namespace xiema
