#include "records/shared_job_server.h"

#include "shared_store/pg_shared_job_store.h"
#include "shared_store/server_address.h"

namespace xiema {

std::shared_ptr<SharedJobStore> OpenSharedJobServer(const ServerSettings &settings, QString *error)
{
    QString why;
    const auto address = ConfiguredServer(settings, &why);
    if (!address) {
        *error = why.isEmpty() ? QStringLiteral("没有设置共享服务器 (no shared server is set): a shared job needs "
                                                "[records] database=postgresql://user@host:port/db in xiema.ini")
                               : why;
        return nullptr;
    }
    auto store = std::make_shared<PgSharedJobStore>(*address);
    if (!store->setupError().isEmpty()) {
        *error = store->setupError();
        return nullptr;
    }
    return store;
}

} // namespace xiema
