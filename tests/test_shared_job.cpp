// Shared fleet jobs on a real PostgreSQL server started by the test: the server's address from the
// settings, claims that only one bench can win, rows held until released, a server that goes away.
#include "configuration/read_configuration.h"
#include "cli/batch_status.h"
#include "cli/cli_internal.h"
#include "fleet/fleet_run.h"
#include "fleet/fleet_types.h"
#include "radio/messages.h"
#include "shared_store/pg_shared_job_store.h"
#include "support/posing_server.h"
#include "support/postgres_server.h"
#include "support/radio_fixture.h"
#include "own_records.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"
#include "shared_store/server_connection.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>

using namespace xiema;
using namespace xiema::test;

Q_DECLARE_METATYPE(PosingServer::Tls)
Q_DECLARE_METATYPE(PosingServer::Asks)

class SharedJobTest : public QObject {
    Q_OBJECT

    PostgresServer server;
    PostgresServer tlsServer;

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
        const auto tlsServerStarted = tlsServer.start();
        QVERIFY2(tlsServerStarted, qPrintable(tlsServerStarted.why()));
    }

    void serverUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::addColumn<QString>("why");
        QTest::newRow("full") << "postgresql://fleet@db.example:6543/records" << "postgresql://fleet@db.example:6543/records" << "";
        QTest::newRow("default port") << "postgres://fleet@10.0.0.9/records" << "postgresql://fleet@10.0.0.9:5432/records" << "";
        QTest::newRow("password") << "postgresql://fleet:hunter2@db.example:6543/records" << "" << "password";
        QTest::newRow("empty password") << "postgresql://fleet:@db.example/records" << "" << "password";
        QTest::newRow("password option") << "postgresql://fleet@db.example/records?password=hunter2" << "" << "password";
        QTest::newRow("other scheme") << "mysql://fleet@db.example/records" << "" << "expected";
        QTest::newRow("no database") << "postgresql://fleet@db.example:6543/" << "" << "missing";
        QTest::newRow("no user") << "postgresql://db.example:6543/records" << "" << "missing";
    }

    // A password never sits in the settings in clear, nor shows in what is said about the URL.
    void serverUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QFETCH(QString, why);
        const auto address = ParseServerUrl(url);
        const QString error = address.why();
        if (shown.isEmpty()) {
            QVERIFY(!address);
            QVERIFY2(error.contains(why), qPrintable(error));
            QVERIFY2(!error.contains("hunter2"), qPrintable(error));
        } else {
            QVERIFY2(address, qPrintable(error));
            QCOMPARE(address->display(), shown);
        }
    }

    // A row goes from free to held by one bench; then done for good, or free again when nothing
    // reached the radio, or held with why until an operator releases it.
    void aRowsLife()
    {
        PgSharedJobStore store(Address());
        QString error;
        const QString job = "life";
        QCOMPARE(store.claim(job, "row1", "bench-a", "writing on ttyUSB0", &error), ClaimAnswer::Claimed);
        QCOMPARE(store.claim(job, "row1", "bench-b", "writing on ttyUSB3", &error), ClaimAnswer::Held);
        // The same name on another job is another row.
        QCOMPARE(store.claim("other", "row1", "bench-b", {}, &error), ClaimAnswer::Claimed);
        HeldRow holder;
        QCOMPARE(store.state(job, "row1", &holder, &error), SharedRowState::Held);
        QCOMPARE(holder.bench, QString("bench-a"));
        QCOMPARE(holder.note, QString("writing on ttyUSB0"));
        QVERIFY(qAbs(holder.since.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        QVERIFY2(store.finish(job, "row1", "bench-a", false, &error), qPrintable(error));
        QCOMPARE(store.state(job, "row1", nullptr, &error), SharedRowState::Free);
        QCOMPARE(store.claim(job, "row1", "bench-b", {}, &error), ClaimAnswer::Claimed);
        QVERIFY(store.finish(job, "row1", "bench-b", true, &error));
        QCOMPARE(store.claim(job, "row1", "bench-a", {}, &error), ClaimAnswer::Done);
        QVERIFY(!store.release(job, "row1", &error));
        QVERIFY2(error.contains("not held"), qPrintable(error));

        QCOMPARE(store.claim(job, "row2", "bench-a", "writing on ttyUSB0", &error), ClaimAnswer::Claimed);
        QVERIFY(store.keepHeld(job, "row2", "bench-a", "failed on ttyUSB0: verification", &error));
        const auto held = store.held(job, &error);
        QVERIFY2(held, qPrintable(error));
        QCOMPARE(held->size(), 1);
        QCOMPARE(held->first().row, QString("row2"));
        QCOMPARE(held->first().bench, QString("bench-a"));
        QCOMPARE(held->first().note, QString("failed on ttyUSB0: verification"));
        QVERIFY(store.release(job, "row2", &error));
        QCOMPARE(store.held(job, &error)->size(), 0);
        QCOMPARE(store.claim(job, "row2", "bench-b", {}, &error), ClaimAnswer::Claimed);
    }

    // Each bench's share is its rows done, in one query: held rows and radio numbers are no
    // share, a row done by another bench after a release counts for that bench, another job
    // counts apart.
    void eachBenchsRowsDone()
    {
        PgSharedJobStore store(Address());
        QString error;
        const QString job = "shares";
        QCOMPARE(store.doneByBench(job, &error), std::optional<QList<BenchDone>>(QList<BenchDone>{}));
        const auto doneBy = [&](const QString &row, const QString &bench) {
            QCOMPARE(store.claim(job, row, bench, {}, &error), ClaimAnswer::Claimed);
            QVERIFY2(store.finish(job, row, bench, true, &error), qPrintable(error));
        };
        doneBy("row1", "bench-a");
        doneBy("row2", "win-bench");
        doneBy("row3", "win-bench");
        doneBy(NumberRowPrefix + "SN001", "bench-a");
        QCOMPARE(store.claim(job, "row4", "bench-a", "writing on ttyUSB0", &error), ClaimAnswer::Claimed);
        QCOMPARE(store.claim(job, "row5", "bench-a", "writing on ttyUSB0", &error), ClaimAnswer::Claimed);
        QVERIFY(store.keepHeld(job, "row5", "bench-a", "failed on ttyUSB0: verification", &error));
        QVERIFY(store.release(job, "row5", &error));
        doneBy("row5", "bench-b");
        QCOMPARE(store.claim("other-shares", "row6", "bench-a", {}, &error), ClaimAnswer::Claimed);
        QVERIFY(store.finish("other-shares", "row6", "bench-a", true, &error));

        const auto shares = store.doneByBench(job, &error);
        QVERIFY2(shares, qPrintable(error));
        QCOMPARE(*shares, (QList<BenchDone>{{"win-bench", 2}, {"bench-a", 1}, {"bench-b", 1}}));
        QCOMPARE(*store.doneByBench("other-shares", &error), (QList<BenchDone>{{"bench-a", 1}}));
    }

    // A bench ends only its own claim: a row released and claimed by another bench meanwhile stays
    // held by that bench whatever the first bench says of it; the operator's release frees any.
    void aBenchEndsOnlyItsOwnClaim()
    {
        PgSharedJobStore store(Address());
        QString error;
        const QString job = "own";
        QCOMPARE(store.claim(job, "row1", "bench-a", "writing on ttyUSB0", &error), ClaimAnswer::Claimed);
        QVERIFY2(store.release(job, "row1", &error), qPrintable(error));
        QCOMPARE(store.claim(job, "row1", "bench-b", "writing on ttyUSB3", &error), ClaimAnswer::Claimed);

        QVERIFY2(store.finish(job, "row1", "bench-a", false, &error), qPrintable(error));
        QVERIFY2(store.keepHeld(job, "row1", "bench-a", "failed on ttyUSB0: verification", &error), qPrintable(error));
        HeldRow holder;
        QCOMPARE(store.state(job, "row1", &holder, &error), SharedRowState::Held);
        QCOMPARE(holder.bench, QString("bench-b"));
        QCOMPARE(holder.note, QString("writing on ttyUSB3"));
        QCOMPARE(store.claim(job, "row1", "bench-a", {}, &error), ClaimAnswer::Held);

        QVERIFY2(store.release(job, "row1", &error), qPrintable(error));
        QCOMPARE(store.state(job, "row1", nullptr, &error), SharedRowState::Free);
    }

    // Eight benches at once, each trying every row: each row is won by exactly one.
    void racingBenchesWinEachRowOnce()
    {
        constexpr int benches = 8;
        constexpr int rows = 30;
        PgSharedJobStore store(Address());
        std::mutex mutex;
        QMap<QString, QStringList> winners;
        QStringList errors;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int b = 0; b < benches; ++b) {
            threads.emplace_back(QThread::create([&, b] {
                const QString bench = QStringLiteral("bench-%1").arg(b);
                for (int r = 0; r < rows; ++r) {
                    const QString row = QStringLiteral("row%1").arg(r);
                    QString error;
                    const ClaimAnswer answer = store.claim("race", row, bench, {}, &error);
                    std::lock_guard lock(mutex);
                    if (answer == ClaimAnswer::Claimed)
                        winners[row] << bench;
                    else if (answer != ClaimAnswer::Held)
                        errors << error;
                }
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(120000));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(winners.size(), rows);
        for (auto it = winners.begin(); it != winners.end(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key() + ": " + it.value().join(',')));
    }

    // A bench keeps one connection whatever its lanes ask, and a server restarted between two
    // calls costs nothing but a new connection: the stale one's first statement is tried again.
    void oneConnectionPerBenchOpenedAgainWhenLost()
    {
        PgSharedJobStore store(Address());
        std::vector<std::unique_ptr<QThread>> lanes;
        std::atomic<int> claimed{0};
        for (int lane = 0; lane < 8; ++lane) {
            lanes.emplace_back(QThread::create([&, lane] {
                for (int r = 0; r < 25; ++r) {
                    QString error;
                    if (store.claim("one", QStringLiteral("row%1-%2").arg(lane).arg(r), "bench-a", {}, &error)
                        == ClaimAnswer::Claimed)
                        ++claimed;
                }
            }));
            lanes.back()->start();
        }
        for (auto &lane : lanes)
            QVERIFY(lane->wait(120000));
        QCOMPARE(claimed.load(), 200);
        QCOMPARE(store.connectionsOpened(), 1);

        QString error;
        QVERIFY(server.stop());
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QCOMPARE(store.claim("one", "after", "bench-a", {}, &error), ClaimAnswer::Claimed);
        QCOMPARE(store.connectionsOpened(), 2);
        const auto rows = store.rows("one", {}, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 201);
    }

    // Every connection carries the server's time limits, and a statement that waits on the server
    // (here for a lock another session never lets go of) fails within seconds instead of hanging.
    void aServerThatDoesNotAnswerFailsTheCall()
    {
        const QString password = *ReadServerPassword(server.passwordFile());
        ServerConnection session(Address(), password);
        QString error;
        const auto opened = session.open();
        QVERIFY2(opened, qPrintable(opened.why()));
        QSqlQuery show(session.database());
        for (const char *setting : {"statement_timeout", "lock_timeout"}) {
            QVERIFY(show.exec(QStringLiteral("SHOW %1").arg(setting)));
            QVERIFY(show.next());
            QCOMPARE(show.value(0).toString(), QString("10s"));
        }

        PgSharedJobStore store(Address());
        QCOMPARE(store.claim("stuck", "row0", "bench-a", {}, &error), ClaimAnswer::Claimed);
        ServerConnection holder(Address(), password);
        const auto holding = holder.open();
        QVERIFY2(holding, qPrintable(holding.why()));
        QVERIFY(holder.database().transaction());
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec("LOCK TABLE xiema_shared_rows IN ACCESS EXCLUSIVE MODE"));

        ClaimAnswer answer = ClaimAnswer::Claimed;
        QString why;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QThread> asking(QThread::create([&] { answer = store.claim("stuck", "row1", "bench-a", {}, &why); }));
        asking->start();
        const bool ended = asking->wait(60000);
        const qint64 took = clock.elapsed();
        holder.database().rollback();
        if (!ended)
            asking->wait();
        QVERIFY2(ended, "a claim waited a minute on a locked table");
        QCOMPARE(answer, ClaimAnswer::Unreachable);
        QVERIFY2(why.contains(server.url()), qPrintable(why));
        // Given up by the server's lock timeout, not by anything sooner.
        QVERIFY2(took >= 9000 && took < 40000, qPrintable(QString::number(took)));
        QCOMPARE(store.claim("stuck", "row1", "bench-a", {}, &error), ClaimAnswer::Claimed);
    }

    // A row another bench held when this bench came to it, then released by the operator: asked
    // again, it is no longer "held elsewhere" and this bench writes it.
    void aRowFreedElsewhereIsWrittenHere()
    {
        RadioBench radios(1, QStringLiteral("freed"), RadioBench::Started, RadioBench::Erased);
        QTemporaryDir dir;
        FleetJob job;
        job.account = QStringLiteral("fr01");
        job.key = FleetRowKey(job.account, {});
        job.line = 2;
        MainSettings main;
        main.ip = {"10", "0", "0", "9"};
        main.account = job.account;
        main.password = QStringLiteral("pw01");
        main.phoneOn = true;
        job.main = main;
        auto shared = std::make_shared<PgSharedJobStore>(Address());
        QString error;
        QCOMPARE(shared->claim("freed", job.key, "bench-b", "writing on ttyUSB5", &error), ClaimAnswer::Claimed);

        OwnRecords records;
        FleetRun run({job}, radios.ports, QStringLiteral("580937"), dir.filePath("report.csv"), records.keeper);
        run.shareJob({shared, QStringLiteral("freed"), QStringLiteral("bench-a"), dir.filePath("shared-ends.jsonl")});
        QVERIFY(run.startLane(0));
        QTRY_VERIFY_WITH_TIMEOUT(run.rowElsewhere(0), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(run.heldElsewhere(), QList<int>{0});
        QVERIFY(!run.startLane(0)); // nothing this bench may write

        QVERIFY2(shared->release("freed", job.key, &error), qPrintable(error));
        run.recheckElsewhere();
        QVERIFY(!run.rowElsewhere(0));
        QVERIFY(run.heldElsewhere().isEmpty());
        QCOMPARE(run.rowStatus(0), RowStatus::Pending);
        QVERIFY2(run.rowMessage(0).isEmpty(), qPrintable(run.rowMessage(0)));
        QVERIFY(run.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(run.totals().done, 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!run.laneBusy(0), 30000);
        QCOMPARE(radios.radios.front()->Memory().mid(0x21, 4), QByteArray("fr01"));
        QCOMPARE(shared->state("freed", job.key, nullptr, &error), SharedRowState::Done);
    }

    // A radio's number used at one bench of a shared job is refused at every other one, before
    // any frame; the same number is the other bench's own again while it has not written it.
    void aNumberUsedAtAnotherBenchIsRefused()
    {
        RadioBench radios(2, QStringLiteral("numbered"), RadioBench::Started, RadioBench::Erased);
        QTemporaryDir dir;
        QList<FleetJob> jobs;
        for (int k = 1; k <= 2; ++k) {
            FleetJob job;
            job.account = QStringLiteral("nb0%1").arg(k);
            job.key = FleetRowKey(job.account, {});
            job.line = k + 1;
            MainSettings main;
            main.ip = {"10", "0", "0", "9"};
            main.account = job.account;
            main.password = QStringLiteral("pw0%1").arg(k);
            job.main = main;
            jobs << job;
        }
        auto shared = std::make_shared<PgSharedJobStore>(Address());
        OwnRecords recordsA, recordsB;
        FleetRun a(jobs, {radios.ports[0]}, QStringLiteral("580937"), dir.filePath("a.csv"), recordsA.keeper);
        FleetRun b(jobs, {radios.ports[1]}, QStringLiteral("580937"), dir.filePath("b.csv"), recordsB.keeper);
        a.shareJob({shared, QStringLiteral("numbers"), QStringLiteral("bench-a"), dir.filePath("shared-ends.jsonl")});
        b.shareJob({shared, QStringLiteral("numbers"), QStringLiteral("bench-b"), dir.filePath("shared-ends.jsonl")});
        a.requireNumbers(true);
        b.requireNumbers(true);
        QVERIFY(!a.startLane(0)); // no number, no start
        Message why;
        QVERIFY2(a.scan(0, QStringLiteral("sn-shared-01"), &why), qPrintable(why.en));
        // Scanned at A: B refuses it at once, while A writes.
        QVERIFY(!b.scan(0, QStringLiteral("SN-SHARED-01"), &why));
        QVERIFY2(why.en.contains("bench-a"), qPrintable(why.en));
        QTRY_COMPARE_WITH_TIMEOUT(a.totals().done, 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!a.laneBusy(0), 30000);
        QCOMPARE(a.job(0).serial, QStringLiteral("SN-SHARED-01"));
        QVERIFY(!b.scan(0, QStringLiteral("SN-SHARED-01"), &why));
        QVERIFY2(why.en.contains("bench-a"), qPrintable(why.en));
        QVERIFY(radios.radios[1]->Frames().isEmpty());
        QString error;
        QCOMPARE(shared->state("numbers", "serial:SN-SHARED-01", nullptr, &error), SharedRowState::Done);
        // Another number goes through at B, onto the row A left: the number follows the radio.
        QVERIFY2(b.scan(0, QStringLiteral("SN-SHARED-02"), &why), qPrintable(why.en));
        QTRY_COMPARE_WITH_TIMEOUT(b.rowStatus(1), RowStatus::Done, 60000);
        QCOMPARE(b.doneElsewhere(), 1);
        QCOMPARE(b.job(1).serial, QStringLiteral("SN-SHARED-02"));
        QCOMPARE(radios.radios[1]->Memory().mid(0x21, 4), QByteArray("nb02"));
        QTRY_VERIFY_WITH_TIMEOUT(!b.laneBusy(0), 30000);
    }

    // Each bench's share as rows finish, as the server counts them, however often it is asked:
    // bench A writes one row, then win-bench two on its two radios; both benches say the same,
    // each from its own side, in the windows' words and on the status line.
    void eachBenchsShareAsRowsFinish()
    {
        RadioBench radios(3, QStringLiteral("shares"), RadioBench::Started, RadioBench::Erased);
        QTemporaryDir dir;
        QList<FleetJob> jobs;
        for (int k = 1; k <= 3; ++k) {
            FleetJob job;
            job.account = QStringLiteral("bs0%1").arg(k);
            job.key = FleetRowKey(job.account, {});
            job.line = k + 1;
            MainSettings main;
            main.ip = {"10", "0", "0", "9"};
            main.account = job.account;
            main.password = QStringLiteral("pw0%1").arg(k);
            job.main = main;
            jobs << job;
        }
        auto shared = std::make_shared<PgSharedJobStore>(Address());
        OwnRecords recordsA, recordsB;
        FleetRun a(jobs, {radios.ports[0]}, QStringLiteral("580937"), dir.filePath("a.csv"), recordsA.keeper);
        FleetRun b(jobs, {radios.ports[1], radios.ports[2]}, QStringLiteral("580937"), dir.filePath("b.csv"),
                   recordsB.keeper);
        a.shareJob({shared, QStringLiteral("bench-shares"), QStringLiteral("bench-a"), dir.filePath("shared-ends.jsonl")});
        b.shareJob({shared, QStringLiteral("bench-shares"), QStringLiteral("win-bench"), dir.filePath("shared-ends.jsonl")});
        const auto asked = [](FleetRun &run) {
            run.askBenchShares();
            return run.benchShares();
        };

        QVERIFY(a.startLane(0));
        QTRY_COMPARE_WITH_TIMEOUT(a.totals().done, 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!a.laneBusy(0), 30000);
        const QList<BenchDone> first{{"bench-a", 1}};
        QTRY_COMPARE_WITH_TIMEOUT(asked(a), first, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(asked(b), first, 30000);
        QCOMPARE(BenchSharesText(b.benchShares(), "win-bench"), QStringLiteral("本机 0 · bench-a 1"));

        QCOMPARE(b.startAll(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(b.totals().done, 3, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!b.busy(), 30000);
        const QList<BenchDone> both{{"win-bench", 2}, {"bench-a", 1}};
        QTRY_COMPARE_WITH_TIMEOUT(asked(a), both, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(asked(b), both, 30000);
        QCOMPARE(BenchSharesText(a.benchShares(), "bench-a"), QStringLiteral("本机 1 · win-bench 2"));
        QCOMPARE(BenchSharesText(b.benchShares(), "win-bench"), QStringLiteral("本机 2 · bench-a 1"));

        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        cli::Io io{outStream, errStream};
        QCommandLineParser options;
        const Configuration configuration;
        cli::Context context{io, options, configuration, false, {}, {}, {}, nullptr, nullptr, nullptr};
        cli::BatchStatus status(context, a, 0);
        QVERIFY2(status.text(0).contains(QStringLiteral(" · 各工作台 (benches) 本机 (here) 1 · win-bench 2 · ")),
                 qPrintable(status.text(0)));
        QVERIFY2(status.text(40).contains(QStringLiteral(" · 各工作台 本机 1 · win-bench 2 · ")),
                 qPrintable(status.text(40)));
    }

    // While the server is away nothing is claimed, and the message names the server, never its
    // password; back again, the rows are as they were.
    void aServerThatGoesAwayClaimsNothing()
    {
        PgSharedJobStore store(Address());
        QString error;
        QCOMPARE(store.claim("away", "row1", "bench-a", {}, &error), ClaimAnswer::Claimed);
        QVERIFY(server.stop());
        QCOMPARE(store.claim("away", "row2", "bench-a", {}, &error), ClaimAnswer::Unreachable);
        QVERIFY2(error.contains(server.url()), qPrintable(error));
        QVERIFY(!error.contains(PostgresServer::Password));
        QStringList said{error};
        QVERIFY(!store.finish("away", "row1", "bench-a", true, &error));
        said << error;
        QVERIFY(!store.held("away", &error));
        said << error;
        // The operator hears the cause (stopped, lost, refused), never libpq's own notices.
        for (const QString &text : said) {
            QVERIFY2(text.contains(QStringLiteral("服务器已停止")) || text.contains(QStringLiteral("连接中断"))
                         || text.contains(QStringLiteral("服务器拒绝连接")),
                     qPrintable(text));
            for (const char *raw : {"WARNING", "FATAL", "EOF detected", "terminating connection", "closed the connection",
                                    "could not connect", "Connection refused"})
                QVERIFY2(!text.contains(QLatin1String(raw)), qPrintable(text));
        }
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        const auto back = store.state("away", "row2", nullptr, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back, SharedRowState::Free);
        QCOMPARE(store.state("away", "row1", nullptr, &error), SharedRowState::Held);
    }

    // A wrong password, or a password file others can read, is said; nothing is claimed.
    void passwordProblemsAreSaid()
    {
        QTemporaryDir dir;
        ServerAddress address = Address();
        address.passwordFile = dir.filePath("wrong");
        QFile wrong(address.passwordFile);
        QVERIFY(wrong.open(QIODevice::WriteOnly));
        wrong.write("not-the-password\n");
        wrong.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        wrong.close();
        QString error;
        PgSharedJobStore refused(address);
        QCOMPARE(refused.claim("pw", "row1", "bench-a", {}, &error), ClaimAnswer::Unreachable);
        QVERIFY2(error.contains("password authentication failed"), qPrintable(error));
        QVERIFY(!error.contains("not-the-password"));

        wrong.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        PgSharedJobStore open(address);
        QVERIFY(open.setupError().contains("other users"));
        QCOMPARE(open.claim("pw", "row1", "bench-a", {}, &error), ClaimAnswer::Unreachable);
    }

    // With the server's CA certificate the connection is TLS and the server is checked: a server
    // whose certificate another CA signed gets no password and is asked nothing.
    void theServerIsCheckedAgainstItsCa()
    {
        QString error;
        const auto tlsServerStarted = tlsServer.start();
        QVERIFY2(tlsServerStarted, qPrintable(tlsServerStarted.why()));
        ServerAddress address = *ParseServerUrl(tlsServer.url());
        address.passwordFile = tlsServer.passwordFile();

        address.caFile = tlsServer.caFile();
        QVERIFY(UncheckedServerNotice(address).isEmpty());
        {
            ServerConnection checked(address, PostgresServer::Password);
            const auto opened = checked.open();
            QVERIFY2(opened, qPrintable(opened.why()));
            QSqlQuery query(checked.database());
            QVERIFY(query.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") && query.next());
            QVERIFY(query.value(0).toBool());
        }
        PgSharedJobStore store(address);
        QCOMPARE(store.claim("tls", "row1", "bench-a", {}, &error), ClaimAnswer::Claimed);

        const auto authorized = [&] { return tlsServer.log().count("connection authorized"); };
        const qsizetype before = authorized();
        address.caFile = tlsServer.wrongCaFile();
        {
            ServerConnection refused(address, PostgresServer::Password);
            const auto opened = refused.open();
            QVERIFY(!opened);
            error = opened.why();
            QVERIFY2(error.contains("certificate verify failed"), qPrintable(error));
            QVERIFY(!error.contains(PostgresServer::Password));
        }
        PgSharedJobStore wrong(address);
        QCOMPARE(wrong.claim("tls", "row2", "bench-b", {}, &error), ClaimAnswer::Unreachable);
        QCOMPARE(authorized(), before);
        QVERIFY(!tlsServer.log().contains("password authentication failed"));
        QCOMPARE(store.state("tls", "row2", nullptr, &error), SharedRowState::Free);

        // Unchecked is said, never silent.
        address.caFile.clear();
        QVERIFY(UncheckedServerNotice(address).zh.contains(tlsServer.url()));
        QVERIFY(UncheckedServerNotice(address).en.contains("ca_file="));
    }

    void aServerPosingAsPostgresGetsNoPassword_data()
    {
        QTest::addColumn<PosingServer::Tls>("tls");
        QTest::addColumn<PosingServer::Asks>("asks");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<QString>("why");
        QTest::newRow("declines TLS") << PosingServer::Tls::Declined << PosingServer::Asks::ClearText << false
                                      << "offers no TLS";
        QTest::newRow("declines TLS, CA named") << PosingServer::Tls::Declined << PosingServer::Asks::ClearText << true
                                                << "offers no TLS";
        QTest::newRow("TLS, clear-text password") << PosingServer::Tls::Accepted << PosingServer::Asks::ClearText
                                                  << false << "clear-text or md5";
        QTest::newRow("TLS, md5 password") << PosingServer::Tls::Accepted << PosingServer::Asks::Md5 << false
                                           << "clear-text or md5";
        QTest::newRow("TLS, CA named") << PosingServer::Tls::Accepted << PosingServer::Asks::ClearText << true
                                       << "does not check against";
    }

    // Whoever answers on the server's address gets the password only by proving, inside TLS, that
    // it holds the password's verifier: declining TLS, or asking for the password itself, gets
    // nothing, and the operator is told why and what the server needs.
    void aServerPosingAsPostgresGetsNoPassword()
    {
        QFETCH(PosingServer::Tls, tls);
        QFETCH(PosingServer::Asks, asks);
        QFETCH(bool, withCa);
        QFETCH(QString, why);
        PosingServer posing(tls, asks);
        QString error;
        const auto posingStarted = posing.start();
        QVERIFY2(posingStarted, qPrintable(posingStarted.why()));
        ServerAddress address = Address();
        address.port = posing.port();
        if (withCa)
            address.caFile = tlsServer.caFile();
        {
            ServerConnection connection(address, PostgresServer::Password);
            const auto opened = connection.open();
            QVERIFY(!opened);
            error = opened.why();
            QVERIFY2(error.contains(why), qPrintable(error));
            QVERIFY2(error.contains("no password was sent"), qPrintable(error));
        }
        PgSharedJobStore store(address);
        QCOMPARE(store.claim("posing", "row1", "bench-a", {}, &error), ClaimAnswer::Unreachable);
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY(!error.contains(PostgresServer::Password));
        QVERIFY2(!posing.answers().contains(PostgresServer::Password), posing.answers().constData());
        // No password message of any kind ('p'), hashed or not.
        QVERIFY2(!posing.answers().startsWith('p'), posing.answers().toHex().constData());
    }

    // [records] database= and password_file= come from xiema.ini; a password there is refused.
    void theServerComesFromTheSettings()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", config.path().toLocal8Bit());
        QDir(config.path()).mkpath("xiema");
        const auto write = [&](const QByteArray &text) {
            QFile ini(config.filePath("xiema/xiema.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(text);
        };
        write("[records]\ndatabase=" + server.url().toUtf8() + "\npassword_file=" + server.passwordFile().toUtf8()
              + "\nbench=bench-7\n");
        // The settings as the program reads them at its start.
        const auto configured = [] { return ReadConfiguration().server; };
        QString error;
        const auto named = ConfiguredServer(configured());
        QVERIFY2(named && *named, qPrintable(named.why()));
        const auto &address = *named;
        QCOMPARE(address->passwordFile, server.passwordFile());
        QCOMPARE(ReadConfiguration().bench, QString("bench-7"));
        PgSharedJobStore store(*address);
        QCOMPARE(store.claim("settings", "row1", ReadConfiguration().bench, {}, &error), ClaimAnswer::Claimed);

        write("[records]\ndatabase=" + server.url().toUtf8() + "\npassword=hunter2\n");
        auto refused = ConfiguredServer(configured());
        QVERIFY(!refused);
        error = refused.why();
        QVERIFY2(error.contains("never kept in xiema.ini"), qPrintable(error));
        write("[records]\ndatabase=" + server.url().toUtf8() + "\nca_file=" + config.filePath("none.pem").toUtf8() + "\n");
        refused = ConfiguredServer(configured());
        QVERIFY(!refused);
        error = refused.why();
        QVERIFY2(error.contains("CA certificate") && error.contains("none.pem"), qPrintable(error));
        write("[records]\ndatabase=" + server.url().toUtf8() + "\nca_file=" + tlsServer.caFile().toUtf8() + "\n");
        const auto checked = ConfiguredServer(configured());
        QVERIFY2(checked && *checked && (*checked)->caFile == tlsServer.caFile(), qPrintable(checked.why()));
        write("[dealer]\nDefaultDealerPassword=580937\n");
        const auto none = ConfiguredServer(configured());
        QVERIFY(none && !*none);
        QVERIFY(none.why().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SharedJobTest)
#include "test_shared_job.moc"
