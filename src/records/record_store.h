#pragma once
// Where records are kept: a SQLite file of the user's by default, or a shared PostgreSQL server.
// Values always reach the store as bound parameters, never as SQL text.
#include "message/result.h"
#include "records/radio_record.h"

#include <memory>

namespace xiema {

class RecordStore {
public:
    virtual ~RecordStore() = default;
    // For messages: the file or the server, never a password.
    virtual QString where() const = 0;
    // Worked when the record is on disk (or committed on the server); otherwise why not.
    // A record whose uid the store holds already is not stored twice (and add() works).
    virtual Result<void, QString> add(RadioRecord &record) = 0;
    virtual Result<qint64, QString> count(const RecordQuery &query) = 0;
    virtual Result<QList<RadioRecord>, QString> find(const RecordQuery &query, qint64 offset, int limit) = 0;
    // The id of the record stored last (0 when none), for a snapshot that records stored later,
    // whatever their time, leave alone; a failure (without why when the store cannot tell).
    virtual Result<qint64, QString> lastId() { return Failure{QString()}; }
    // Opens the store and does now what the first record would otherwise wait for; what fails
    // here is left for the record to find and tell.
    virtual void prepareToAdd() { (void)lastId(); }
};

} // namespace xiema
