#include "records/sql_record_store.h"

#include "shared_store/server_connection.h"
#include "shared_store/server_session.h"
#include "records/record_fields.h"
#include "records/sqlite_log.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace xiema {

namespace {

// The columns a later step of the schema added: the first step's table has the others.
const QStringList &AddedColumns()
{
    static const QStringList columns{"uid", "serial"};
    return columns;
}

// The record's values in the order of the statements below: the store's number, given by the
// table, is not among them.
const QList<RecordField> &StoredFields()
{
    static const QList<RecordField> fields = [] {
        QList<RecordField> stored;
        std::copy_if(RecordFields().begin(), RecordFields().end(), std::back_inserter(stored),
                     [](const RecordField &f) { return f.kind != RecordFieldKind::Id; });
        return stored;
    }();
    return fields;
}

QString StoredColumns()
{
    QStringList columns;
    for (const RecordField &field : StoredFields())
        columns << QLatin1String(field.column);
    return columns.join(QStringLiteral(", "));
}

// An empty text is stored as '' (a null one would be SQL's NULL, refused by the columns).
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QString("")) : QVariant(text);
}

QVariantList Values(const RadioRecord &r)
{
    QVariantList values;
    for (const RecordField &field : StoredFields()) {
        switch (field.kind) {
        case RecordFieldKind::Id: break;
        case RecordFieldKind::Time: values << r.time.toMSecsSinceEpoch(); break;
        case RecordFieldKind::Text: values << Text(r.*field.text); break;
        case RecordFieldKind::Flag: values << int(r.*field.flag); break;
        }
    }
    return values;
}

// A row selected as "id, " and the stored columns.
RadioRecord RecordAt(const QSqlQuery &q)
{
    RadioRecord r;
    int k = 0;
    r.id = q.value(k++).toLongLong();
    for (const RecordField &field : StoredFields()) {
        const QVariant value = q.value(k++);
        switch (field.kind) {
        case RecordFieldKind::Id: break;
        case RecordFieldKind::Time: r.time = QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC); break;
        case RecordFieldKind::Text: r.*field.text = value.toString(); break;
        case RecordFieldKind::Flag: r.*field.flag = value.toInt() != 0; break;
        }
    }
    return r;
}

// Column names come from this table, never from a caller's text.
QString SortColumn(RecordColumn column)
{
    switch (column) {
    case RecordColumn::Time: return QStringLiteral("time_ms");
    case RecordColumn::Operation: return QStringLiteral("operation");
    case RecordColumn::Account: return QStringLiteral("account");
    case RecordColumn::TerminalId: return QStringLiteral("terminal_id");
    case RecordColumn::Ip: return QStringLiteral("ip");
    case RecordColumn::Outcome: return QStringLiteral("done");
    case RecordColumn::Bench: return QStringLiteral("bench");
    case RecordColumn::Port: return QStringLiteral("port");
    case RecordColumn::Serial: return QStringLiteral("serial");
    }
    return QStringLiteral("time_ms");
}

struct Filter {
    QString where; // empty, or " WHERE ..."
    QVariantList values;
};

