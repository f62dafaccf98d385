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
    return int(RecordSchemaSteps(SqliteDialect()).size());
}

class SqlRecordStore::Connection {
public:
    Connection(SqlDialect dialect, std::function<void(QSqlDatabase &)> configure)
        : dialect_(std::move(dialect)), configure_(std::move(configure)),
          name_(QStringLiteral("xiema-records-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }

    QObject context; // moved to the store's thread: work queued to it runs there

    bool open(QString *error)
    {
        if (open_)
            return true;
        QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                        : QSqlDatabase::addDatabase(dialect_.driver, name_);
        if (!db.isValid()) {
            *error = QStringLiteral("the %1 database driver is not installed").arg(dialect_.driver);
            return false;
        }
        configure_(db);
        if (!db.open()) {
            *error = ErrorText(db.lastError());
            return false;
        }
        for (const QString &statement : dialect_.afterOpen) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                *error = ErrorText(q.lastError());
                db.close();
                return false;
            }
        }
        if (dialect_.writeAheadLog)
            KeepLogAtClose(db);
        if (!migrate(db, error)) {
            db.close();
            return false;
        }
        open_ = true;
        return true;
    }

    // After a failure the connection is made anew at the next call: a file replaced, a server
    // restarted or a disk that has room again is then used as it is.
    void drop()
    {
        if (QSqlDatabase::contains(name_))
            QSqlDatabase::database(name_, false).close();
        open_ = false;
    }

    void remove()
    {
        drop();
        QSqlDatabase::removeDatabase(name_);
    }

    int version(QString *error)
    {
        if (!open(error))
            return -1;
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT version FROM schema_version")) || !q.next()) {
            *error = ErrorText(q.lastError());
            return -1;
        }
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
        QString ignored;
        if (!open(&ignored) || !dialect_.writeAheadLog)
            return;
        QSqlQuery q(database());
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
            const int version = q.value(0).toInt();
            q.finish();
            q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
    }

    bool add(RadioRecord &record, QString *error)
    {
        if (!open(error))
            return false;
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
            return fail(db.lastError(), error);
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant &value : Values(record))
            q.addBindValue(value);
        if (!q.exec()) {
            const QSqlError failure = q.lastError();
            q.finish();
            db.rollback();
            return fail(failure, error);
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
            return fail(failure, error);
        }
        record.id = id.value_or(0);
        return true;
    }

    std::optional<qint64> count(const RecordQuery &query, QString *error)
    {
        if (!open(error))
            return std::nullopt;
        const Filter filter = FilterOf(query);
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM records") + filter.where);
        for (const QVariant &value : filter.values)
            q.addBindValue(value);
        if (!q.exec() || !q.next()) {
            fail(q.lastError(), error);
            return std::nullopt;
        }
        return q.value(0).toLongLong();
    }

    std::optional<qint64> lastId(QString *error)
    {
        if (!open(error))
            return std::nullopt;
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM records")) || !q.next()) {
            fail(q.lastError(), error);
            return std::nullopt;
        }
        return q.value(0).toLongLong();
    }

    std::optional<QList<RadioRecord>> find(const RecordQuery &query, qint64 offset, int limit, QString *error)
    {
        if (!open(error))
            return std::nullopt;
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
            fail(q.lastError(), error);
            return std::nullopt;
        }
        QList<RadioRecord> records;
        while (q.next())
            records << RecordAt(q);
        return records;
    }

