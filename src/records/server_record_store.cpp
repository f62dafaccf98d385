#include "records/server_record_store.h"

#include "shared_store/server_connection.h"
#include "records/sql_record_store.h"

#include <QSqlQuery>

namespace xiema {

namespace {

// Benches starting on an empty server at once would each make the schema: one at a time does.
constexpr qint64 SchemaLockKey = 0x78696d7265; // "ximre"

class Refusing : public RecordStore {
public:
    Refusing(QString where, QString why) : where_(std::move(where)), why_(std::move(why)) {}
    QString where() const override { return where_; }
    Result<void, QString> add(RadioRecord &) override { return Failure{why_}; }
    Result<qint64, QString> count(const RecordQuery &) override { return Failure{why_}; }
    Result<QList<RadioRecord>, QString> find(const RecordQuery &, qint64, int) override { return Failure{why_}; }

private:
    QString where_;
    QString why_;
};

} // namespace

std::unique_ptr<RecordStore> RefusingRecordStore(QString where, QString why)
{
    return std::make_unique<Refusing>(std::move(where), std::move(why));
}

std::unique_ptr<RecordStore> ServerRecordStore(const ServerAddress &address)
{
    QString password;
    if (!address.passwordFile.isEmpty()) {
        const auto read = ReadServerPassword(address.passwordFile);
        if (!read)
            return RefusingRecordStore(address.display(), read.why());
        password = *read;
    }
    auto store = std::make_unique<SqlRecordStore>(
        PostgresDialect(),
        [address, password](QSqlDatabase &db) { SetUpServerDatabase(db, address, password); },
        address.display());
    // The schema made (or brought up to date) under the server's lock; a server away now is
    // tried again by the first record, which waits in the spool meanwhile.
    ServerConnection lock(address, password);
    if (lock.open()) {
        QSqlQuery query(lock.database());
        if (query.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(SchemaLockKey))) {
            (void)store->open();
            query.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(SchemaLockKey));
        }
    }
    return store;
}

} // namespace xiema
