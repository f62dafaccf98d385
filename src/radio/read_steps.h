#pragma once
// The steps that end most bodies: read a block and show it, or read it back and check it.
#include "link/memory_map.h"
#include "radio/transaction.h"

namespace xiema {

// Optional gauge steps of the main window; the dialogs have none.
using ProgressHook = std::function<void(int progress)>;

// Clears the reply, reads the block and, on a reply of the full length, shows it; the port is
// closed before the message ("读取成功!" or, on the last attempt, "读取失败!").
bool ReadAndShow(Attempt &a, mem::Block block, int waitMs, const std::function<void(const QString &)> &show,
                 const ProgressHook &progress = {});

// Reads the block back (the reply is not cleared first) and checks it; the port is closed before
// the message ("写入成功!" or, on the last attempt, "写入失败!").
bool ReadBackAndCheck(Attempt &a, mem::Block block, int waitMs, const std::function<bool(const QString &)> &check,
                      const ProgressHook &progress = {});

} // namespace xiema
