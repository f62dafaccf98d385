// Several benches on one shared job, end to end: `xiema-cli batch --shared-job` processes, each
// with its own settings (the server, the bench's name), report and virtual radios, against a real
// PostgreSQL server the test starts and stops. What counts is what the radios hold.
#include "cli.h"
#include "fleet_types.h"
#include "pg_shared_job_store.h"
#include "postgres_server.h"
#include "radio_fixture.h"
#include "server_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

using namespace xiema;
using namespace xiema::test;

namespace {

const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                           "[gps]\naddress=gps.example\nport=9000\n";
constexpr int WaitMs = 240000;

// Rows acc1, acc2, ... with terminal IDs 1, 2, ...
QByteArray ManyRows(int count)
{
    QByteArray rows = "account,password,phone,id\n";
    for (int n = 1; n <= count; ++n)
        rows += QStringLiteral("acc%1,pw%1,1380000000%1,%1\n").arg(n).toUtf8();
    return rows;
}

QString Key(int n)
{
    return FleetRowKey(QStringLiteral("acc%1").arg(n), QString::number(n));
}

QString CountedText(const QByteArray &memory, int address)
{
    const int size = quint8(memory[address]);
    return size == 0xFF ? QString() : QString::fromLatin1(memory.mid(address + 1, size));
}

// The row a radio's memory holds whole (account and terminal ID), or nothing.
QString RowHeld(const QByteArray &memory)
{
    const QString account = CountedText(memory, 0x20);
    const QString id = CountedText(memory, 0xB0);
    return account.isEmpty() || id.isEmpty() ? QString() : FleetRowKey(account, id);
}

bool WritesSeen(const VirtualRadio &radio)
{
    const QList<QByteArray> frames = radio.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith(QByteArray("W\0", 2)); });
}

void WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// One bench: its settings folder, its radios, its report, and xiema-cli batch as its operator
// runs it. Each Enter programs the radio on a free port; when a radio is done (or failed), the
// operator takes it off (its memory is kept) and connects an erased one.
class Bench {
public:
    Bench(const PostgresServer &server, const QString &name, int lanes, const QString &rowsFile)
        : name_(name), radios(lanes, name + "-radio", RadioBench::Started, RadioBench::Erased), rows_(rowsFile)
    {
        QDir(config_.path()).mkpath("xiema");
        WriteText(config_.filePath("xiema/xiema.ini"), "[records]\ndatabase=" + server.url().toUtf8()
                                                           + "\npassword_file=" + server.passwordFile().toUtf8()
                                                           + "\nbench=" + name.toUtf8() + "\n");
        WriteText(radios.dir.filePath("profile.ini"), Profile);
    }
    ~Bench()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        env.insert("XIEMA_NO_MACHINE_PORTS", "1");
        env.insert("XIEMA_VIRTUAL_DIR", radios.dir.path());
        env.insert("XDG_CONFIG_HOME", config_.path());
        env.insert("XDG_CONFIG_DIRS", config_.path());
        return env;
    }
    QString report() const { return radios.dir.filePath("report.csv"); }

    // Starts the batch and presses Enter once for each port.
    void start(const QString &job, const QStringList &more = {})
    {
        out.clear();
        err.clear();
        parsed_ = 0;
        process.setProcessEnvironment(environment());
        process.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                      QStringList{"batch", radios.dir.filePath("profile.ini"), rows_, "--report", report(), "--ports",
                                  radios.ports.join(','), "--shared-job", job}
                          + more);
        QVERIFY(process.waitForStarted(10000));
        process.write(QByteArray(radios.ports.size(), '\n'));
    }
    // Swaps each radio that finished for an erased one and presses Enter for it.
    void serve()
    {
        err += QString::fromUtf8(process.readAllStandardError());
        out += QString::fromUtf8(process.readAllStandardOutput());
        static const QRegularExpression ended(QStringLiteral("^(\\S+): \\S+ \\S+: (完成 \\(done\\)|失败 \\(failed\\))"),
                                              QRegularExpression::MultilineOption);
        auto it = ended.globalMatch(out, parsed_);
        while (it.hasNext()) {
            const auto match = it.next();
            parsed_ = int(match.capturedEnd());
            const int k = radios.indexOf(match.captured(1));
            if (k < 0)
                continue;
            taken << radios.radios[size_t(k)]->Memory();
            if (match.captured(2).startsWith(QStringLiteral("完成")))
                ++done;
            radios.fresh(k);
            if (swap && process.state() == QProcess::Running)
                process.write("\n");
        }
    }
    bool finished() const { return process.state() == QProcess::NotRunning; }
    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
    // The radios still on the ports that hold a row, as if taken off at the end.
    void collect()
    {
        for (const auto &radio : radios.radios)
            if (!RowHeld(radio->Memory()).isEmpty())
                taken << radio->Memory();
    }
    // Runs xiema-cli with this bench's settings; waits for it.
    QString cli(const QStringList &args, int *code)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
        p.waitForFinished(60000);
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    QString name_;
    QTemporaryDir config_;
    RadioBench radios;
    QString rows_;
    QProcess process;
    QString out;
    QString err;
    int parsed_ = 0;
    int done = 0;
    bool swap = true;
    QList<QByteArray> taken; // the memories of the radios taken off
};

