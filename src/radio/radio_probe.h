#pragma once
// A quick look at the radio on a port, outside any operation: a lone login frame, and on an
// acknowledgement perhaps one read, so a lane can tell whether a radio is there and which one.
#include "memory_map.h"

#include <QString>

namespace xiema {

class RadioLink;

// How the radio on a port answered a lone login frame.
enum class ProbeAnswer { NoPort, Silent, Acknowledged, Refused };

// Opens the port, sends the login, waits briefly for an answer and closes the port again, so the
// write that follows finds it free. Runs on the calling thread's event loop.
ProbeAnswer ProbeRadio(RadioLink &link, const QString &port, const QString &dealerPassword);

struct ProbeRead {
    ProbeAnswer answer = ProbeAnswer::NoPort;
    // The block as read after an acknowledged login; empty when the radio sent no whole reply.
    QString reply;
};
// ProbeRadio that, once the login is acknowledged, also reads the block (in the same session, so
// a radio swapped a moment ago is told apart from the one before). waitAfterLoginMs: the pause
// before the read for a radio that needs time after its acknowledgement; 0 reads at once.
ProbeRead ProbeAndReadRadio(RadioLink &link, const QString &port, const QString &dealerPassword, mem::Block block,
                            int waitAfterLoginMs);

} // namespace xiema
