#pragma once
// What the APN and GPS operations share: they log in through the main window's port box and
// dealer password, with three attempts.
#include "main_settings.h"
#include "memory_map.h"

namespace xiema {

struct MainWindowLogin {
    FieldText port;
    FieldText dealerPassword;
};

// A read: checks the port and password, reads the block after 200 + 500 ms and shows it.
Operation DialogReadOperation(const MainWindowLogin &login, const OperationUi &ui, mem::Block block,
                              std::function<void(const QString &reply)> show);

// A write: every field must be filled and fit its radio field (`validate`); the body is the
// operation's own.
Operation DialogWriteOperation(const MainWindowLogin &login, const OperationUi &ui, std::vector<FieldText> fields,
                               std::function<Message()> validate, int waitAfterLoginMs,
                               std::function<bool(Attempt &)> body);

} // namespace xiema
