#pragma once
// Where records wait while the store cannot be written: a file of the user's alone, one JSON
// object a line, each line on the disk before append() returns. Several programs may append and
// merge at once: a lock file beside it keeps a merge from removing a line appended meanwhile.
#include "records/record_store.h"

#include <QString>

namespace xiema {

class RecordSpool {
public:
    explicit RecordSpool(QString path);
    QString path() const { return path_; }

    Result<void, QString> append(const RadioRecord &record);
    // Records waiting (a line that is not a record, left by a crash mid-line, is not counted).
    int waiting() const;
    bool empty() const;
    // Adds every waiting record to the store, oldest first, then empties the spool. A record the
    // store holds already (a merge cut short before) is not stored again. Why not, with the spool
    // kept whole, at the first record the store refuses.
    Result<void, QString> mergeInto(RecordStore &store);

private:
    QString path_;
};

} // namespace xiema
