#pragma once
// The record a fleet radio leaves: the row's values as the lane wrote them and how each part ended.
#include "fleet/fleet_job.h"
#include "records/radio_record.h"

namespace xiema {

// job: the run's name (its report's, or a shared job's).
RadioRecord FleetRecord(const QString &jobName, const FleetJob &job, const FleetResult &result);

} // namespace xiema