Filter FilterOf(const RecordQuery &query)
{
    QStringList parts;
    Filter f;
    if (!query.text.isEmpty()) {
        parts << QStringLiteral("(account = ? OR terminal_id = ? OR terminal_phone = ? OR ip = ? OR serial = ?)");
        f.values << query.text << query.text << query.text << query.text << query.text.trimmed().toUpper();
    }
    if (!query.serial.isEmpty()) {
        parts << QStringLiteral("serial = ?");
        f.values << query.serial.trimmed().toUpper();
    }
    if (!query.account.isEmpty()) {
        parts << QStringLiteral("account = ?");
        f.values << query.account;
    }
    if (!query.terminalId.isEmpty()) {
        parts << QStringLiteral("terminal_id = ?");
        f.values << query.terminalId;
    }
    if (query.since.isValid()) {
        parts << QStringLiteral("time_ms >= ?");
        f.values << query.since.toMSecsSinceEpoch();
    }
    if (query.until.isValid()) {
        parts << QStringLiteral("time_ms < ?");
        f.values << query.until.toMSecsSinceEpoch();
    }
    if (query.throughId) {
        parts << QStringLiteral("id <= ?");
        f.values << *query.throughId;
    }
    if (query.done) {
        parts << QStringLiteral("done = ?");
        f.values << int(*query.done);
    }
    if (!query.operations.isEmpty()) {
        QStringList marks;
        for (const QString &operation : query.operations) {
            marks << QStringLiteral("?");
            f.values << operation;
        }
        parts << QStringLiteral("operation IN (%1)").arg(marks.join(u','));
    }
    if (!parts.isEmpty())
        f.where = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return f;
}

QString ErrorText(const QSqlError &error)
{
    const QString text = error.text().simplified();
    if (text.isEmpty())
        return QStringLiteral("unknown database error");
    return ServerTroubleText(text);
}

} // namespace

SqlDialect SqliteDialect()
{
    // WAL lets the records window read while a lane writes; FULL makes a commit wait for the disk
    // (the log's sync), so a record is kept through a crash or a pulled plug once add() returns. A
    // writer of another program (a second bench process) holds the file only briefly: wait for it
    // rather than fail.
    return {QStringLiteral("QSQLITE"), QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"),
            {QStringLiteral("PRAGMA busy_timeout = 2000"), QStringLiteral("PRAGMA journal_mode = WAL"),
             QStringLiteral("PRAGMA synchronous = FULL")},
            true};
}

// BIGSERIAL draws from a sequence, so an insert that is rolled back or meets a stored uid can
// leave a gap in the ids. Ids here give order, not a count.
SqlDialect PostgresDialect()
{
    return {QStringLiteral("QPSQL"), QStringLiteral("id BIGSERIAL PRIMARY KEY"), {}};
}

QList<QStringList> RecordSchemaSteps(const SqlDialect &dialect)
{
    QStringList columns;
    for (const RecordField &field : RecordFields()) {
        const QString column = QLatin1String(field.column);
        if (AddedColumns().contains(column))
            continue;
        switch (field.kind) {
        case RecordFieldKind::Id: columns << dialect.idColumn; break;
        case RecordFieldKind::Time: columns << column + QStringLiteral(" BIGINT NOT NULL"); break;
        case RecordFieldKind::Text: columns << column + QStringLiteral(" TEXT NOT NULL DEFAULT ''"); break;
        case RecordFieldKind::Flag: columns << column + QStringLiteral(" INTEGER NOT NULL"); break;
        }
    }
    return {
        // 0 -> 1: the records, searched by time, account and terminal ID.
        {QStringLiteral("CREATE TABLE records (%1)").arg(columns.join(QStringLiteral(", "))),
         QStringLiteral("CREATE INDEX records_time ON records (time_ms)"),
         QStringLiteral("CREATE INDEX records_account ON records (account)"),
         QStringLiteral("CREATE INDEX records_terminal_id ON records (terminal_id)")},
        // 1 -> 2: a record's own identity, so one merged again from a spool is not stored twice;
        // and the other two values the search box matches.
        {QStringLiteral("ALTER TABLE records ADD COLUMN uid TEXT"),
         QStringLiteral("CREATE UNIQUE INDEX records_uid ON records (uid)"),
         QStringLiteral("CREATE INDEX records_terminal_phone ON records (terminal_phone)"),
         QStringLiteral("CREATE INDEX records_ip ON records (ip)")},
        // 2 -> 3: the radio's own number, by which a radio that comes back is found.
        {QStringLiteral("ALTER TABLE records ADD COLUMN serial TEXT NOT NULL DEFAULT ''"),
         QStringLiteral("CREATE INDEX records_serial ON records (serial)")},
    };
}

