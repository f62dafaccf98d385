#pragma once
// What the operator is told about a port that could not be used: the cause found, and what to
// do about it, in the windows (Chinese) and on the command line (English).
#include "link/serial_link.h"
#include "radio/transaction.h"

#include <QString>

namespace xiema {

// One line for the window's box, below "串口已经被使用!" or "串口设备已断开", and its English for
// the command line; empty when no cause was found.
Message CauseLine(PortCause cause);
// The cause in a few words, as a record's result and a fleet report name it: "串口不存在".
QString CauseWords(PortCause cause);
// The same for a cause kept by its stable name (a record's); empty for a name this build does not know.
QString CauseWordsOf(const QString &causeName);
// The first line of a port's message: a named port that is not there is not "in use".
Message PortMessage(PortCause cause, const QString &portName);
// A stable name for JSON and reports: "permission-denied", "busy", "held-by-fleet-window", "held-here", "missing",
// "not-serial", "lost".
QString CauseName(PortCause cause);

// A port's message with its cause line below, when a cause was found.
QString WithCauseLine(const QString &message, PortCause cause);
// The message an operation ended with, as a window tells it: a port's with its cause line.
QString EndingMessage(const TransactionResult &result);

} // namespace xiema
