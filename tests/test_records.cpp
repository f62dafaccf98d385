// Programming records end to end: every operation of the command line, the windows and a fleet
// against virtual radios leaves one record with the values the radio holds and no password; a
// store that fails mid-run loses nothing; a program killed right after an outcome keeps its record.
#include "support/window_controls.h"
#include "cli/cli.h"
#include "gui_fixture.h"
#include "radio/messages.h"
#include "records/record_keeper.h"
#include "records/sql_record_store.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace xiema;
using namespace xiema::test;

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// The configuration the commands of a test run with, its records in the test's folder, and the
// keeper they share, as the commands of one program would.
Configuration commandConfiguration;
std::unique_ptr<RecordKeeper> commandRecords;

CliRun Cli(const QStringList &args)
{
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    cli::Io io{out, err, [](const QString &) { return std::optional<QString>(); }, 0};
    if (!commandRecords)
        commandRecords = MakeRecordKeeper(commandConfiguration.records, commandConfiguration.server,
                                          commandConfiguration.bench);
    run.code = cli::RunCli(args, io, commandConfiguration, commandRecords.get());
    out.flush();
    err.flush();
    return run;
}

// Distinct passwords, so that finding one in the store's bytes cannot be a coincidence.
const QByteArray AccountPassword = "AcPw4417";
const QByteArray ApnPassword = "ApPw9903";
const QByteArray NewDealerPassword = "Nd7731";

QString CountedText(const QByteArray &memory, int address)
{
    const int size = quint8(memory[address]);
    return size == 0xFF ? QString() : QString::fromLatin1(memory.mid(address + 1, size));
}

// What the radio holds, as a record would name it.
struct Held {
    QString ip, account, phoneSwitch, apnName, gpsAddress, gpsPort, terminalPhone, terminalId;
};

Held HeldBy(const VirtualRadio &radio)
{
    const QByteArray m = radio.Memory();
    Held h;
    h.ip = CountedText(m, 0x10);
    h.account = CountedText(m, 0x20);
    h.phoneSwitch = m[0x40] == '\x01' ? "on" : m[0x40] == '\x00' ? "off" : "";
    h.apnName = CountedText(m, 0x50);
    const QString gps = CountedText(m, 0x80);
    h.gpsAddress = gps.section(u',', 0, 0);
    h.gpsPort = gps.section(u',', 1);
    // The radio keeps the phone number as 12 digits filled with "0" on the left.
    h.terminalPhone = CountedText(m, 0xA0);
    while (h.terminalPhone.startsWith(u'0'))
        h.terminalPhone.remove(0, 1);
    h.terminalId = CountedText(m, 0xB0);
    return h;
}

