#include "radio/radio_link.h"

#include "link/delay.h"
#include "link/frames.h"
#include "link/memory_map.h"

#include <QEventLoop>
#include <QTimer>

namespace xiema {

RadioLink::RadioLink()
{
    QObject::connect(&serial_, &SerialLink::chunkReceived, &serial_,
                     [this](const QByteArray &chunk) { ReceiveChunk(chunk); });
    QObject::connect(&serial_, &SerialLink::deviceLost, &serial_, [this] { deviceLost_ = true; });
}

void RadioLink::ReceiveChunk(const QByteArray &chunk)
{
    replyText_ = ReplyHex(chunk);
    ++chunksReceived_;
}

bool RadioLink::Acknowledged() const
{
    return replyText_ == QLatin1String(mem::AckText);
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
    if (!RepliesEndWaits() || !serial_.IsOpen()) {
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
    const int before = chunksReceived_;
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
        const QByteArray pending = serial_.PendingBytes();
        complete = pending.size() == expectedBytes && (!ackOnly || pending.at(0) == char(mem::Ack));
        if (complete)
            serial_.EndChunk();
    });
    // The connection goes with the timer it starts.
    QObject::connect(&serial_, &SerialLink::bytesArrived, &quiet, [&quiet] { quiet.start(ReplySilenceMs); });
    deadline.start(fixedMs);
    while (deadline.isActive() && !complete && serial_.IsOpen())
        loop.exec(QEventLoop::AllEvents);
    // A frame that got no whole reply in time: this radio does not keep up with the reply waits.
    if (!complete || chunksReceived_ == before)
        FallBackToFixedWaits();
    // The rest of the fixed wait, when the port went away under it: as the fixed waits would.
    if (!complete && deadline.isActive())
        Delay(deadline.remainingTime());
}

} // namespace xiema
