#pragma once
// A fleet plan: the settings every radio shares (a profile) and each radio's own (rows of a CSV),
// read and checked whole, every problem listed, before the first radio is touched.
#include "apn_settings.h"
#include "fleet_types.h"
#include "gps_settings.h"
#include "main_settings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace xiema {

// The profile's [main]: the server IP and the phone switch; account and password come from the rows.
struct FleetMainProfile {
    std::array<QString, 4> ip;
    bool phoneOn = false;
};

// The profile's [gps]: the server; terminal phone and ID come from the rows.
struct FleetGpsProfile {
    QString address;
    QString port;
};

struct FleetRow {
    int line = 0; // where the row starts in the rows file
    QString account;
    QString password;
    QString phone;
    QString id;

    QString Key() const { return FleetRowKey(account, id); }
};

// A part the profile leaves out is not written to any radio.
struct FleetPlan {
    std::optional<FleetMainProfile> main;
    std::optional<ApnSettings> apn;
    std::optional<FleetGpsProfile> gps;
    QList<FleetRow> rows;

    // The fields a window would hold for this row; the dealer password is the caller's.
    MainSettings MainFor(const FleetRow &row) const;
    GpsSettings GpsFor(const FleetRow &row) const;
};

// Either a plan (problems empty) or every problem found, each "file:line[:column]: message".
struct FleetPlanResult {
    std::optional<FleetPlan> plan;
    QStringList problems;
};

// Reads the profile and the rows, and checks that the report can be appended to and read back.
// The profile: sections [main] (ip = a.b.c.d, phone = on|off, off when left out), [apn] (name, and
// password or password_file, whose first line is the password; the file is taken relative to the
// profile's folder) and [gps] (address, port); "key = value" with the blanks around trimmed and one
// pair of surrounding double quotes dropped; lines starting with ; or # are comments.
// The rows: a CSV with a header naming account, password (account_password), phone (terminal_phone)
// and id (terminal_id) in any order; main needs account and password, gps needs phone and id.
FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath);

// The rows' columns, by every name a dealer may give them, to the column each stands for.
const QMap<QString, QString> &FleetColumnNames();

} // namespace xiema
