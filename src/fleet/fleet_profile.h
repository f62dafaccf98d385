#pragma once
// The settings a fleet shares (a profile): read from a file by the one profile reader, which keeps
// every entry's place; checked by the one profile check, whether the values came from a file or
// were typed into the fleet window; and saved in the format the reader reads.
//
// The file: sections [main] (ip = a.b.c.d, phone = on|off, off when left out), [apn] (name, and
// password or password_file, whose first line is the password; the file is taken relative to the
// profile's folder) and [gps] (address, port); "key = value" with the blanks around trimmed and one
// pair of surrounding double quotes dropped; lines starting with ; or # are comments.
#include "radio/apn_settings.h"
#include "fleet/plan_problem.h"
#include "message/result.h"

#include <QMap>
#include <QSet>
#include <QString>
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

struct FleetProfile {
    std::optional<FleetMainProfile> main;
    std::optional<ApnSettings> apn;
    // The absolute path of the file the APN password was read from; saved as that reference,
    // so the password itself never lands in the profile.
    QString apnPasswordFile;
    std::optional<FleetGpsProfile> gps;
};

// Where a profile read from a file said what it said, so that a problem points at its place.
struct ProfileOrigin {
    struct Entry {
        QString value;
        int line = 0;
        int keyColumn = 0;
        int valueColumn = 0;
    };
    QString path;
    QMap<QString, int> sectionLines;             // the first line naming each part
    QMap<QString, QMap<QString, Entry>> entries; // section -> key -> entry
    // Values already found wanting while they were read ("main.ip"): not judged again.
    QSet<QString> valuesWanting;

    QString place(const QString &section, const QString &key) const;
};

struct FleetProfileRead {
    // What the file holds, as far as it can be read, for the fleet window to show.
    FleetProfile profile;
    ProfileOrigin origin;
    QList<PlanProblem> problems;
};

// Reads and checks the profile; every problem names its place in the file.
FleetProfileRead LoadFleetProfile(const QString &path);

// Every problem of the profile's values, each at its place in `origin` when the profile came from a
// file, or at its part of the fleet window when it was typed; none when it can be used.
QList<PlanProblem> CheckFleetProfile(const FleetProfile &profile, const ProfileOrigin *origin = nullptr);

// Writes the profile; with a password in it (not a file reference) the file is readable by its
// owner only, set before a byte is written. Fails with why.
Result<void, QString> SaveFleetProfile(const QString &path, const FleetProfile &profile);

} // namespace xiema
