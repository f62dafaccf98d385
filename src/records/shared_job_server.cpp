#include "shared_job_server.h"

#ifdef XIEMA_RECORDS_SERVER
#include "pg_shared_job_store.h"
#include "server_address.h"
#endif

namespace xiema {

std::shared_ptr<SharedJobStore> OpenSharedJobServer(QString *error)
{
#ifdef XIEMA_RECORDS_SERVER
    QString why;
    const auto address = ConfiguredServer(&why);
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
#else
    *error = QStringLiteral("这个版本不支持共享任务 (this build of xiema has no shared jobs: it has no PostgreSQL driver)");
    return nullptr;
#endif
}

} // namespace xiema
