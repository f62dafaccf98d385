#pragma once
// The APN name (50h) and password (70h): write and check, and read.
#include "radio/main_settings.h"

namespace xiema {

struct ApnSettings {
    QString name;
    QString password;
};

// The APN settings as their operations read and show them, with the port and password to log in with.
class ApnView {
public:
    virtual ~ApnView() = default;
    virtual QString Port() const = 0;
    virtual QString LoginPassword() const = 0;
    virtual ApnSettings Fields() const = 0;
    virtual void Show(const ApnSettings &settings) = 0;
};

bool CheckApnSettings(const QString &replyText, const ApnSettings &fields);
ApnSettings DecodeApnSettings(const QString &replyText);
void ShowApnSettings(ApnView &view, const QString &replyText);
Message ValidateApnSettings(const ApnSettings &fields);

Operation ApnWriteOperation(ApnView &view, const OperationUi &ui);
Operation ApnReadOperation(ApnView &view, const OperationUi &ui);

} // namespace xiema
