/*
 * Refuses every shared job on Windows, writing the reason through `error`, which must not be null;
 * the bench takes the machine's host name.
 */
#include "shared_job_server.h"

#include <QSysInfo>

namespace xiema::cli {

std::shared_ptr<SharedJobStore> OpenSharedJobServer(QString *error)
{
    *error = QStringLiteral("Windows 版暂不支持共享任务 (shared jobs are not available on Windows yet)");
    return nullptr;
}

QString BenchName()
{
    return QSysInfo::machineHostName();
}

} // namespace xiema::cli
