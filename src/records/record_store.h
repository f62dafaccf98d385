#pragma once
// Where records are kept: a SQLite file of the user's by default, or a shared PostgreSQL server.
// Values always reach the store as bound parameters, never as SQL text.
#include "records/radio_record.h"

#include <memory>

namespace xiema {

class RecordStore {
public:
    virtual ~RecordStore() = default;
    // For messages: the file or the server, never a password.
    virtual QString where() const = 0;
    // True when the record is on disk (or committed on the server); otherwise *error says why.
    // A record whose uid the store holds already is not stored twice (and add() is true).
    virtual bool add(RadioRecord &record, QString *error) = 0;
    virtual std::optional<qint64> count(const RecordQuery &query, QString *error) = 0;
    virtual std::optional<QList<RadioRecord>> find(const RecordQuery &query, qint64 offset, int limit,
                                                   QString *error) = 0;
    // The id of the record stored last (0 when none), for a snapshot that records stored later,
    // whatever their time, leave alone; nothing when the store cannot tell.
    virtual std::optional<qint64> lastId(QString * /*error*/) { return std::nullopt; }
    // Opens the store and does now what the first record would otherwise wait for; what fails
    // here is left for the record to find and tell.
    virtual void prepareToAdd() { lastId(nullptr); }
};

} // namespace xiema
