#pragma once
// The shared job's server as the settings name it ([records] database=), for `batch --shared-job`
// and `jobs`; a platform without it says so.
#include "shared_job.h"

#include <QString>
#include <memory>

namespace xiema::cli {

// Nothing, with why, when no server is set or its password cannot be read.
std::shared_ptr<SharedJobStore> OpenSharedJobServer(QString *error);
// The bench's name on the server.
QString BenchName();

} // namespace xiema::cli
