#pragma once
// Where a window opens beside another so that it covers none of the other's buttons.
#include <QRect>
#include <QSize>

namespace xiema::ui {

// The frame for a window of `wanted` size beside `owner` (right first, then left), narrowed to
// what the screen leaves, but no narrower than `narrowest`; an empty rect when neither side has
// room, and the window system places it.
QRect BesideWindow(const QRect &owner, const QSize &wanted, const QRect &screen, int narrowest);

} // namespace xiema::ui