// Serves every bench until all have ended.
bool RunBenches(const QList<Bench *> &benches, int timeoutMs = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (Bench *bench : benches)
            bench->serve();
        if (std::all_of(benches.begin(), benches.end(), [](Bench *b) { return b->finished(); })) {
            for (Bench *bench : benches)
                bench->serve();
            return true;
        }
        QTest::qWait(50);
    }
    for (Bench *bench : benches)
        qWarning().noquote() << bench->name_ << "did not end:\n" << bench->out << bench->err;
    return false;
}

} // namespace

class SharedBatchTest : public QObject {
    Q_OBJECT

    PostgresServer server;
    QTemporaryDir dir;

    std::unique_ptr<PgSharedJobStore> store()
    {
        auto address = ParseServerUrl(server.url(), nullptr);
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
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
    }

    // Two benches, two ports each, the same profile and rows: together they program every row
    // once, and the server holds every row as done.
    void twoBenchesProgramEveryRowOnce()
    {
        constexpr int rows = 8;
        const QString file = rowsFile(rows);
        Bench a(server, "bench-a", 2, file);
        Bench b(server, "bench-b", 2, file);
        a.start("two-benches");
        b.start("two-benches");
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
    }

    // The last row left, two benches asking for it at once: one radio gets it, the other is not
    // written at all.
    void twoBenchesRaceForTheLastRow()
    {
        constexpr int rows = 5;
        auto shared = store();
        QString error;
        for (int n = 1; n < rows; ++n)
            QVERIFY2(shared->finish("last-row", Key(n), true, &error), qPrintable(error));
        const QString file = rowsFile(rows);
        Bench a(server, "bench-a", 1, file);
        Bench b(server, "bench-b", 1, file);
        a.swap = b.swap = false;
        a.start("last-row");
        b.start("last-row");
        QVERIFY(RunBenches({&a, &b}));
        a.collect();
        b.collect();
        QCOMPARE(a.done + b.done, 1);
        Bench &winner = a.done ? a : b;
        Bench &loser = a.done ? b : a;
        QCOMPARE(winner.taken.size(), 1);
        QCOMPARE(RowHeld(winner.taken.first()), Key(rows));
        QCOMPARE(winner.exitCode(), 0);
        QVERIFY(!WritesSeen(*loser.radios.radios.front()));
        QVERIFY(loser.taken.isEmpty());
        // The loser asked while the winner wrote, or after: held by it, or done.
        QVERIFY2(loser.out.contains(QStringLiteral("held by %1").arg(winner.name_))
                     || loser.out.contains("done by another bench"),
                 qPrintable(loser.out + loser.err));
        QCOMPARE(shared->state("last-row", Key(rows), nullptr, &error), SharedRowState::Done);
    }

