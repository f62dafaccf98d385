/*
 * Stands in for the windows when an operation runs from the command line. An operation asks its
 * view for port, passwords and settings and hands back what it read, and here both sides are plain
 * members that calling code can fill beforehand and inspect afterwards. The views refer to a
 * Session for the port, so that Session has to outlive them.
 */
#pragma once
// The operations' views of a radio's settings for the command line: plain values in place of fields.
#include "apn_ops.h"
#include "gps_ops.h"
#include "main_settings.h"
#include "password_ops.h"

namespace xiema::cli {

struct Session {
    QString port;
    QString dealerPassword;
};

struct MainView : MainSettingsView {
    // Copies the dealer password when the view is built, so a later change in the Session reaches
    // Port() but not this copy.
    MainView(const Session &s) : session(s) { fields.dealerPassword = s.dealerPassword; }
    QString Port() const override { return session.port; }
    MainSettings Fields() const override { return fields; }
    void Show(const ReadMainSettingsResult &r) override { read = r; }
    void SetGaugeMax(int) override {}
    void SetGaugeProgress(int) override {}

    const Session &session;
    MainSettings fields;
    ReadMainSettingsResult read;
};

struct DealerView : DealerPasswordView {
    DealerView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    DealerPasswordChange Fields() const override { return change; }
    void EmptyFields() override {}

    const Session &session;
    // Not filled from the Session: the caller sets both passwords before the operation asks for
    // Fields().
    DealerPasswordChange change;
};

struct ApnCliView : ApnView {
    ApnCliView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    QString LoginPassword() const override { return session.dealerPassword; }
    ApnSettings Fields() const override { return fields; }
    // Overwrites the same fields that Fields() returns, so a write on this view after a read would
    // start from the values read.
    void Show(const ApnSettings &s) override { fields = s; }

    const Session &session;
    ApnSettings fields;
};

struct GpsCliView : GpsView {
    GpsCliView(const Session &s) : session(s) {}
    QString Port() const override { return session.port; }
    QString LoginPassword() const override { return session.dealerPassword; }
    GpsSettings Fields() const override { return fields; }
    void Show(const GpsSettings &s) override { fields = s; }

    const Session &session;
    GpsSettings fields;
};

} // namespace xiema::cli
