#pragma once
// One radio's worth of fleet work (the parts a plan names for one row) and what came of it.
#include "radio/apn_settings.h"
#include "fleet/fleet_types.h"
#include "radio/gps_settings.h"
#include "radio/main_settings.h"
#include "link/serial_link.h"
#include "radio/transaction.h"

#include <QList>
#include <QString>
#include <optional>

namespace xiema {

struct FleetJob {
    // Identifies the row across reruns, whatever its line: account and terminal ID.
    QString key;
    // For the operator and the report: the row's account and terminal ID, and its line in the rows file.
    QString account;
    QString terminalId;
    int line = 0;
    // The radio's own number (机身号), as scanned or as the row's number column gives it; empty
    // when the run knows none.
    QString serial;
    // The rows file's name (no folder), when the run knows it: records name the row by it.
    QString rowsFile;
    // Every part present here must be written and verified for the radio to be done.
    std::optional<MainSettings> main; // dealerPassword is filled by the lane
    std::optional<ApnSettings> apn;
    std::optional<GpsSettings> gps;
};

struct FleetPartResult {
    Part part = Part::Main;
    Outcome outcome = Outcome::Failed;
    QString message; // the last message the operation showed, never a password
    bool endedAtPort = false; // that message was about the port (its cause says why)
    bool framesSent = false;  // some frame reached the port
    bool loggedIn = false;    // some attempt's login was acknowledged: the part's own frames went out
    QString english;          // the message's English, made with it
};

struct FleetResult {
    QString key;
    QString port;
    // True only when every part the job names was written and verified by its read-back.
    bool done = false;
    QList<FleetPartResult> parts;
    QString message; // the operator's message for a failure
    QString english; // the same in English, made with it (empty when the message is English already)
    bool messageAtPort = false;
    QString cause;   // why a port could not be opened or went away, when it did (English)
    PortCause portCause = PortCause::None;
    // Which parts reached which radio, when the row failed partway (Chinese, for the report).
    QString where;
    // The row stopped on another radio than the one it began on: that radio is a new one.
    bool otherRadio = false;
};

// A radio whose result the report could not take: "acc002 502 (ttyUSB1)", and how it ended.
struct UnreportedRadio {
    QString label;
    bool done = false;
};

} // namespace xiema
