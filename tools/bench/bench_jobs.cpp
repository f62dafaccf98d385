/*
 * Builds the FleetJob that RunFleet programs: the caller's account and terminal ID fill the main
 * and GPS settings and form the row key, while the remaining values are fixed.
 */
#include "bench_jobs.h"

#include "fleet/fleet_types.h"

namespace xiema {

FleetJob WholeRadioJob(const QString &account, const QString &terminalId)
{
    FleetJob job;
    job.account = account;
    job.terminalId = terminalId;
    job.key = FleetRowKey(job.account, job.terminalId);
    MainSettings main;
    main.ip = {"10", "0", "0", "1"};
    main.account = job.account;
    main.password = "pw";
    job.main = main;
    job.apn = ApnSettings{"cmnet", "pw"};
    job.gps = GpsSettings{"gps.example", "9000", "13800001111", job.terminalId};
    return job;
}

} // namespace xiema
