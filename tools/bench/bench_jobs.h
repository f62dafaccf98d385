#pragma once
// The fleet radio the benchmark programs: main, APN and GPS settings, all read back.
#include "fleet/fleet_job.h"

#include <QString>

namespace xiema {

FleetJob WholeRadioJob(const QString &account, const QString &terminalId);

} // namespace xiema
