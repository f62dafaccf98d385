#include "shared_store/pg_shared_job_store.h"

#include "shared_store/server_connection.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace xiema {

namespace {

// Two benches starting at once may both create the tables: the lock lets one at a time look.
constexpr qint64 SchemaLockKey = 0x7869656d61; // "xiema"

// A row's claim carries a token of its own: a claim whose reply was lost with its connection,
// asked again, finds its own row by the token instead of calling it held by another bench.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS xiema_shared_rows ("
    " job TEXT NOT NULL,"
    " row_key TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('held', 'done')),"
    " bench TEXT NOT NULL,"
    " note TEXT NOT NULL DEFAULT '',"
    " since TIMESTAMPTZ NOT NULL DEFAULT now(),"
    " PRIMARY KEY (job, row_key))",
    "ALTER TABLE xiema_shared_rows ADD COLUMN IF NOT EXISTS token TEXT NOT NULL DEFAULT ''",
    // One profile per job, stored by the job's first bench; its passwords only as salted digests.
    "CREATE TABLE IF NOT EXISTS xiema_shared_jobs ("
    " job TEXT PRIMARY KEY,"
    " profile TEXT NOT NULL,"
    " bench TEXT NOT NULL,"
    " since TIMESTAMPTZ NOT NULL DEFAULT now())",
};

// A row's holder as HeldFrom reads it: who, since when (epoch seconds), and the holder's note.
#define XIEMA_HOLDER_COLUMNS "bench, EXTRACT(EPOCH FROM since)::float8, note"

// The row's holder from the columns bench, since (epoch seconds), note at `first`.
HeldRow HeldFrom(const QSqlQuery &query, int first)
{
    HeldRow row;
    row.bench = query.value(first).toString();
    row.since = QDateTime::fromMSecsSinceEpoch(qint64(query.value(first + 1).toDouble() * 1000.0), Qt::UTC);
    row.note = query.value(first + 2).toString();
    return row;
}

SharedRowState StateOf(const QVariant &value)
{
    return value.toString() == u"done" ? SharedRowState::Done : SharedRowState::Held;
}

bool MakeSchema(ServerLink &link, QString *why)
{
    QSqlDatabase &db = link.database();
    QSqlQuery query(db);
    // The server's notice that a table is there already would end up on the operator's terminal.
    bool made = db.transaction() && query.exec(QStringLiteral("SET LOCAL client_min_messages = warning"))
                && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey));
    for (const char *statement : Schema)
        made = made && query.exec(QString::fromLatin1(statement));
    made = made && db.commit();
    if (!made) {
        *why = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        db.rollback();
    }
    return made;
}

} // namespace

PgSharedJobStore::PgSharedJobStore(ServerAddress address) : address_(std::move(address))
{
    QString password;
    if (!address_.passwordFile.isEmpty()) {
        if (const auto read = ReadServerPassword(address_.passwordFile, &setupError_))
            password = *read;
    }
    if (!setupError_.isEmpty())
        return;
    session_ = std::make_unique<ServerSession>(address_, password);
    const QString where = address_.display();
    session_->setUp([where](ServerLink &link, QString *why) {
        if (MakeSchema(link, why))
            return true;
        *why = ServerErrorText(where, *why);
        return false;
    });
}

QString PgSharedJobStore::where() const
{
    return address_.display();
}

bool PgSharedJobStore::withServer(const ServerSession::Body &body, QString *error)
{
    QString why;
    const bool ok = session_ ? session_->run(body, &why) : (why = setupError_, false);
    if (!ok && error)
        *error = why;
    return ok;
}

QSqlQuery *PgSharedJobStore::exec(ServerLink &link, const QString &sql, const QVariantList &values,
                                  QString *why) const
{
    QString driver;
    QSqlQuery *query = link.exec(sql, values, &driver);
    if (!query)
        *why = ServerErrorText(where(), driver);
    return query;
}

QSqlQuery *PgSharedJobStore::execSeen(ServerLink &link, const QString &sql, const QVariantList &values,
                                      QString *why) const
{
    // An insert that lost to another bench's, committed after this statement's snapshot, sees
    // neither its own row nor the other: the statement runs again.
    why->clear();
    for (int attempt = 0; attempt < 3; ++attempt) {
        QSqlQuery *query = exec(link, sql, values, why);
        if (!query)
            return nullptr;
        if (query->next())
            return query;
    }
    return nullptr;
}

