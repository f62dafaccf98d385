#include "radio_link.h"

#include "frames.h"

namespace xiema {

RadioLink::RadioLink()
{
    Comm1.OnReceiveData = [this](const QByteArray &chunk) { Comm1ReceiveData(chunk); };
    Comm1.OnDeviceLost = [this] { DeviceLost = true; };
}

void RadioLink::Comm1ReceiveData(const QByteArray &chunk)
{
    ReplyText = ReplyHex(chunk);
}

} // namespace xiema
