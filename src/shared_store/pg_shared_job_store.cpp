/*
 * Lets benches share one job by claiming, finishing and reading its rows in PostgreSQL, where the
 * primary key settles which bench wins a row. A call to the server goes as a lambda through
 * withServer() to the session, runs its SQL with exec() or execSeen(), and copies the answer into
 * variables of the calling method before the lambda returns. A row in the table is held or done; a
 * free row has no record at all, so giving one back is a DELETE. Results keep failure apart from
 * emptiness: an empty optional, false or Unreachable means the server gave no usable answer, and
 * the reason goes to error.
 */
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
    // The server gives seconds with a fraction and Qt wants whole milliseconds, so the rest is cut
    // off: 1700000000.123456 becomes 1700000000123. The row key is not among the three columns, so
    // callers fill row.row themselves.
    row.since = QDateTime::fromMSecsSinceEpoch(qint64(query.value(first + 1).toDouble() * 1000.0), Qt::UTC);
    row.note = query.value(first + 2).toString();
    return row;
}

SharedRowState StateOf(const QVariant &value)
{
    // Free never comes from here: it is the absence of a row, which state() answers itself. The
    // table's CHECK admits only the two words, so whatever is not done is held.
    return value.toString() == u"done" ? SharedRowState::Done : SharedRowState::Held;
}

// Runs the schema in one transaction, under a lock that the server drops at commit or rollback. A
// second bench waits at the lock, then finds the tables there and its IF NOT EXISTS statements
// change nothing. A new statement in Schema must bear being run again in the same way.
Result<void, QString> MakeSchema(ServerLink &link)
{
    QSqlDatabase &db = link.database();
    QSqlQuery query(db);
    // The server's notice that a table is there already would end up on the operator's terminal.
    bool made = db.transaction() && query.exec(QStringLiteral("SET LOCAL client_min_messages = warning"))
                && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey));
    // After a failure made stays false and the remaining statements are skipped, so query still
    // holds the error of the one that failed.
    for (const char *statement : Schema)
        made = made && query.exec(QString::fromLatin1(statement));
    made = made && db.commit();
    if (made)
        return {};
    // Read before the rollback, which may replace the connection's last error. When BEGIN or
    // COMMIT failed the query has no error of its own, and the reason is the connection's.
    const QString why = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
    db.rollback();
    return Failure{why};
}

} // namespace

// When the password file cannot be read, session_ stays null and setupError_ holds the reason; the
// object still exists, and withServer() answers each call with that reason. An address without a
// password file goes on with an empty password.
PgSharedJobStore::PgSharedJobStore(ServerAddress address) : address_(std::move(address))
{
    QString password;
    if (!address_.passwordFile.isEmpty()) {
        const auto read = ReadServerPassword(address_.passwordFile);
        if (!read) {
            setupError_ = read.why();
            return;
        }
        password = *read;
    }
    session_ = std::make_unique<ServerSession>(address_, password);
    const QString where = address_.display();
    // The set-up captures its own copy of the server's name and not this object, so it does not
    // depend on the store's members.
    session_->setUp([where](ServerLink &link) -> Result<void, QString> {
        if (auto made = MakeSchema(link); !made)
            return Failure{ServerErrorText(where, made.why())};
        return {};
    });
}

QString PgSharedJobStore::where() const
{
    return address_.display();
}

// error may be null, and is written only on failure: after a success it still holds whatever the
// caller had in it, so the return value is what tells.
bool PgSharedJobStore::withServer(const ServerSession::Body &body, QString *error)
{
    const Result<void, QString> done = session_ ? session_->run(body) : Result<void, QString>(Failure{setupError_});
    if (!done && error)
        *error = done.why();
    return done.ok();
}

// The values must stand in the order of the question marks in sql, a value used twice being listed
// twice. The query belongs to the link's side: callers here read it and never delete it.
Result<QSqlQuery *, QString> PgSharedJobStore::exec(ServerLink &link, const QString &sql,
                                                    const QVariantList &values) const
{
    auto query = link.exec(sql, values);
    if (!query)
        return Failure{ServerErrorText(where(), query.why())};
    return query;
}

// The query comes back already standing on its first row, so callers read value() at once; another
// next() would step past it. Since sql may run up to three times, it must be one that does no harm
// when repeated, as an insert with ON CONFLICT DO NOTHING.
Result<QSqlQuery *, QString> PgSharedJobStore::execSeen(ServerLink &link, const QString &sql,
                                                        const QVariantList &values) const
{
    // An insert that lost to another bench's, committed after this statement's snapshot, sees
    // neither its own row nor the other: the statement runs again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto query = exec(link, sql, values);
        if (!query || (*query)->next())
            return query;
    }
    // The cast makes this a success that holds a null pointer, which callers must check for
    // separately from a failure.
    return static_cast<QSqlQuery *>(nullptr);
}

