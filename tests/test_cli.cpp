// xiema-cli end to end against the virtual radio: every command, backups, fleets, exit codes.
#include "cli.h"
#include "frames.h"
#include "radio_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CliRun Cli(const QStringList &args, std::function<bool(int, const QString &)> nextRadio = {})
{
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    cli::Io io{out, err, [](const QString &) { return std::optional<QString>(); }, std::move(nextRadio)};
    run.code = cli::RunCli(args, io);
    out.flush();
    err.flush();
    return run;
}

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void passwordsOnTheCommandLineAreRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("--password") << "--password=secret";
        QTest::newRow("--dealer-password") << "--dealer-password";
        QTest::newRow("--apn-password") << "--apn-password=x";
    }

    void passwordsOnTheCommandLineAreRefused()
    {
        QFETCH(QString, argument);
        const CliRun run = Cli({"write-main", "--port", "/nonexistent", argument, "secret"});
        QCOMPARE(run.code, int(cli::ExitInputError));
        QVERIFY(run.err.contains("-file"));
        QVERIFY(run.err.contains("XIEMA_"));
        QVERIFY(!run.err.contains("secret"));
    }

    void helpListsCommandsAndExitCodes()
    {
        const CliRun run = Cli({"--help"});
        QCOMPARE(run.code, 0);
        for (const char *word : {"batch", "dump", "restore", "write-gps", "login refused", "verification failed"})
            QVERIFY2(run.out.contains(word), word);
        QCOMPARE(Cli({"frobnicate", "--port", "x"}).code, int(cli::ExitInputError));
    }

    void everyCommandEndToEnd()
    {
        RadioFixture f;
        f.radio->Erase();
        const QStringList port{"--port", f.port()};
        const QString accountPassword = WriteFile(f.dir, "account", "acctPw1\n");
        const QString apnPassword = WriteFile(f.dir, "apn", "apnPw\n");
        const QString newDealer = WriteFile(f.dir, "dealer", "Ab12\n");

        CliRun run = Cli(port + QStringList{"write-main", "--ip", "10.1.2.3", "--account", "acc42", "--phone", "on",
                                            "--account-password-file", accountPassword});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains("写入成功!"));
        QCOMPARE(f.radio->Memory().mid(0x10, 9), QByteArray("\x08" "10.1.2.3"));
        QCOMPARE(f.radio->Memory().at(0x40), '\x01');

        run = Cli(port + QStringList{"read-main", "--json"});
        QCOMPARE(run.code, 0);
        const QJsonObject main = run.json().value("main").toObject();
        QCOMPARE(main.value("ip").toString(), QString("10.1.2.3"));
        QCOMPARE(main.value("account").toString(), QString("acc42"));
        QCOMPARE(main.value("phone").toString(), QString("on"));
        QVERIFY(!run.out.contains("acctPw1") && !run.out.contains("580937"));

        QCOMPARE(Cli(port + QStringList{"write-apn", "--apn-name", "cmnet", "--apn-password-file", apnPassword}).code, 0);
        run = Cli(port + QStringList{"read-apn"});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains("name: cmnet"));
        QVERIFY(!run.out.contains("apnPw"));

        QCOMPARE(Cli(port + QStringList{"write-gps", "--address", "gps.example", "--server-port", "9000",
                                        "--phone-number", "13800001111", "--terminal-id", "77"})
                     .code,
                 0);
        run = Cli(port + QStringList{"read-gps", "--json"});
        QCOMPARE(run.json().value("gps").toObject().value("phone").toString(), QString("13800001111"));

        run = Cli(port + QStringList{"change-password", "--new-dealer-password-file", newDealer});
        QCOMPARE(run.code, 0);
        QCOMPARE(f.radio->Memory().mid(0x48, 5), QByteArray("\x04" "Ab12"));
        // The old password no longer opens the radio.
        QCOMPARE(Cli(port + QStringList{"read-main"}).code, int(cli::ExitLoginRefused));
        QCOMPARE(Cli(port + QStringList{"read-main", "--dealer-password-file", newDealer}).code, 0);
    }

    void exitCodesTellOutcomesApart()
    {
        RadioFixture f;
        QCOMPARE(Cli({"read-main", "--port", f.dir.filePath("gone")}).code, int(cli::ExitPortUnavailable));
        QCOMPARE(Cli({"write-gps", "--port", f.port(), "--address", "a b", "--server-port", "1", "--phone-number",
                      "1", "--terminal-id", "1"})
                     .code,
                 int(cli::ExitInputError));
        RadioFaults faults;
        faults.ignoreWriteAt = {0x50};
        f.radio->SetFaults(faults);
        const QString apnPassword = WriteFile(f.dir, "apn", "pw\n");
        const CliRun run = Cli({"write-apn", "--port", f.port(), "--apn-name", "x", "--apn-password-file", apnPassword,
                                "--json"});
        QCOMPARE(run.code, int(cli::ExitVerifyFailed));
        QCOMPARE(run.json().value("outcome").toString(), QString("verification-failed"));
    }

    void dumpThenRestoreOntoAnErasedRadio()
    {
        RadioFixture f;
        QByteArray memory(VirtualRadio::MemorySize, char(0xFF));
        PutText(memory, 0x10, "192.168.0.9");
        PutText(memory, 0x20, "acc");
        PutText(memory, 0x30, "pw");
        memory[0x40] = 1;
        PutText(memory, 0x48, "123abc");
        PutText(memory, 0x50, "cmnet");
        PutText(memory, 0x70, "apnpw");
        PutText(memory, 0x80, "h.example,8080");
        PutText(memory, 0xA0, "013800001111");
        PutText(memory, 0xB0, "5081");
        f.radio->SetMemory(memory);
        const QString dealer = WriteFile(f.dir, "dealer", "123abc\n");
        const QString backup = f.dir.filePath("radio.json");
        QCOMPARE(Cli({"dump", "--port", f.port(), "--out", backup, "--dealer-password-file", dealer}).code, 0);
        QCOMPARE(QFile(backup).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        f.radio->SetMemory(QByteArray(VirtualRadio::MemorySize, char(0xFF))); // takes the factory password
        const CliRun run = Cli({"restore", "--port", f.port(), "--in", backup, "--json"});
        QCOMPARE(run.code, 0);
        const QByteArray restored = f.radio->Memory();
        for (const auto &[address, size] : {std::pair{0x10, 0x31}, {0x48, 7}, {0x50, 6}, {0x70, 6}, {0x80, 15},
                                            {0xA0, 13}, {0xB0, 5}})
            QCOMPARE(Hex(restored.mid(address, size)), Hex(memory.mid(address, size)));
    }

    void batchOfThreeRadios()
    {
        RadioFixture f;
        const QString profile = WriteFile(f.dir, "profile.ini",
                                          "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                                          "[gps]\naddress=gps.example\nport=9000\n");
        const QString rows = WriteFile(f.dir, "rows.csv",
                                       "account,password,phone,id\nacc1,pw1,13800000001,1\n"
                                       "acc2,pw2,13800000002,2\nacc3,pw3,13800000003,3\n");
        const QString report = f.dir.filePath("report.csv");
        QList<QByteArray> memories;
        QList<int> rowsProgrammed;
        // Each row gets a fresh radio; the second one refuses every login.
        const auto nextRadio = [&](bool secondRefuses) {
            return [&, secondRefuses](int row, const QString &) {
                if (!rowsProgrammed.isEmpty())
                    memories.append(f.radio->Memory());
                rowsProgrammed.append(row);
                f.radio->Erase();
                RadioFaults faults;
                if (row == 2 && secondRefuses)
                    faults.refuseLogins = -1;
                f.radio->SetFaults(faults);
                return true;
            };
        };
        CliRun run = Cli({"batch", profile, rows, "--port", f.port(), "--report", report, "--json"}, nextRadio(true));
        memories.append(f.radio->Memory());
        QCOMPARE(run.code, int(cli::ExitVerifyFailed));
        QCOMPARE(run.json().value("done").toInt(), 2);
        QCOMPARE(run.json().value("failed").toInt(), 1);
        QCOMPARE(rowsProgrammed, (QList<int>{1, 2, 3}));
        QCOMPARE(memories[2].mid(0x20, 5), QByteArray("\x04" "acc3"));
        QCOMPARE(memories[2].mid(0xB0, 2), QByteArray("\x01" "3"));

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("time,row,account,main,apn,gps"));
        QVERIFY(lines[1].endsWith(",1,acc1,ok,ok,ok"));
        QVERIFY2(lines[2].contains(",2,acc2,failed: ") && lines[2].endsWith(",-,-"), qPrintable(lines[2]));
        QVERIFY(lines[3].endsWith(",3,acc3,ok,ok,ok"));
        QVERIFY(!QString(lines.join('\n')).contains("pw1") && !lines.join('\n').contains("apnpw"));

        rowsProgrammed.clear();
        memories.clear();
        run = Cli({"batch", profile, rows, "--port", f.port(), "--report", report, "--json"}, nextRadio(false));
        QCOMPARE(run.code, 0);
        QCOMPARE(rowsProgrammed, QList<int>{2});
        QCOMPARE(run.json().value("skipped").toInt(), 2);
        QCOMPARE(f.radio->Memory().mid(0x20, 5), QByteArray("\x04" "acc2"));
    }

    // Each radio's cable is plugged in, programmed, pulled out; the batch follows the port.
    void batchWaitsForThePort()
    {
        QTemporaryDir dir;
        qputenv("XIEMA_NO_MACHINE_PORTS", "1");
        const QString profile = WriteFile(dir, "profile.ini", "[apn]\nname=cmnet\npassword=pw\n");
        const QString rows = WriteFile(dir, "rows.csv", "account,password,phone,id\nacc1,,,\nacc2,,,\n");
        const QString report = dir.filePath("report.csv");
        const QString port = dir.filePath("radio");
        std::unique_ptr<VirtualRadio> radio;
        QList<QByteArray> programmed;
        int plugged = 0;
        // Plugs a radio in while none is there; pulls it out once its APN is written.
        QTimer cable;
        cable.setInterval(100);
        QObject::connect(&cable, &QTimer::timeout, [&] {
            if (!radio && plugged < 2) {
                radio = std::make_unique<VirtualRadio>(dir.path(), "radio");
                radio->Erase();
                QVERIFY(radio->Start());
                ++plugged;
            } else if (radio && radio->Memory().mid(0x50, 6) == QByteArray("\x05" "cmnet")
                       && radio->Frames().size() >= 4) {
                QTest::qWait(900); // the read-back and its check
                programmed.append(radio->Memory());
                radio.reset();
            }
        });
        cable.start();
        const CliRun run = Cli({"batch", profile, rows, "--port", port, "--report", report, "--wait-port"});
        cable.stop();
        QCOMPARE(run.code, 0);
        QCOMPARE(plugged, 2);
        QCOMPARE(programmed.size(), 2);
        QVERIFY(run.out.contains("2 done, 0 failed"));
    }

    void theProgramRunsWithoutADisplay()
    {
        RadioFixture f;
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        cli.setProcessEnvironment(env);
        cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli", {"read-main", "--json"});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0); // the one port listed is taken
        const QJsonObject result = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QCOMPARE(result.value("outcome").toString(), QString("success"));
    }

    void usageErrorsAreOneJsonObjectEach_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a stray password") << QStringList{"read-main", "580937"};
        QTest::newRow("an unknown command") << QStringList{"frobnicate"};
        QTest::newRow("an unknown option") << QStringList{"read-main", "--frobnicate"};
        QTest::newRow("a password argument") << QStringList{"read-main", "--password=x"};
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("batch without its files") << QStringList{"batch", "profile.ini"};
    }

    // A usage error runs nothing, exits 2, and with --json prints one JSON object.
    void usageErrorsAreOneJsonObjectEach()
    {
        QFETCH(QStringList, arguments);
        RadioFixture f;
        const QStringList port{"--port", f.port()};
        const CliRun plain = Cli(arguments + port);
        QCOMPARE(plain.code, int(cli::ExitInputError));
        QVERIFY(!plain.err.isEmpty());
        const CliRun json = Cli(arguments + port + QStringList{"--json"});
        QCOMPARE(json.code, int(cli::ExitInputError));
        QCOMPARE(json.out.count('\n'), 1);
        QCOMPARE(json.json().value("ok"), QJsonValue(false));
        QCOMPARE(json.json().value("exitCode"), QJsonValue(int(cli::ExitInputError)));
        QVERIFY(!json.out.contains("x\""));
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void aNewDealerPasswordMustBeOneTheWindowCanType_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("write-main, a dot") << "write-main" << QByteArray("ab.c");
        QTest::newRow("write-main, seven characters") << "write-main" << QByteArray("1234567");
        QTest::newRow("change-password, Chinese") << "change-password" << QByteArray("密码");
        QTest::newRow("change-password, a blank") << "change-password" << QByteArray("a b");
    }

    // The radio could no longer be unlocked from the window with a password it cannot type.
    void aNewDealerPasswordMustBeOneTheWindowCanType()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, password);
        RadioFixture f;
        const QString fresh = WriteFile(f.dir, "new", password + "\n");
        const QString account = WriteFile(f.dir, "account", "pw\n");
        const CliRun run = Cli({command, "--port", f.port(), "--ip", "1.2.3.4", "--account", "a",
                                "--account-password-file", account, "--set-dealer-password",
                                "--new-dealer-password-file", fresh});
        QCOMPARE(run.code, int(cli::ExitInputError));
        QVERIFY(run.err.contains("1 to 6 letters or digits"));
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void restoreRefusesABackupWithoutSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::newRow("no parts") << QByteArray(R"({"format":"xiema-dump","version":1})") << int(cli::ExitInputError);
        QTest::newRow("from an erased radio")
            << QByteArray(R"({"format":"xiema-dump","version":1,"main":{"ip":["","","",""],"account":"",)"
                          R"("accountPassword":"","phone":null,"dealerPassword":""},"apn":{"name":"","password":""},)"
                          R"("gps":{"address":"","port":"","phone":"","id":""}})")
            << int(cli::ExitInputError);
        QTest::newRow("a main part of three IP parts")
            << QByteArray(R"({"format":"xiema-dump","version":1,"main":{"ip":["1","2","3"],"account":"a",)"
                          R"("accountPassword":"p","phone":"on","dealerPassword":"580937"}})")
            << int(cli::ExitInputError);
        QTest::newRow("a GPS part without its ID")
            << QByteArray(R"({"format":"xiema-dump","version":1,"gps":{"address":"h","port":"90","phone":"1"}})")
            << int(cli::ExitInputError);
        QTest::newRow("not a backup") << QByteArray("hello") << int(cli::ExitInputError);
        QTest::newRow("no such file") << QByteArray() << int(cli::ExitOther);
    }

    // Nothing is sent for a backup that would restore nothing, or only part of what it says.
    void restoreRefusesABackupWithoutSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        RadioFixture f;
        const QString backup = content.isEmpty() ? f.dir.filePath("missing.json") : WriteFile(f.dir, "b.json", content);
        const CliRun run = Cli({"restore", "--port", f.port(), "--in", backup, "--json"});
        QCOMPARE(run.code, code);
        QCOMPARE(run.json().value("exitCode"), QJsonValue(code));
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void portErrorsSayWhy_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "/nonexistent/ttyUSB9" << "missing";
        QTest::newRow("not a serial port") << "/dev/null" << "not-serial";
    }

    void portErrorsSayWhy()
    {
        QFETCH(QString, port);
        QFETCH(QString, cause);
        const CliRun run = Cli({"read-main", "--port", port, "--json"});
        QCOMPARE(run.code, int(cli::ExitPortUnavailable));
        QCOMPARE(run.json().value("cause").toString(), cause);
        QVERIFY(run.err.contains(QString::fromUtf8("串口已经被使用!")));
        QVERIFY(!run.json().value("remedy").toString().isEmpty());
    }

    // A user outside the port's group is told to join it, by the real program run as that user.
    void aUserWithoutAccessIsToldAboutDialout()
    {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to run as a user without access");
        RadioFixture f;
        const QString device = QFileInfo(f.port()).symLinkTarget(); // a pseudo-terminal only root may open
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        env.insert("XDG_CONFIG_HOME", "/nonexistent");
        cli.setProcessEnvironment(env);
        cli.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            QCoreApplication::applicationDirPath() + "/xiema-cli", "read-main", "--port", device});
        QVERIFY(cli.waitForFinished(30000));
        const QString err = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), int(cli::ExitPortUnavailable));
        QVERIFY2(err.contains(QString::fromUtf8("串口已经被使用!")), qPrintable(err));
        QVERIFY2(err.contains("permission denied") && err.contains("adduser $USER dialout"), qPrintable(err));
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void aPulledCableIsToldOnce()
    {
        RadioFixture f;
        RadioFaults faults;
        faults.hangUpAfterFrames = 1;
        f.radio->SetFaults(faults);
        const CliRun run = Cli({"read-main", "--port", f.port(), "--json"});
        QCOMPARE(run.code, int(cli::ExitPortUnavailable));
        QCOMPARE(run.json().value("cause").toString(), QString("lost"));
        QCOMPARE(run.err.count(QString::fromUtf8("串口设备已断开")), 1);
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
