#include "radio/read_steps.h"

#include "link/frames.h"
#include "radio/messages.h"

namespace xiema {

namespace {

void Progress(const ProgressHook &progress, int value)
{
    if (progress)
        progress(value);
}

} // namespace

bool ReadAndShow(Attempt &a, mem::Block block, int waitMs, const std::function<void(const QString &)> &show,
                 const ProgressHook &progress)
{
    a.link.ClearReply();
    a.send(ReadFrame(block.address, block.count));
    a.waitForRead(waitMs, block.count);
    if (!a.replyHasLength(mem::ReplyLength(block.count))) {
        a.close();
        Progress(progress, 0);
        a.failed(said::ReadFailed);
        return false;
    }
    show(a.link.ReplyText());
    Progress(progress, 2);
    a.close();
    a.succeeded(said::ReadOk);
    Progress(progress, 0);
    return true;
}

bool ReadBackAndCheck(Attempt &a, mem::Block block, int waitMs, const std::function<bool(const QString &)> &check,
                      const ProgressHook &progress)
{
    a.send(ReadFrame(block.address, block.count));
    a.waitForRead(waitMs, block.count);
    const bool match = a.replyHasLength(mem::ReplyLength(block.count)) && check(a.link.ReplyText());
    a.close();
    if (!match) {
        // Back to empty before the message, as a failed read does.
        Progress(progress, 0);
        a.failed(said::WriteFailed);
        return false;
    }
    Progress(progress, 3);
    a.succeeded(said::WriteOk);
    Progress(progress, 0);
    return true;
}

} // namespace xiema
