/*
 * Wraps a read's two callbacks so that a successful read which found nothing shows one more line
 * below its message.
 */
#include "ui/nothing_held.h"

#include <memory>

namespace xiema::ui {

namespace {

const QString NothingHeldLine = QStringLiteral("这台对讲机中还没有任何设置(新的或已清空的对讲机)。");

} // namespace

Operation TellingWhenNothingHeld(Operation read, std::function<bool()> holdsNothing)
{
    // The outcome is known right before its message is shown.
    auto succeeded = std::make_shared<bool>(false);
    read.outcomeReached = [succeeded, keep = std::move(read.outcomeReached)](const TransactionResult &r) {
        *succeeded = r.ok();
        if (keep)
            keep(r);
    };
    // holdsNothing is asked only after a success, as the message is shown, so whatever it refers
    // to must still be alive then.
    read.show = [succeeded, holdsNothing = std::move(holdsNothing), show = std::move(read.show)](const QString &text) {
        if (show)
            show(*succeeded && holdsNothing() ? text + u'\n' + NothingHeldLine : text);
    };
    return read;
}

} // namespace xiema::ui
