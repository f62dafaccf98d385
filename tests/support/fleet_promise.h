#pragma once
// The fleet's promise, checked on the radios themselves: every row the report calls done is held
// whole (every field the row writes) by exactly one radio, and no radio holds parts of two rows.
#include "fleet/fleet_job.h"
#include "support/memory_image.h"
#include "fleet/fleet_report.h"

#include <QList>
#include <algorithm>
#include <QStringList>
#include <QSet>

namespace xiema::test {

// Where each field a row writes lives, as a counted text or a byte.
struct RowField {
    int address;
    int size;
    bool ownToTheRow; // differs from row to row (the shared settings of a profile do not)
};
inline const RowField RowFields[] = {
    {0x10, 16, false}, {0x20, 16, true},  {0x30, 16, true}, {0x40, 1, false}, {0x50, 32, false},
    {0x70, 16, false}, {0x80, 32, false}, {0xA0, 16, true}, {0xB0, 8, true},
};

// The memory of an erased radio holding exactly this job's fields.
inline QByteArray JobImage(const FleetJob &job)
{
    MemoryImage image;
    if (job.main) {
        const MainSettings &m = *job.main;
        image.main(QStringList(m.ip.begin(), m.ip.end()).join('.').toLatin1(), m.account.toLatin1(),
                   m.password.toLatin1(), m.phoneOn);
    }
    image.dealer();
    if (job.apn)
        image.apn(job.apn->name.toLatin1(), job.apn->password.toLatin1());
    if (job.gps)
        image.gps(job.gps->address.toLatin1(), job.gps->port.toLatin1(), job.gps->phone.toLatin1(),
                  job.gps->id.toLatin1());
    return image;
}

inline bool Written(const RowField &f, const FleetJob &job)
{
    if (f.address < 0x50)
        return job.main.has_value();
    if (f.address < 0x80)
        return job.apn.has_value();
    return job.gps.has_value();
}

// The field's bytes as the row writes them (a counted text: its length byte and text).
inline QByteArray FieldBytes(const QByteArray &memory, const RowField &f)
{
    if (f.size == 1)
        return memory.mid(f.address, 1);
    const int length = std::min<int>(std::uint8_t(memory[f.address]), f.size - 1);
    return memory.mid(f.address, 1 + length);
}

inline bool HoldsWhole(const QByteArray &memory, const FleetJob &job)
{
    const QByteArray image = JobImage(job);
    for (const RowField &f : RowFields)
        if (Written(f, job) && FieldBytes(memory, f) != FieldBytes(image, f))
            return false;
    return true;
}

// What breaks the promise over every radio that was on the cables (radios taken off and those
// on); empty when it holds. A field tells a row's radio apart when no other row writes the same.
inline QStringList FleetPromiseBroken(const QList<FleetJob> &jobs, const QList<QByteArray> &radios, const QString &report)
{
    QStringList broken;
    QList<QByteArray> images;
    for (const FleetJob &job : jobs)
        images << JobImage(job);
    constexpr int Fields = int(std::size(RowFields));
    QHash<QByteArray, int> uses[Fields];
    for (qsizetype j = 0; j < jobs.size(); ++j)
        for (int f = 0; f < Fields; ++f)
            if (RowFields[f].ownToTheRow && Written(RowFields[f], jobs[j]))
                ++uses[f][FieldBytes(images[j], RowFields[f])];
    // Each row's own field values, to find a radio's rows by.
    QHash<QByteArray, int> ownedBy[Fields];
    for (qsizetype j = 0; j < jobs.size(); ++j)
        for (int f = 0; f < Fields; ++f) {
            const QByteArray value = FieldBytes(images[j], RowFields[f]);
            if (RowFields[f].ownToTheRow && Written(RowFields[f], jobs[j]) && uses[f].value(value) == 1)
                ownedBy[f].insert(value, int(j));
        }

    const QHash<QString, PartSet> doneParts = DoneParts(report);
    for (qsizetype j = 0; j < jobs.size(); ++j) {
        if (!doneParts.contains(jobs[j].key))
            continue;
        int whole = 0;
        for (const QByteArray &memory : radios)
            whole += HoldsWhole(memory, jobs[j]) ? 1 : 0;
        if (whole != 1)
            broken << QStringLiteral("%1 done, held whole by %2 radios").arg(jobs[j].key).arg(whole);
    }
    for (qsizetype r = 0; r < radios.size(); ++r) {
        QSet<int> rows;
        for (int f = 0; f < Fields; ++f) {
            const auto it = ownedBy[f].constFind(FieldBytes(radios[r], RowFields[f]));
            if (it != ownedBy[f].constEnd())
                rows.insert(it.value());
        }
        if (rows.size() > 1) {
            QStringList keys;
            for (int row : rows)
                keys << jobs[row].key;
            broken << QStringLiteral("radio %1 holds parts of %2").arg(r).arg(keys.join(' '));
        }
    }
    return broken;
}

} // namespace xiema::test
