// Several benches on one shared job, end to end: `xiema-cli batch --shared-job` processes, each
// with its own settings (the server, the bench's name), report and virtual radios, against a real
// PostgreSQL server the test starts and stops. What counts is what the radios hold.
#include "cli/cli.h"
#include "fleet/fleet_types.h"
#include "shared_store/pg_shared_job_store.h"
#include "support/batch_bench.h"
#include "support/postgres_server.h"
#include "shared_store/server_address.h"
#include "records/server_record_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

using namespace xiema;
using namespace xiema::test;

class SharedBatchTest : public QObject {
    Q_OBJECT

    PostgresServer server;
    QTemporaryDir dir;

    std::unique_ptr<PgSharedJobStore> store()
    {
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        return std::make_unique<PgSharedJobStore>(*address);
    }
    QString rowsFile(int count)
    {
        const QString path = dir.filePath(QStringLiteral("rows%1.csv").arg(count));
        WriteText(path, ManyRows(count));
        return path;
    }
    // Each row is held whole by exactly one radio taken off the benches.
    static void CheckEachRowOnce(const QList<Bench *> &benches, int rows)
    {
        QMap<QString, int> holders;
        for (Bench *bench : benches)
            for (const QByteArray &memory : bench->taken) {
                const QString row = RowHeld(memory);
                if (!row.isEmpty())
                    ++holders[row];
            }
        for (int n = 1; n <= rows; ++n)
            QVERIFY2(holders.value(Key(n)) == 1, qPrintable(QStringLiteral("acc%1 on %2 radios").arg(n).arg(holders.value(Key(n)))));
        QCOMPARE(holders.size(), rows);
    }

private slots:
    void initTestCase()
    {
        if (!PostgresServer::available())
            QSKIP(qPrintable(PostgresServer::absence()));
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
    }

    // Marks the job's rows 1..count done by another bench, in one statement.
    void doneElsewhere(const QString &job, int count)
    {
        QString error;
        QVERIFY2(store()->rows(job, {}, &error), qPrintable(error)); // the tables made
        const auto inserted = server.sql(QStringLiteral("INSERT INTO xiema_shared_rows (job, row_key, state, bench) "
                                                        "SELECT '%1', length('acc' || n) || ':acc' || n || n, 'done', "
                                                        "'bench-x' FROM generate_series(1, %2) n")
                                             .arg(job)
                                             .arg(count));
        QVERIFY2(inserted, qPrintable(inserted.why()));
    }

    // The job's first bench stores its profile; a bench with another is refused before any
    // frame, each differing field named, a password only as differing; the server holds no
    // password.
    void aBenchWithAnotherProfileIsRefused()
    {
        const QString file = rowsFile(1);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        QVERIFY(a.start("one-profile"));
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QCOMPARE(a.exitCode(), 0);

        Bench b(server.url(), server.passwordFile(), "bench-b", 1, file);
        QVERIFY(WriteText(b.radios.dir.filePath("profile.ini"),
                          "[main]\nip=10.99.99.99\nphone=on\n[apn]\nname=cmwap\npassword=otherpw\n"
                          "[gps]\naddress=gps.example\nport=9000\n"));
        QVERIFY(b.start("one-profile"));
        QVERIFY(RunBenches({&b}));
        QVERIFY2(b.exitCode() != 0, qPrintable(b.out + b.err));
        QVERIFY2(b.err.contains(QStringLiteral("APN名称: 这台 cmwap, 任务 cmnet")), qPrintable(b.err));
        QVERIFY2(b.err.contains(QStringLiteral("服务器IP: 这台 10.99.99.99, 任务 10.0.0.1")), qPrintable(b.err));
        QVERIFY2(b.err.contains(QStringLiteral("APN密码: 不同")), qPrintable(b.err));
        QVERIFY2(!b.err.contains(QStringLiteral("GPS")), qPrintable(b.err));
        QVERIFY(!(b.out + b.err).contains("otherpw") && !(b.out + b.err).contains("apnpw"));
        QVERIFY(b.radios.radios.front()->Frames().isEmpty());

        const auto read = server.sql("SELECT profile FROM xiema_shared_jobs WHERE job = 'one-profile'");
        QVERIFY(read);
        const QString stored = *read;
        QVERIFY2(stored.contains("cmnet") && !stored.contains("apnpw"), qPrintable(stored));
    }

