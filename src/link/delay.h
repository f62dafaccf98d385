#pragma once
// The pumped wait: the radio needs fixed pauses between frames, and the windows must keep
// painting and the serial component receiving while they pass.

namespace xiema {

// Waits `ms` milliseconds while dispatching every event (received chunks, clicks, repaints).
// It sleeps between events; with ms <= 0 it dispatches the waiting events once.
void Delay(int ms);

} // namespace xiema
