// Records on a real PostgreSQL server the test starts itself: the same store as the SQLite file
// over QPSQL, its schema made once however many benches start at once, and records that wait in
// the local spool while the server is away.
#include "support/postgres_server.h"
#include "records/record_keeper.h"
#include "records/server_record_store.h"
#include "records/sql_record_store.h"

#include <QThread>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

RadioRecord WriteRecord(const QString &account, const QString &id)
{
    RadioRecord r;
    r.port = "ttyUSB0";
    r.operation = recordop::WriteMain;
    r.account = account;
    r.terminalId = id;
    r.ip = "10.0.0.1";
    r.passwordWritten = true;
    r.done = true;
    return r;
}

} // namespace

class ServerRecordsTest : public QObject {
    Q_OBJECT

    PostgresServer server;

    ServerAddress Address() const
    {
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        return *address;
    }

private slots:
    void initTestCase()
    {
        if (!PostgresServer::available())
            QSKIP(qPrintable(PostgresServer::absence()));
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
    }

    // Four benches opening the empty server at once: one schema, every record stored, each found
    // by account and terminal ID; a record added twice (merged from a spool again) is kept once.
    void benchesShareOneSchemaAndTheirRecords()
    {
        constexpr int benches = 4;
        std::vector<std::unique_ptr<RecordStore>> stores(benches);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int b = 0; b < benches; ++b) {
            threads.emplace_back(QThread::create([&, b] { stores[size_t(b)] = ServerRecordStore(Address()); }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        for (int b = 0; b < benches; ++b) {
            QCOMPARE(stores[size_t(b)]->where(), server.url());
            RadioRecord r = WriteRecord(QStringLiteral("acc%1").arg(b), QString::number(b));
            r.uid = QStringLiteral("uid-%1").arg(b);
            r.time = QDateTime::currentDateTimeUtc();
            r.bench = QStringLiteral("bench-%1").arg(b);
            const auto added = stores[size_t(b)]->add(r);
            QVERIFY2(added, qPrintable(added.why()));
            QVERIFY(r.id > 0);
        }
        RadioRecord again = WriteRecord("acc0", "0");
        again.uid = "uid-0";
        again.time = QDateTime::currentDateTimeUtc();
        const auto added2 = stores[1]->add(again);
        QVERIFY2(added2, qPrintable(added2.why()));
        QCOMPARE(stores[2]->count({}).value_or(-1), qint64(benches));
        const auto versions = server.sql("SELECT count(*), max(version) FROM schema_version");
        QVERIFY(versions);
        QCOMPARE(*versions, QStringLiteral("1|%1").arg(RecordSchemaVersion()));

        RecordQuery byAccount;
        byAccount.account = "acc2";
        const auto found = stores[0]->find(byAccount, 0, 10);
        QVERIFY2(found, qPrintable(found.why()));
        QCOMPARE(found->size(), 1);
        QCOMPARE(found->first().bench, QString("bench-2"));
        QCOMPARE(found->first().terminalId, QString("2"));
        QVERIFY(found->first().passwordWritten);
        RecordQuery byId;
        byId.terminalId = "3";
        QCOMPARE(stores[0]->count(byId).value_or(-1), qint64(1));
    }

    // While the server is away the operations go on: their records wait in the local spool, the
    // operator is told once, and the first record after the server is back brings them all in.
    void recordsWaitInTheSpoolWhileTheServerIsAway()
    {
        QTemporaryDir dir;
        RecordKeeper keeper(ServerRecordStore(Address()), dir.filePath("records.spool"), {"bench-x", "op", "cli"});
        QStringList told;
        connect(&keeper, &RecordKeeper::trouble, this, [&](const RecordTrouble &t) { told << TroubleText(t); });
        QVERIFY(keeper.record(WriteRecord("spool1", "11")));
        QVERIFY(server.stop());
        QVERIFY(keeper.record(WriteRecord("spool2", "12")));
        QVERIFY(keeper.record(WriteRecord("spool3", "13")));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(server.url()), qPrintable(told.first()));
        QVERIFY(!told.first().contains(PostgresServer::Password));
        QVERIFY(QFileInfo(dir.filePath("records.spool")).size() > 0);

        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QVERIFY(keeper.record(WriteRecord("spool4", "14")));
        QCOMPARE(told.size(), 1);
        const auto found = keeper.store().find({}, 0, 100);
        QVERIFY2(found, qPrintable(found.why()));
        QStringList accounts;
        for (const RadioRecord &r : *found)
            if (r.bench == "bench-x")
                accounts << r.account;
        std::sort(accounts.begin(), accounts.end());
        QCOMPARE(accounts, QStringList({"spool1", "spool2", "spool3", "spool4"}));
    }

    // After a restart of the server the first record is stored on a new connection, not spooled
    // for the stale one.
    void aStaleConnectionIsTriedAgainBeforeTheSpool()
    {
        QTemporaryDir dir;
        RecordKeeper keeper(ServerRecordStore(Address()), dir.filePath("records.spool"), {"bench-s", "op", "cli"});
        QStringList told;
        connect(&keeper, &RecordKeeper::trouble, this, [&](const RecordTrouble &t) { told << TroubleText(t); });
        QVERIFY(keeper.record(WriteRecord("stale1", "21")));
        QVERIFY(server.stop());
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QVERIFY(keeper.record(WriteRecord("stale2", "22")));
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        QVERIFY(!QFileInfo(dir.filePath("records.spool")).exists() || QFileInfo(dir.filePath("records.spool")).size() == 0);
    }

    // A server set wrongly keeps the records in the spool, saying why, and never shows a password.
    void aServerSetWronglyIsSaid()
    {
        QTemporaryDir folder;
        ServerSettings settings;
        settings.database = QStringLiteral("postgresql://xiema:hunter2@127.0.0.1/xiema");
        const std::unique_ptr<RecordStore> store =
            UserRecordStore({folder.filePath("records.sqlite"), folder.filePath("records.spool")}, settings);
        RadioRecord r = WriteRecord("acc", "1");
        const auto added = store->add(r);
        QVERIFY(!added);
        const QString error = added.why();
        QVERIFY2(error.contains("must not hold a password") && !error.contains("hunter2"), qPrintable(error));
        QVERIFY(!store->where().contains("hunter2"));
    }
};

QTEST_GUILESS_MAIN(ServerRecordsTest)
#include "test_server_records.moc"
