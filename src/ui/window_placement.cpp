/*
 * Computes where windows open, from rectangles alone. BesideWindow tries right, left, below and
 * above the owner in that order and takes the first side with enough room, while OnScreen centres
 * a window that stands alone. QRect's right() and bottom() are the last pixel inside, hence the +1
 * terms.
 */
#include "ui/window_placement.h"

#include <algorithm>

namespace xiema::ui {

namespace {

// A span of `wanted` within [first, last], starting at `from` if it fits, else moved back in.
int Within(int from, int wanted, int first, int last)
{
    // With 300 wanted from 900 in 0 to 1023, the start moves back to 724. The inner max keeps
    // clamp's bounds in order when the span is too small, and the result is then `first`.
    return std::clamp(from, first, std::max(first, last + 1 - wanted));
}

} // namespace

QRect BesideWindow(const QRect &owner, const QSize &wanted, const QRect &screen, const QSize &smallest)
{
    const int height = std::min(wanted.height(), screen.height());
    const int top = Within(owner.top(), height, screen.top(), screen.bottom());
    const int rightRoom = screen.right() - owner.right();
    const int leftRoom = owner.left() - screen.left();
    // A window that wants less than `smallest` needs only its wanted width. With 420 free, 600
    // wanted and 400 smallest, it opens 420 wide.
    if (rightRoom >= std::min(smallest.width(), wanted.width()))
        return QRect(owner.right() + 1, top, std::min(wanted.width(), rightRoom), height);
    if (leftRoom >= std::min(smallest.width(), wanted.width())) {
        const int width = std::min(wanted.width(), leftRoom);
        return QRect(owner.left() - width, top, width, height);
    }
    const int width = std::min(wanted.width(), screen.width());
    const int left = Within(owner.left(), width, screen.left(), screen.right());
    const int belowRoom = screen.bottom() - owner.bottom();
    const int aboveRoom = owner.top() - screen.top();
    if (belowRoom >= std::min(smallest.height(), wanted.height()))
        return QRect(left, owner.bottom() + 1, width, std::min(wanted.height(), belowRoom));
    if (aboveRoom >= std::min(smallest.height(), wanted.height())) {
        const int h = std::min(wanted.height(), aboveRoom);
        return QRect(left, owner.top() - h, width, h);
    }
    return {};
}

QRect OnScreen(const QSize &wanted, const QRect &screen)
{
    const QSize size = wanted.boundedTo(screen.size());
    return QRect(screen.left() + (screen.width() - size.width()) / 2,
                 screen.top() + (screen.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace xiema::ui
