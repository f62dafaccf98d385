#include "records/shared_job_server.h"

#include "shared_store/pg_shared_job_store.h"
#include "shared_store/server_address.h"

namespace xiema {

Result<std::shared_ptr<SharedJobStore>, QString> OpenSharedJobServer(const ServerSettings &settings)
{
    const auto address = ConfiguredServer(settings);
    if (!address)
        return Failure{address.why()};
    if (!*address)
        return Failure{QStringLiteral("没有设置共享服务器 (no shared server is set): a shared job needs "
                                      "[records] database=postgresql://user@host:port/db in xiema.ini")};
    auto store = std::make_shared<PgSharedJobStore>(**address);
    if (!store->setupError().isEmpty())
        return Failure{store->setupError()};
    return std::shared_ptr<SharedJobStore>(std::move(store));
}

} // namespace xiema
