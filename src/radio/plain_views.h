#pragma once
// Views of a radio's settings as plain values, for everything that runs the operations without
// windows: the command line, backups, the fleet lanes and the tests.
#include "radio/apn_settings.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"
#include "radio/dealer_password.h"

namespace xiema {

struct Session {
    QString port;
    QString dealerPassword;
};

struct PlainMainView : MainSettingsView {
    // The login password is copied once, so a later change in the session does not reach Fields(),
    // while a changed port does reach Port().
    PlainMainView(const Session &s) : session(s) { fields.dealerPassword = s.dealerPassword; }
    QString Port() const override { return session.port; }
    MainSettings Fields() const override { return fields; }
    void Show(const ReadMainSettingsResult &r) override { read = r; }
    void SetProgressMax(int) override {}
    void SetProgress(int) override {}
    void NewDealerPasswordHeld(bool held) override { newDealerPasswordHeld = held; }

    const Session &session;
    MainSettings fields;
    // Kept apart from fields, so a read does not overwrite what a write would send.
    ReadMainSettingsResult read;
    bool newDealerPasswordHeld = false;
};

struct PlainDealerView : DealerPasswordView {
    PlainDealerView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    DealerPasswordChange Fields() const override { return change; }
    void EmptyFields() override {}

    const Session &session;
    DealerPasswordChange change;
};

struct PlainApnView : ApnView {
    PlainApnView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    QString LoginPassword() const override { return session.dealerPassword; }
    ApnSettings Fields() const override { return fields; }
    // A read replaces the fields as a whole, so they can then be edited and written back.
    void Show(const ApnSettings &s) override { fields = s; }

    const Session &session;
    ApnSettings fields;
};

struct PlainGpsView : GpsView {
    PlainGpsView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    QString LoginPassword() const override { return session.dealerPassword; }
    GpsSettings Fields() const override { return fields; }
    void Show(const GpsSettings &s) override { fields = s; }

    const Session &session;
    GpsSettings fields;
};

} // namespace xiema
