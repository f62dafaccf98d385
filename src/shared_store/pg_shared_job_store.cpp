/*
 * Keeps the claims of a shared job's rows in one PostgreSQL table, where a missing row means free
 * and a stored one is held or done. Public calls hand their statements to withServer(), which
 * refuses on a bad password file, opens a connection, makes the table if this object has not yet
 * seen it made, and then runs them. A false from there means that no answer was obtained, and each
 * caller turns it into its own failure value. Races between benches are settled by the table's
 * primary key, not by locks held in this process.
 */
#include "pg_shared_job_store.h"

#include "server_connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace xiema {

namespace {

// Two benches starting at once may both create the table: the lock lets one at a time look.
constexpr qint64 SchemaLockKey = 0x7869656d61; // "xiema"

// There is no state for a free row: claiming inserts one and giving it back deletes it. Both ON
// CONFLICT clauses below depend on the primary key. IF NOT EXISTS leaves an existing table as it
// is, so a column added to this text would not reach a server that already has the table.
const char *const Schema =
    "CREATE TABLE IF NOT EXISTS xiema_shared_rows ("
    " job TEXT NOT NULL,"
    " row_key TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('held', 'done')),"
    " bench TEXT NOT NULL,"
    " note TEXT NOT NULL DEFAULT '',"
    " since TIMESTAMPTZ NOT NULL DEFAULT now(),"
    " PRIMARY KEY (job, row_key))";

// Binds the values by position, so their order must follow the question marks in sql. The query
// comes back prepared but not run; the caller executes it and reads its error.
QSqlQuery Prepared(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    // A null text would reach the server as NULL, which no column here takes.
    for (const QVariant &value : values)
        query.addBindValue(value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QString::fromLatin1(""))
                                                                                               : value);
    return query;
}

// Expects three columns in a row from first: bench, since in epoch seconds, note. The row key is
// not among them, so callers fill row.row themselves. Seconds arrive with a fraction and are kept
// to the millisecond: 1700000000.5 becomes 1700000000500.
HeldRow HeldFrom(const QSqlQuery &query, int first)
{
    HeldRow row;
    row.bench = query.value(first).toString();
    row.since = QDateTime::fromMSecsSinceEpoch(qint64(query.value(first + 1).toDouble() * 1000.0), Qt::UTC);
    row.note = query.value(first + 2).toString();
    return row;
}

} // namespace

PgSharedJobStore::PgSharedJobStore(ServerAddress address) : address_(std::move(address))
{
    // An address without a password file leaves both password_ and setupError_ empty. A failed
    // read does not stop construction; the reason stays in setupError_, and each later call
    // reports it without contacting the server.
    if (!address_.passwordFile.isEmpty()) {
        if (const auto password = ReadServerPassword(address_.passwordFile, &setupError_))
            password_ = *password;
    }
}

QString PgSharedJobStore::where() const
{
    return address_.display();
}

bool PgSharedJobStore::withServer(const std::function<bool(QSqlDatabase &, QString *)> &body, QString *error)
{
    if (!setupError_.isEmpty()) {
        if (error)
            *error = setupError_;
        return false;
    }
    ServerConnection connection(address_, password_);
    if (!connection.open(error))
        return false;
    // Threads making their first calls together may both see false and both run ensureSchema().
    // That does no harm, as its lock puts them in turn and the second finds the table there. The
    // flag is set only after a commit, so a failed attempt is repeated by the next call.
    if (!schemaReady_ && !ensureSchema(connection.database(), error))
        return false;
    return body(connection.database(), error);
}

bool PgSharedJobStore::ensureSchema(QSqlDatabase &db, QString *error)
{
    // SET LOCAL and the advisory lock both end with the transaction, so neither needs undoing on
    // any path. The chain stops at the first step that fails, and the lock has to be taken before
    // the table is looked for.
    QSqlQuery query(db);
    // The server's notice that the table is there already would end up on the operator's terminal.
    const bool made = db.transaction() && query.exec(QStringLiteral("SET LOCAL client_min_messages = warning"))
                      && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey))
                      && query.exec(QString::fromLatin1(Schema)) && db.commit();
    if (!made) {
        // A failed statement leaves its error on the query, while a failed begin or commit leaves
        // it on the database. The text is copied before the rollback, which could replace the
        // database's last error.
        const QString why = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        db.rollback();
        if (error)
            *error = ServerErrorText(where(), why);
        return false;
    }
    schemaReady_ = true;
    return true;
}

// Tries to insert the row and looks at its state only when the insert lost. The bench is not
// compared, so a bench claiming a row it already holds is told Held, like any other.
ClaimAnswer PgSharedJobStore::claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                                    QString *error)
{
    ClaimAnswer answer = ClaimAnswer::Unreachable;
    const bool asked = withServer(
        [&](QSqlDatabase &db, QString *why) {
            // A row freed between the insert and the look is tried again: it is free for this bench too.
            for (int attempt = 0; attempt < 3; ++attempt) {
                // The primary key lets exactly one insert of a row win, whichever bench comes first.
                QSqlQuery insert = Prepared(db,
                                            QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench, note) "
                                                           "VALUES (?, ?, 'held', ?, ?) ON CONFLICT DO NOTHING"),
                                            {job, row, bench, note});
                if (!insert.exec()) {
                    *why = ServerErrorText(where(), insert.lastError().text());
                    return false;
                }
                // ON CONFLICT DO NOTHING makes a lost race a successful statement with 0 rows
                // affected, so this count, not exec(), tells who won.
                if (insert.numRowsAffected() == 1) {
                    answer = ClaimAnswer::Claimed;
                    return true;
                }
                QSqlQuery look = Prepared(db, QStringLiteral("SELECT state FROM xiema_shared_rows WHERE job = ? AND row_key = ?"),
                                          {job, row});
                if (!look.exec()) {
                    *why = ServerErrorText(where(), look.lastError().text());
                    return false;
                }
                if (look.next()) {
                    answer = look.value(0).toString() == u"done" ? ClaimAnswer::Done : ClaimAnswer::Held;
                    return true;
                }
            }
            // Three times the insert met a row that was gone at the look. Held is the cautious
            // answer: the caller does not get a row it has not inserted.
            answer = ClaimAnswer::Held;
            return true;
        },
        error);
    return asked ? answer : ClaimAnswer::Unreachable;
}

