#include "records/sqlite_log.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <dlfcn.h>

namespace xiema {

namespace {

struct sqlite3;
using DbConfig = int (*)(sqlite3 *, int, ...);
// SQLite's SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, part of its stable interface since 3.16.
constexpr int NoCheckpointOnClose = 1006;

// The SQLite library Qt's driver loaded, never a second copy: a connection belongs to the copy
// that made it. A driver with SQLite built in leaves none loaded.
DbConfig DriverDbConfig()
{
    static const DbConfig config = [] {
        void *library = ::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<DbConfig>(::dlsym(library, "sqlite3_db_config")) : nullptr;
    }();
    return config;
}

} // namespace

bool KeepLogAtClose(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    const DbConfig config = DriverDbConfig();
    int kept = 0;
    return connection && config && config(connection, NoCheckpointOnClose, 1, &kept) == 0 && kept == 1;
}

} // namespace xiema
