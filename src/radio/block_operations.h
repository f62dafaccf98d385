#pragma once
// The operations on one block of settings (APN, GPS): each logs in with a port and dealer password
// read when it runs, with three attempts.
#include "radio/main_settings.h"
#include "link/memory_map.h"

namespace xiema {

// Where and with which dealer password an operation logs in; read each time it is needed.
struct DealerLogin {
    FieldText port;
    FieldText dealerPassword;
};

// A read: checks the port and password, reads the block after 200 + 500 ms and shows it.
Operation BlockReadOperation(const DealerLogin &login, const OperationUi &ui, mem::Block block,
                             std::function<void(const QString &reply)> show);

// A write: every field must be filled and fit its radio field (`validate`); the body is the
// operation's own.
Operation BlockWriteOperation(const DealerLogin &login, const OperationUi &ui, std::vector<FieldText> fields,
                              std::function<Message()> validate, int waitAfterLoginMs,
                              std::function<bool(Attempt &)> body);

} // namespace xiema
