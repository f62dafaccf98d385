#pragma once
// A quick look at the radio on a port, outside any operation: a lone login frame, and on an
// acknowledgement perhaps one read, so a lane can tell whether a radio is there and which one.
#include "link/memory_map.h"

#include <QList>
#include <QString>

namespace xiema {

class RadioLink;

// A radio answers a frame in about 20 ms, and within the operations' 500 ms wait after login.
// Probes while radios are being swapped wait the short time, so that the next radio is found
// soon; a lane that has heard no radio for a while waits the full time now and then, so that a
// radio slow to answer is still found.
inline constexpr int ProbeAnswerMs = 600;
inline constexpr int QuickProbeAnswerMs = 200;

// How the radio on a port answered a lone login frame.
enum class ProbeAnswer { NoPort, Silent, Acknowledged, Refused };

// Opens the port, sends the login, waits briefly for an answer and closes the port again, so the
// write that follows finds it free. Runs on the calling thread's event loop.
ProbeAnswer ProbeRadio(RadioLink &link, const QString &port, const QString &dealerPassword,
                       int answerMs = ProbeAnswerMs);

struct ProbeRead {
    ProbeAnswer answer = ProbeAnswer::NoPort;
    // The block as read after an acknowledged login; empty when the radio sent no whole reply.
    QString reply;
    // The further blocks' replies, in order, as far as each came whole.
    QList<QString> more;
};
// ProbeRadio that, once the login is acknowledged, also reads the block (each read waits answerMs) (in the same session, so
// a radio swapped a moment ago is told apart from the one before). waitAfterLoginMs: the pause
// before the read for a radio that needs time after its acknowledgement; 0 reads at once.
ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword, mem::Block block,
                            int waitAfterLoginMs);
// The same, reading several blocks in turn after the one login.
ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword,
                            const QList<mem::Block> &blocks, int waitAfterLoginMs, int answerMs = ProbeAnswerMs);

} // namespace xiema
