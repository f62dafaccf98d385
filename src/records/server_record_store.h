#pragma once
// Records on the shared PostgreSQL server of several benches: the same store and statements as the
// SQLite file, over Qt's QPSQL driver; set by [records] database= in xiema.ini.
#include "records/record_store.h"
#include "shared_store/server_address.h"

#include <memory>

namespace xiema {

std::unique_ptr<RecordStore> ServerRecordStore(const ServerAddress &address);

// A store that takes nothing and says why (a server set wrongly in the settings): the records
// wait in the spool, and the operator is told once.
std::unique_ptr<RecordStore> RefusingRecordStore(QString where, QString why);

} // namespace xiema
