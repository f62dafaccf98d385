#pragma once
// Records kept in a SQL database through Qt SQL: a SQLite file of the user's by default; the same
// statements serve PostgreSQL (QPSQL), the few differences kept in SqlDialect.
// Qt lets a connection be used only on the thread that made it, and fleet lanes record from their
// own threads: every call runs on one thread of the store's own, which holds the connection.
#include "records/record_store.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSqlDatabase;
class QThread;

namespace xiema {

// What differs between the databases the store runs on.
struct SqlDialect {
    QString driver;            // "QSQLITE", "QPSQL"
    QString idColumn;          // the records' own number, given by the database
    QStringList afterOpen;     // statements each new connection runs first
    bool writeAheadLog = false; // SQLite's: kept at close, copied into the file before records
};

SqlDialect SqliteDialect();
SqlDialect PostgresDialect();

// The statements that bring a schema from one version to the next: steps()[k] takes version k to
// k + 1. A store opened on an older file runs the missing steps before anything else.
QList<QStringList> RecordSchemaSteps(const SqlDialect &dialect);
int RecordSchemaVersion();

class SqlRecordStore : public RecordStore {
public:
    // Sets up a connection on the store's thread; open() makes it and the schema.
    // configure: sets the database name, host, user... of a new connection.
    SqlRecordStore(SqlDialect dialect, std::function<void(QSqlDatabase &)> configure, QString where);
    ~SqlRecordStore() override;
    SqlRecordStore(const SqlRecordStore &) = delete;
    SqlRecordStore &operator=(const SqlRecordStore &) = delete;

    // A SQLite file: WAL, and a record on the disk itself when add() returns.
    static std::unique_ptr<SqlRecordStore> Sqlite(const QString &file);

    // Opens the connection and brings the schema up to date; add() and the searches open it too
    // when it is not open (and again after a failure, so a store that comes back is used again).
    Result<void, QString> open();
    Result<int, QString> schemaVersion();

    QString where() const override { return where_; }
    Result<void, QString> add(RadioRecord &record) override;
    Result<qint64, QString> count(const RecordQuery &query) override;
    Result<QList<RadioRecord>, QString> find(const RecordQuery &query, qint64 offset, int limit) override;
    Result<qint64, QString> lastId() override;
    void prepareToAdd() override;

private:
    class Connection;
    // Runs work on the store's thread and waits for it.
    void run(const std::function<void(Connection &)> &work);

    QString where_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<Connection> connection_; // lives on thread_
};

} // namespace xiema