private:
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    bool fail(const QSqlError &failure, QString *error)
    {
        *error = ErrorText(failure);
        drop();
        return false;
    }

    // Brings the schema to this program's version, one step per transaction. Taking the write
    // lock first (the update) keeps two programs opening one new file from both running a step.
    bool migrate(QSqlDatabase &db, QString *error)
    {
        QSqlQuery q(db);
        if (!db.tables().contains(QStringLiteral("schema_version"))) {
            if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))
                || !q.exec(QStringLiteral("INSERT INTO schema_version (version) SELECT 0 WHERE NOT EXISTS "
                                          "(SELECT 1 FROM schema_version)"))) {
                *error = ErrorText(q.lastError());
                return false;
            }
        }
        const QList<QStringList> steps = RecordSchemaSteps(dialect_);
        for (;;) {
            if (!db.transaction()) {
                *error = ErrorText(db.lastError());
                return false;
            }
            int version = -1;
            if (q.exec(QStringLiteral("UPDATE schema_version SET version = version"))
                && q.exec(QStringLiteral("SELECT version FROM schema_version")) && q.next())
                version = q.value(0).toInt();
            q.finish();
            if (version < 0) {
                *error = ErrorText(q.lastError());
                db.rollback();
                return false;
            }
            // A file of a newer program is used as it is: its extra columns have their defaults.
            if (version >= steps.size()) {
                if (db.commit())
                    return true;
                *error = ErrorText(db.lastError());
                db.rollback();
                return false;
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
                *error = ErrorText(ok ? db.lastError() : q.lastError());
                db.rollback();
                return false;
            }
        }
    }

    SqlDialect dialect_;
    std::function<void(QSqlDatabase &)> configure_;
    QString name_;
    bool open_ = false;
};

SqlRecordStore::SqlRecordStore(SqlDialect dialect, std::function<void(QSqlDatabase &)> configure, QString where)
    : where_(std::move(where)), thread_(std::make_unique<QThread>()),
      connection_(std::make_unique<Connection>(std::move(dialect), std::move(configure)))
{
    thread_->setObjectName(QStringLiteral("records"));
    connection_->context.moveToThread(thread_.get());
    thread_->start();
}

SqlRecordStore::~SqlRecordStore()
{
    run([](Connection &c) { c.remove(); });
    thread_->quit();
    thread_->wait();
}

std::unique_ptr<SqlRecordStore> SqlRecordStore::Sqlite(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    return std::make_unique<SqlRecordStore>(
        SqliteDialect(),
        [path](QSqlDatabase &db) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            db.setDatabaseName(path);
        },
        path);
}

void SqlRecordStore::run(const std::function<void(Connection &)> &work)
{
    Connection &c = *connection_;
    if (QThread::currentThread() == thread_.get())
        work(c);
    else
        QMetaObject::invokeMethod(&c.context, [&] { work(c); }, Qt::BlockingQueuedConnection);
}

bool SqlRecordStore::open(QString *error)
{
    QString why;
    bool ok = false;
    run([&](Connection &c) { ok = c.open(&why); });
    if (!ok && error)
        *error = why;
    return ok;
}

int SqlRecordStore::schemaVersion(QString *error)
{
    QString why;
    int version = -1;
    run([&](Connection &c) { version = c.version(&why); });
    if (version < 0 && error)
        *error = why;
    return version;
}

bool SqlRecordStore::add(RadioRecord &record, QString *error)
{
    QString why;
    bool ok = false;
    run([&](Connection &c) {
        ok = c.add(record, &why);
        // A connection the server dropped while it lay idle (restarted) fails its first
        // statement: the record is tried once more on a new one before it goes to the spool. Its
        // uid keeps a record that reached the server before the connection went from being
        // stored twice.
        if (!ok && ConnectionLost(why))
            ok = c.add(record, &why);
    });
    if (!ok && error)
        *error = why;
    return ok;
}

std::optional<qint64> SqlRecordStore::count(const RecordQuery &query, QString *error)
{
    QString why;
    std::optional<qint64> n;
    run([&](Connection &c) { n = c.count(query, &why); });
    if (!n && error)
        *error = why;
    return n;
}

std::optional<qint64> SqlRecordStore::lastId(QString *error)
{
    QString why;
    std::optional<qint64> last;
    run([&](Connection &c) { last = c.lastId(&why); });
    if (!last && error)
        *error = why;
    return last;
}

void SqlRecordStore::prepareToAdd()
{
    run([](Connection &c) { c.prepareToAdd(); });
}

std::optional<QList<RadioRecord>> SqlRecordStore::find(const RecordQuery &query, qint64 offset, int limit,
                                                      QString *error)
{
    QString why;
    std::optional<QList<RadioRecord>> found;
    run([&](Connection &c) { found = c.find(query, offset, limit, &why); });
    if (!found && error)
        *error = why;
    return found;
}

} // namespace xiema
