#pragma once
// What a fleet report says, read the way a rerun reads it.
#include "fleet/fleet_report.h"

#include <QSet>

namespace xiema::test {

// The keys of the radios whose last line in the report says done. No report, none.
inline QSet<QString> DoneKeys(const QString &reportPath)
{
    const QHash<QString, PartSet> parts = DoneParts(reportPath);
    return QSet<QString>(parts.keyBegin(), parts.keyEnd());
}

} // namespace xiema::test
