#pragma once
// The one serial component and reply text that every operation, from any window, works with, and
// the waits after each frame: fixed, or ended by the reply the frame asks for.
#include "link/serial_link.h"

#include <QString>
#include <cstdint>

namespace xiema {

// How long an operation waits after each frame. Fixed: the whole of each wait, as radios in the
// field are known to be spoken to. Reply: until the reply the frame asks for is complete, never
// longer than the fixed wait; a radio that does not keep up is spoken to with the fixed waits.
enum class WaitMode { Fixed, Reply };

class RadioLink {
public:
    RadioLink();
    RadioLink(const RadioLink &) = delete;
    RadioLink &operator=(const RadioLink &) = delete;

    // The port the radio is on: operations open, write and close it.
    SerialLink &Serial() { return serial_; }
    const SerialLink &Serial() const { return serial_; }
    // The last received chunk as uppercase hex; each chunk replaces it.
    const QString &ReplyText() const { return replyText_; }
    // Before a frame whose answer is read from ReplyText(): an earlier frame's answer is not it.
    void ClearReply() { replyText_.clear(); }
    // Counts the chunks: an answer to one frame is told from an earlier frame's left in ReplyText().
    int ChunksReceived() const { return chunksReceived_; }
    // The device vanished during the current run (cable pulled).
    bool DeviceLost() const { return deviceLost_; }
    // A new run: no reply yet, and the device not lost.
    void StartRun()
    {
        replyText_.clear();
        deviceLost_ = false;
    }
    WaitMode Waits() const { return waits_; }
    void SetWaits(WaitMode waits) { waits_ = waits; }

    void ReceiveChunk(const QByteArray &chunk);
    // The last chunk was the single acknowledgement byte 06h.
    bool Acknowledged() const;

    // The wait after a login or a write frame; after a read frame of `count` bytes. With the fixed
    // waits each lasts fixedMs; with reply waits it ends once the reply is complete.
    void WaitForAcknowledgement(int fixedMs);
    void WaitForRead(int fixedMs, std::uint8_t count);

    // The waits the next frame gets: reply waits only while the radio keeps up with them.
    bool RepliesEndWaits() const { return waits_ == WaitMode::Reply && keptUp_; }
    // The radio missed a reply or failed an attempt on the reply waits: it gets the fixed waits
    // until NextRadio().
    void FallBackToFixedWaits() { keptUp_ = false; }
    // A new operation on a radio that has not failed the reply waits yet.
    void NextRadio() { keptUp_ = true; }

    // The quiet after the last byte that ends a reply on the reply waits: a 06h with stray bytes
    // after it stays one chunk, and a refusal.
    static constexpr int ReplySilenceMs = 30;

private:
    // Waits fixedMs at most, until the pending bytes are expectedBytes long (the single 06h, for
    // ackOnly) and quiet.
    void waitFor(int fixedMs, int expectedBytes, bool ackOnly);

    SerialLink serial_;
    QString replyText_;
    int chunksReceived_ = 0;
    bool deviceLost_ = false;
    WaitMode waits_ = WaitMode::Fixed;
    bool keptUp_ = true;
};

} // namespace xiema
