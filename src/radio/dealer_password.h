#pragma once
// Changing the dealer password kept at 48h: log in with the old one, write the new, read it back.
#include "radio/main_settings.h"

namespace xiema {

struct DealerPasswordChange {
    QString oldPassword;
    QString newPassword;
};

class DealerPasswordView {
public:
    virtual ~DealerPasswordView() = default;
    virtual QString Port() const = 0;
    virtual DealerPasswordChange Fields() const = 0;
    // After a refused login both fields are emptied.
    virtual void EmptyFields() = 0;
    // The radio's read-back shows the new password: it now answers to that one only.
    virtual void PasswordChanged(const QString &kept) { (void)kept; }
};

bool CheckDealerPassword(const QString &replyText, const QString &newPassword);
Message ValidateDealerPasswordChange(const DealerPasswordChange &change);
Operation DealerPasswordOperation(DealerPasswordView &view, const OperationUi &ui);

} // namespace xiema
