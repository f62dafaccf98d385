#include "window_placement.h"

#include <algorithm>

namespace xiema::ui {

QRect BesideWindow(const QRect &owner, const QSize &wanted, const QRect &screen, int narrowest)
{
    const int height = std::min(wanted.height(), screen.height());
    const int top = std::clamp(owner.top(), screen.top(), screen.bottom() + 1 - height);
    const int rightRoom = screen.right() - owner.right();
    const int leftRoom = owner.left() - screen.left();
    if (rightRoom >= std::min(narrowest, wanted.width()))
        return QRect(owner.right() + 1, top, std::min(wanted.width(), rightRoom), height);
    if (leftRoom >= std::min(narrowest, wanted.width())) {
        const int width = std::min(wanted.width(), leftRoom);
        return QRect(owner.left() - width, top, width, height);
    }
    return {};
}

} // namespace xiema::ui