ClaimAnswer PgSharedJobStore::claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                                    HeldRow *holder, QString *error)
{
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    ClaimAnswer answer = ClaimAnswer::Unreachable;
    const bool asked = withServer(
        [&](ServerLink &link, QString *why) {
            // The primary key lets exactly one insert of a row win, whichever bench comes first;
            // a row already there is read in the same statement.
            const QString sql = QStringLiteral(
                "WITH won AS (INSERT INTO xiema_shared_rows (job, row_key, state, bench, note, token) "
                "VALUES (?, ?, 'held', ?, ?, ?) ON CONFLICT DO NOTHING RETURNING state, bench, since, note, token) "
                "SELECT state, " XIEMA_HOLDER_COLUMNS ", token FROM won "
                "UNION ALL SELECT state, " XIEMA_HOLDER_COLUMNS ", token "
                "FROM xiema_shared_rows WHERE job = ? AND row_key = ? AND NOT EXISTS (SELECT 1 FROM won)");
            // A row freed between the insert and the look is not seen either way.
            QSqlQuery *query = execSeen(link, sql, {job, row, bench, note, token, job, row}, why);
            if (!query)
                return why->isEmpty() ? (answer = ClaimAnswer::Held, true) : false;
            if (query->value(4).toString() == token) {
                answer = ClaimAnswer::Claimed;
            } else {
                answer = StateOf(query->value(0)) == SharedRowState::Done ? ClaimAnswer::Done : ClaimAnswer::Held;
                if (holder) {
                    *holder = HeldFrom(*query, 1);
                    holder->row = row;
                }
            }
            query->finish();
            return true;
        },
        error);
    return asked ? answer : ClaimAnswer::Unreachable;
}

ClaimAnswer PgSharedJobStore::reclaim(const QString &job, const QString &row, const QString &bench,
                                      const QString &note, HeldRow *holder, QString *error)
{
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    int taken = 0;
    const bool asked = withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(link,
                                    QStringLiteral("UPDATE xiema_shared_rows SET note = ?, since = now(), token = ? "
                                                   "WHERE job = ? AND row_key = ? AND state = 'held' AND bench = ?"),
                                    {note, token, job, row, bench}, why);
            if (!query)
                return false;
            taken = query->numRowsAffected();
            return true;
        },
        error);
    if (!asked)
        return ClaimAnswer::Unreachable;
    return taken == 1 ? ClaimAnswer::Claimed : claim(job, row, bench, note, holder, error);
}

bool PgSharedJobStore::finish(const QString &job, const QString &row, const QString &bench, bool done,
                              QString *error)
{
    return withServer(
        [&](ServerLink &link, QString *why) {
            // Done is the truth of the radio, whatever became of the claim meanwhile (a bench
            // telling a row its report holds as done, say, after the server was away).
            return done ? exec(link,
                               QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench) "
                                              "VALUES (?, ?, 'done', ?) ON CONFLICT (job, row_key) DO "
                                              "UPDATE SET state = 'done', note = '', since = now(), bench = "
                                              "EXCLUDED.bench"),
                               {job, row, bench}, why)
                               != nullptr
                        : exec(link,
                               QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND "
                                              "row_key = ? AND state = 'held' AND bench = ?"),
                               {job, row, bench}, why)
                               != nullptr;
        },
        error);
}

bool PgSharedJobStore::keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                                QString *error)
{
    return withServer(
        [&](ServerLink &link, QString *why) {
            return exec(link,
                        QStringLiteral("UPDATE xiema_shared_rows SET note = ?, since = now() WHERE job = ? AND "
                                       "row_key = ? AND state = 'held' AND bench = ?"),
                        {note, job, row, bench}, why)
                   != nullptr;
        },
        error);
}

