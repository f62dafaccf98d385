/*
 * Decides which row of a run a radio already holds by comparing the fields decoded from its read
 * replies with those each job would write. Each job is scored as fields matched out of fields
 * comparable, and the scores give one verdict for the radio. Phones that several rows share are
 * gathered beforehand and passed in, so that they stay out of the score.
 */
#include "fleet/fleet_holding.h"

#include "radio/gps_settings.h"
#include "radio/main_settings.h"

namespace xiema {

namespace {

// The radio keeps the phone as 12 digits filled with 0 on the left.
QString PhoneKey(QString phone)
{
    // 000000012345 and 12345 both become 12345, so padding never hides a match; a phone of zeros
    // only becomes empty, which MatchFields does not count.
    while (phone.startsWith(u'0'))
        phone.remove(0, 1);
    return phone;
}

} // namespace

HeldFields HeldFromReplies(const QString &mainReply, const QString &gpsReply)
{
    HeldFields held;
    if (!mainReply.isEmpty())
        held.account = DecodeMainSettings(mainReply).account;
    if (!gpsReply.isEmpty()) {
        const GpsSettings gps = DecodeGpsSettings(gpsReply);
        held.phone = gps.phone;
        held.id = gps.id;
    }
    return held;
}

QSet<QString> SharedPhones(const QList<FleetJob> &jobs)
{
    QSet<QString> seen;
    QSet<QString> shared;
    for (const FleetJob &job : jobs) {
        if (!job.gps)
            continue;
        const QString phone = PhoneKey(job.gps->phone);
        if (seen.contains(phone))
            shared.insert(phone);
        seen.insert(phone);
    }
    return shared;
}

FieldMatch MatchFields(const HeldFields &held, const FleetJob &job, const QSet<QString> &sharedPhones)
{
    FieldMatch m;
    const auto count = [&m](const std::optional<QString> &field, const QString &own) {
        // A field that was not read changes neither count, while one read back empty still raises
        // the total and so keeps the row from being whole.
        if (!field || own.isEmpty())
            return;
        ++m.of;
        if (!field->isEmpty() && *field == own)
            ++m.held;
    };
    if (job.main)
        count(held.account, job.main->account);
    if (job.gps) {
        const QString phone = PhoneKey(job.gps->phone);
        if (!sharedPhones.contains(phone))
            count(held.phone ? std::optional<QString>(PhoneKey(*held.phone)) : std::nullopt, phone);
        count(held.id, job.gps->id);
    }
    return m;
}

RowHolding JudgeHolding(const HeldFields &held, const QList<FleetJob> &jobs, const QList<bool> &handedOut,
                        const QSet<QString> &sharedPhones)
{
    RowHolding part;
    for (qsizetype row = 0; row < jobs.size(); ++row) {
        const FieldMatch m = MatchFields(held, jobs.at(row), sharedPhones);
        // This also skips a row with nothing to compare, where 0 of 0 would pass for a full match
        // below.
        if (m.held == 0)
            continue;
        const bool out = row < handedOut.size() && handedOut.at(row);
        if (m.held == m.of && out)
            return {Holding::Whole, int(row)};
        // The first partial row is kept, but the search goes on because a later row may be held
        // whole.
        if (part.holding == Holding::Nothing)
            part = {Holding::Part, int(row)};
    }
    return part;
}

} // namespace xiema
