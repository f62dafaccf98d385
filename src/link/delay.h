#pragma once

namespace xiema {

// Waits `ms` milliseconds while dispatching every event (received chunks, clicks, repaints).
// It sleeps between events; with ms <= 0 it dispatches the waiting events once.
void Delay(int ms);

} // namespace xiema