ClaimAnswer PgSharedJobStore::claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                                    HeldRow *holder, QString *error)
{
    // Made once, outside the lambda, so that the lambda run again still carries the same token and
    // knows the row it inserted before.
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    ClaimAnswer answer = ClaimAnswer::Unreachable;
    const bool asked = withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            // The primary key lets exactly one insert of a row win, whichever bench comes first;
            // a row already there is read in the same statement.
            const QString sql = QStringLiteral(
                "WITH won AS (INSERT INTO xiema_shared_rows (job, row_key, state, bench, note, token) "
                "VALUES (?, ?, 'held', ?, ?, ?) ON CONFLICT DO NOTHING RETURNING state, bench, since, note, token) "
                "SELECT state, " XIEMA_HOLDER_COLUMNS ", token FROM won "
                "UNION ALL SELECT state, " XIEMA_HOLDER_COLUMNS ", token "
                "FROM xiema_shared_rows WHERE job = ? AND row_key = ? AND NOT EXISTS (SELECT 1 FROM won)");
            // A row freed between the insert and the look is not seen either way.
            const auto seen = execSeen(link, sql, {job, row, bench, note, token, job, row});
            if (!seen)
                return Failure{seen.why()};
            QSqlQuery *query = *seen;
            if (!query) {
                // The row kept changing hands during the three tries. It is reported as held, but
                // holder is left untouched because no holder was read.
                answer = ClaimAnswer::Held;
                return {};
            }
            // Columns are state 0, bench 1, since 2, note 3, token 4. The token decides and not
            // the bench: if bench A holds a row with token t1 and claims it again with t2, the
            // tokens differ and A is told Held, with itself as holder. reclaim() is the way for a
            // bench to take up its own row.
            if (query->value(4).toString() == token) {
                answer = ClaimAnswer::Claimed;
            } else {
                answer = StateOf(query->value(0)) == SharedRowState::Done ? ClaimAnswer::Done : ClaimAnswer::Held;
                if (holder) {
                    *holder = HeldFrom(*query, 1);
                    holder->row = row;
                }
            }
            // Ends the reading of a result that was not read to its end. The values needed were
            // copied out above, and must be, as the query has no current row after this.
            query->finish();
            return {};
        },
        error);
    return asked ? answer : ClaimAnswer::Unreachable;
}

// Takes up a row this bench already holds, giving it a new note, time and token; otherwise it goes
// on as an ordinary claim. The UPDATE matches by bench and not by token, so running it twice finds
// the same row again.
ClaimAnswer PgSharedJobStore::reclaim(const QString &job, const QString &row, const QString &bench,
                                      const QString &note, HeldRow *holder, QString *error)
{
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    int taken = 0;
    const bool asked = withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                    QStringLiteral("UPDATE xiema_shared_rows SET note = ?, since = now(), token = ? "
                                                   "WHERE job = ? AND row_key = ? AND state = 'held' AND bench = ?"),
                                    {note, token, job, row, bench});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            taken = query->numRowsAffected();
            return {};
        },
        error);
    if (!asked)
        return ClaimAnswer::Unreachable;
    // The primary key allows at most one match. With 0 the row is free, done or another bench's,
    // and claim() finds out which in a step of its own, so another bench may still win a free row
    // in between.
    return taken == 1 ? ClaimAnswer::Claimed : claim(job, row, bench, note, holder, error);
}

bool PgSharedJobStore::finish(const QString &job, const QString &row, const QString &bench, bool done,
                              QString *error)
{
    // True says that the statement ran. Giving back a row that is free, done or held by another
    // bench deletes nothing and still returns true.
    return withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            // Done is the truth of the radio, whatever became of the claim meanwhile (a bench
            // telling a row its report holds as done, say, after the server was away).
            const auto ran = done ? exec(link,
                                         QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench) "
                                                        "VALUES (?, ?, 'done', ?) ON CONFLICT (job, row_key) DO "
                                                        "UPDATE SET state = 'done', note = '', since = now(), bench = "
                                                        "EXCLUDED.bench"),
                                         {job, row, bench})
                                  : exec(link,
                                         QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND "
                                                        "row_key = ? AND state = 'held' AND bench = ?"),
                                         {job, row, bench});
            if (!ran)
                return Failure{ran.why()};
            return {};
        },
        error);
}

// Renews the note and the time but leaves the token as it was. It inserts nothing, so a row no
// longer held by this bench is not taken back, and the true returned then does not show that the
// claim is gone.
bool PgSharedJobStore::keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                                QString *error)
{
    return withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                  QStringLiteral("UPDATE xiema_shared_rows SET note = ?, since = now() WHERE job = ? "
                                                 "AND row_key = ? AND state = 'held' AND bench = ?"),
                                  {note, job, row, bench});
            if (!ran)
                return Failure{ran.why()};
            return {};
        },
        error);
}

// Nothing returned means the server could not answer, which is not the same as Free. holder is
// filled for held and done rows alike, and left untouched for a free one.
std::optional<SharedRowState> PgSharedJobStore::state(const QString &job, const QString &row, HeldRow *holder,
                                                      QString *error)
{
    std::optional<SharedRowState> found;
    withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                    QStringLiteral("SELECT state, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND row_key = ?"),
                                    {job, row});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            if (!query->next()) {
                found = SharedRowState::Free;
                return {};
            }
            found = StateOf(query->value(0));
            if (holder) {
                *holder = HeldFrom(*query, 1);
                holder->row = row;
            }
            query->finish();
            return {};
        },
        error);
    return found;
}

