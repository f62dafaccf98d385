#pragma once
// The shared job's server as the settings name it ([records] database=), for the fleet window,
// `xiema-cli batch --shared-job` and `xiema-cli jobs`; a build without it says so.
#include "shared_store/server_address.h"
#include "shared_store/shared_job.h"

#include <QString>
#include <memory>

namespace xiema {

// Why not, when no server is set, its address is wrong or its password cannot be read.
Result<std::shared_ptr<SharedJobStore>, QString> OpenSharedJobServer(const ServerSettings &settings);

} // namespace xiema
