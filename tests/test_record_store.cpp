// The records store on real SQLite files in a temporary folder: what goes in comes back, searches,
// several threads at once, and files of an older schema brought forward.
#include "records/operation_records.h"
#include "records/record_fields.h"
#include "records/record_format.h"
#include "records/sql_record_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <numeric>

using namespace xiema;

Q_DECLARE_METATYPE(xiema::RecordQuery)

namespace {

// A main write at noon UTC plus the given minutes, so a larger number means a newer record. The id
// and uid are left for the store to fill in, and serial stays empty. A failed record also gets a
// message and a failing part, which a done one leaves empty.
RadioRecord Sample(const QString &account, const QString &id, qint64 minutesAfterNoon, bool done = true)
{
    RadioRecord r;
    r.time = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(minutesAfterNoon * 60);
    r.bench = QStringLiteral("bench-1");
    r.operatorName = QStringLiteral("dealer");
    r.port = QStringLiteral("ttyUSB0");
    r.operation = recordop::WriteMain;
    r.source = QStringLiteral("cli");
    r.account = account;
    r.terminalId = id;
    // The remainder keeps the last part of the address between 0 and 249: minute 30 gives
    // 10.0.0.30.
    r.ip = QStringLiteral("10.0.0.%1").arg(minutesAfterNoon % 250);
    r.phoneSwitch = QStringLiteral("on");
    r.apnName = QStringLiteral("cmnet");
    r.gpsAddress = QStringLiteral("gps.example.cn");
    r.gpsPort = QStringLiteral("9000");
    r.terminalPhone = QStringLiteral("13800000000");
    r.passwordWritten = true;
    r.done = done;
    r.message = done ? QString() : QStringLiteral("写入失败");
    r.failingPart = done ? QString() : QStringLiteral("main");
    r.portCause = QString();
    r.job = QStringLiteral("order-7");
    r.row = account + QStringLiteral("/") + id;
    return r;
}

// Keeps the order of the records, so comparing the result checks both which records were found and
// how they were sorted.
QStringList Accounts(const QList<RadioRecord> &records)
{
    QStringList out;
    for (const RadioRecord &r : records)
        out << r.account;
    return out;
}

// A record with every value set and no two alike, so that a value kept under another's name shows.
RadioRecord EveryValue()
{
    RadioRecord r;
    r.id = 42;
    r.uid = QStringLiteral("uid-every");
    // The 120 ms are there so that a form which keeps the time only to the second is noticed when
    // the milliseconds are compared.
    r.time = QDateTime(QDate(2026, 12, 1), QTime(12, 0, 0, 120), Qt::UTC);
    r.bench = QStringLiteral("柜台1");
    r.operatorName = QStringLiteral("dealer");
    r.port = QStringLiteral("ttyUSB3");
    r.operation = recordop::WriteGps;
    r.source = QStringLiteral("cli");
    r.account = QStringLiteral("acc-9");
    r.terminalId = QStringLiteral("5081");
    r.ip = QStringLiteral("10.1.2.3");
    r.phoneSwitch = QStringLiteral("off");
    r.apnName = QStringLiteral("cmnet");
    r.gpsAddress = QStringLiteral("gps.example.cn");
    r.gpsPort = QStringLiteral("9000");
    r.terminalPhone = QStringLiteral("13800000000");
    // The two flags are opposite, so that one read in place of the other shows.
    r.passwordWritten = true;
    r.done = false;
    r.message = QStringLiteral("写入失败!");
    r.failingPart = QStringLiteral("gps");
    r.portCause = QStringLiteral("busy");
    r.job = QStringLiteral("order-7");
    r.row = QStringLiteral("第 5 行");
    r.serial = QStringLiteral("A1000012345601");
    return r;
}

// Every value of a record as text, the time to the millisecond in UTC.
QStringList AllValues(const RadioRecord &r)
{
    // The time is turned to UTC first, so a record read back in local time still compares equal
    // when it means the same instant. As a list, a mismatch is reported with the index of the
    // first value that differs.
    return {QString::number(r.id), r.uid, r.time.toUTC().toString(Qt::ISODateWithMs), r.bench, r.operatorName,
            r.port, r.operation, r.source, r.account, r.terminalId, r.ip, r.phoneSwitch, r.apnName, r.gpsAddress,
            r.gpsPort, r.terminalPhone, r.passwordWritten ? "password written" : "no password",
            r.done ? "done" : "failed", r.message, r.failingPart, r.portCause, r.job, r.row, r.serial};
}

} // namespace

class TestRecordStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one.
    // Every run therefore starts on a file name not used before, and no records carry over from
    // one search row to the next.
    void init()
    {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("records-%1.sqlite").arg(++files_));
    }

    void aRecordComesBackWithEveryValue()
    {
        auto store = SqlRecordStore::Sqlite(file_);
        // A failed record is used because a done one has an empty message and failing part, and an
        // empty value would not show whether it was kept. The cause and the serial are set for the
        // same reason.
        RadioRecord written = Sample(QStringLiteral("账号甲"), QStringLiteral("5081"), 3, false);
        written.portCause = QStringLiteral("busy");
        written.serial = QStringLiteral("A1000012345601");
        // add() writes the row's id and a new uid back into the record it is given, which is why
        // the record is not const and why both are checked right after.
        const auto added = store->add(written);
        QVERIFY2(added, qPrintable(added.why()));
        QVERIFY(written.id > 0);
        QVERIFY(!written.uid.isEmpty());
        const auto found = store->find({}, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(found->size(), 1);
        const RadioRecord &r = found->first();
        QCOMPARE(r.id, written.id);
        QCOMPARE(r.uid, written.uid);
        QCOMPARE(r.time, written.time);
        // Two QDateTime values are equal when they mean the same instant, whatever their zone, so
        // the comparison above would not notice a time handed back as local.
        QCOMPARE(r.time.timeSpec(), Qt::UTC);
        const QStringList got{r.bench, r.operatorName, r.port, r.operation, r.source, r.account, r.terminalId, r.ip,
                              r.phoneSwitch, r.apnName, r.gpsAddress, r.gpsPort, r.terminalPhone, r.message,
                              r.failingPart, r.portCause, r.job, r.row, r.serial};
        const QStringList want{written.bench, written.operatorName, written.port, written.operation, written.source,
                               written.account, written.terminalId, written.ip, written.phoneSwitch, written.apnName,
                               written.gpsAddress, written.gpsPort, written.terminalPhone, written.message,
                               written.failingPart, written.portCause, written.job, written.row, written.serial};
        QCOMPARE(got, want);
        QCOMPARE(r.passwordWritten, true);
        QCOMPARE(r.done, false);
        QCOMPARE(store->schemaVersion().value_or(-1), RecordSchemaVersion());
    }

    // The uid is what makes two records the same. The second add has a time five minutes later but
    // the first one's uid: it succeeds, stores nothing new and hands back the first record's id.
    // Adding a record again after an unclear outcome therefore does not double it.
    void theSameRecordAddedTwiceIsStoredOnce()
    {
        auto store = SqlRecordStore::Sqlite(file_);
        RadioRecord r = Sample("a", "1", 0);
        QVERIFY(store->add(r));
        const qint64 first = r.id;
        RadioRecord again = Sample("a", "1", 5);
        again.uid = r.uid;
        const auto added = store->add(again);
        QVERIFY2(added, qPrintable(added.why()));
        QCOMPARE(again.id, first);
        QCOMPARE(*store->count({}), 1);
    }

    // The rows search the five records that searches() stores, ten minutes apart: a, b and c, then
    // d, which failed, then e, the newest. Terminal ID 5081 belongs to both b and d. The expected
    // lists follow from that set, so a change to one needs a change to the other.
    void searches_data()
    {
        QTest::addColumn<RecordQuery>("query");
        QTest::addColumn<QStringList>("accounts"); // newest first unless sorted otherwise
        const auto at = [](int minutes) {
            return QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(minutes * 60);
        };
        RecordQuery q;
        QTest::newRow("all") << q << QStringList{"e", "d", "c", "b", "a"};
        q = {};
        q.account = "c";
        QTest::newRow("account") << q << QStringList{"c"};
        q = {};
        q.terminalId = "5081";
        QTest::newRow("terminal ID") << q << QStringList{"d", "b"};
        q = {};
        q.text = "5081";
        QTest::newRow("text matches the ID") << q << QStringList{"d", "b"};
        q = {};
        // Every stored record has an e in its bench name and its operator name, so this row would
        // find all five if the text search took in parts of those.
        q.text = "e";
        QTest::newRow("text matches the account") << q << QStringList{"e"};
        q = {};
        // The range runs from minute 10 up to, but not including, minute 30: b at 10 is in, c at
        // 20 is in, d at 30 is out. Ranges that share an end therefore neither miss a record nor
        // count it twice.
        q.since = at(10);
        q.until = at(30);
        QTest::newRow("since inclusive, until exclusive") << q << QStringList{"c", "b"};
        q = {};
        // The default query finds failed and done records alike, as the first row shows; only a
        // value set here narrows it to one of the two.
        q.done = false;
        QTest::newRow("failed") << q << QStringList{"d"};
        q = {};
        // The operations are alternatives: c was stored as a backup and e as a read of the GPS
        // part, and either is enough to match.
        q.operations = QStringList{recordop::ReadGps, recordop::Backup};
        QTest::newRow("operations") << q << QStringList{"e", "c"};
        q = {};
        q.sortBy = RecordColumn::Account;
        q.descending = false;
        QTest::newRow("by account, ascending") << q << QStringList{"a", "b", "c", "d", "e"};
        q = {};
        // Ascending puts failed before done, so d comes first. The four done records tie, and the
        // tie is settled by time in the same direction, oldest first: a, b, c, e.
        q.sortBy = RecordColumn::Outcome;
        q.descending = false;
        QTest::newRow("failed first, then newest last") << q << QStringList{"d", "a", "b", "c", "e"};
        q = {};
        // The quote would end a string pasted into the statement. Bound as a value it is only text
        // that matches no record, and searches() then counts all five to show the table is still
        // there.
        q.text = "x'; DROP TABLE records; --";
        QTest::newRow("a value is never SQL") << q << QStringList{};
    }

    void searches()
    {
        QFETCH(RecordQuery, query);
        QFETCH(QStringList, accounts);
        auto store = SqlRecordStore::Sqlite(file_);
        const QList<RadioRecord> records{Sample("a", "1", 0), Sample("b", "5081", 10), Sample("c", "3", 20),
                                         Sample("d", "5081", 30, false), Sample("e", "5", 40)};
        // Paired with the records by position, replacing the write that Sample() puts in each: c
        // gets the backup, d the read of the main part and e the read of the GPS part.
        const QStringList operations{recordop::WriteMain, recordop::WriteMain, recordop::Backup, recordop::ReadMain,
                                     recordop::ReadGps};
        for (int k = 0; k < records.size(); ++k) {
            // A copy, because add() changes the record it is given and the list is const.
            RadioRecord r = records[k];
            r.operation = operations[k];
            const auto added = store->add(r);
            QVERIFY2(added, qPrintable(added.why()));
        }
        const auto found = store->find(query, 0, 100);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(Accounts(*found), accounts);
        // The count must agree with the search for the same query, or a pager would offer pages
        // that hold nothing. The -1 makes a count that failed differ from a list of no accounts.
        QCOMPARE(store->count(query).value_or(-1), qint64(accounts.size()));
        QCOMPARE(*store->count({}), 5);
    }

    void pagesWithOffsetAndLimit()
    {
        auto store = SqlRecordStore::Sqlite(file_);
        for (int k = 0; k < 7; ++k) {
            RadioRecord r = Sample(QString::number(k), "1", k);
            QVERIFY(store->add(r));
        }
        // Newest first the accounts run 6, 5, 4, 3, 2, 1, 0. Skipping two and taking three gives
        // 4, 3, 2; skipping six leaves one, and a short last page is not an error.
        QCOMPARE(Accounts(*store->find({}, 2, 3)), (QStringList{"4", "3", "2"}));
        QCOMPARE(Accounts(*store->find({}, 6, 3)), QStringList{"0"});
    }

    // Fleet lanes record from their own threads, the window from its own, at the same time.
    void severalThreadsAtOnce()
    {
        auto store = SqlRecordStore::Sqlite(file_);
        constexpr int threads = 4;
        constexpr int each = 25;
        // The lanes only count their failures. A QVERIFY inside the lambda would return from the
        // lambda alone and not end the test, so the check is made on the test's own thread after
        // the lanes have ended.
        std::atomic<int> failures = 0;
        QList<QThread *> lanes;
        for (int t = 0; t < threads; ++t) {
            // The lane number is captured by value because the loop changes it while the thread
            // runs. The rest is captured by reference, which holds only because the waits below
            // come before the store and the counter go out of scope.
            lanes << QThread::create([&, t] {
                for (int k = 0; k < each; ++k) {
                    RadioRecord r = Sample(QStringLiteral("lane%1").arg(t), QString::number(k), k);
                    if (!store->add(r))
                        ++failures;
                }
            });
            lanes.back()->start();
        }
        for (QThread *lane : lanes) {
            // Gives up after 60 seconds, so lanes that block each other fail the test instead of
            // hanging it. The thread may be deleted only once it has finished.
            QVERIFY(lane->wait(60000));
            delete lane;
        }
        QCOMPARE(failures.load(), 0);
        QCOMPARE(*store->count({}), threads * each);
        // A second program (another store on the same file) sees them all.
        QCOMPARE(SqlRecordStore::Sqlite(file_)->count({}).value_or(-1), qint64(threads * each));
    }

    // A file made by the first version of the schema keeps its records and takes new ones.
    void anOlderSchemaIsBroughtForward()
    {
        {
            // The connection has a name of its own, so it does not replace Qt's default connection
            // and can be removed by that name afterwards.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            db.setDatabaseName(file_);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
            QVERIFY(q.exec("INSERT INTO schema_version (version) VALUES (1)"));
            // Only the first step is run, to match the version 1 recorded above. The two must
            // agree, since the store goes by the recorded version to tell which steps are still to
            // run.
            const QStringList firstStep = RecordSchemaSteps(SqliteDialect()).first();
            for (const QString &statement : firstStep)
                QVERIFY2(q.exec(statement), qPrintable(statement));
            // The columns not named here take their default of an empty text. The time is noon UTC
            // on 1 December 2025 in milliseconds, the value checked at the end.
            QVERIFY(q.exec("INSERT INTO records (time_ms, bench, operation, account, terminal_id, password_written, done) "
                           "VALUES (1764590400000, 'old-bench', 'write-main', 'old', '77', 0, 1)"));
            db.close();
        }
        // The query and the database handle live in the block above so that they are gone by now.
        // Qt warns that the connection is still in use if it is removed while either exists.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        auto store = SqlRecordStore::Sqlite(file_);
        // Asking for the version is the first call on this store, and the file has to be brought
        // forward by the time it answers.
        QCOMPARE(store->schemaVersion().value_or(-1), RecordSchemaVersion());
        RadioRecord fresh = Sample("new", "78", 0);
        const auto added = store->add(fresh);
        QVERIFY2(added, qPrintable(added.why()));
        RecordQuery old;
        old.terminalId = "77";
        const auto found = store->find(old, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(found->size(), 1);
        QCOMPARE(found->first().bench, QStringLiteral("old-bench"));
        QCOMPARE(found->first().time, QDateTime(QDate(2025, 12, 1), QTime(12, 0), Qt::UTC));
        QCOMPARE(*store->count({}), 2);
    }

    // A store of the release before the radios' numbers (schema 2, made by its own steps) keeps
    // every record, each with no number, and takes records with one that are found by it.
    void aStoreWithoutNumbersGainsThemAndKeepsItsRecords()
    {
        const int records = 40;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("release"));
            db.setDatabaseName(file_);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
            QVERIFY(q.exec("INSERT INTO schema_version (version) VALUES (2)"));
            // Steps 0 and 1 make version 2, the number recorded above. Using the real steps keeps
            // the old table true to what such a file holds, provided that steps already in use are
            // not edited.
            const QList<QStringList> steps = RecordSchemaSteps(SqliteDialect());
            for (int step = 0; step < 2; ++step)
                for (const QString &statement : steps[step])
                    QVERIFY2(q.exec(statement), qPrintable(statement));
            // Guards the test itself: if an early step already made the serial column, the rest
            // would pass without any upgrade having taken place.
            QVERIFY(!db.record("records").contains("serial"));
            for (int k = 0; k < records; ++k) {
                q.prepare("INSERT INTO records (uid, time_ms, bench, operation, account, terminal_id, password_written, "
                          "done, job, row_key) VALUES (?, ?, 'old-bench', 'fleet', ?, ?, 1, 1, 'order-6', ?)");
                q.addBindValue(QStringLiteral("uid-%1").arg(k));
                // Each record is one millisecond after the one before, so no two share a time.
                q.addBindValue(qint64(1764590400000) + k);
                q.addBindValue(QStringLiteral("old%1").arg(k));
                q.addBindValue(QString::number(500 + k));
                q.addBindValue(QStringLiteral("第 %1 行").arg(k + 2));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("release"));
        auto store = SqlRecordStore::Sqlite(file_);
        QCOMPARE(store->schemaVersion().value_or(-1), RecordSchemaVersion());
        // A limit of -1 means no limit: all 40 records come back in one call.
        const auto old = store->find({}, 0, -1);
        QVERIFY2(old, qPrintable(old.why()));
        QCOMPARE(old->size(), records);
        for (const RadioRecord &r : *old) {
            QVERIFY(r.serial.isEmpty());
            QCOMPARE(r.bench, QStringLiteral("old-bench"));
            QVERIFY(r.uid.startsWith("uid-"));
        }
        RadioRecord numbered = Sample("new", "78", 0);
        numbered.serial = QStringLiteral("A1000012345601");
        const auto added = store->add(numbered);
        QVERIFY2(added, qPrintable(added.why()));
        RecordQuery bySerial;
        // The blank in front and the small a are deliberate. The search has to bring the number to
        // the form it is kept in before comparing, so that a raw scan finds the record stored as
        // A1000012345601.
        bySerial.serial = QStringLiteral(" a1000012345601");
        const auto found = store->find(bySerial, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(found->size(), 1);
        QCOMPARE(found->first().account, QStringLiteral("new"));
        RecordQuery byText;
        // The free text search looks at the radio's number as well, and finds only the new record
        // because the 40 old ones have none.
        byText.text = QStringLiteral("A1000012345601");
        QCOMPARE(*store->count(byText), 1);
        QCOMPARE(*store->count({}), records + 1);
        // Opened again, the store is as it was: the step ran once.
        store.reset();
        // 40 old records and the one added make 41. Running the step again would fail on a column
        // that already exists, and the count would then give no value.
        QCOMPARE(*SqlRecordStore::Sqlite(file_)->count({}), records + 1);
    }

    // What a record says of how an operation ended, for the outcomes a write can have.
    void aWriteRecordTellsItsOutcome_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("cause");
        // Frames sent do not settle whether the password went out. The refused login and the cable
        // pulled at the login both sent frames, yet neither got as far as the write.
        QTest::addColumn<bool>("framesSent");
        QTest::addColumn<bool>("loggedIn"); // some attempt's login was acknowledged
        QTest::addColumn<bool>("done");
        // In every row this equals loggedIn: once a login was acknowledged, the write may have
        // reached the radio, whatever the outcome. A read-back that differs therefore still counts
        // as a password written, although the operation failed.
        QTest::addColumn<bool>("passwordWritten");
        QTest::addColumn<QString>("portCause");
        QTest::newRow("written") << int(Outcome::Success) << int(PortCause::None) << true << true << true << true << "";
        QTest::newRow("read-back differs") << int(Outcome::Failed) << int(PortCause::None) << true << true << false
                                           << true << "";
        QTest::newRow("login refused") << int(Outcome::LoginRefused) << int(PortCause::None) << true << false << false
                                       << false << "";
        // The first attempt's write went out unacknowledged; the retries' logins were refused.
        QTest::newRow("login refused after a write") << int(Outcome::LoginRefused) << int(PortCause::None) << true
                                                     << true << false << true << "";
        QTest::newRow("port busy, nothing sent") << int(Outcome::PortUnavailable) << int(PortCause::Busy) << false
                                                 << false << false << false << "busy";
        QTest::newRow("cable pulled mid-write") << int(Outcome::PortUnavailable) << int(PortCause::Lost) << true
                                                << true << false << true << "lost";
        // The same outcome and cause as the row before; only the login tells them apart, and with
        // it whether the radio may hold the new password.
        QTest::newRow("cable pulled at the login") << int(Outcome::PortUnavailable) << int(PortCause::Lost) << true
                                                   << false << false << false << "lost";
    }

    void aWriteRecordTellsItsOutcome()
    {
        QFETCH(int, outcome);
        QFETCH(int, cause);
        QFETCH(bool, framesSent);
        QFETCH(bool, loggedIn);
        QFETCH(bool, done);
        QFETCH(bool, passwordWritten);
        QFETCH(QString, portCause);
        // Built by hand instead of by a real transaction, so each row can set outcome, cause and
        // progress freely. The message is there for successes too, to show that a done record
        // leaves it out.
        TransactionResult result;
        result.outcome = Outcome(outcome);
        result.cause = PortCause(cause);
        result.framesSent = framesSent;
        result.loggedIn = loggedIn;
        result.messages.append({{QStringLiteral("the last message"), QString()}, MessageKind::Failure});
        MainSettings written;
        written.ip = {"10", "0", "0", "7"};
        written.account = "acc7";
        written.password = "secret";
        written.phoneOn = true;
        const RadioRecord r = MainWriteRecord("ttyUSB0", written, result);
        QCOMPARE(r.operation, QString(recordop::WriteMain));
        QCOMPARE(r.done, done);
        QCOMPARE(r.passwordWritten, passwordWritten);
        QCOMPARE(r.portCause, portCause);
        QCOMPARE(r.failingPart, done ? QString() : QString("main"));
        QCOMPARE(r.message, done ? QString() : QString("the last message"));
        // What was sent is kept even when it failed: the radio may hold part of it.
        QCOMPARE(r.ip, QString("10.0.0.7"));
        QCOMPARE(r.account, QString("acc7"));
        QCOMPARE(r.phoneSwitch, QString("on"));
    }

    // A read keeps only what a read that succeeded found; a radio holding nothing gives no values.
    void aReadRecordKeepsOnlyWhatWasRead()
    {
        TransactionResult ok;
        ok.outcome = Outcome::Success;
        // A result with nothing set stands for an erased radio. The read itself succeeded, so the
        // record is done, but its values are empty texts, not a made-up address or an "off".
        ReadMainSettingsResult erased;
        RadioRecord r = MainReadRecord("ttyUSB0", erased, ok);
        QVERIFY(r.done);
        QCOMPARE(r.ip, QString());
        QCOMPARE(r.phoneSwitch, QString());
        ReadMainSettingsResult held;
        held.ip = {"1", "2", "3", "4"};
        held.account = "acc";
        held.phoneOn = false;
        // The same values come with a failed outcome here, and the record must drop them: what a
        // failed read left behind is not known to be what the radio holds.
        TransactionResult failed;
        failed.outcome = Outcome::Failed;
        r = MainReadRecord("ttyUSB0", held, failed);
        QVERIFY(!r.done);
        QCOMPARE(r.ip, QString());
        QCOMPARE(r.account, QString());
        r = MainReadRecord("ttyUSB0", held, ok);
        QCOMPARE(r.ip, QString("1.2.3.4"));
        // A switch read as off gives "off", while one not found gives an empty text above. The two
        // must stay apart, or an erased radio would look like one set to off.
        QCOMPARE(r.phoneSwitch, QString("off"));
        QVERIFY(!r.passwordWritten);
    }

    // A program that ends leaves its records in the file's log, not copied in at close (that
    // would wait for the disk again after the outcome was told); the log alone bears them out
    // after a crash, and the next program to prepare a record copies them into the file.
    void recordsLeftInTheLogAreCopiedInByTheNextProgram()
    {
        // Copies the database as another program would find it, with or without its write-ahead
        // log, which SQLite keeps beside the file under the same name plus "-wal". Each copy needs
        // its own folder, since QFile::copy does not make folders and refuses to overwrite a file.
        const auto copyWithout = [this](const QString &folder, bool withLog) {
            QDir().mkpath(dir_.filePath(folder));
            const QString copy = dir_.filePath(folder + "/records.sqlite");
            for (const QString &suffix : withLog ? QStringList{"", "-wal"} : QStringList{""})
                QVERIFY(QFile::copy(file_ + suffix, copy + suffix));
        };
        {
            // The store lives only inside this block, so it is closed before the log is looked at.
            // Otherwise a log that was merely still in use would pass the check.
            auto first = SqlRecordStore::Sqlite(file_);
            first->prepareToAdd();
            for (const QString account : {"a", "b"}) {
                RadioRecord r = Sample(account, "1", 0);
                const auto added = first->add(r);
                QVERIFY2(added, qPrintable(added.why()));
            }
        }
        // SQLite by default copies the log into the file and deletes it when the last connection
        // closes, so a log that still has content shows that this was held back.
        QVERIFY(QFileInfo(file_ + "-wal").size() > 0);
        copyWithout("crashed", true);
        // Without the log this copy would lack whatever had not been copied in. Opened with it,
        // both records are found, as they would be after a crash.
        QCOMPARE(SqlRecordStore::Sqlite(dir_.filePath("crashed/records.sqlite"))->count({}).value_or(-1), 2);

        auto next = SqlRecordStore::Sqlite(file_);
        next->prepareToAdd();
        // Copied while the next store is still open and before it adds anything, so the two
        // records can have reached the file only through its preparation. Leaving the log out of
        // the copy is what proves it.
        copyWithout("file-alone", false);
        QCOMPARE(SqlRecordStore::Sqlite(dir_.filePath("file-alone/records.sqlite"))->count({}).value_or(-1), 2);
        RadioRecord third = Sample("c", "1", 0);
        const auto added2 = next->add(third);
        QVERIFY2(added2, qPrintable(added2.why()));
        next.reset();
        const auto found = SqlRecordStore::Sqlite(file_)->find({}, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        // All three records have the same time, so the order comes from the tie: the one added
        // last is first.
        QCOMPARE(Accounts(*found), (QStringList{"c", "b", "a"}));
    }

    // Each value has names of its own in every form, and the member its kind reads: two alike
    // would keep one value in place of another.
    void eachValueHasNamesOfItsOwn()
    {
        QSet<QString> keys, columns, csvNames, labels;
        // True when the name has not been seen before, and remembers it. A null name passes, since
        // a field may lack a name in some form, and several may lack the same one without
        // clashing.
        const auto once = [](QSet<QString> &seen, const char *name) {
            if (!name)
                return true;
            const QString text = QString::fromUtf8(name);
            const bool fresh = !seen.contains(text);
            seen.insert(text);
            return fresh;
        };
        for (const RecordField &f : RecordFields()) {
            QVERIFY2(once(keys, f.key) && once(columns, f.column) && once(csvNames, f.csvName) && once(labels, f.label),
                     f.key);
            QVERIFY2(f.english, f.key);
            // Exactly the fields of the text kind have a text member, and exactly the flags a flag
            // member. A field of neither kind has both null, so code must look at the kind before
            // using either.
            QCOMPARE(f.text != nullptr, f.kind == RecordFieldKind::Text);
            QCOMPARE(f.flag != nullptr, f.kind == RecordFieldKind::Flag);
            if (f.kind == RecordFieldKind::Flag)
                QVERIFY2(f.csvWords.yes && f.csvWords.no && f.shownWords.yes && f.shownWords.no, f.key);
            // A place of 0 means the field is not shown, so only the shown ones need a label.
            if (f.shownAt > 0)
                QVERIFY2(f.label, f.key);
            // Compares addresses: the lookup has to return the entry of the table itself, not a
            // copy or another field that shares the key.
            QCOMPARE(RecordFieldNamed(f.key), &f);
        }
        // The shown fields must come sorted, with places 1, 2, 3 and so on without a gap or a
        // repeat. Giving a new field a place in the middle means moving up those after it.
        QList<int> places;
        for (const RecordField &f : ShownRecordFields())
            places << f.shownAt;
        QList<int> counted(places.size());
        std::iota(counted.begin(), counted.end(), 1);
        QCOMPARE(places, counted);
    }

    // The names a record's values are kept and exported by: the spool's lines, a file of
    // `xiema-cli records --json` and the CSV a spreadsheet reads are read by other programs and
    // by later releases of this one.
    void theExportedNamesStayAsTheyWere()
    {
        const RadioRecord r = EveryValue();
        // The exported time is in the zone of the machine that runs the test, so the expected text
        // is worked out here and filled in below instead of being written out.
        const QString time = LocalTimeText(r.time);
        // Qt writes the keys of a JSON object in sorted order, so the expected text is
        // alphabetical and does not depend on the order of the fields in the table.
        const QByteArray json = QJsonDocument(RecordJson(r)).toJson(QJsonDocument::Compact);
        QCOMPARE(QString::fromUtf8(json),
                 QStringLiteral("{\"account\":\"acc-9\",\"apnName\":\"cmnet\",\"bench\":\"柜台1\","
                                "\"done\":false,\"failingPart\":\"gps\",\"gpsAddress\":\"gps.example.cn\","
                                "\"gpsPort\":\"9000\",\"id\":42,\"ip\":\"10.1.2.3\",\"job\":\"order-7\","
                                "\"message\":\"写入失败!\",\"operation\":\"write-gps\",\"operator\":\"dealer\","
                                "\"passwordWritten\":true,\"phoneSwitch\":\"off\",\"port\":\"ttyUSB3\","
                                "\"portCause\":\"busy\",\"row\":\"第 5 行\",\"serial\":\"A1000012345601\","
                                "\"source\":\"cli\",\"terminalId\":\"5081\",\"terminalPhone\":\"13800000000\","
                                "\"time\":\"%1\",\"uid\":\"uid-every\"}")
                     .arg(time));
        // The way back has to restore every value, the id and the milliseconds among them, since
        // the lines are read again as records.
        QCOMPARE(AllValues(RecordFromJson(QJsonDocument::fromJson(json).object())), AllValues(r));
        // A record not stored yet has no number to name.
        RadioRecord unstored = r;
        unstored.id = 0;
        QVERIFY(!RecordJson(unstored).contains("id"));

        const QByteArray csv = RecordsCsv({r});
        // The three bytes are the UTF-8 byte order mark, by which a spreadsheet recognises the
        // Chinese text. They are skipped before the rest is compared.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // Here the order of the columns matters, unlike in the JSON. The id and uid are left out,
        // and the done flag appears as "outcome" with the words done and failed.
        QCOMPARE(QString::fromUtf8(csv.mid(3)),
                 QStringLiteral("time,bench,operator,port,operation,source,account,terminalId,ip,phoneSwitch,"
                                "apnName,gpsAddress,gpsPort,terminalPhone,passwordWritten,outcome,message,failingPart,"
                                "portCause,job,row,serial\r\n"
                                "%1,柜台1,dealer,ttyUSB3,write-gps,cli,acc-9,5081,10.1.2.3,off,cmnet,gps.example.cn,9000,"
                                "13800000000,yes,failed,写入失败!,gps,busy,order-7,第 5 行,A1000012345601\r\n")
                     .arg(time));
        RadioRecord succeeded = r;
        succeeded.done = true;
        succeeded.passwordWritten = false;
        // Cells 14 and 15, counted from 0, are passwordWritten and outcome. The record above had
        // yes and failed, so this covers the other word of each.
        const QStringList cells = RecordCsvCells(succeeded);
        QCOMPARE(cells.mid(14, 2), (QStringList{"no", "done"}));
    }

    // The table as the first release made it: a file of that release, or a server's table shared
    // with benches of that release, is read and written with these columns.
    void theTableStaysAsItWas()
    {
        // The text columns default to an empty text, so a program that leaves one out can still
        // insert a row. The time and the two flags have no default and must be given. The uid and
        // serial columns are not here because they do not belong to the first table.
        const QString columns = QStringLiteral(
            "time_ms BIGINT NOT NULL, bench TEXT NOT NULL DEFAULT '', operator_name TEXT NOT NULL DEFAULT '', "
            "port TEXT NOT NULL DEFAULT '', operation TEXT NOT NULL DEFAULT '', source TEXT NOT NULL DEFAULT '', "
            "account TEXT NOT NULL DEFAULT '', terminal_id TEXT NOT NULL DEFAULT '', ip TEXT NOT NULL DEFAULT '', "
            "phone_switch TEXT NOT NULL DEFAULT '', apn_name TEXT NOT NULL DEFAULT '', "
            "gps_address TEXT NOT NULL DEFAULT '', gps_port TEXT NOT NULL DEFAULT '', "
            "terminal_phone TEXT NOT NULL DEFAULT '', password_written INTEGER NOT NULL, done INTEGER NOT NULL, "
            "message TEXT NOT NULL DEFAULT '', failing_part TEXT NOT NULL DEFAULT '', "
            "port_cause TEXT NOT NULL DEFAULT '', job TEXT NOT NULL DEFAULT '', row_key TEXT NOT NULL DEFAULT ''");
        // Compared to the letter, so a field added to this statement instead of to a new step
        // fails. Files already made would not get such a column.
        QCOMPARE(RecordSchemaSteps(SqliteDialect()).first().first(),
                 QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, ") + columns + u')');
        // Only the id column differs between the two databases; the other columns must be the same
        // in both.
        QCOMPARE(RecordSchemaSteps(PostgresDialect()).first().first(),
                 QStringLiteral("CREATE TABLE records (id BIGSERIAL PRIMARY KEY, ") + columns + u')');
    }

    // Each value in its own column, both ways: a row written by another program (a bench of an
    // older release) reads back into the right values, and a record stored here reads right there.
    void eachValueKeepsItsColumn()
    {
        auto store = SqlRecordStore::Sqlite(file_);
        // Opened before the other connection comes in, because it is the store that makes the
        // table the row is inserted into.
        const auto opened = store->open();
        QVERIFY2(opened, qPrintable(opened.why()));
        const RadioRecord r = EveryValue();
        // This list and the one below go by position: the value at index k belongs to the column
        // at index k. They are written out by hand instead of taken from the field table, so that
        // a wrong column name there cannot agree with itself.
        const QStringList columns{"uid",        "time_ms",     "bench",         "operator_name", "port",
                                  "operation",  "source",      "account",       "terminal_id",   "ip",
                                  "phone_switch", "apn_name",  "gps_address",   "gps_port",      "terminal_phone",
                                  "password_written", "done",  "message",       "failing_part",  "port_cause",
                                  "job",        "row_key",     "serial"};
        const QVariantList values{r.uid,         r.time.toMSecsSinceEpoch(), r.bench,     r.operatorName, r.port,
                                  r.operation,   r.source,      r.account,     r.terminalId,  r.ip,
                                  r.phoneSwitch, r.apnName,     r.gpsAddress,  r.gpsPort,     r.terminalPhone,
                                  1,             0,             r.message,     r.failingPart, r.portCause,
                                  r.job,         r.row,         r.serial};
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(file_);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QStringList marks;
            for (qsizetype k = 0; k < columns.size(); ++k)
                marks << QStringLiteral("?");
            // The id is set to 42, the one EveryValue() has, so that the row read back can be
            // compared whole, id included.
            q.prepare(QStringLiteral("INSERT INTO records (id, %1) VALUES (42, %2)")
                          .arg(columns.join(QStringLiteral(", ")), marks.join(u',')));
            for (const QVariant &value : values)
                q.addBindValue(value);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // Ends the statement so that it holds no lock on the file when the connection closes
            // and the store reads.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const auto found = store->find({}, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(found->size(), 1);
        QCOMPARE(AllValues(found->first()), AllValues(r));

        // The row inserted above already has this record's uid, and add() would take the same uid
        // for the same record and store nothing. Hence a new uid, and an id of 0 as for a record
        // not stored yet.
        RadioRecord stored = r;
        stored.id = 0;
        stored.uid = QStringLiteral("uid-stored");
        const auto added = store->add(stored);
        QVERIFY2(added, qPrintable(added.why()));
        // Closes the store first, so the other connection reads what is in the file and not
        // something the store still holds.
        store.reset();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(file_);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM records WHERE uid = 'uid-stored'")
                               .arg(columns.join(QStringLiteral(", ")))));
            QVERIFY(q.next());
            QVariantList got;
            for (qsizetype k = 0; k < columns.size(); ++k)
                got << q.value(int(k));
            QVariantList want = values;
            want[0] = stored.uid;
            // Compared as text because the database may give back an integer of another type than
            // the one in the list, such as 64 bits for the 1 of password_written.
            for (qsizetype k = 0; k < columns.size(); ++k)
                QCOMPARE(got[k].toString(), want[k].toString());
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // A plain file sits where the folder should be, so the folder cannot be made. Making the store
    // does not fail; the error comes with the first add, as a reason to show the user, and where()
    // still tells which path was meant.
    void aFolderThatCannotHoldTheFileSaysWhy()
    {
        QFile blocker(dir_.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto store = SqlRecordStore::Sqlite(dir_.filePath("not-a-folder/records.sqlite"));
        RadioRecord r = Sample("a", "1", 0);
        const auto added = store->add(r);
        QVERIFY(!added);
        QVERIFY(!added.why().isEmpty());
        QVERIFY(store->where().endsWith("not-a-folder/records.sqlite"));
    }

private:
    // One folder serves all the tests, as Qt Test runs them on a single object. It is deleted with
    // everything in it when that object goes.
    QTemporaryDir dir_;
    QString file_;
    // Goes up by one for every init(), which gives records-1.sqlite, records-2.sqlite and so on.
    // It must not be reset between tests, or a later one would open an earlier one's file.
    int files_ = 0;
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "test_record_store.moc"