// Oldest time first; since keepHeld() renews the time, a row kept held moves towards the end of
// the list.
std::optional<QList<HeldRow>> PgSharedJobStore::held(const QString &job, QString *error)
{
    std::optional<QList<HeldRow>> rows;
    withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                    QStringLiteral("SELECT row_key, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND state = 'held' "
                                                   "ORDER BY since, row_key"),
                                    {job});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            // Built afresh in each run of the lambda and handed over only when complete, so a
            // repeated run cannot list a row twice. No held rows gives an empty list, a failure
            // gives no list.
            QList<HeldRow> list;
            while (query->next()) {
                HeldRow row = HeldFrom(*query, 1);
                row.row = query->value(0).toString();
                list << row;
            }
            rows = list;
            return {};
        },
        error);
    return rows;
}

// Returns held and done rows whose time is at or after since, in no set order. Times read back are
// cut to milliseconds, so asking again from the newest one seen returns that row again, and
// callers must accept repeats. Rows given back are deleted and do not show up here as a change.
std::optional<QList<SharedRow>> PgSharedJobStore::rows(const QString &job, const QDateTime &since, QString *error)
{
    std::optional<QList<SharedRow>> rows;
    // Without a time: every row (since the epoch).
    const double from = since.isValid() ? double(since.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                    QStringLiteral("SELECT row_key, state, " XIEMA_HOLDER_COLUMNS
                                                   " FROM xiema_shared_rows WHERE job = ? AND since >= "
                                                   "to_timestamp(?::float8)"),
                                    {job, from});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            QList<SharedRow> list;
            while (query->next()) {
                SharedRow row;
                row.state = StateOf(query->value(1));
                // The holder's columns start at 2 here, after row_key and state.
                row.holder = HeldFrom(*query, 2);
                row.holder.row = query->value(0).toString();
                list << row;
            }
            rows = list;
            return {};
        },
        error);
    return rows;
}

// Counts done rows under the bench that last reported them done, leaving out keys that begin with
// NumberRowPrefix. The prefix is compared as plain text, so a % or _ in it would not act as a
// wildcard as it would with LIKE. A bench with no such row is absent from the list.
std::optional<QList<BenchDone>> PgSharedJobStore::doneByBench(const QString &job, QString *error)
{
    std::optional<QList<BenchDone>> shares;
    withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(link,
                                    QStringLiteral("SELECT bench, count(*) FROM xiema_shared_rows WHERE job = ? AND "
                                                   "state = 'done' AND substr(row_key, 1, ?) <> ? GROUP BY bench "
                                                   "ORDER BY count(*) DESC, bench"),
                                    {job, int(NumberRowPrefix.size()), NumberRowPrefix});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            QList<BenchDone> list;
            while (query->next())
                list << BenchDone{query->value(0).toString(), query->value(1).toInt()};
            shares = list;
            return {};
        },
        error);
    return shares;
}

// Frees a held row whichever bench holds it, unlike finish(), which gives back only the caller's
// own.
bool PgSharedJobStore::release(const QString &job, const QString &row, QString *error)
{
    return withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const auto ran = exec(
                link, QStringLiteral("DELETE FROM xiema_shared_rows WHERE job = ? AND row_key = ? AND state = 'held'"),
                {job, row});
            if (!ran)
                return Failure{ran.why()};
            QSqlQuery *query = *ran;
            // A free or done row matches nothing, and here that is a failure the operator is told
            // of.
            if (query->numRowsAffected() != 1)
                return Failure{QStringLiteral("这一行未被占用 (the row %1 of job %2 is not held)").arg(row, job)};
            return {};
        },
        error);
}

// The first bench's profile stays: a later bench's insert does nothing and the stored text comes
// back instead, so the caller must go on with the returned profile and not its own. No token is
// needed, as it does not matter whose insert won.
std::optional<QString> PgSharedJobStore::adoptProfile(const QString &job, const QString &profile,
                                                      const QString &bench, QString *error)
{
    std::optional<QString> stored;
    withServer(
        [&](ServerLink &link) -> Result<void, QString> {
            const QString sql = QStringLiteral(
                "WITH first AS (INSERT INTO xiema_shared_jobs (job, profile, bench) VALUES (?, ?, ?) "
                "ON CONFLICT DO NOTHING RETURNING profile) "
                "SELECT profile FROM first UNION ALL SELECT profile FROM xiema_shared_jobs "
                "WHERE job = ? AND NOT EXISTS (SELECT 1 FROM first)");
            const auto seen = execSeen(link, sql, {job, profile, bench, job});
            if (!seen)
                return Failure{seen.why()};
            QSqlQuery *query = *seen;
            // claim() can answer Held when no row was seen, but a job cannot go on without its
            // profile, so this is a failure.
            if (!query)
                return Failure{ServerErrorText(where(), QStringLiteral("the job's profile could not be read"))};
            stored = query->value(0).toString();
            query->finish();
            return {};
        },
        error);
    return stored;
}

} // namespace xiema