std::optional<SharedRowState> PgSharedJobStore::state(const QString &job, const QString &row, HeldRow *holder,
                                                      QString *error)
{
    std::optional<SharedRowState> found;
    withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(link,
                                    QStringLiteral("SELECT state, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND row_key = ?"),
                                    {job, row}, why);
            if (!query)
                return false;
            if (!query->next()) {
                found = SharedRowState::Free;
                return true;
            }
            found = StateOf(query->value(0));
            if (holder) {
                *holder = HeldFrom(*query, 1);
                holder->row = row;
            }
            query->finish();
            return true;
        },
        error);
    return found;
}

std::optional<QList<HeldRow>> PgSharedJobStore::held(const QString &job, QString *error)
{
    std::optional<QList<HeldRow>> rows;
    withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(link,
                                    QStringLiteral("SELECT row_key, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND state = 'held' "
                                                   "ORDER BY since, row_key"),
                                    {job}, why);
            if (!query)
                return false;
            QList<HeldRow> list;
            while (query->next()) {
                HeldRow row = HeldFrom(*query, 1);
                row.row = query->value(0).toString();
                list << row;
            }
            rows = list;
            return true;
        },
        error);
    return rows;
}

std::optional<QList<SharedRow>> PgSharedJobStore::rows(const QString &job, const QDateTime &since, QString *error)
{
    std::optional<QList<SharedRow>> rows;
    // Without a time: every row (since the epoch).
    const double from = since.isValid() ? double(since.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(link,
                                    QStringLiteral("SELECT row_key, state, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND since >= "
                                                   "to_timestamp(?::float8)"),
                                    {job, from}, why);
            if (!query)
                return false;
            QList<SharedRow> list;
            while (query->next()) {
                SharedRow row;
                row.state = StateOf(query->value(1));
                row.holder = HeldFrom(*query, 2);
                row.holder.row = query->value(0).toString();
                list << row;
            }
            rows = list;
            return true;
        },
        error);
    return rows;
}

std::optional<QList<BenchDone>> PgSharedJobStore::doneByBench(const QString &job, QString *error)
{
    std::optional<QList<BenchDone>> shares;
    withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(link,
                                    QStringLiteral("SELECT bench, count(*) FROM xiema_shared_rows WHERE job = ? AND "
                                                   "state = 'done' AND substr(row_key, 1, ?) <> ? GROUP BY bench "
                                                   "ORDER BY count(*) DESC, bench"),
                                    {job, int(NumberRowPrefix.size()), NumberRowPrefix}, why);
            if (!query)
                return false;
            QList<BenchDone> list;
            while (query->next())
                list << BenchDone{query->value(0).toString(), query->value(1).toInt()};
            shares = list;
            return true;
        },
        error);
    return shares;
}

bool PgSharedJobStore::release(const QString &job, const QString &row, QString *error)
{
    return withServer(
        [&](ServerLink &link, QString *why) {
            QSqlQuery *query = exec(
                link, QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND row_key = ? AND state = 'held'"),
                {job, row}, why);
            if (!query)
                return false;
            if (query->numRowsAffected() != 1) {
                *why = QStringLiteral("这一行未被占用 (the row %1 of job %2 is not held)").arg(row, job);
                return false;
            }
            return true;
        },
        error);
}

std::optional<QString> PgSharedJobStore::adoptProfile(const QString &job, const QString &profile,
                                                      const QString &bench, QString *error)
{
    std::optional<QString> stored;
    withServer(
        [&](ServerLink &link, QString *why) {
            const QString sql = QStringLiteral(
                "WITH first AS (INSERT INTO xiema_shared_jobs (job, profile, bench) VALUES (?, ?, ?) "
                "ON CONFLICT DO NOTHING RETURNING profile) "
                "SELECT profile FROM first UNION ALL SELECT profile FROM xiema_shared_jobs "
                "WHERE job = ? AND NOT EXISTS (SELECT 1 FROM first)");
            QSqlQuery *query = execSeen(link, sql, {job, profile, bench, job}, why);
            if (!query) {
                if (why->isEmpty())
                    *why = ServerErrorText(where(), QStringLiteral("the job's profile could not be read"));
                return false;
            }
            stored = query->value(0).toString();
            query->finish();
            return true;
        },
        error);
    return stored;
}

} // namespace xiema