int RecordSchemaVersion()
{
    // The version is the number of steps, now 2, and does not depend on the dialect.
    return int(RecordSchemaSteps(SqliteDialect()).size());
}

class SqlRecordStore::Connection {
public:
    // Opens nothing, as this still runs on the creator's thread. Qt's connection names are shared
    // by the whole program, and adding a name twice replaces the first connection; the random part
    // keeps two stores apart.
    Connection(SqlDialect dialect, std::function<void(QSqlDatabase &)> configure)
        : dialect_(std::move(dialect)), configure_(std::move(configure)),
          name_(QStringLiteral("xiema-records-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }

    QObject context; // moved to the store's thread: work queued to it runs there

    Result<void, QString> open()
    {
        if (open_)
            return {};
        QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                        : QSqlDatabase::addDatabase(dialect_.driver, name_);
        if (!db.isValid()) {
            return Failure{QStringLiteral("the %1 database driver is not installed").arg(dialect_.driver)};
        }
        configure_(db);
        if (!db.open())
            return Failure{ErrorText(db.lastError())};
        for (const QString &statement : dialect_.afterOpen) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                const QString why = ErrorText(q.lastError());
                db.close();
                return Failure{why};
            }
        }
        if (dialect_.writeAheadLog)
            KeepLogAtClose(db);
        if (auto migrated = migrate(db); !migrated) {
            db.close();
            return migrated;
        }
        open_ = true;
        return {};
    }

    // After a failure the connection is made anew at the next call: a file replaced, a server
    // restarted or a disk that has room again is then used as it is.
    void drop()
    {
        // The name is unknown if no open was ever tried, as when a store is destroyed unused.
        if (QSqlDatabase::contains(name_))
            QSqlDatabase::database(name_, false).close();
        open_ = false;
    }

    void remove()
    {
        // Closing comes first, and drop() holds its handle only for that one statement: Qt wants
        // no handle or query left on a connection when it is removed.
        drop();
        QSqlDatabase::removeDatabase(name_);
    }

    Result<int, QString> version()
    {
        if (auto opened = open(); !opened)
            return Failure{opened.why()};
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT version FROM schema_version")) || !q.next())
            return Failure{ErrorText(q.lastError())};
        return q.value(0).toInt();
    }

    // What the first record would wait for, done while the radio's waits run: the connection and,
    // for SQLite, the log. Programs before this one kept their records in the log (they do not
    // copy it in at close): it is copied into the file now. Then a write that changes nothing
    // makes this connection's first commit now, with the syncs SQLite gives only the first (the
    // log's folder, the log's header when it starts over), so that a record waits for one sync of
    // the log alone. Failures are left for add() to find.
    void prepareToAdd()
    {
        if (!open() || !dialect_.writeAheadLog)
            return;
        QSqlQuery q(database());
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
            const int version = q.value(0).toInt();
            q.finish();
            q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
    }

