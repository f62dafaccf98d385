#pragma once
// The one serial component and reply text that every operation, from any window, works with.
#include "serial_link.h"

#include <QString>

namespace xiema {

class RadioLink {
public:
    RadioLink();
    RadioLink(const RadioLink &) = delete;
    RadioLink &operator=(const RadioLink &) = delete;

    SerialLink Serial;
    // The last received chunk as uppercase hex; each chunk replaces it.
    QString ReplyText;
    // Counts the chunks: an answer to one frame is told from an earlier frame's left in ReplyText.
    int ChunksReceived = 0;
    // Set when the device vanished during the current run (cable pulled).
    bool DeviceLost = false;

    void ReceiveChunk(const QByteArray &chunk);
    // The last chunk was the single acknowledgement byte 06h.
    bool Acknowledged() const;
};

} // namespace xiema
