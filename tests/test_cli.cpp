// xiema-cli end to end against the virtual radio: every command, backups, fleets, exit codes.
#include "cli.h"
#include "fleet_report.h"
#include "report_reading.h"
#include "frames.h"
#include "messages.h"
#include "radio_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <algorithm>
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

CliRun Cli(const QStringList &args)
{
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    cli::Io io{out, err, [](const QString &) { return std::optional<QString>(); }, 0};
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

// xiema-cli as the operator runs it, with its input piped; the test's events keep running meanwhile.
// Without closeInput the input stays open, as a terminal nobody types into.
CliRun CliProcess(const QStringList &args, const QByteArray &input, bool closeInput = true)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XIEMA_DEALER_PASSWORD", "580937");
    cli.setProcessEnvironment(env);
    cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
    if (!cli.waitForStarted(10000))
        return {};
    cli.write(input);
    if (closeInput)
        cli.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        QTest::qWait(50);
    CliRun run;
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                           "[gps]\naddress=gps.example\nport=9000\n";
const QByteArray Rows = "account,password,phone,id\nacc1,pw1,13800000001,1\nacc2,pw2,13800000002,2\n"
                        "acc3,pw3,13800000003,3\n";

// Erased virtual radios, each on its own port in one private folder.
struct Radios {
    explicit Radios(int count)
    {
        qputenv("XIEMA_NO_MACHINE_PORTS", "1");
        qputenv("XIEMA_VIRTUAL_DIR", dir.path().toLocal8Bit());
        for (int k = 0; k < count; ++k) {
            radios.push_back(std::make_unique<VirtualRadio>(dir.path(), QStringLiteral("radio%1").arg(k)));
            radios.back()->Erase();
            if (!radios.back()->Start())
                qFatal("virtual radio did not start");
            ports << radios.back()->PortPath();
        }
    }
    QTemporaryDir dir;
    std::vector<std::unique_ptr<VirtualRadio>> radios;
    QStringList ports;
};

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

    // Each line of input starts one radio on the next free port; lines wait for a port to be free.
    void batchProgramsOneRadioPerLineOfInput_data()
    {
        QTest::addColumn<int>("ports");
        QTest::newRow("one port, radios one after another") << 1;
        QTest::newRow("three ports at once") << 3;
    }

    void batchProgramsOneRadioPerLineOfInput()
    {
        QFETCH(int, ports);
        Radios radios(ports);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", Rows);
        const QString report = radios.dir.filePath("report.csv");
        const QStringList args{"batch", profile, rows, "--report", report, "--ports", radios.ports.join(',')};

        CliRun run = CliProcess(args, "\n\n\n");
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("3 done, 0 failed, 0 skipped"), qPrintable(run.out));
        QCOMPARE(DoneKeys(report).size(), 3);
        QSet<QByteArray> accounts;
        for (const auto &radio : radios.radios)
            accounts.insert(radio->Memory().mid(0x20, 5));
        // One port: the radio holds the last row; three: each holds its own.
        QCOMPARE(accounts.contains(QByteArray("\x04" "acc3")), true);
        QCOMPARE(accounts.size(), ports);
        QVERIFY(!run.out.contains("pw1") && !run.err.contains("apnpw"));
    }

    // A refusing radio fails alone; the rerun with the same report writes only its row.
    void batchReportsFailuresAndResumes()
    {
        Radios radios(3);
        RadioFaults refusing;
        refusing.refuseLogins = -1;
        radios.radios[1]->SetFaults(refusing);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", Rows);
        const QString report = radios.dir.filePath("report.csv");
        const QStringList args{"batch", profile, rows, "--report", report, "--ports", radios.ports.join(','), "--json"};

        CliRun run = CliProcess(args, "\n\n\n");
        QCOMPARE(run.code, int(cli::ExitVerifyFailed));
        QCOMPARE(run.json().value("done").toInt(), 2);
        QCOMPARE(run.json().value("failed").toInt(), 1);
        const QJsonArray results = run.json().value("rows").toArray();
        QCOMPARE(results.size(), 3);
        for (const QJsonValue &r : results) {
            const QJsonObject o = r.toObject();
            QCOMPARE(o.value("done").toBool(), o.value("port").toString() != radios.ports[1]);
            if (!o.value("done").toBool()) {
                QVERIFY(o.value("message").toString().startsWith(msg::LoginRefused));
                QCOMPARE(o.value("apn").toString(), QString("skipped"));
            }
        }
        QVERIFY2(run.err.contains(radios.ports[1] + ": "), qPrintable(run.err)); // per-radio lines
        QCOMPARE(DoneKeys(report).size(), 2);

        radios.radios[1]->SetFaults({});
        for (const auto &radio : radios.radios)
            radio->ClearFrames();
        run = CliProcess(args, "\n\n\n");
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json().value("done").toInt(), 1);
        QCOMPARE(run.json().value("skipped").toInt(), 2);
        QCOMPARE(DoneKeys(report).size(), 3);
        // Exactly one radio was written, the first free one.
        int written = 0;
        for (const auto &radio : radios.radios)
            written += radio->Frames().isEmpty() ? 0 : 1;
        QCOMPARE(written, 1);
    }

    // The same rows as Excel's plain CSV (GBK), its "CSV UTF-8" (BOM) and a LibreOffice .xlsx leave
    // the radios byte for byte the same; the extra column is named once, before the first radio.
    void spreadsheetFormsProgramTheSameRadios()
    {
        const QString sheet = "账号,密码,终端手机号,终端ID,客户\r\n张三01,密码1,13800000001,501,北京\r\n"
                              "1002,pw2,13800000002,502,\r\n";
        QStringEncoder gbk("GBK");
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/rows.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const std::pair<QString, QByteArray> forms[]{{"rows-gbk.csv", gbk.encode(sheet)},
                                                     {"rows-utf8.csv", "\xEF\xBB\xBF" + sheet.toUtf8()},
                                                     {"rows.xlsx", book.readAll()}};
        QList<QList<QByteArray>> memories;
        for (const auto &[name, content] : forms) {
            Radios radios(2);
            const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
            const QString rows = WriteFile(radios.dir, name, content);
            const QString report = radios.dir.filePath("report.csv");
            const CliRun run =
                CliProcess({"batch", profile, rows, "--report", report, "--ports", radios.ports.join(',')}, "\n\n");
            QVERIFY2(run.code == 0, qPrintable(name + ": " + run.err));
            QCOMPARE(run.out.count("ignored columns"), 1);
            QVERIFY2(run.out.indexOf("ignored columns") < run.out.indexOf(radios.ports[0] + ": "), qPrintable(run.out));
            QList<QByteArray> held;
            for (const auto &radio : radios.radios)
                held << radio->Memory();
            std::sort(held.begin(), held.end());
            memories << held;
            QFile written(report);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll().startsWith("\xEF\xBB\xBF" "time,account,id,"));
        }
        QVERIFY(memories[0][0] != memories[0][1]);
        QCOMPARE(memories[1], memories[0]);
        QCOMPARE(memories[2], memories[0]);
    }

    // A plan with problems is refused whole, every problem at its file and line, before any frame.
    void batchListsEveryProblemFirst()
    {
        Radios radios(1);
        const QString profile = WriteFile(radios.dir, "profile.ini", "[main]\nip=10.0.0.300\n");
        const QString rows = WriteFile(radios.dir, "rows.csv", "account,password\nacc1,pw1\n,pw2\n");
        const CliRun run = CliProcess({"batch", profile, rows, "--report", radios.dir.filePath("r.csv"), "--port",
                                       radios.ports[0]},
                                      "\n\n");
        QCOMPARE(run.code, int(cli::ExitInputError));
        QVERIFY2(run.err.contains("profile.ini:2"), qPrintable(run.err));
        QVERIFY2(run.err.contains("rows.csv:3"), qPrintable(run.err));
        QVERIFY(radios.radios[0]->Frames().isEmpty());
        QVERIFY(!QFile::exists(radios.dir.filePath("r.csv")));
    }

    // --auto: each radio plugged in is programmed, then pulled out.
    void batchAutoFollowsThePort_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--auto") << "--auto";
    }

    void batchAutoFollowsThePort()
    {
        QFETCH(QString, option);
        QTemporaryDir dir;
        qputenv("XIEMA_VIRTUAL_DIR", dir.path().toLocal8Bit());
        const QString profile = WriteFile(dir, "profile.ini", Profile);
        const QString rows = WriteFile(dir, "rows.csv", Rows.left(Rows.lastIndexOf("acc3")));
        const QString report = dir.filePath("report.csv");
        std::unique_ptr<VirtualRadio> radio;
        QList<QByteArray> programmed;
        int plugged = 0;
        // Plugs a radio in while none is there; pulls it out once the report holds its line; the
        // operator takes a moment between radios.
        QTimer cable;
        cable.setInterval(400);
        QObject::connect(&cable, &QTimer::timeout, [&] {
            if (!radio && plugged < 2) {
                radio = std::make_unique<VirtualRadio>(dir.path(), "radio");
                radio->Erase();
                QVERIFY(radio->Start());
                ++plugged;
            } else if (radio && DoneKeys(report).size() == plugged) {
                programmed.append(radio->Memory());
                radio.reset();
            }
        });
        cable.start();
        const CliRun run = CliProcess({"batch", profile, rows, "--port", dir.filePath("radio"), "--report", report,
                                       option},
                                      {}, false);
        cable.stop();
        if (radio) // the batch ends with the last radio done, before it is pulled
            programmed.append(radio->Memory());
        QCOMPARE(run.code, 0);
        QCOMPARE(plugged, 2);
        QCOMPARE(programmed.size(), 2);
        QCOMPARE(programmed[0].mid(0x20, 5), QByteArray("\x04" "acc1"));
        QCOMPARE(programmed[1].mid(0x20, 5), QByteArray("\x04" "acc2"));
        for (const QByteArray &memory : programmed)
            QCOMPARE(memory.mid(0x50, 6), QByteArray("\x05" "cmnet"));
        QVERIFY2(run.out.contains("2 done, 0 failed"), qPrintable(run.out));
    }

    // Unattended automatic runs end, with a reason, when no port is left waiting; a mistyped
    // port of a manual run is refused before any row is spent.
    void batchEndsWhenNoPortWaitsAndRefusesUnknownPorts()
    {
        RadioFixture f;
        RadioFaults refusing;
        refusing.refuseLogins = -1;
        f.radio->SetFaults(refusing);
        const QString profile = WriteFile(f.dir, "profile.ini", Profile);
        const QString rows = WriteFile(f.dir, "rows.csv", Rows);
        const QString report = f.dir.filePath("report.csv");
        const CliRun automatic = CliProcess({"batch", profile, rows, "--port", f.port(), "--report", report, "--auto"}, {});
        QCOMPARE(automatic.code, int(cli::ExitVerifyFailed));
        QVERIFY2(automatic.out.contains("stopped") && automatic.out.contains("no port is waiting"),
                 qPrintable(automatic.out));
        for (const QByteArray &frame : f.radio->Frames())
            QVERIFY(!frame.startsWith('W'));

        const CliRun unknown = CliProcess({"batch", profile, rows, "--ports", f.port() + "," + f.dir.filePath("nope"),
                                           "--report", report},
                                          "\n\n");
        QCOMPARE(unknown.code, int(cli::ExitInputError));
        QVERIFY(unknown.err.contains("nope"));
        QVERIFY(!QFile::exists(report) || DoneKeys(report).isEmpty());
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

    // A file that cannot be read is exit 1, as the README's table says; nothing is sent.
    void unreadablePlanFilesExitOne()
    {
        RadioFixture f;
        const QString rows = WriteFile(f.dir, "rows.csv", "account,password\na,b\n");
        const QString profile = WriteFile(f.dir, "profile.ini", "[main]\nip=1.2.3.4\n");
        const QString missing = f.dir.filePath("missing");
        for (const QStringList &files : {QStringList{missing, rows}, QStringList{profile, missing}}) {
            const CliRun run = Cli(QStringList{"batch"} + files
                                   + QStringList{"--report", f.dir.filePath("r.csv"), "--port", f.port(), "--json"});
            QCOMPARE(run.code, int(cli::ExitOther));
            QCOMPARE(run.json().value("exitCode"), QJsonValue(int(cli::ExitOther)));
        }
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
