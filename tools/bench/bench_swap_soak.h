#pragma once
// Radios swapped at random moments in automatic mode, by the virtual radio's own swap control
// (at a random frame of a row, taken in and answered or not) and by a simulated operator who
// leaves some radios on a while; at the end every radio that was on a cable is checked against
// the report. Also how soon a radio put on is written: the worst of every swap, not the median.
#include "radio/radio_link.h"

#include <QTextStream>

namespace xiema {

// False when the promise broke (a done row not held whole by exactly one radio, a radio with parts
// of two rows) or a quick swap was written later than the bound for its waits.
bool SwapSoakBench(int swaps, int lanes, WaitMode waits, QTextStream &out);

} // namespace xiema