    Result<void, QString> add(RadioRecord &record)
    {
        if (auto opened = open(); !opened)
            return opened;
        QSqlDatabase db = database();
        if (record.uid.isEmpty())
            record.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QStringList marks;
        for (qsizetype k = 0; k < StoredFields().size(); ++k)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("INSERT INTO records (%1) VALUES (%2) ON CONFLICT (uid) DO NOTHING "
                                           "RETURNING id")
                                .arg(StoredColumns(), marks.join(u','));
        if (!db.transaction())
            return fail(db.lastError());
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant &value : Values(record))
            q.addBindValue(value);
        if (!q.exec()) {
            const QSqlError failure = q.lastError();
            q.finish();
            db.rollback();
            return fail(failure);
        }
        std::optional<qint64> id;
        if (q.next())
            id = q.value(0).toLongLong();
        q.finish();
        if (!id) {
            // Stored already (merged from a spool before): that one stands.
            QSqlQuery existing(db);
            existing.prepare(QStringLiteral("SELECT id FROM records WHERE uid = ?"));
            existing.addBindValue(record.uid);
            if (existing.exec() && existing.next())
                id = existing.value(0).toLongLong();
            existing.finish();
        }
        if (!db.commit()) {
            const QSqlError failure = db.lastError();
            db.rollback();
            return fail(failure);
        }
        record.id = id.value_or(0);
        return {};
    }

    Result<qint64, QString> count(const RecordQuery &query)
    {
        if (auto opened = open(); !opened)
            return Failure{opened.why()};
        const Filter filter = FilterOf(query);
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM records") + filter.where);
        for (const QVariant &value : filter.values)
            q.addBindValue(value);
        if (!q.exec() || !q.next()) {
            return fail(q.lastError());
        }
        return q.value(0).toLongLong();
    }

    Result<qint64, QString> lastId()
    {
        if (auto opened = open(); !opened)
            return Failure{opened.why()};
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM records")) || !q.next()) {
            return fail(q.lastError());
        }
        return q.value(0).toLongLong();
    }

    Result<QList<RadioRecord>, QString> find(const RecordQuery &query, qint64 offset, int limit)
    {
        if (auto opened = open(); !opened)
            return Failure{opened.why()};
        const Filter filter = FilterOf(query);
        const QString direction = query.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        QSqlQuery q(database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, %1 FROM records%2 ORDER BY %3%4, id%4 LIMIT ? OFFSET ?")
                      .arg(StoredColumns(), filter.where, SortColumn(query.sortBy), direction));
        for (const QVariant &value : filter.values)
            q.addBindValue(value);
        q.addBindValue(qint64(limit < 0 ? std::numeric_limits<int>::max() : limit));
        q.addBindValue(offset);
        if (!q.exec()) {
            return fail(q.lastError());
        }
        QList<RadioRecord> records;
        while (q.next())
            records << RecordAt(q);
        return records;
    }

private:
    // Fetched by name each time instead of being kept in a member, which would still be alive when
    // remove() takes the connection away.
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    Failure<QString> fail(const QSqlError &failure)
    {
        drop();
        return {ErrorText(failure)};
    }

    // Brings the schema to this program's version, one step per transaction. Taking the write
    // lock first (the update) keeps two programs opening one new file from both running a step.
    Result<void, QString> migrate(QSqlDatabase &db)
    {
        QSqlQuery q(db);
        if (!db.tables().contains(QStringLiteral("schema_version"))) {
            if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))
                || !q.exec(QStringLiteral("INSERT INTO schema_version (version) SELECT 0 WHERE NOT EXISTS "
                                          "(SELECT 1 FROM schema_version)")))
                return Failure{ErrorText(q.lastError())};
        }
        const QList<QStringList> steps = RecordSchemaSteps(dialect_);
        for (;;) {
            if (!db.transaction())
                return Failure{ErrorText(db.lastError())};
            int version = -1;
            if (q.exec(QStringLiteral("UPDATE schema_version SET version = version"))
                && q.exec(QStringLiteral("SELECT version FROM schema_version")) && q.next())
                version = q.value(0).toInt();
            q.finish();
            if (version < 0) {
                const QString why = ErrorText(q.lastError());
                db.rollback();
                return Failure{why};
            }
            // A file of a newer program is used as it is: its extra columns have their defaults.
            if (version >= steps.size()) {
                if (db.commit())
                    return {};
                const QString why = ErrorText(db.lastError());
                db.rollback();
                return Failure{why};
            }
            bool ok = true;
            for (const QString &statement : steps[version])
                ok = ok && q.exec(statement);
            if (ok) {
                q.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
                q.addBindValue(version + 1);
                ok = q.exec();
            }
            q.finish();
            if (!ok || !db.commit()) {
                const QString why = ErrorText(ok ? db.lastError() : q.lastError());
                db.rollback();
                return Failure{why};
            }
        }
    }

    SqlDialect dialect_;
    std::function<void(QSqlDatabase &)> configure_;
    QString name_;
    // True only between a complete open() and the next drop(); the name can stay registered while
    // this is false.
    bool open_ = false;
};

