#include "records/shared_job_server.h"

#include "shared_store/pg_shared_job_store.h"
#include "shared_store/server_address.h"

namespace xiema {

std::shared_ptr<SharedJobStore> OpenSharedJobServer(const ServerSettings &settings, QString *error)
{
    const auto address = ConfiguredServer(settings);
    if (!address) {
        *error = address.why();
        return nullptr;
    }
    if (!*address) {
        *error = QStringLiteral("没有设置共享服务器 (no shared server is set): a shared job needs "
                                "[records] database=postgresql://user@host:port/db in xiema.ini");
        return nullptr;
    }
    auto store = std::make_shared<PgSharedJobStore>(**address);
    if (!store->setupError().isEmpty()) {
        *error = store->setupError();
        return nullptr;
    }
    return store;
}

} // namespace xiema