    // One Enter, then the end of input, in a job whose first rows other benches did: the radio
    // gets the next free row, found at once however many rows come before it; no line about the
    // rows passed by says done.
    void anEnterGetsTheNextFreeRowPastThoseDoneElsewhere()
    {
        constexpr int doneBefore = 1500;
        doneElsewhere("past-done", doneBefore);
        QByteArray rows = "account,password,phone,id\n";
        for (int n = 1; n <= doneBefore + 2; ++n)
            rows += QStringLiteral("acc%1,pw%1,138%2,%1\n").arg(n).arg(n, 8, 10, QChar(u'0')).toUtf8();
        const QString file = dir.filePath("past-done.csv");
        QVERIFY(WriteText(file, rows));
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(a.start("past-done"));
        a.process.closeWriteChannel();
        while (!a.finished() && !a.out.contains(QStringLiteral("写入中")) && clock.elapsed() < WaitMs) {
            a.serve();
            QTest::qWait(5);
        }
        const qint64 firstWrite = clock.elapsed();
        QVERIFY(RunBenches({&a}));
        QVERIFY2(a.out.contains(QStringLiteral("acc%1 %1: 完成 (done)").arg(doneBefore + 1)), qPrintable(a.out + a.err));
        QCOMPARE(a.done, 1);
        QCOMPARE(a.taken.size(), 1);
        QCOMPARE(RowHeld(a.taken.first()), Key(doneBefore + 1));
        qInfo() << "first write" << firstWrite << "ms after the Enter";
        // Done lines are this bench's radios only.
        QCOMPARE(a.out.count(QStringLiteral("完成 (done)")), 1);
        QVERIFY2(a.out.contains(QStringLiteral("1 done, 0 failed")), qPrintable(a.out));
        // Seconds, not one connection per row passed by (a benchmark judges the speed: under a second).
        QVERIFY2(firstWrite < 8000, qPrintable(QString::number(firstWrite)));
        QString error;
        QCOMPARE(store()->state("past-done", Key(doneBefore + 1), nullptr, &error), SharedRowState::Done);
        QCOMPARE(store()->state("past-done", Key(doneBefore + 2), nullptr, &error), SharedRowState::Free);
    }

