#include "records/record_keeper.h"
#include "records/sql_record_store.h"

#include "records/server_record_store.h"

namespace xiema {

std::unique_ptr<RecordStore> UserRecordStore(const RecordsPlace &place, const ServerSettings &server)
{
    // [records] database= moves the records to the shared server; one set wrongly keeps them in
    // the spool, with the reason told once, rather than in a file the other benches never see.
    QString error;
    if (const auto address = ConfiguredServer(server, &error))
        return ServerRecordStore(*address);
    if (!error.isEmpty())
        return RefusingRecordStore(QStringLiteral("[records] database="), error);
    return SqlRecordStore::Sqlite(place.file);
}

} // namespace xiema
