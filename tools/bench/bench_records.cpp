/*
 * Measures a SQLite record store in two stages on one temporary file. First single records go
 * through a RecordKeeper and are timed one by one; then the same file is filled in bulk over a raw
 * SQL connection, and a set of searches is timed on it. The order matters, since the bulk fill
 * inserts into a table that the first stage has made. Times are reported as percentiles, not
 * means, so one slow run does not shift the median.
 */
#include "bench_records.h"

#include "records/record_keeper.h"
#include "records/sql_record_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace xiema {

namespace {

// The quickest operation that reaches a radio (a main read) waits this long at the least.
constexpr double QuickestOperationMs = 1200;

double Ms(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's list keeps its order, and takes the value at the index
// rounded down: of 300 values, 0.95 gives index 284 and 0.5 gives 149. The list must not be empty.
double Percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[qsizetype(double(values.size() - 1) * p)];
}

// Numbers the record's account, terminal ID and IP from n, so that records differ: 300 gives
// acc000300, 1000300 and 10.0.1.50.
RadioRecord Typical(int n)
{
    RadioRecord r;
    r.operation = recordop::WriteMain;
    r.port = QStringLiteral("ttyUSB0");
    r.account = QStringLiteral("acc%1").arg(n, 6, 10, QChar(u'0'));
    r.terminalId = QString::number(1000000 + n);
    r.ip = QStringLiteral("10.0.%1.%2").arg(n / 250 % 250).arg(n % 250);
    r.phoneSwitch = QStringLiteral("on");
    r.apnName = QStringLiteral("cmnet");
    r.passwordWritten = true;
    r.done = true;
    return r;
}

// Fills the store's file through a connection of its own, many records a transaction: the
// records a year of several benches would leave, spread over 365 days.
bool Fill(const QString &file, int records, const QDateTime &start)
{
    // A named connection leaves Qt's default connection, and those under other names, alone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(file);
    bool ok = db.open();
    QSqlQuery q(db);
    // The setting holds for this connection only, so SQLite skips the waits for the disk here
    // without changing how other connections write.
    ok = ok && q.exec("PRAGMA synchronous = OFF");
    ok = ok && q.prepare("INSERT INTO records (uid, time_ms, bench, operator_name, port, operation, source, account, "
                         "terminal_id, ip, phone_switch, apn_name, gps_address, gps_port, terminal_phone, "
                         "password_written, done, message, failing_part, port_cause, job, row_key) "
                         "VALUES (?, ?, ?, 'dealer', 'ttyUSB0', ?, 'fleet', ?, ?, ?, 'on', 'cmnet', 'gps.example', "
                         "'9000', ?, 1, ?, ?, ?, '', 'order', ?)");
    // The fixed seed makes the same records on each run with the same count, so figures can be
    // compared.
    QRandomGenerator random(20261216);
    const qint64 yearMs = 365LL * 24 * 3600 * 1000;
    for (int n = 0; ok && n < records; ++n) {
        // A transaction spans 50000 inserts, as a commit for each would dominate the fill. With
        // 120000 records they begin at 0, 50000 and 100000, and the last is committed at n =
        // 119999.
        if (n % 50000 == 0)
            ok = db.transaction();
        // About one record in 20 is a failed one, and only those get a message and a failing part
        // below.
        const bool done = random.bounded(20) != 0;
        // A radio is programmed about three times in its life: accounts and IDs repeat.
        const int radio = int(random.bounded(records / 3 + 1));
        q.addBindValue(QStringLiteral("fill-%1").arg(n));
        // Spaces the records evenly and in rising time: a million of them lie 31536 ms apart. The
        // product is 64-bit and is taken before the division, which would otherwise round the
        // step.
        q.addBindValue(start.toMSecsSinceEpoch() + yearMs * n / records);
        q.addBindValue(QStringLiteral("bench-%1").arg(random.bounded(4)));
        q.addBindValue(n % 2 ? QStringLiteral("fleet") : QStringLiteral("write-main"));
        q.addBindValue(QStringLiteral("acc%1").arg(radio, 6, 10, QChar(u'0')));
        q.addBindValue(QString::number(1000000 + radio));
        // Counts in base 250 to keep each octet below 250: radio 70000 becomes 10.1.30.0.
        q.addBindValue(QStringLiteral("10.%1.%2.%3").arg(radio / 62500 % 250).arg(radio / 250 % 250).arg(radio % 250));
        q.addBindValue(QString::number(13800000000LL + radio));
        q.addBindValue(int(done));
        // QString("") is empty but not null, so it is bound as empty text; a null QString would be
        // bound as NULL.
        q.addBindValue(done ? QString("") : QStringLiteral("写入失败!"));
        q.addBindValue(done ? QString("") : QStringLiteral("main"));
        q.addBindValue(QStringLiteral("acc%1/%2").arg(radio).arg(1000000 + radio));
        ok = q.exec();
        if (ok && (n % 50000 == 49999 || n == records - 1))
            ok = db.commit();
    }
    q.finish();
    db.close();
    // Qt wants no handle to a connection left when it is removed, so this one is let go first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// One durable record, as an operation keeps it: through the record keeper, on the disk when it
// returns. False when the store could not be written.
bool DurableRecordTable(QTextStream &out, const QTemporaryDir &dir, const QString &file)
{
    RecordKeeper keeper(SqlRecordStore::Sqlite(file), dir.filePath("spool.jsonl"),
                        {QStringLiteral("bench"), QStringLiteral("dealer"), QStringLiteral("cli")});
    keeper.record(Typical(0)); // opens the file and makes the schema
    QList<double> times;
    for (int n = 1; n <= 300; ++n) {
        QElapsedTimer clock;
        clock.start();
        if (!keeper.record(Typical(n))) {
            out << "records: the store could not be written\n";
            return false;
        }
        times << Ms(clock);
    }
    // A median of 6 ms would be 0.50 % of the quickest operation.
    const double median = Percentile(times, 0.5);
    out << "| one durable record (SQLite, WAL, synchronous FULL; 300 records) | ms |\n|---|---:|\n";
    out << "| median | " << QString::number(median, 'f', 2) << " |\n";
    out << "| 95th percentile | " << QString::number(Percentile(times, 0.95), 'f', 2) << " |\n";
    out << "| slowest | " << QString::number(Percentile(times, 1.0), 'f', 2) << " |\n";
    out << "| share of the quickest operation (a main read, " << QuickestOperationMs << " ms of fixed waits) | "
        << QString::number(100.0 * median / QuickestOperationMs, 'f', 2) << " % |\n\n";
    return true;
}

// One row of the search table: its label, and the query that both count and find are given.
struct Search {
    const char *name;
    RecordQuery query;
};

// The searches an operator makes in the records window, each finding a few of the filled records.
QList<Search> Searches(int records, const QDateTime &start)
{
    QList<Search> searches;
    RecordQuery q;
    // Fill draws radio numbers from 0 to records / 3, so records / 7, and the 11 and 13 below,
    // stay within the range. With a million records this is acc142857, expected about three times.
    q.account = QStringLiteral("acc%1").arg(records / 7, 6, 10, QChar(u'0'));
    searches << Search{"by account", q};
    q = {};
    q.terminalId = QString::number(1000000 + records / 11);
    searches << Search{"by terminal ID", q};
    q = {};
    q.since = start.addDays(200);
    q.until = start.addDays(201);
    searches << Search{"by date (one day)", q};
    q = {};
    q.since = start.addDays(100);
    q.until = start.addDays(131);
    q.done = false;
    searches << Search{"failed, in one month", q};
    q = {};
    // Built as Fill builds terminal_phone, so the text has a phone number to match.
    q.text = QString::number(13800000000LL + records / 13);
    searches << Search{"search box (account, ID, phone or IP)", q};
    q = {};
    searches << Search{"all, newest first", q};
    return searches;
}

} // namespace

void RecordsBench(QTextStream &out, int records)
{
    // Lies under the home directory because a system's temporary directory may be held in memory,
    // where a durable write would cost no disk time. It is deleted when dir goes out of scope.
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/.xiema-bench-XXXXXX"));
    const QString file = dir.filePath("records.sqlite");
    // Must come before Fill, which has no statement to create the records table.
    if (!DurableRecordTable(out, dir, file))
        return;

    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QElapsedTimer fillClock;
    fillClock.start();
    if (!Fill(file, records, start)) {
        out << "records: filling the store failed\n";
        return;
    }
    const double fillS = Ms(fillClock) / 1000;
    auto store = SqlRecordStore::Sqlite(file);
    // Includes the records the first table kept in this file, so it can exceed the number filled.
    // A count that fails shows as -1.
    const qint64 total = store->count({}).value_or(-1);

    out << "| search over " << total << " records (filled in " << QString::number(fillS, 'f', 0)
        << " s) | found | count (ms) | first 100, newest first (ms) |\n|---|---:|---:|---:|\n";
    for (const Search &s : Searches(records, start)) {
        QList<double> counts, pages;
        qint64 found = 0;
        for (int k = 0; k < 5; ++k) {
            QElapsedTimer clock;
            clock.start();
            // Count and first page are timed apart, five times each, and the median is the third
            // smallest. The page's rows are dropped, as only the time is wanted.
            found = store->count(s.query).value_or(-1);
            counts << Ms(clock);
            clock.restart();
            (void)store->find(s.query, 0, 100);
            pages << Ms(clock);
        }
        out << "| " << s.name << " | " << found << " | " << QString::number(Percentile(counts, 0.5), 'f', 1) << " | "
            << QString::number(Percentile(pages, 0.5), 'f', 1) << " |\n";
    }
    out << "\n";
}

} // namespace xiema
