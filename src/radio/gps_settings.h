#pragma once
// GPS reporting: server "address,port" at 80h, terminal phone at A0h, terminal ID at B0h.
#include "radio/main_settings.h"

namespace xiema {

struct GpsSettings {
    QString address;
    QString port;
    QString phone;
    QString id;
};

// The GPS settings as their operations read and show them, with the port and password to log in with.
class GpsView {
public:
    virtual ~GpsView() = default;
    virtual QString Port() const = 0;
    virtual QString LoginPassword() const = 0;
    virtual GpsSettings Fields() const = 0;
    virtual void Show(const GpsSettings &settings) = 0;
};

// The 12 digits the radio stores: the number filled on the left with "0".
QByteArray PhoneDigits(const QString &phone);

bool CheckGpsSettings(const QString &replyText, const GpsSettings &fields);
GpsSettings DecodeGpsSettings(const QString &replyText);
void ShowGpsSettings(GpsView &view, const QString &replyText);
Message ValidateGpsSettings(const GpsSettings &fields);
// The same for a radio's own phone and ID alone, where the server is known to be sound (a fleet's
// rows share theirs): the first of them that is wrong.
Message ValidateGpsTerminal(const QString &phone, const QString &id);

Operation GpsWriteOperation(GpsView &view, const OperationUi &ui);
Operation GpsReadOperation(GpsView &view, const OperationUi &ui);

} // namespace xiema
