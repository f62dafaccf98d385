#include "record_keeper.h"
#include "sql_record_store.h"

namespace xiema {

std::unique_ptr<RecordStore> DefaultRecordStore()
{
    return SqlRecordStore::Sqlite(DefaultRecordsFile());
}

} // namespace xiema