    // A bench killed while writing a radio leaves its row held, with its name; other benches pass
    // it by until an operator releases it with `jobs --release`; then it is written once more.
    void aBenchKilledMidRadioHoldsItsRow()
    {
        const QString file = rowsFile(2);
        Bench a(server, "bench-a", 1, file);
        a.swap = false;
        RadioFaults slow;
        slow.lateMs = 300; // time to look at the radio between its frames
        a.radios.radios.front()->SetFaults(slow);
        a.start("killed");
        QTRY_VERIFY_WITH_TIMEOUT(WritesSeen(*a.radios.radios.front()), 60000);
        a.process.kill();
        QVERIFY(a.process.waitForFinished(10000));

        Bench b(server, "bench-b", 1, file);
        int code = -1;
        QString listed = b.cli({"jobs", "killed"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(listed.contains(Key(1)) && listed.contains("bench-a") && listed.contains("writing on"), qPrintable(listed));
        QVERIFY(!listed.contains(Key(2)));

        b.start("killed");
        QVERIFY(RunBenches({&b}));
        QCOMPARE(b.done, 1);
        QCOMPARE(RowHeld(b.taken.first()), Key(2));
        QCOMPARE(b.exitCode(), int(cli::ExitVerifyFailed));
        QVERIFY2(b.out.contains("held by bench-a"), qPrintable(b.out));
        QVERIFY2(b.err.contains("jobs killed --release"), qPrintable(b.err));

        // The operator checked bench-a's radio: the row is freed and this bench writes it.
        listed = b.cli({"jobs", "killed", "--release", "acc1"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(listed.contains("released"), qPrintable(listed));
        listed = b.cli({"jobs", "killed", "--release", "acc1"}, &code);
        QCOMPARE(code, int(cli::ExitInputError));
        b.start("killed");
        QVERIFY(RunBenches({&b}));
        QCOMPARE(b.exitCode(), 0);
        QCOMPARE(b.done, 2);
        QCOMPARE(RowHeld(b.taken.last()), Key(1));
        QVERIFY2(b.out.contains("1 skipped (already done)"), qPrintable(b.out));
        QCOMPARE(b.cli({"jobs", "killed", "--json"}, &code).count("\"row\""), 0);
    }

    // The server stopped during a shared job: the bench claims and writes nothing while it is
    // away and says why; once it is back, the next Enter goes on, and the server hears how the
    // row before ended.
    void theServerStoppedAndRestartedDuringAJob()
    {
        const QString file = rowsFile(3);
        Bench a(server, "bench-a", 1, file);
        a.swap = false;
        a.start("restart");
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
        QVERIFY2(server.start(&error), qPrintable(error));
        a.process.write("\n");
        QTRY_COMPARE_WITH_TIMEOUT((a.serve(), a.done), 2, 60000);
        a.process.closeWriteChannel();
        QVERIFY(RunBenches({&a}));
        QCOMPARE(a.exitCode(), int(cli::ExitVerifyFailed)); // the third row was not started
        CheckEachRowOnce({&a}, 2);
        auto shared = store();
        QCOMPARE(shared->state("restart", Key(1), nullptr, &error), SharedRowState::Done);
        QCOMPARE(shared->state("restart", Key(2), nullptr, &error), SharedRowState::Done);
        QCOMPARE(shared->state("restart", Key(3), nullptr, &error), SharedRowState::Free);

        // A batch that cannot reach the server at all touches no radio.
        QVERIFY(server.stop());
        radio.ClearFrames();
        a.start("restart");
        QVERIFY(RunBenches({&a}, 60000));
        QCOMPARE(a.exitCode(), int(cli::ExitOther));
        QVERIFY2(a.err.contains("no radio was touched"), qPrintable(a.err));
        QVERIFY(radio.Frames().isEmpty());
        QVERIFY2(server.start(&error), qPrintable(error));
    }

    // Without a server in the settings, or with a password in its URL, a shared batch is refused
    // before any radio is touched.
    void aSharedBatchNeedsItsServer()
    {
        const QString file = rowsFile(1);
        Bench a(server, "bench-a", 1, file);
        WriteText(a.config_.filePath("xiema/xiema.ini"), "[records]\ndatabase=postgresql://xiema:hunter2@127.0.0.1/x\n");
        a.start("no-server");
        QVERIFY(RunBenches({&a}, 60000));
        QCOMPARE(a.exitCode(), int(cli::ExitInputError));
        QVERIFY2(a.err.contains("must not hold a password") && !a.err.contains("hunter2"), qPrintable(a.err));
        WriteText(a.config_.filePath("xiema/xiema.ini"), "[dealer]\nDefaultDealerPassword=580937\n");
        a.start("no-server");
        QVERIFY(RunBenches({&a}, 60000));
        QCOMPARE(a.exitCode(), int(cli::ExitInputError));
        QVERIFY2(a.err.contains("[records] database="), qPrintable(a.err));
        QVERIFY(a.radios.radios.front()->Frames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SharedBatchTest)
#include "test_shared_batch.moc"
