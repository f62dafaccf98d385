#pragma once
// A record keeper of the test's own, on a store and spool in a folder of its own: what a test's
// runs record never reaches the user's records, wherever the user's configuration points them.
#include "records/record_keeper.h"
#include "records/sql_record_store.h"

#include <QTemporaryDir>

namespace xiema::test {

struct OwnRecords {
    QTemporaryDir dir;
    RecordKeeper keeper{SqlRecordStore::Sqlite(dir.filePath(QStringLiteral("records.sqlite"))),
                        dir.filePath(QStringLiteral("records.spool")),
                        {QStringLiteral("test-bench"), QStringLiteral("tester"), QStringLiteral("test")}};

    // The records the store holds.
    qint64 count()
    {
        return keeper.store().count(RecordQuery{}).value_or(-1);
    }
};

} // namespace xiema::test