    // An Enter when every row is done elsewhere: the radio is told it got nothing, and is not written.
    void anEnterWithNoRowLeftIsToldSo()
    {
        doneElsewhere("none-left", 2);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, rowsFile(2));
        a.swap = false;
        QVERIFY(a.start("none-left"));
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QVERIFY2((a.out + a.err).contains(QStringLiteral("没有可写的行了: 这台对讲机没有写入")), qPrintable(a.out + a.err));
        QVERIFY2(!a.out.contains(QStringLiteral("完成 (done)")), qPrintable(a.out));
        QVERIFY(!WritesSeen(*a.radios.radios.front()));
    }

    // Two benches, two ports each, the same profile and rows: together they program every row
    // once, and the server holds every row as done.
    void twoBenchesProgramEveryRowOnce()
    {
        constexpr int rows = 8;
        const QString file = rowsFile(rows);
        Bench a(server.url(), server.passwordFile(), "bench-a", 2, file);
        Bench b(server.url(), server.passwordFile(), "bench-b", 2, file);
        QVERIFY(a.start("two-benches"));
        QVERIFY(b.start("two-benches"));
        QVERIFY(RunBenches({&a, &b}));
        QVERIFY2(a.exitCode() == 0 && b.exitCode() == 0, qPrintable(a.out + a.err + b.out + b.err));
        if (a.done + b.done != rows)
            qWarning().noquote() << a.out << a.err << b.out << b.err;
        QCOMPARE(a.done + b.done, rows);
        QVERIFY2(a.done > 0 && b.done > 0, qPrintable(a.out + b.out));
        QVERIFY2(a.out.contains(QStringLiteral("%1 done by other benches, 0 held").arg(b.done)), qPrintable(a.out));
        CheckEachRowOnce({&a, &b}, rows);
        auto shared = store();
        QString error;
        for (int n = 1; n <= rows; ++n)
            QCOMPARE(shared->state("two-benches", Key(n), nullptr, &error), SharedRowState::Done);
        QVERIFY(!(a.out + a.err + b.out + b.err).contains(PostgresServer::Password));

        // Every radio's record is on the server, under the job's name, from the bench that wrote it.
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        const auto records = ServerRecordStore(*address)->find({}, 0, 1000);
        QVERIFY2(records, qPrintable(records.why()));
        QMap<QString, int> byBench;
        QSet<QString> recordedRows;
        for (const RadioRecord &r : *records) {
            if (r.job != "two-benches")
                continue;
            QVERIFY(r.done);
            ++byBench[r.bench];
            recordedRows.insert(r.row);
        }
        QCOMPARE(byBench.value("bench-a"), a.done);
        QCOMPARE(byBench.value("bench-b"), b.done);
        QCOMPARE(recordedRows.size(), rows);
        QVERIFY(!QFile::exists(a.config_.filePath("records.sqlite")));
    }

    // The last row left, two benches asking for it at once: one radio gets it, the other is not
    // written at all.
    void twoBenchesRaceForTheLastRow()
    {
        constexpr int rows = 5;
        auto shared = store();
        QString error;
        for (int n = 1; n < rows; ++n)
            QVERIFY2(shared->finish("last-row", Key(n), "bench-x", true, &error), qPrintable(error));
        const QString file = rowsFile(rows);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        Bench b(server.url(), server.passwordFile(), "bench-b", 1, file);
        a.swap = b.swap = false;
        QVERIFY(a.start("last-row"));
        QVERIFY(b.start("last-row"));
        QVERIFY(RunBenches({&a, &b}));
        a.collect();
        b.collect();
        QCOMPARE(a.done + b.done, 1);
        Bench &winner = a.done ? a : b;
        Bench &loser = a.done ? b : a;
        QCOMPARE(winner.taken.size(), 1);
        QCOMPARE(RowHeld(winner.taken.first()), Key(rows));
        QVERIFY2(winner.exitCode() == 0, qPrintable(winner.err.right(3000)));
        QVERIFY(!WritesSeen(*loser.radios.radios.front()));
        QVERIFY(loser.taken.isEmpty());
        // The loser asked while the winner wrote, or after: held by it, or done.
        QVERIFY2(loser.out.contains(QStringLiteral("%1 占用").arg(winner.name_))
                     || loser.out.contains("written by another bench"),
                 qPrintable(loser.out + loser.err));
        QCOMPARE(shared->state("last-row", Key(rows), nullptr, &error), SharedRowState::Done);
    }

    // A bench killed while writing a radio leaves its row held, with its name; other benches pass
    // it by until an operator releases it with `jobs --release`, reading that radio (which holds
    // part of the row at most); then it is written once more.
    void aBenchKilledMidRadioHoldsItsRow()
    {
        const QString file = rowsFile(2);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        RadioFaults slow;
        slow.lateMs = 300; // time to look at the radio between its frames
        a.radios.radios.front()->SetFaults(slow);
        QVERIFY(a.start("killed"));
        QTRY_VERIFY_WITH_TIMEOUT(WritesSeen(*a.radios.radios.front()), 60000);
        a.process.kill();
        QVERIFY(a.process.waitForFinished(10000));

        Bench b(server.url(), server.passwordFile(), "bench-b", 1, file);
        int code = -1;
        QString listed = b.cli({"jobs", "killed"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(listed.contains(Key(1)) && listed.contains("bench-a") && listed.contains("正在 "), qPrintable(listed));
        QVERIFY(!listed.contains(Key(2)));

        QVERIFY(b.start("killed"));
        QVERIFY(RunBenches({&b}));
        QCOMPARE(b.done, 1);
        QCOMPARE(RowHeld(b.taken.first()), Key(2));
        QVERIFY2(b.exitCode() == int(cli::ExitVerifyFailed), qPrintable(b.err.right(3000)));
        QVERIFY2(b.out.contains("bench-a 占用"), qPrintable(b.out));
        QVERIFY2(b.err.contains("jobs killed --release"), qPrintable(b.err));

        // The operator checked bench-a's radio: the row is freed and this bench writes it.
        listed = b.release("killed", "acc1", a.radios.ports.first(), &code);
        QCOMPARE(code, 0);
        QVERIFY2(listed.contains("released"), qPrintable(listed));
        listed = b.release("killed", "acc1", a.radios.ports.first(), &code);
        QCOMPARE(code, int(cli::ExitInputError));
        QVERIFY(b.start("killed"));
        QVERIFY(RunBenches({&b}));
        QVERIFY2(b.exitCode() == 0, qPrintable(b.err.right(3000)));
        QCOMPARE(b.done, 2);
        QCOMPARE(RowHeld(b.taken.last()), Key(1));
        QVERIFY2(b.out.contains("1 skipped (already done)"), qPrintable(b.out));
        QCOMPARE(b.cli({"jobs", "killed", "--json"}, &code).count("\"row\""), 0);
    }

    // Held rows released as the radio on the cable decides, one radio per row: holding the row
    // whole, it is done by the releasing bench, with its record, and no rerun writes it again;
    // holding none of it or part of it, it is free and the next batch writes it (what a radio
    // holds of it said and recorded).
    void aReleaseIsDecidedByTheRadioOnTheCable()
    {
        const QString file = rowsFile(3);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        QVERIFY(a.start("decided"));
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QCOMPARE(a.done, 1);
        const QByteArray whole = a.taken.first();
        QCOMPARE(RowHeld(whole), Key(1));

        // Row 1's end never reached the server, and a dead bench holds rows 2 and 3.
        QVERIFY(server.sql(QStringLiteral("UPDATE xiema_shared_rows SET state = 'held', bench = 'bench-x', note = "
                                          "'正在 COM7 上写入' WHERE job = 'decided' AND row_key = '%1'")
                               .arg(Key(1))));
        auto shared = store();
        QString error;
        for (int n : {2, 3})
            QCOMPARE(shared->claim("decided", Key(n), "bench-x", QStringLiteral("正在 COM7 上写入"), &error),
                     ClaimAnswer::Claimed);
        // Row 1's radio with row 3's terminal ID: part of row 3 (its ID), none of the rest of it.
        QByteArray part = whole;
        part[0xB1] = '3';

        struct Case {
            int row;
            QByteArray memory; // empty: an erased radio
            SharedRowState after;
            QString said;
        };
        const QList<Case> cases{
            {1, whole, SharedRowState::Done, QStringLiteral("the radio holds the whole row: the row is done")},
            {2, {}, SharedRowState::Free, QStringLiteral("the radio holds none of the row: the row is free")},
            {3, part, SharedRowState::Free, QStringLiteral("the radio holds part of the row: server IP")},
        };
        VirtualRadio &radio = *a.radios.radios.front();
        for (const Case &k : cases) {
            a.radios.fresh(0);
            if (!k.memory.isEmpty())
                radio.SetMemory(k.memory);
            int code = -1;
            const QString said = a.release("decided", QStringLiteral("acc%1").arg(k.row), a.radios.ports.first(), &code);
            QVERIFY2(code == 0 && said.contains(k.said), qPrintable(QString::number(code) + u' ' + said.right(600)));
            QVERIFY2(!said.contains(QStringLiteral("pw%1").arg(k.row)) && !said.contains("apnpw"), qPrintable(said));
            QVERIFY2(!WritesSeen(radio), qPrintable(said));
            HeldRow holder;
            QCOMPARE(shared->state("decided", Key(k.row), &holder, &error), k.after);
            if (k.after == SharedRowState::Done)
                QCOMPARE(holder.bench, QString("bench-a"));
        }

        // The records of the radios that held some of a row: done for the whole, what it holds for the part.
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        const auto records = ServerRecordStore(*address)->find({}, 0, 1000);
        QVERIFY2(records, qPrintable(records.why()));
        QStringList released;
        for (const RadioRecord &r : *records)
            if (r.job == "decided" && r.message.contains(QStringLiteral("释放")))
                released << QStringLiteral("%1 %2 %3").arg(r.account, r.done ? "done" : "part", r.message);
        QCOMPARE(released.size(), 2);
        QVERIFY2(released.filter(QRegularExpression("^acc1 done")).size() == 1, qPrintable(released.join('\n')));
        QVERIFY2(released.filter(QRegularExpression("^acc3 part .*终端ID 一致")).size() == 1, qPrintable(released.join('\n')));

        // Another bench's batch writes rows 2 and 3 and never row 1 again.
        Bench b(server.url(), server.passwordFile(), "bench-b", 1, file);
        QVERIFY(b.start("decided"));
        QVERIFY(RunBenches({&b}));
        QVERIFY2(b.exitCode() == 0, qPrintable(b.out + b.err.right(3000)));
        QCOMPARE(b.done, 2);
        QStringList written;
        for (const QByteArray &memory : b.taken)
            written << RowHeld(memory);
        QCOMPARE(written, (QStringList{Key(2), Key(3)}));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(shared->state("decided", Key(n), nullptr, &error), SharedRowState::Done);
    }

    // A bench killed mid-radio, its row released by the operator and claimed by another bench,
    // then the first bench run again with --retry-unfinished: the other bench keeps its claim and
    // this bench writes nothing, so the row never goes to two radios.
    void aRetriedBenchLeavesARowAnotherBenchClaimed()
    {
        const QString file = rowsFile(1);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        RadioFaults slow;
        slow.lateMs = 300;
        a.radios.radios.front()->SetFaults(slow);
        QVERIFY(a.start("retried"));
        QTRY_VERIFY_WITH_TIMEOUT(WritesSeen(*a.radios.radios.front()), 60000);
        a.process.kill();
        QVERIFY(a.process.waitForFinished(10000));

        int code = -1;
        const QString released = a.release("retried", "acc1", a.radios.ports.first(), &code);
        QVERIFY2(code == 0, qPrintable(released));
        auto shared = store();
        QString error;
        QCOMPARE(shared->claim("retried", Key(1), "bench-b", "writing on ttyUSB7", &error), ClaimAnswer::Claimed);

        a.radios.fresh(0);
        QVERIFY(a.start("retried", {"--retry-unfinished"}));
        QVERIFY(RunBenches({&a}));
        QVERIFY2(a.out.contains("bench-b 占用"), qPrintable(a.out + a.err.right(3000)));
        QCOMPARE(a.done, 0);
        QVERIFY(!WritesSeen(*a.radios.radios.front()));
        HeldRow holder;
        QCOMPARE(shared->state("retried", Key(1), &holder, &error), SharedRowState::Held);
        QCOMPARE(holder.bench, QString("bench-b"));
        QCOMPARE(holder.note, QString("writing on ttyUSB7"));
    }

    // A row interrupted on one port is retried there only: a rerun without that port tells the
    // radio on another where the row waits and writes nothing; with it, the Enter goes to that
    // port's lane and the row is written onto the radio it began on.
    void aRetriedRowIsWrittenOnThePortItWasInterruptedOn()
    {
        const QString file = rowsFile(1);
        Bench a(server.url(), server.passwordFile(), "bench-a", 2, file);
        const QString other = a.radios.ports.at(0);
        const QString interruptedOn = a.radios.ports.at(1);
        VirtualRadio &began = *a.radios.radios[1];
        const auto batch = [&](const QString &ports) {
            a.out.clear();
            a.err.clear();
            a.process.setProcessEnvironment(a.environment());
            a.process.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                            {"batch", a.radios.dir.filePath("profile.ini"), file, "--report", a.report(), "--ports",
                             ports, "--shared-job", "retried-port", "--retry-unfinished"});
            a.process.waitForStarted(10000);
            a.process.write("\n");
        };
        RadioFaults slow;
        slow.lateMs = 300;
        began.SetFaults(slow);
        batch(interruptedOn);
        QTRY_VERIFY_WITH_TIMEOUT(WritesSeen(began), 60000);
        a.process.kill();
        QVERIFY(a.process.waitForFinished(10000));
        began.SetFaults({});
        a.swap = false;

        batch(other);
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QVERIFY2((a.out + a.err).contains(QStringLiteral("第 2 行在 %1 上中断: 请把那台对讲机放到 %1").arg(interruptedOn)),
                 qPrintable(a.out + a.err));
        QVERIFY(!WritesSeen(*a.radios.radios[0]));
        QCOMPARE(a.done, 0);
        // Meanwhile the row stays this bench's on the server: no other bench writes it elsewhere.
        HeldRow holder;
        QString error;
        QCOMPARE(store()->state("retried-port", Key(1), &holder, &error), SharedRowState::Held);
        QCOMPARE(holder.bench, QString("bench-a"));

        batch(other + u',' + interruptedOn);
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        a.collect();
        QVERIFY2(a.exitCode() == 0, qPrintable(a.out + a.err.right(3000)));
        QVERIFY2(a.out.contains(interruptedOn + QStringLiteral(": acc1 1: 完成 (done)")), qPrintable(a.out));
        QVERIFY(!WritesSeen(*a.radios.radios[0]));
        QStringList holders;
        for (const QByteArray &memory : a.taken)
            holders << RowHeld(memory);
        QCOMPARE(holders, QStringList{Key(1)});
    }

    // A radio that acknowledges the first login, takes the write and then answers nothing: the
    // later attempts end in a refused login, but the radio may hold the row, so the row stays held
    // for an operator to check and is not offered to another bench.
    void aRadioCutOffAfterItsLoginHoldsItsRow()
    {
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, rowsFile(1));
        a.swap = false;
        RadioFaults cutOff;
        cutOff.hangsAtFirstWrite = true;
        a.radios.radios.front()->SetFaults(cutOff);
        QVERIFY(a.start("cut-off"));
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QCOMPARE(a.done, 0);
        QCOMPARE(a.taken.size(), 1); // the radio came off the cable as failed
        auto shared = store();
        QString error;
        HeldRow holder;
        QCOMPARE(shared->state("cut-off", Key(1), &holder, &error), SharedRowState::Held);
        QCOMPARE(holder.bench, QString("bench-a"));
        QVERIFY2(holder.note.startsWith("failed on"), qPrintable(holder.note));
    }

    // The server stopped during a shared job: the bench claims and writes nothing while it is
    // away and says why; once it is back, the next Enter goes on, and the server hears how the
    // row before ended.
    void theServerStoppedAndRestartedDuringAJob()
    {
        const QString file = rowsFile(3);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        QVERIFY(a.start("restart"));
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 1, 60000);
        QVERIFY(server.stop());
        VirtualRadio &radio = *a.radios.radios.front();
        radio.ClearFrames();
        a.process.write("\n");
        QTRY_VERIFY_WITH_TIMEOUT((a.serve(), a.err.contains("this Enter programmed nothing")), 60000);
        QVERIFY2(a.err.contains("cannot be reached"), qPrintable(a.err));
        QVERIFY2(a.err.contains(server.url()) && a.err.contains("this Enter programmed nothing"), qPrintable(a.err));
        QVERIFY(!a.err.contains(PostgresServer::Password));
        QVERIFY(!WritesSeen(radio));
        QVERIFY(RowHeld(radio.Memory()).isEmpty());

        QString error;
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        a.process.write("\n");
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 2, 60000);
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QVERIFY2(a.exitCode() == int(cli::ExitVerifyFailed), qPrintable(a.err.right(3000))); // the third row was not started
        CheckEachRowOnce({&a}, 2);
        auto shared = store();
        QCOMPARE(shared->state("restart", Key(1), nullptr, &error), SharedRowState::Done);
        QCOMPARE(shared->state("restart", Key(2), nullptr, &error), SharedRowState::Done);
        QCOMPARE(shared->state("restart", Key(3), nullptr, &error), SharedRowState::Free);

        // A batch that cannot reach the server at all touches no radio.
        QVERIFY(server.stop());
        radio.ClearFrames();
        QVERIFY(a.start("restart"));
        QVERIFY(RunBenches({&a}, 60000));
        QVERIFY2(a.exitCode() == int(cli::ExitOther), qPrintable(a.err.right(3000)));
        QVERIFY2(a.err.contains("no radio was touched"), qPrintable(a.err));
        QVERIFY(radio.Frames().isEmpty());
        const auto serverBack = server.start();
        QVERIFY2(serverBack, qPrintable(serverBack.why()));
    }

    // The server stopped while the last radio is verified: the bench keeps telling it, says so,
    // and goes once it is back; nothing stays held, and a rerun writes nothing twice. A bench
    // killed before the server was back leaves its ends for its next command (here `jobs`).
    void theEndsOfRadiosVerifiedWhileTheServerWasAwayReachIt()
    {
        const QString file = rowsFile(3);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        a.swap = false;
        QVERIFY(a.start("late-ends"));
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 1, 60000);
        VirtualRadio &radio = *a.radios.radios.front();
        RadioFaults slow;
        slow.lateMs = 60; // the write lasts long enough for the server to go meanwhile
        radio.SetFaults(slow);
        a.process.write("\n");
        QTRY_VERIFY_WITH_TIMEOUT((a.serve(), a.out.contains(QStringLiteral("acc2 2: 写入中"))), 60000);
        QVERIFY(server.stop());
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 2, 60000);
        a.process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT((a.serve(), a.out.contains(QStringLiteral("正在把结果告诉服务器"))), 60000);
        QVERIFY(!a.finished());
        QString error;
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QVERIFY(RunBenches({&a}));
        QVERIFY2(a.out.contains(QStringLiteral("服务器已记录这些行的结果")), qPrintable(a.out + a.err));
        QVERIFY2(!a.err.contains(QStringLiteral("服务器尚未记录")), qPrintable(a.err));
        auto shared = store();
        QCOMPARE(shared->state("late-ends", Key(2), nullptr, &error), SharedRowState::Done);
        QVERIFY(shared->held("late-ends", &error)->isEmpty());

        // Killed while the server is away: the end waits in the bench's file for its next command.
        radio.SetFaults({});
        a.radios.fresh(0);
        QVERIFY(a.start("late-ends"));
        a.swap = false;
        radio.SetFaults(slow);
        QTRY_VERIFY_WITH_TIMEOUT((a.serve(), a.out.contains(QStringLiteral("acc3 3: 写入中"))), 60000);
        QVERIFY(server.stop());
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 3, 60000);
        a.process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT((a.serve(), a.out.contains(QStringLiteral("正在把结果告诉服务器"))), 60000);
        a.process.kill();
        a.process.waitForFinished();
        const auto serverBack = server.start();
        QVERIFY2(serverBack, qPrintable(serverBack.why()));
        QCOMPARE(shared->state("late-ends", Key(3), nullptr, &error), SharedRowState::Held);
        int code = -1;
        const QString listed = a.cli({"jobs", "late-ends"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(listed.contains("no row of job late-ends is held"), qPrintable(listed));
        QCOMPARE(shared->state("late-ends", Key(3), nullptr, &error), SharedRowState::Done);

        // Rerun: every row is done, none is written again.
        radio.SetFaults({});
        radio.ClearFrames();
        QVERIFY(a.start("late-ends"));
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QCOMPARE(a.exitCode(), 0);
        QVERIFY(!WritesSeen(radio));
    }

    // In automatic mode a server away for a few seconds holds the bench up only while it is away:
    // the lane says it waits for the server, writes nothing meanwhile, and takes rows again after.
    void anAutomaticBenchTakesRowsAgainWhenTheServerIsBack()
    {
        const QString file = rowsFile(3);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        QVERIFY(a.start("comeback", {"--auto"}));
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 1, 60000);
        QVERIFY(server.stop());
        VirtualRadio &radio = *a.radios.radios.front();
        radio.ClearFrames();
        // The fresh radio is found and its claim fails: two more tries while the server is away.
        QTest::qWait(8000);
        a.serve();
        QCOMPARE(a.done, 1);
        QVERIFY2(!a.out.contains("stopped") && !a.err.contains("stopped"), qPrintable(a.out + a.err));
        QVERIFY(!WritesSeen(radio));
        // The outage is said on the command line, with how long.
        static const QRegularExpression away(QStringLiteral("等待共享任务服务器 \\(已 [0-9]+ 秒\\)"));
        QVERIFY2((a.out + a.err).contains(away), qPrintable(a.out + a.err));
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 3, 60000);
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        CheckEachRowOnce({&a}, 3);
    }

    // Without a server in the settings, or with a password in its URL, a shared batch is refused
    // before any radio is touched.
    void aSharedBatchNeedsItsServer()
    {
        const QString file = rowsFile(1);
        Bench a(server.url(), server.passwordFile(), "bench-a", 1, file);
        WriteText(a.config_.filePath("xiema/xiema.ini"), "[records]\ndatabase=postgresql://xiema:hunter2@127.0.0.1/x\n");
        QVERIFY(a.start("no-server"));
        QVERIFY(RunBenches({&a}, 60000));
        QVERIFY2(a.exitCode() == int(cli::ExitInputError), qPrintable(a.err.right(3000)));
        QVERIFY2(a.err.contains("must not hold a password") && !a.err.contains("hunter2"), qPrintable(a.err));
        WriteText(a.config_.filePath("xiema/xiema.ini"), "[dealer]\nDefaultDealerPassword=580937\n");
        QVERIFY(a.start("no-server"));
        QVERIFY(RunBenches({&a}, 60000));
        QVERIFY2(a.exitCode() == int(cli::ExitInputError), qPrintable(a.err.right(3000)));
        QVERIFY2(a.err.contains("[records] database="), qPrintable(a.err));
        QVERIFY(a.radios.radios.front()->Frames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SharedBatchTest)
#include "test_shared_batch.moc"
