#pragma once
// Where a window opens: beside another so that it covers none of the other's buttons, and
// always on the screen whole.
#include <QRect>
#include <QSize>

namespace xiema::ui {

// The frame for a window of `wanted` size beside `owner`: on its right, else its left, else below,
// else above it, shrunk to what the screen leaves on that side but never below `smallest`; an
// empty rect when no side has room, and the window system places it.
QRect BesideWindow(const QRect &owner, const QSize &wanted, const QRect &screen, const QSize &smallest);

// The frame for a window of `wanted` size that opens on `screen` by itself: shrunk to the screen
// where it is larger (a small laptop, or a large scale factor), and centred on it.
QRect OnScreen(const QSize &wanted, const QRect &screen);

} // namespace xiema::ui
