#pragma once
// What of a run's rows a radio holds, judged by the fields a row writes that belong to it alone:
// the account (main settings), the terminal phone and the terminal ID (GPS). Radios have no
// identity the protocol reads: these fields are what tells one row's radio from another's.
#include "fleet/fleet_job.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace xiema {

// The fields as read; nothing for a block that was not read.
struct HeldFields {
    std::optional<QString> account;
    std::optional<QString> phone;
    std::optional<QString> id;
};
// From the main and GPS blocks' read replies (empty: not read).
HeldFields HeldFromReplies(const QString &mainReply, const QString &gpsReply);

// How many of the job's own fields the radio holds, of how many the job writes (and were read).
struct FieldMatch {
    int held = 0;
    int of = 0;
};
// A terminal phone several rows share (in sharedPhones) tells none of them apart: it is not counted.
FieldMatch MatchFields(const HeldFields &held, const FleetJob &job, const QSet<QString> &sharedPhones = {});
// The terminal phones more than one of the rows write.
QSet<QString> SharedPhones(const QList<FleetJob> &jobs);

enum class Holding { Nothing, Whole, Part };
struct RowHolding {
    Holding holding = Holding::Nothing;
    int row = -1; // the row it holds (all or part of), for Whole and Part
};
// Whole: every such field of a row handed out (done, failed or being written) is there. Part:
// some field of a row is there, not all of it, or all of a row not handed out.
RowHolding JudgeHolding(const HeldFields &held, const QList<FleetJob> &jobs, const QList<bool> &handedOut,
                        const QSet<QString> &sharedPhones);

} // namespace xiema