// With done, the row ends as done even if another bench holds it or it was never claimed; an
// existing row keeps its bench name. Without done, only this bench's own hold is deleted, so a
// late call cannot free a row that another bench has claimed since. Deleting nothing still counts
// as success.
bool PgSharedJobStore::finish(const QString &job, const QString &row, const QString &bench, bool done,
                              QString *error)
{
    return withServer(
        [&](QSqlDatabase &db, QString *why) {
            // Done is the truth of the radio, whatever became of the claim meanwhile (a bench
            // telling a row its report holds as done, say, after the server was away).
            QSqlQuery query = done ? Prepared(db,
                                              QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench) "
                                                             "VALUES (?, ?, 'done', '') ON CONFLICT (job, row_key) DO "
                                                             "UPDATE SET state = 'done', note = '', since = now()"),
                                              {job, row})
                                   : Prepared(db,
                                              QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND "
                                                             "row_key = ? AND state = 'held' AND bench = ?"),
                                              {job, row, bench});
            if (!query.exec()) {
                *why = ServerErrorText(where(), query.lastError().text());
                return false;
            }
            return true;
        },
        error);
}

// Changes only the note; since keeps the time of the claim. True means the statement ran, not that
// the row is still held: when this bench no longer holds it, no row is updated and the result is
// the same.
bool PgSharedJobStore::keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                                QString *error)
{
    return withServer(
        [&](QSqlDatabase &db, QString *why) {
            QSqlQuery query = Prepared(db,
                                       QStringLiteral("UPDATE xiema_shared_rows SET note = ? WHERE job = ? AND "
                                                      "row_key = ? AND state = 'held' AND bench = ?"),
                                       {note, job, row, bench});
            if (!query.exec()) {
                *why = ServerErrorText(where(), query.lastError().text());
                return false;
            }
            return true;
        },
        error);
}

// An empty result means the server gave no answer, which differs from Free, the answer when no row
// is stored. The holder is filled for held and done rows alike and left untouched for a free one.
std::optional<SharedRowState> PgSharedJobStore::state(const QString &job, const QString &row, HeldRow *holder,
                                                      QString *error)
{
    std::optional<SharedRowState> found;
    withServer(
        [&](QSqlDatabase &db, QString *why) {
            QSqlQuery query = Prepared(db,
                                       QStringLiteral("SELECT state, bench, EXTRACT(EPOCH FROM since)::float8, note "
                                                      "FROM xiema_shared_rows WHERE job = ? AND row_key = ?"),
                                       {job, row});
            if (!query.exec()) {
                *why = ServerErrorText(where(), query.lastError().text());
                return false;
            }
            if (!query.next()) {
                found = SharedRowState::Free;
                return true;
            }
            found = query.value(0).toString() == u"done" ? SharedRowState::Done : SharedRowState::Held;
            if (holder) {
                *holder = HeldFrom(query, 1);
                holder->row = row;
            }
            return true;
        },
        error);
    return found;
}

// Gives the oldest claims first, with the row key settling equal times. An empty list means that
// nothing is held; no list at all means that the query failed.
std::optional<QList<HeldRow>> PgSharedJobStore::held(const QString &job, QString *error)
{
    std::optional<QList<HeldRow>> rows;
    withServer(
        [&](QSqlDatabase &db, QString *why) {
            QSqlQuery query = Prepared(db,
                                       QStringLiteral("SELECT row_key, bench, EXTRACT(EPOCH FROM since)::float8, note "
                                                      "FROM xiema_shared_rows WHERE job = ? AND state = 'held' "
                                                      "ORDER BY since, row_key"),
                                       {job});
            if (!query.exec()) {
                *why = ServerErrorText(where(), query.lastError().text());
                return false;
            }
            QList<HeldRow> list;
            while (query.next()) {
                HeldRow row = HeldFrom(query, 1);
                row.row = query.value(0).toString();
                list << row;
            }
            rows = list;
            return true;
        },
        error);
    return rows;
}

// Frees a held row whichever bench holds it, unlike finish(), which checks the bench. Done rows
// are not matched, so a finished row cannot be reopened this way.
bool PgSharedJobStore::release(const QString &job, const QString &row, QString *error)
{
    return withServer(
        [&](QSqlDatabase &db, QString *why) {
            QSqlQuery query = Prepared(
                db, QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND row_key = ? AND state = 'held'"),
                {job, row});
            if (!query.exec()) {
                *why = ServerErrorText(where(), query.lastError().text());
                return false;
            }
            // A delete that matches nothing is no SQL error, so a free or done row has to be told
            // from the count.
            if (query.numRowsAffected() != 1) {
                *why = QStringLiteral("这一行未被占用 (the row %1 of job %2 is not held)").arg(row, job);
                return false;
            }
            return true;
        },
        error);
}

} // namespace xiema
