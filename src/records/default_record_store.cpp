#include "records/record_keeper.h"
#include "records/sql_record_store.h"

#include "records/server_record_store.h"

namespace xiema {

std::unique_ptr<RecordStore> UserRecordStore(const RecordsPlace &place, const ServerSettings &server)
{
    // [records] database= moves the records to the shared server; one set wrongly keeps them in
    // the spool, with the reason told once, rather than in a file the other benches never see.
    const auto address = ConfiguredServer(server);
    if (!address)
        return RefusingRecordStore(QStringLiteral("[records] database="), address.why());
    if (*address)
        return ServerRecordStore(**address);
    return SqlRecordStore::Sqlite(place.file);
}

} // namespace xiema
