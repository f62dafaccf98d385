#include "records/sqlite_log.h"

namespace xiema {

// The Windows release builds SQLite into Qt's driver, out of this program's reach.
bool KeepLogAtClose(QSqlDatabase &)
{
    return false;
}

} // namespace xiema
