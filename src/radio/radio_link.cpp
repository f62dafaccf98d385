#include "radio/radio_link.h"

#include "link/delay.h"
#include "link/frames.h"
#include "link/memory_map.h"

#include <QEventLoop>
#include <QTimer>

namespace xiema {

RadioLink::RadioLink()
{
    QObject::connect(&Serial, &SerialLink::chunkReceived, &Serial, [this](const QByteArray &chunk) { ReceiveChunk(chunk); });
    QObject::connect(&Serial, &SerialLink::deviceLost, &Serial, [this] { DeviceLost = true; });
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

void RadioLink::WaitForAcknowledgement(int fixedMs)
{
    waitFor(fixedMs, 1, true);
}

void RadioLink::WaitForRead(int fixedMs, std::uint8_t count)
{
    waitFor(fixedMs, mem::ReadReplyLeadingBytes + count, false);
}

void RadioLink::waitFor(int fixedMs, int expectedBytes, bool ackOnly)
{
    if (!RepliesEndWaits() || !Serial.IsOpen()) {
        Delay(fixedMs);
        return;
    }
    QEventLoop loop;
    QTimer deadline;
    QTimer quiet;
    for (QTimer *timer : {&deadline, &quiet}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    }
    bool complete = false;
    // Only what arrives after the frame counts: bytes left pending from before are not its reply.
    const int before = ChunksReceived;
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
        const QByteArray pending = Serial.PendingBytes();
        complete = pending.size() == expectedBytes && (!ackOnly || pending.at(0) == char(mem::Ack));
        if (complete)
            Serial.EndChunk();
    });
    // The connection goes with the timer it starts.
    QObject::connect(&Serial, &SerialLink::bytesArrived, &quiet, [&quiet] { quiet.start(ReplySilenceMs); });
    deadline.start(fixedMs);
    while (deadline.isActive() && !complete && Serial.IsOpen())
        loop.exec(QEventLoop::AllEvents);
    // A frame that got no whole reply in time: this radio does not keep up with the reply waits.
    if (!complete || ChunksReceived == before)
        FallBackToFixedWaits();
    // The rest of the fixed wait, when the port went away under it: as the fixed waits would.
    if (!complete && deadline.isActive())
        Delay(deadline.remainingTime());
}

} // namespace xiema