// The environment of the programs a test starts: their records are the test's.
QProcessEnvironment KeepingRecordsIn(const QString &file, const QString &spool)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XIEMA_RECORDS_FILE", file);
    env.insert("XIEMA_RECORDS_SPOOL", spool);
    return env;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        file_ = dir_->filePath("records.sqlite");
        spool_ = dir_->filePath("records-spool.jsonl");
        commandConfiguration = TestConfiguration(dir_->path());
        commandConfiguration.records = {file_, spool_};
        commandRecords.reset();
        // The secrets of the commands run here and of the programs a test starts.
        qputenv("XIEMA_DEALER_PASSWORD", "580937");
        qputenv("XIEMA_ACCOUNT_PASSWORD", AccountPassword);
        qputenv("XIEMA_APN_PASSWORD", ApnPassword);
        qputenv("XIEMA_NEW_DEALER_PASSWORD", NewDealerPassword);
    }

    void cleanup()
    {
        commandRecords.reset();
        if (immutable_)
            QProcess::execute("chattr", {"-i", file_, file_ + "-wal"});
        immutable_ = false;
    }

    // Each command that reached the radio, in order, with what the radio then held.
    void everyCommandLeavesOneRecord()
    {
        RadioFixture fixture;
        const QString port = fixture.port();
        const QString backup = dir_->filePath("backup.json");
        struct Step {
            QStringList args;
            const char *operation;
            bool done;
            bool passwordWritten;
        };
        const QList<Step> steps{
            {{"write-main", "--ip", "10.1.2.3", "--account", "acc77", "--phone", "on"}, recordop::WriteMain, true, true},
            {{"read-main"}, recordop::ReadMain, true, false},
            {{"write-apn", "--apn-name", "cmnet"}, recordop::WriteApn, true, true},
            {{"read-apn"}, recordop::ReadApn, true, false},
            {{"write-gps", "--address", "gps.example.cn", "--server-port", "9000", "--phone-number", "13800001111",
              "--terminal-id", "5081"},
             recordop::WriteGps, true, false},
            {{"read-gps"}, recordop::ReadGps, true, false},
            {{"dump", "--out", backup}, recordop::Backup, true, false},
            {{"restore", "--in", backup}, recordop::Restore, true, true},
            {{"change-password"}, recordop::ChangePassword, true, true},
            // The radio now answers only to the new dealer password.
            {{"read-main"}, recordop::ReadMain, false, false},
        };
        int expected = 0;
        for (const Step &step : steps) {
            const CliRun run = Cli(step.args + QStringList{"--port", port});
            QVERIFY2((run.code == 0) == step.done, qPrintable(step.args.join(u' ') + ": " + run.err));
            ++expected;
            const auto records = SqlRecordStore::Sqlite(file_)->find({}, 0, 100);
            QVERIFY(records);
            QCOMPARE(records->size(), expected);
            const RadioRecord &r = records->first(); // newest first
            QCOMPARE(r.operation, QString(step.operation));
            QCOMPARE(r.done, step.done);
            QCOMPARE(r.passwordWritten, step.passwordWritten);
            QCOMPARE(r.port, port);
            QCOMPARE(r.source, QString("cli"));
            QCOMPARE(r.bench, commandConfiguration.bench);
            QVERIFY(!r.operatorName.isEmpty());
            QVERIFY(qAbs(r.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
            const Held held = HeldBy(*fixture.radio);
            const QString op = step.operation;
            if (!step.done) {
                QCOMPARE(r.message, msg::LoginRefused);
                QCOMPARE(r.failingPart, QString("main"));
                QVERIFY(r.account.isEmpty() && r.ip.isEmpty());
                continue;
            }
            QVERIFY(r.message.isEmpty());
            const bool main = op.endsWith("-main") || op == recordop::Backup || op == recordop::Restore;
            const bool apn = op.endsWith("-apn") || op == recordop::Backup || op == recordop::Restore;
            const bool gps = op.endsWith("-gps") || op == recordop::Backup || op == recordop::Restore;
            QCOMPARE(r.ip, main ? held.ip : QString());
            QCOMPARE(r.account, main ? held.account : QString());
            QCOMPARE(r.phoneSwitch, main ? held.phoneSwitch : QString());
            QCOMPARE(r.apnName, apn ? held.apnName : QString());
            QCOMPARE(r.gpsAddress, gps ? held.gpsAddress : QString());
            QCOMPARE(r.gpsPort, gps ? held.gpsPort : QString());
            QCOMPARE(r.terminalPhone, gps ? held.terminalPhone : QString());
            QCOMPARE(r.terminalId, gps ? held.terminalId : QString());
        }
        QCOMPARE(HeldBy(*fixture.radio).account, QString("acc77"));
        QCOMPARE(HeldBy(*fixture.radio).terminalId, QString("5081"));

        // Stopped by its input checks: nothing was sent, and nothing is recorded.
        QCOMPARE(Cli({"write-main", "--ip", "10.1.2.3", "--port", port}).code, int(cli::ExitInputError));
        QCOMPARE(Cli({"write-gps", "--address", "a", "--server-port", "1", "--phone-number", "12", "--terminal-id",
                      "12345678", "--port", port})
                     .code,
                 int(cli::ExitInputError));
        QCOMPARE(*SqlRecordStore::Sqlite(file_)->count({}), expected);

        // What the operator finds: by terminal ID, as JSON.
        const CliRun found = Cli({"records", "--id", "5081", "--json"});
        QCOMPARE(found.code, 0);
        const QJsonObject json = QJsonDocument::fromJson(found.out.toUtf8()).object();
        QCOMPARE(json.value("count").toInt(), 4); // write-gps, read-gps, dump, restore
        QCOMPARE(json.value("records").toArray().first().toObject().value("operation").toString(),
                 QString(recordop::Restore));
        QCOMPARE(Cli({"records", "--failed", "--json"}).out.count("\"operation\""), 1);
        // For a spreadsheet: a BOM, the header, one line per record.
        const CliRun csv = Cli({"records", "--csv", "--limit", "0"});
        QVERIFY(csv.out.startsWith(QChar(0xFEFF) + QString("time,bench,operator,")));
        QCOMPARE(csv.out.count("\r\n"), expected + 1);
        const CliRun table = Cli({"records", "--limit", "3"});
        QVERIFY(table.out.endsWith(QStringLiteral("3 of %1 records\n").arg(expected)));
        // Columns as wide as their widest text, two spaces apart.
        const QStringList columns{"time", "operation", "outcome", "account", "terminal ID", "IP", "bench", "port",
                                  "serial"};
        QCOMPARE(table.out.section(u'\n', 0, 0).split(QRegularExpression("  +")), columns);
        QCOMPARE(Cli({"records", "--since", "yesterday"}).code, int(cli::ExitInputError));

        commandRecords.reset(); // the store's files as a program leaves them
        CheckNoPasswordIn({file_, file_ + "-wal", file_ + "-shm", spool_}, "acc77");
    }

    // The main window and its dialogs: each operation leaves its record before its message.
    void windowOperationsLeaveRecords()
    {
        GuiFixture g([this](Configuration &c) { c.records = {file_, spool_}; });
        g.radio->Erase();
        MainWindow &f = g.mainWindow();
        int recordsAtMessage = -1;
        g.onMessage = [&](const QString &) {
            recordsAtMessage = int(*SqlRecordStore::Sqlite(file_)->count({}));
        };
        for (int k = 0; k < 4; ++k)
            Controls(f).ipEdits[k]->setText(QString::number(10 + k));
        Controls(f).accountEdit->setText("win01");
        Controls(f).accountPasswordEdit->setText(AccountPassword);
        Controls(f).phoneOffButton->setChecked(true);
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
        QCOMPARE(recordsAtMessage, 1);
        f.clearFields();
        Controls(f).dealerPasswordEdit->setText("580937");
        f.readSettings();
        QCOMPARE(recordsAtMessage, 2);

        ApnDialog &apn = g.windows->apnDialog;
        Controls(apn).nameEdit->setText("cmwap");
        Controls(apn).passwordEdit->setText(ApnPassword);
        apn.writeSettings();
        QCOMPARE(recordsAtMessage, 3);
        GpsDialog &gps = g.windows->gpsDialog;
        Controls(gps).serverAddressEdit->setText("10.9.8.7");
        Controls(gps).serverPortEdit->setText("7000");
        Controls(gps).terminalPhoneEdit->setText("13900002222");
        Controls(gps).terminalIdEdit->setText("777");
        gps.writeSettings();
        QCOMPARE(recordsAtMessage, 4);
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::ReadOk, msg::WriteOk, msg::WriteOk}));

        RecordQuery oldestFirst;
        oldestFirst.descending = false;
        const auto records = *SqlRecordStore::Sqlite(file_)->find(oldestFirst, 0, 10);
        QCOMPARE(records.size(), 4);
        const Held held = HeldBy(*g.radio);
        QCOMPARE(held.account, QString("win01"));
        for (const RadioRecord &r : records) {
            QVERIFY(r.done);
            QCOMPARE(r.source, QString("window"));
            QCOMPARE(r.port, f.Port());
        }
        QCOMPARE(records[0].operation, QString(recordop::WriteMain));
        QCOMPARE(records[1].operation, QString(recordop::ReadMain));
        for (const RadioRecord &r : records.mid(0, 2)) {
            QCOMPARE(r.ip, held.ip);
            QCOMPARE(r.account, held.account);
            QCOMPARE(r.phoneSwitch, QString("off"));
        }
        QCOMPARE(records[2].apnName, held.apnName);
        QVERIFY(records[2].passwordWritten);
        QCOMPARE(records[3].terminalId, held.terminalId);
        QCOMPARE(records[3].gpsAddress, held.gpsAddress);
        QCOMPARE(records[3].terminalPhone, held.terminalPhone);
        g.windows.reset();
        g.keeper.reset();
        CheckNoPasswordIn({file_, file_ + "-wal", file_ + "-shm"}, "win01");
    }

    // The dialogs' reads and the dealer password's change leave theirs too: a read holds what the
    // radio gave, a change only that a password went to it.
    void theDialogsReadsAndPasswordChangeLeaveRecords()
    {
        GuiFixture g([this](Configuration &c) { c.records = {file_, spool_}; });
        g.radio->Erase();
        MainWindow &f = g.mainWindow();
        ApnDialog &apn = g.windows->apnDialog;
        Controls(apn).nameEdit->setText("cmwap");
        Controls(apn).passwordEdit->setText(ApnPassword);
        apn.writeSettings();
        GpsDialog &gps = g.windows->gpsDialog;
        Controls(gps).serverAddressEdit->setText("10.9.8.7");
        Controls(gps).serverPortEdit->setText("7000");
        Controls(gps).terminalPhoneEdit->setText("13900002222");
        Controls(gps).terminalIdEdit->setText("777");
        gps.writeSettings();
        for (QLineEdit *field : {Controls(apn).nameEdit, Controls(apn).passwordEdit, Controls(gps).serverAddressEdit,
                                 Controls(gps).serverPortEdit, Controls(gps).terminalPhoneEdit,
                                 Controls(gps).terminalIdEdit})
            field->clear();
        int recordsAtMessage = -1;
        g.onMessage = [&](const QString &) {
            recordsAtMessage = int(*SqlRecordStore::Sqlite(file_)->count({}));
        };
        apn.readSettings();
        QCOMPARE(recordsAtMessage, 3);
        gps.readSettings();
        QCOMPARE(recordsAtMessage, 4);
        DealerPasswordDialog &dealer = g.windows->dealerPasswordDialog;
        Controls(dealer).oldPasswordEdit->setText("580937");
        Controls(dealer).newPasswordEdit->setText(NewDealerPassword);
        dealer.changePassword();
        QCOMPARE(recordsAtMessage, 5);
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::WriteOk, msg::ReadOk, msg::ReadOk, msg::ChangeOk}));

        RecordQuery oldestFirst;
        oldestFirst.descending = false;
        const auto records = *SqlRecordStore::Sqlite(file_)->find(oldestFirst, 0, 10);
        QCOMPARE(records.size(), 5);
        for (const RadioRecord &r : records) {
            QVERIFY(r.done);
            QCOMPARE(r.source, QString("window"));
            QCOMPARE(r.port, f.Port());
        }
        QCOMPARE(records[2].operation, QString(recordop::ReadApn));
        QCOMPARE(records[2].apnName, QString("cmwap"));
        QVERIFY(!records[2].passwordWritten);
        QCOMPARE(records[3].operation, QString(recordop::ReadGps));
        QCOMPARE((QStringList{records[3].gpsAddress, records[3].gpsPort, records[3].terminalPhone,
                              records[3].terminalId}),
                 (QStringList{"10.9.8.7", "7000", "13900002222", "777"}));
        QCOMPARE(records[4].operation, QString(recordop::ChangePassword));
        QVERIFY(records[4].passwordWritten);
        QCOMPARE(records[4].account, QString());
        g.windows.reset();
        g.keeper.reset();
        CheckNoPasswordIn({file_, file_ + "-wal", file_ + "-shm"}, "cmwap");
    }

    // The main window's backup and restore each leave one record of the whole, as the command
    // line's do.
    void theWindowsBackupAndRestoreLeaveOneRecordEach()
    {
        GuiFixture g([this](Configuration &c) { c.records = {file_, spool_}; });
        g.radio->Erase();
        MainWindow &f = g.mainWindow();
        for (int k = 0; k < 4; ++k)
            Controls(f).ipEdits[k]->setText(QString::number(20 + k));
        Controls(f).accountEdit->setText("bak01");
        Controls(f).accountPasswordEdit->setText(AccountPassword);
        f.writeSettings();
        const QString file = dir_->filePath("window-backup.json");
        g.prompter.answerFileDialogsWith(
            [&](QWidget *, ui::FileDialogKind, const QString &, const QString &, const QString &) { return file; });
        g.prompter.answerQuestionsWith([](QWidget *, const QString &) { return true; });
        f.backupRadio();
        f.restoreRadio();
        g.prompter.answerFileDialogsWith(nullptr);
        g.prompter.answerQuestionsWith(nullptr);

        RecordQuery oldestFirst;
        oldestFirst.descending = false;
        const auto records = *SqlRecordStore::Sqlite(file_)->find(oldestFirst, 0, 10);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[1].operation, QString(recordop::Backup));
        QCOMPARE(records[2].operation, QString(recordop::Restore));
        for (const RadioRecord &r : records.mid(1)) {
            QVERIFY(r.done);
            QCOMPARE(r.source, QString("window"));
            QCOMPARE(r.port, f.Port());
            QCOMPARE(r.account, QString("bak01"));
        }
        QVERIFY(!records[1].passwordWritten);
        QVERIFY(records[2].passwordWritten);
    }

    // The fields stay editable while the write waits for the radio: an account changed then is the
    // one the radio takes, and the one its record holds.
    void aWriteRecordsTheAccountTheRadioTook()
    {
        GuiFixture g([this](Configuration &c) { c.records = {file_, spool_}; });
        MainWindow &f = g.mainWindow();
        for (int k = 0; k < 4; ++k)
            Controls(f).ipEdits[k]->setText(QString::number(k + 1));
        Controls(f).accountEdit->setText("typed1");
        Controls(f).accountPasswordEdit->setText(AccountPassword);
        // Runs at the write's first wait, before the main block is sent.
        QTimer::singleShot(0, &f, [&f] { Controls(f).accountEdit->setText("changed2"); });
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
        QCOMPARE(HeldBy(*g.radio).account, QString("changed2"));
        const auto records = SqlRecordStore::Sqlite(file_)->find({}, 0, 10);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QVERIFY(records->first().done);
        QCOMPARE(records->first().account, QString("changed2"));
    }

    // The window tells the operator once, in a box before the outcome's, and goes on writing.
    void theWindowTellsOnceWhenTheStoreFails()
    {
        GuiFixture g([this](Configuration &c) { c.records = {file_, spool_}; });
        MainWindow &f = g.mainWindow();
        for (int k = 0; k < 4; ++k)
            Controls(f).ipEdits[k]->setText(QString::number(k + 1));
        Controls(f).accountEdit->setText("first");
        Controls(f).accountPasswordEdit->setText(AccountPassword);
        f.writeSettings();
        immutable_ = true;
        if (QProcess::execute("chattr", {"+i", file_, file_ + "-wal"}) != 0)
            QSKIP("chattr +i is not available on this file system");
        for (const QString account : {"second", "third"}) {
            Controls(f).accountEdit->setText(account);
            f.writeSettings();
            QCOMPARE(HeldBy(*g.radio).account, account);
        }
        const QStringList texts = g.texts();
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0], msg::WriteOk);
        QVERIFY2(texts[1].contains(spool_), qPrintable(texts[1]));
        QCOMPARE(texts.mid(2), (QStringList{msg::WriteOk, msg::WriteOk}));
        QCOMPARE(RecordSpool(spool_).waiting(), 2);
        QCOMPARE(QProcess::execute("chattr", {"-i", file_, file_ + "-wal"}), 0);
        immutable_ = false;
        f.readSettings();
        QCOMPARE(*SqlRecordStore::Sqlite(file_)->count({}), 4);
        QVERIFY(RecordSpool(spool_).empty());
    }

    // Each radio of a fleet, run by xiema-cli batch (the fleet window runs the same lanes).
    void eachFleetRadioLeavesARecord()
    {
        RadioBench radios(2, QStringLiteral("lane"), RadioBench::Started, RadioBench::Erased);
        const QString profile = dir_->filePath("profile.ini");
        QFile p(profile);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write("[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=" + ApnPassword
                + "\n[gps]\naddress=gps.example\nport=9000\n");
        p.close();
        const QString rows = dir_->filePath("rows.csv");
        QFile r(rows);
        QVERIFY(r.open(QIODevice::WriteOnly));
        r.write("account,password,phone,id\nfa1," + AccountPassword + ",13800000001,501\nfa2," + AccountPassword
                + ",13800000002,502\n");
        r.close();
        // Each line of input starts a radio on a free port; the end of the input ends the batch.
        QProcess cli;
        cli.setProcessEnvironment(KeepingRecordsIn(file_, spool_));
        cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                  {"batch", profile, rows, "--report", dir_->filePath("order-7.csv"), "--ports",
                   radios.ports.join(',')});
        QVERIFY(cli.waitForStarted(10000));
        cli.write("\n\n");
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const auto records = *SqlRecordStore::Sqlite(file_)->find({}, 0, 10);
        QCOMPARE(records.size(), 2);
        QSet<QString> rowsSeen;
        for (const RadioRecord &rec : records) {
            QCOMPARE(rec.operation, QString(recordop::FleetRadio));
            QCOMPARE(rec.source, QString("fleet"));
            QCOMPARE(rec.job, QString("order-7"));
            QVERIFY(rec.done);
            QVERIFY(rec.passwordWritten);
            const int lane = radios.indexOf(rec.port);
            QVERIFY(lane >= 0);
            const Held held = HeldBy(*radios.radios[size_t(lane)]);
            QCOMPARE(rec.account, held.account);
            QCOMPARE(rec.terminalId, held.terminalId);
            QCOMPARE(rec.ip, held.ip);
            QCOMPARE(rec.phoneSwitch, held.phoneSwitch);
            QCOMPARE(rec.apnName, held.apnName);
            QCOMPARE(rec.gpsAddress, held.gpsAddress);
            QCOMPARE(rec.gpsPort, held.gpsPort);
            QCOMPARE(rec.terminalPhone, held.terminalPhone);
            rowsSeen << rec.row;
        }
        // Each names its row as the dealer finds it in the sheet, with the rows file's name.
        QCOMPARE(rowsSeen, (QSet<QString>{QString::fromUtf8("rows.csv 第 2 行"), QString::fromUtf8("rows.csv 第 3 行")}));
        CheckNoPasswordIn({file_, file_ + "-wal", file_ + "-shm"}, "fa2");
    }

    // The operator is the account the program runs as, whatever the environment says (a shell
    // with USER unset, HOME elsewhere, a name set by hand).
    void theOperatorIsTheLoggedInAccount_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("home");
        QTest::newRow("USER unset") << QByteArray() << QByteArray("/home");
        QTest::newRow("USER set to another") << QByteArray("somebody-else") << QByteArray("/tmp");
    }

    void theOperatorIsTheLoggedInAccount()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, home);
        const passwd *account = ::getpwuid(::geteuid());
        QVERIFY(account);
        const QByteArray savedUser = qgetenv("USER"), savedLogname = qgetenv("LOGNAME"), savedHome = qgetenv("HOME");
        if (user.isEmpty()) {
            qunsetenv("USER");
            qunsetenv("LOGNAME");
        } else {
            qputenv("USER", user);
            qputenv("LOGNAME", user);
        }
        qputenv("HOME", home);
        const QString name = OperatorName();
        // The records a program keeps carry it.
        RadioFixture fixture;
        const CliRun run = Cli({"read-main", "--port", fixture.port()});
        commandRecords.reset();
        qputenv("USER", savedUser);
        qputenv("LOGNAME", savedLogname);
        qputenv("HOME", savedHome);
        QCOMPARE(name, QString::fromLocal8Bit(account->pw_name));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const auto records = SqlRecordStore::Sqlite(file_)->find({}, 0, 10);
        QVERIFY(records && records->size() == 1);
        QCOMPARE(records->first().operatorName, name);
    }

    // A radio that acknowledges the first login, takes the write, then answers nothing: the later
    // attempts end in a refused login, yet the first attempt's write (passwords included) went out,
    // and the record says so, for a command and for a fleet radio alike.
    void aWriteCutOffAfterItsLoginCountsAsWritten()
    {
        RadioFaults cutOff;
        cutOff.hangsAtFirstWrite = true;
        {
            RadioFixture fixture;
            fixture.radio->SetFaults(cutOff);
            const CliRun run = Cli({"write-main", "--ip", "10.1.2.3", "--account", "acc78", "--port", fixture.port()});
            QVERIFY2(run.code != 0, qPrintable(run.out + run.err));
            QVERIFY(fixture.radio->Frames().size() > 1);
        }
        RadioBench radios(1, QStringLiteral("cut"), RadioBench::Started, RadioBench::Erased);
        radios.radios.front()->SetFaults(cutOff);
        const QString profile = dir_->filePath("profile.ini");
        QFile p(profile);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write("[main]\nip=10.0.0.1\nphone=on\n");
        p.close();
        const QString rows = dir_->filePath("rows.csv");
        QFile r(rows);
        QVERIFY(r.open(QIODevice::WriteOnly));
        r.write("account,password\nfc1," + AccountPassword + "\n");
        r.close();
        QProcess cli;
        cli.setProcessEnvironment(KeepingRecordsIn(file_, spool_));
        cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                  {"batch", profile, rows, "--report", dir_->filePath("cut.csv"), "--ports", radios.ports.join(',')});
        QVERIFY(cli.waitForStarted(10000));
        cli.write("\n");
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY(cli.exitCode() != 0);

        const auto records = *SqlRecordStore::Sqlite(file_)->find({}, 0, 10);
        QCOMPARE(records.size(), 2);
        for (const RadioRecord &rec : records) {
            QVERIFY2(!rec.done, qPrintable(rec.operation));
            QVERIFY2(rec.message.contains(msg::LoginRefused), qPrintable(rec.operation + ": " + rec.message));
            QVERIFY2(rec.passwordWritten, qPrintable(rec.operation));
        }
    }

    void aStoreThatFailsMidRunLosesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("locked by another program") << "locked";
    }

    // The radio work goes on; the operator is told once; the records wait in the spool and are
    // merged, each once, when the store works again.
    void aStoreThatFailsMidRunLosesNothing()
    {
        QFETCH(QString, fault);
        RadioFixture fixture;
        const QStringList write{"write-gps", "--address", "gps.cn", "--server-port", "9000", "--phone-number", "1",
                                "--port", fixture.port(), "--terminal-id"};
        QCOMPARE(Cli(write + QStringList{"1"}).code, 0);

        std::unique_ptr<QSqlDatabase> holder;
        if (fault == "read-only") {
            // Root writes through file modes: the immutable flag stops it too.
            immutable_ = true;
            if (QProcess::execute("chattr", {"+i", file_, file_ + "-wal"}) != 0)
                QSKIP("chattr +i is not available on this file system");
        } else {
            holder = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase("QSQLITE", "holder"));
            holder->setDatabaseName(file_);
            QVERIFY(holder->open());
            QSqlQuery q(*holder);
            QVERIFY(q.exec("BEGIN EXCLUSIVE"));
            QVERIFY(q.exec("INSERT INTO schema_version (version) SELECT version FROM schema_version WHERE 0"));
        }
        QString notices;
        for (const QString id : {"2", "3"}) {
            const CliRun run = Cli(write + QStringList{id});
            QCOMPARE(run.code, 0);
            QCOMPARE(HeldBy(*fixture.radio).terminalId, id);
            notices += run.err;
        }
        QCOMPARE(notices.count(spool_), 1);
        QCOMPARE(RecordSpool(spool_).waiting(), 2);
        QCOMPARE(QFile(spool_).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());

        if (holder) {
            QSqlQuery(*holder).exec("ROLLBACK");
            holder->close();
            holder.reset();
            QSqlDatabase::removeDatabase("holder");
        } else {
            QCOMPARE(QProcess::execute("chattr", {"-i", file_, file_ + "-wal"}), 0);
            immutable_ = false;
        }
        QCOMPARE(Cli(write + QStringList{"4"}).code, 0);
        QVERIFY(!QFileInfo::exists(spool_));
        RecordQuery oldestFirst;
        oldestFirst.descending = false;
        const auto records = *SqlRecordStore::Sqlite(file_)->find(oldestFirst, 0, 10);
        QStringList ids;
        for (const RadioRecord &r : records)
            ids << r.terminalId;
        QCOMPARE(ids, (QStringList{"1", "2", "3", "4"}));
    }

    // A merge cut short (the program died after adding some spooled records) adds each only once.
    void aMergeCutShortStoresEachRecordOnce()
    {
        RecordSpool spool(spool_);
        QList<RadioRecord> waiting;
        for (const QString id : {"a", "b", "c"}) {
            RadioRecord r;
            r.uid = QStringLiteral("uid-") + id;
            r.time = QDateTime::currentDateTimeUtc();
            r.operation = recordop::ReadGps;
            r.terminalId = id;
            QVERIFY(spool.append(r));
            waiting << r;
        }
        auto store = SqlRecordStore::Sqlite(file_);
        QVERIFY(store->add(waiting[0])); // as far as the earlier merge came
        QVERIFY(spool.mergeInto(*store));
        QCOMPARE(*store->count({}), 3);
        QVERIFY(spool.empty());
    }

    // An account typed as a formula reaches the spreadsheet as text, as from the records window.
    void csvCellsDoNotRunAsFormulas()
    {
        RadioRecord r;
        r.uid = QStringLiteral("uid-formula");
        r.time = QDateTime::currentDateTimeUtc();
        r.operation = recordop::WriteMain;
        r.account = QStringLiteral("=HYPERLINK(\"http://x\",\"a\")");
        r.terminalId = QStringLiteral("@SUM(A1)");
        r.ip = QStringLiteral("+1");
        r.message = QStringLiteral("-2");
        QVERIFY(SqlRecordStore::Sqlite(file_)->add(r));
        const CliRun csv = Cli({"records", "--csv"});
        QCOMPARE(csv.code, 0);
        const QStringList cells = csv.out.split(QStringLiteral("\r\n")).value(1).split(u',');
        QVERIFY2(cells.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\"")), qPrintable(csv.out));
        for (const QString expected : {"'@SUM(A1)", "'+1", "'-2"})
            QVERIFY2(cells.contains(expected), qPrintable(csv.out));
    }

    // A write cut short by a full disk left part of a line: the next record goes on a line of its
    // own, and the merge stores it.
    void aRecordAfterAFragmentIsKept()
    {
        QFile file(spool_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"uid\":\"cut-short\",\"time\":\"2026-");
        file.close();
        RadioRecord r;
        r.uid = QStringLiteral("uid-after");
        r.time = QDateTime::currentDateTimeUtc();
        r.operation = recordop::ReadGps;
        r.terminalId = QStringLiteral("after");
        RecordSpool spool(spool_);
        QVERIFY(spool.append(r));
        QCOMPARE(spool.waiting(), 1);
        auto store = SqlRecordStore::Sqlite(file_);
        const auto merged = spool.mergeInto(*store);
        QVERIFY2(merged, qPrintable(merged.why()));
        const auto stored = store->find({}, 0, 10);
        QVERIFY(stored);
        QCOMPARE(stored->size(), 1);
        QCOMPARE(stored->first().terminalId, QString("after"));
    }

    // A merge or an append of another program holds the spool's lock as long as it takes: the lock
    // of a live holder is not taken from it, however old, or a merge would remove a line appended
    // meanwhile.
    void aLiveHoldersLockIsNotBroken()
    {
        const QString lockPath = spool_ + QStringLiteral(".lock");
        QLockFile held(lockPath);
        QVERIFY(held.tryLock(0));
        {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
        RadioRecord r;
        r.uid = QStringLiteral("uid-waiting");
        r.time = QDateTime::currentDateTimeUtc();
        r.operation = recordop::ReadGps;
        std::atomic<bool> appended = false;
        std::thread writer([&] {
            appended = RecordSpool(spool_).append(r).ok();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const bool waitedForTheHolder = !QFileInfo::exists(spool_);
        held.unlock();
        writer.join();
        QVERIFY(waitedForTheHolder);
        QVERIFY(appended);
        QCOMPARE(RecordSpool(spool_).waiting(), 1);
    }

    // xiema-cli killed the moment it printed its outcome: the record is there.
    void aProgramKilledAfterTheOutcomeKeepsItsRecord()
    {
        RadioFixture fixture;
        QProcess cli;
        cli.setProcessEnvironment(KeepingRecordsIn(file_, spool_));
        cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                  {"write-main", "--ip", "10.0.0.9", "--account", "killed1", "--port", fixture.port(), "--json"});
        QVERIFY(cli.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!cli.canReadLine() && cli.state() == QProcess::Running && clock.elapsed() < 60000)
            cli.waitForReadyRead(20);
        QVERIFY(cli.readLine().contains("\"outcome\":\"success\""));
        cli.kill();
        cli.waitForFinished();
        RecordQuery query;
        query.account = "killed1";
        const auto found = SqlRecordStore::Sqlite(file_)->find(query, 0, 10);
        QVERIFY(found);
        QCOMPARE(found->size(), 1);
        QVERIFY(found->first().done);
    }

private:
    // `seen`: a value the records hold, so the scan is known to read them.
    void CheckNoPasswordIn(const QStringList &files, const QByteArray &seen)
    {
        QByteArray bytes;
        for (const QString &path : files) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes.contains(seen));
        for (const QByteArray &secret : {AccountPassword, ApnPassword, NewDealerPassword, QByteArray("580937")})
            QVERIFY2(!bytes.contains(secret), secret.constData());
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    QString spool_;
    bool immutable_ = false;
};

QTEST_MAIN(TestRecords)
#include "test_records.moc"
