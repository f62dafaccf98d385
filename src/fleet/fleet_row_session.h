#pragma once
// A fleet row written in one session: one open, one login, every write of every part the row
// names, then one read of each block written. That closing read decides done: each field must
// equal the row. A radio swapped during the session is logged out and refuses the writes, so the
// session fails; a later attempt's login first reads whether the radio holds what this row put
// into it so far, and stops there when it is another radio.
#include "fleet/fleet_holding.h"
#include "fleet/fleet_job.h"
#include "radio/transaction.h"

#include <QList>
#include <functional>
#include <optional>

namespace xiema {

struct RowSessionResult {
    TransactionResult transaction;
    QList<Part> named;       // the parts the row writes, in order
    PartSet sent;            // some write frame of the part went out after an accepted login
    PartSet acknowledged;    // the radio acknowledged the part's last frame, in some attempt
    PartSet verified;        // the last closing read shows the part whole
    std::optional<Part> failedAt; // the part the last attempt stopped at
    // An attempt's login found another radio on the cable than the one the row began on.
    bool otherRadio = false;
    PartSet onOtherRadio; // the parts the radio before acknowledged
    // What the other radio holds of another row, when it does.
    std::optional<int> otherRow;

    bool done() const;
};

// Whether fields read from a radio belong (all or in part) to a row other than this one: the
// row's number, or nothing.
using OtherRowCheck = std::function<std::optional<int>(const HeldFields &)>;
// Told when a part's writes begin, and when the closing read begins (nothing).
using StepTeller = std::function<void(std::optional<Part>)>;

RowSessionResult RunRowSession(RadioLink &link, const FleetJob &job, const QString &port,
                               const QString &dealerPassword, const OtherRowCheck &otherRow,
                               const StepTeller &step);

// The read a lane makes before it takes a row: the blocks that hold a row's own fields (the main
// settings for the account, the GPS for the terminal phone and ID), on one login.
struct HeldRead {
    TransactionResult transaction;
    QString mainReply;
    QString gpsReply;
};
HeldRead ReadHeldFields(RadioLink &link, const QString &port, const QString &dealerPassword, bool main, bool gps);

// The part's name as the report's message column and the lanes say it ("主要设置", "APN设置",
// "GPS设置"), and its English.
QString PartLabel(Part part);
QString PartLabelEnglish(Part part);

} // namespace xiema