SqlRecordStore::SqlRecordStore(SqlDialect dialect, std::function<void(QSqlDatabase &)> configure, QString where)
    : where_(std::move(where)), thread_(std::make_unique<QThread>()),
      connection_(std::make_unique<Connection>(std::move(dialect), std::move(configure)))
{
    thread_->setObjectName(QStringLiteral("records"));
    // An object can be moved only from the thread it belongs to, which is still this one. No
    // database work happens here, so a server that is away does not fail the construction.
    connection_->context.moveToThread(thread_.get());
    thread_->start();
}

SqlRecordStore::~SqlRecordStore()
{
    // The connection has to be removed on the thread that made it, while that thread still takes
    // work; only then is the thread ended and waited for. No other thread may still be calling the
    // store.
    run([](Connection &c) { c.remove(); });
    thread_->quit();
    thread_->wait();
}

std::unique_ptr<SqlRecordStore> SqlRecordStore::Sqlite(const QString &file)
{
    // Made absolute once, so that a later reopening finds the same file even if the program's
    // current folder has changed.
    const QString path = QFileInfo(file).absoluteFilePath();
    return std::make_unique<SqlRecordStore>(
        SqliteDialect(),
        [path](QSqlDatabase &db) {
            // SQLite creates a missing file but not a missing folder.
            QDir().mkpath(QFileInfo(path).absolutePath());
            db.setDatabaseName(path);
        },
        path);
}

void SqlRecordStore::run(const std::function<void(Connection &)> &work)
{
    Connection &c = *connection_;
    // Waiting on the store's thread for work queued to that same thread would never end, so there
    // the work runs directly. From elsewhere the caller is blocked until it is done, which is why
    // the work may refer to the caller's locals; calls from several threads run one after another.
    if (QThread::currentThread() == thread_.get())
        work(c);
    else
        QMetaObject::invokeMethod(&c.context, [&] { work(c); }, Qt::BlockingQueuedConnection);
}

Result<void, QString> SqlRecordStore::open()
{
    Result<void, QString> opened;
    run([&](Connection &c) { opened = c.open(); });
    return opened;
}

Result<int, QString> SqlRecordStore::schemaVersion()
{
    Result<int, QString> version = Failure{QString()};
    run([&](Connection &c) { version = c.version(); });
    return version;
}

Result<void, QString> SqlRecordStore::add(RadioRecord &record)
{
    Result<void, QString> added;
    run([&](Connection &c) {
        added = c.add(record);
        // A connection the server dropped while it lay idle (restarted) fails its first
        // statement: the record is tried once more on a new one before it goes to the spool. Its
        // uid keeps a record that reached the server before the connection went from being
        // stored twice.
        if (!added && ConnectionLost(added.why()))
            added = c.add(record);
    });
    return added;
}

Result<qint64, QString> SqlRecordStore::count(const RecordQuery &query)
{
    Result<qint64, QString> n = Failure{QString()};
    run([&](Connection &c) { n = c.count(query); });
    return n;
}

Result<qint64, QString> SqlRecordStore::lastId()
{
    Result<qint64, QString> last = Failure{QString()};
    run([&](Connection &c) { last = c.lastId(); });
    return last;
}

void SqlRecordStore::prepareToAdd()
{
    run([](Connection &c) { c.prepareToAdd(); });
}

Result<QList<RadioRecord>, QString> SqlRecordStore::find(const RecordQuery &query, qint64 offset, int limit)
{
    Result<QList<RadioRecord>, QString> found = Failure{QString()};
    run([&](Connection &c) { found = c.find(query, offset, limit); });
    return found;
}

} // namespace xiema
