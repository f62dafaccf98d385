// xiema-cli end to end against the virtual radio: every command, backups, fleets, exit codes.
#include "cli/cli.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_types.h"
#include "report_reading.h"
#include "link/frames.h"
#include "radio/messages.h"
#include "support/radio_fixture.h"
#include "support/test_configuration.h"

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

// What one run of the program left behind, filled the same way by Cli and CliProcess so tests can
// check either alike. The code stays -1 when no exit code was obtained: the program did not start,
// was killed for taking too long, or crashed. An exit code comparison therefore fails in those
// cases instead of passing by accident.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    // Parses stdout alone. Text that is not one valid JSON document gives an empty object, so a
    // stray line printed beside the JSON, or a badly escaped string, makes the value comparisons
    // of a test fail rather than go unnoticed.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs a command inside the test process, with both output streams caught in strings. There is no
// piped input here, so tests that press Enter, scan numbers or kill the program use CliProcess
// instead.
CliRun Cli(const QStringList &args)
{
    // The commands of this process keep their records in a folder of its own.
    static const QTemporaryDir folder;
    // Both statics are built on the first call and live until the process ends. The in-process
    // runs thus share one folder, and the folder has to outlast the configuration that was made
    // from its path.
    static const Configuration configuration = TestConfiguration(folder.path());
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    // The callback returns no value for whatever text it is passed, so a command run this way gets
    // no answer from a person and has to settle matters from its arguments, files and environment.
    cli::Io io{out, err, [](const QString &) { return std::optional<QString>(); }, 0};
    run.code = cli::RunCli(args, io, configuration);
    // QTextStream buffers what is written to it. Flushing puts the text into run.out and run.err
    // before the result is handed to the test.
    out.flush();
    err.flush();
    return run;
}

// Writes the bytes exactly as given, since the file is not opened in text mode; the GBK, BOM and
// line-end tests rely on that. A file of the same name is truncated and replaced, which
// checkJsonHoldsEveryText uses to swap a refused sheet for a sound one at the same path. The file
// is closed when the function returns, so the path can go straight into a command line.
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
// What a test adds to the programs' environment.
using Variables = QMap<QString, QString>;

// The records of the commands a test starts, kept in its folder.
Variables RecordsIn(const QTemporaryDir &dir)
{
    // Both paths sit in the test's own folder. Passing the same map to several CliProcess calls
    // lets a later batch, records or verify command see what an earlier batch recorded, while
    // other tests' records stay out of reach.
    return {{"XIEMA_RECORDS_FILE", dir.filePath("records.sqlite")}, {"XIEMA_RECORDS_SPOOL", dir.filePath("records.spool")}};
}

// Starts the built xiema-cli from the test's own folder, writes the whole input at once and polls
// until the program ends. A test's timers and sockets live in this process, so the wait has to run
// the event loop: batchAutoFollowsThePort plugs its radios in from a QTimer that fires during this
// call.
CliRun CliProcess(const QStringList &args, const QByteArray &input, bool closeInput = true, const Variables &variables = {})
{
    QProcess cli;
    QProcessEnvironment env = ProgramEnvironment();
    env.insert("XIEMA_DEALER_PASSWORD", "580937");
    // The test's variables go in after the dealer password, so a test could replace that one too.
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    cli.setProcessEnvironment(env);
    cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
    if (!cli.waitForStarted(10000))
        return {};
    cli.write(input);
    // Closing the channel gives the program end of input after the last line. It is the difference
    // between an operator who has finished and one who has merely not typed yet.
    if (closeInput)
        cli.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    // Waits in steps of 50 ms for at most two minutes. A plain waitForFinished would block this
    // thread and hold back the timers that the test depends on.
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        QTest::qWait(50);
    CliRun run;
    if (cli.state() != QProcess::NotRunning) {
        // A program still running after the limit is killed, and the result goes back with code -1
        // and empty texts, so the calling test fails instead of hanging.
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    // exitCode means nothing after a crash, so a crash is reported as -1 and cannot be mistaken
    // for a real exit code.
    run.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

// The plan's shared settings for the batch tests. Some values are looked for later: cmnet must
// turn up in the radio's memory at 0x50, and apnpw must not turn up in printed text.
const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                           "[gps]\naddress=gps.example\nport=9000\n";
// Three rows whose numbers in messages and reports count the header as row 1: acc1 is row 2, acc2
// is row 3 and acc3 is row 4.
const QByteArray Rows = "account,password,phone,id\nacc1,pw1,13800000001,1\nacc2,pw2,13800000002,2\n"
                        "acc3,pw3,13800000003,3\n";

// Erased virtual radios, each on its own port in one private folder.
struct Radios : RadioBench {
    explicit Radios(int count) : RadioBench(count, QStringLiteral("radio"), Started, Erased) {}
};

// Rows acc1, acc2, ... with terminal IDs 1, 2, ...
QByteArray ManyRows(int count)
{
    // Each %1 in the pattern is replaced by the same n, so n = 2 gives acc2,pw2,13800000002,2. The
    // phone has eleven digits only while n is a single digit; the tests here ask for at most eight
    // rows.
    QByteArray rows = "account,password,phone,id\n";
    for (int n = 1; n <= count; ++n)
        rows += QStringLiteral("acc%1,pw%1,1380000000%1,%1\n").arg(n).toUtf8();
    return rows;
}

// The report's lines, header first. Trimming drops the final line end, which would otherwise add
// an empty last entry. A report that cannot be opened gives an empty list, so a filter on it finds
// nothing and the test fails at its own check.
QStringList ReportLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed().split('\n');
}

// Tells a radio that was written from one that was only read, by looking for a frame that begins
// with W and a zero byte. The size 2 is given because a plain C string would end at the zero, and
// the prefix would shrink to W alone.
bool WritesSeen(const VirtualRadio &radio)
{
    const QList<QByteArray> frames = radio.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith(QByteArray("W\0", 2)); });
}

// Reads a text field of the radio's memory: one length byte, then that many characters. With 04
// 'a' 'c' 'c' '1' at 0x20 it returns "acc1". 0xFF is what erased memory holds, so it means no text
// here, not 255 characters. The cast to quint8 matters because char may be signed, and 0xFF would
// then compare as -1.
QString CountedText(const QByteArray &memory, int address)
{
    const int size = quint8(memory[address]);
    return size == 0xFF ? QString() : QString::fromLatin1(memory.mid(address + 1, size));
}

// Each row the report calls done is held by exactly one radio, and no radio holds a row
// (its account and ID) that the report does not call done.
void CheckRadiosAgreeWithTheReport(const Radios &radios, const QString &report)
{
    // Compares two independent sources: the keys the report calls done, and the keys built from
    // the account at 0x20 and the ID at 0xB0 in each radio. The counts are kept per key so that
    // one row written to two radios shows up as 2. QVERIFY2 returns from this helper only; the
    // test is marked failed, but its caller carries on with the next line.
    const QSet<QString> done = DoneKeys(report);
    QMap<QString, int> holders;
    for (const auto &radio : radios.radios) {
        const QByteArray memory = radio->Memory();
        const QString account = CountedText(memory, 0x20);
        // An erased radio has no account and is left out, so ports that programmed nothing do not
        // count as holders.
        if (!account.isEmpty())
            ++holders[FleetRowKey(account, CountedText(memory, 0xB0))];
    }
    for (const QString &key : done)
        QVERIFY2(holders.value(key) == 1, qPrintable(key));
    for (auto it = holders.begin(); it != holders.end(); ++it)
        QVERIFY2(done.contains(it.key()), qPrintable(it.key()));
}

} // namespace

// Each slot is one test, and a slot ending in _data supplies the rows for the slot of the same
// name. Short commands run in this process through Cli; batches that need input, parallel ports or
// a crash run as a real program through CliProcess. Most checks look at both ends: what the
// program said and its exit code, and what the virtual radio received as frames or holds in
// memory. An empty frame list is the proof that a refusal came before the radio was touched.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    // check: the plan as a batch would read it, without a port: the sheet or separator, the radios
    // without their passwords, every problem at its place; 0 when sound, 2 when refused.
    void checkTellsThePlanWithoutAPort_data()
    {
        // The out and err columns list pieces that have to appear somewhere in the text, not the
        // whole text. An empty list therefore checks nothing about that stream.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        // The password is a string that occurs nowhere else in the sheet, so finding it in the
        // output can only mean that the password itself was printed.
        const QByteArray csv = "account;password;phone;id\nacc1;Zq7xPw9Rk;13800000001;501\n";
        QTest::newRow("sound CSV with semicolons")
            << "rows.csv" << csv << int(cli::ExitOk)
            << QStringList{"separator: ;", "row\taccount\tphone\tid", "2\tacc1\t13800000001\t501", "plan sound: 1 radio"}
            << QStringList{};
        // The blank after acc1 is neither trimmed nor accepted. The message quotes the account,
        // "acc1 ", because the blank would be invisible without the quotes.
        QTest::newRow("CSV with a blank after an account")
            << "rows.csv" << QByteArray("account,password,phone,id\nacc1 ,Zq7xPw9Rk,13800000001,501\n") << int(cli::ExitInputError)
            << QStringList{"separator: ,"}
            << QStringList{"rows.csv: row 2, account: account (账号) \"acc1 \" has blanks", "plan refused: 1 problem"};
        // The number is given as a1000012345601 and expected back as A1000012345601: letters are
        // put in upper case when the sheet is read, so later comparisons do not depend on how
        // somebody typed them.
        QTest::newRow("CSV with the radios' numbers")
            << "rows.csv" << QByteArray("account,password,phone,id,机身号\nacc1,pw1,13800000001,501,a1000012345601\n")
            << int(cli::ExitOk) << QStringList{"row\taccount\tphone\tid\tserial", "2\tacc1\t13800000001\t501\tA1000012345601"}
            << QStringList{};
        // Rows 2 and 3 carry the same number. The problem is placed at the second one and points
        // back to row 2, so the operator can find both cells.
        QTest::newRow("CSV with a number twice")
            << "rows.csv"
            << QByteArray("account,password,phone,id,IMEI\nacc1,pw1,13800000001,501,490154203237518\n"
                          "acc2,pw2,13800000002,502,490154203237518\n")
            << int(cli::ExitInputError) << QStringList{}
            << QStringList{"rows.csv: row 3, IMEI: serial (机身号) 490154203237518 is on row 2 too"};
        QFile sheets(QStringLiteral(XIEMA_TEST_DATA "/sheets.xlsx"));
        sheets.open(QIODevice::ReadOnly);
        // The expected row keeps 007 and 0502 with their leading zeros. An account or terminal ID
        // is text, and reading such a cell as a number would turn them into 7 and 502. The visible
        // sheet that is not read is named in the output.
        QTest::newRow("workbook with a hidden sheet")
            << "sheets.xlsx" << sheets.readAll() << int(cli::ExitOk)
            << QStringList{"sheet: 数据", "other visible sheets (not read): 说明", "2\t007\t13800000001\t0502"} << QStringList{};
        QFile refused(QStringLiteral(XIEMA_TEST_DATA "/refused.xlsx"));
        refused.open(QIODevice::ReadOnly);
        // A spreadsheet keeps a date as a count of days, so this cell displays a date while it
        // holds the number 45296. Neither is a phone number, and the message gives both, since the
        // operator sees only the first.
        QTest::newRow("workbook showing a date")
            << "refused.xlsx" << refused.readAll() << int(cli::ExitInputError) << QStringList{"sheet: Sheet1"}
            << QStringList{"refused.xlsx:Sheet1!C2: the phone (终端手机号) cell shows 2024-01-05, holds 45296"};
    }

    void checkTellsThePlanWithoutAPort()
    {
        QFETCH(QString, rows);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QTemporaryDir dir;
        const QString profile = WriteFile(dir, "profile.ini", "[main]\nip=10.0.0.1\n[gps]\naddress=gps.example\nport=9000\n");
        // WriteFile runs while the argument list is being built, so the sheet exists before check
        // starts. The JSON run further down reads the same file again through dir.filePath.
        const CliRun run = Cli({"check", profile, WriteFile(dir, rows, content)});
        QTEST(run.code, "code");
        for (const QString &line : out)
            QVERIFY2(run.out.contains(line), qPrintable(run.out));
        for (const QString &line : err)
            QVERIFY2(run.err.contains(line), qPrintable(run.err));
        QVERIFY(!run.out.contains("Zq7xPw9Rk") && !run.err.contains("Zq7xPw9Rk") && !run.out.contains("pw1"));

        const CliRun json = Cli({"check", profile, dir.filePath(rows), "--json"});
        QTEST(json.code, "code");
        // The exit code, the ok flag and the problem list have to tell the same story: ok is true
        // and the list empty exactly when the code is 0. Written this way, the two lines serve the
        // sound and the refused rows alike.
        QCOMPARE(json.json()["ok"].toBool(), json.code == cli::ExitOk);
        QCOMPARE(json.json()["problems"].toArray().isEmpty(), json.code == cli::ExitOk);
        QVERIFY(!json.out.contains("Zq7xPw9Rk") && !json.out.contains("pw1"));
    }

    // --json is written as it is made: every text escaped as JSON wants, whatever it holds.
    void checkJsonHoldsEveryText()
    {
        QTemporaryDir dir;
        const QString profile = WriteFile(dir, "profile.ini", "[main]\nip=10.0.0.1\n[gps]\naddress=gps.example\nport=9000\n");
        // The file name itself holds quotes, since the path is also printed in the JSON. In the
        // sheet, "张""\1" is CSV quoting for the account 张"\1, which brings a quote and a backslash
        // into one value. The second account ends in an emoji, which GBK cannot carry, so the plan
        // is refused and the problem's message has to quote that character.
        const QString rows = WriteFile(dir, "rows \"1\".csv",
                                       "账号,密码,终端手机号,终端ID,备注\n\"张\"\"\\1\",Zq7xPw9Rk,13800000001,501,x\n"
                                       "acc😀,pw2,13800000002,502,\n");
        const CliRun refused = Cli({"check", profile, rows, "--json"});
        QCOMPARE(refused.code, int(cli::ExitInputError));
        const QJsonObject out = refused.json();
        QCOMPARE(out["rows"].toString(), rows);
        QCOMPARE(out["exitCode"].toInt(), int(cli::ExitInputError));
        QCOMPARE(out["notes"].toArray().size(), 1);
        QVERIFY2(out["problems"].toArray().at(0)["message"].toString().contains(QStringLiteral("\"😀\"")), qPrintable(refused.out));
        // Replaces the sheet at the same path, now with the difficult but acceptable account
        // alone, so that the radio list can be checked as well as the problem list.
        WriteFile(dir, "rows \"1\".csv", "账号,密码,终端手机号,终端ID\n\"张\"\"\\1\",Zq7xPw9Rk,13800000001,501\n");
        const CliRun sound = Cli({"check", profile, rows, "--json"});
        QCOMPARE(sound.code, int(cli::ExitOk));
        QCOMPARE(sound.json()["separator"].toString(), ",");
        const QJsonArray radios = sound.json()["radios"].toArray();
        QCOMPARE(radios.size(), 1);
        // The whole object is compared, not single keys, so an extra field such as the password
        // would fail here even under a name nobody thought to look for.
        QCOMPARE(radios[0].toObject(), (QJsonObject{{"row", 2}, {"account", QStringLiteral("张\"\\1")}, {"phone", "13800000001"}, {"id", "501"}}));
        QVERIFY(!sound.out.contains("Zq7xPw9Rk"));
    }

    // The three forms an operator might try: the value joined with an equals sign, the option
    // followed by its value, and the joined form for another password.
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
        // The port does not exist, so getting the input error rather than the unavailable port
        // shows that the arguments were judged first. The message must point to the file options
        // and the XIEMA_ variables, and must not repeat the password it was given.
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
        // Each option is told under its own command: --scan is batch's.
        const qsizetype scan = run.out.indexOf("[--scan]");
        // A missing "[--scan]" gives -1, and -1 is never greater than the position of "  batch ",
        // so the check also fails when the option is absent from the help.
        QVERIFY2(scan > run.out.indexOf("  batch ") && scan < run.out.indexOf("  check "), qPrintable(run.out));
        QCOMPARE(Cli({"frobnicate", "--port", "x"}).code, int(cli::ExitInputError));
    }

    // Writes each part of an erased radio and reads it back, in an order that matters at the end:
    // changing the dealer password comes last, because from then on the commands that give no
    // password are refused.
    void everyCommandEndToEnd()
    {
        RadioFixture f;
        f.radio->Erase();
        const QStringList port{"--port", f.port()};
        const QString accountPassword = WriteFile(f.dir, "account", "acctPw1\n");
        const QString apnPassword = WriteFile(f.dir, "apn", "apnPw\n");
        // The files end in a line break, as an editor leaves them. The memory check after
        // change-password shows a length byte of 4 for Ab12, so the line break is not taken as
        // part of the password.
        const QString newDealer = WriteFile(f.dir, "dealer", "Ab12\n");

        CliRun run = Cli(port + QStringList{"write-main", "--ip", "10.1.2.3", "--account", "acc42", "--phone", "on",
                                            "--account-password-file", accountPassword});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains("写入成功!"));
        // Nine bytes: the length 8 and the eight characters of 10.1.2.3. The literal is split
        // after \x08 because a hex escape takes in as many hex digits as follow, and would swallow
        // the 10 of the address.
        QCOMPARE(f.radio->Memory().mid(0x10, 9), QByteArray("\x08" "10.1.2.3"));
        // The switch given as "on" is kept at 0x40 as the single byte 1, without a length byte.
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
        // Read straight from the memory, so the test does not depend on the program's own reading
        // of what it wrote.
        QCOMPARE(f.radio->Memory().mid(0x48, 5), QByteArray("\x04" "Ab12"));
        // The old password no longer opens the radio.
        QCOMPARE(Cli(port + QStringList{"read-main"}).code, int(cli::ExitLoginRefused));
        QCOMPARE(Cli(port + QStringList{"read-main", "--dealer-password-file", newDealer}).code, 0);
    }

    // Walks through failures that a script has to tell apart by the exit code alone: a port that
    // is not there, a value refused before sending, and a write that did not take.
    void exitCodesTellOutcomesApart()
    {
        RadioFixture f;
        QCOMPARE(Cli({"read-main", "--port", f.dir.filePath("gone")}).code, int(cli::ExitPortUnavailable));
        QCOMPARE(Cli({"write-gps", "--port", f.port(), "--address", "a b", "--server-port", "1", "--phone-number",
                      "1", "--terminal-id", "1"})
                     .code,
                 int(cli::ExitInputError));
        RadioFaults faults;
        // The APN name is kept at 0x50. A radio that does not take the write there still holds the
        // old bytes when it is read back, so the command must end as a failed verification and not
        // as a success.
        faults.ignoreWriteAt = {0x50};
        f.radio->SetFaults(faults);
        const QString apnPassword = WriteFile(f.dir, "apn", "pw\n");
        const CliRun run = Cli({"write-apn", "--port", f.port(), "--apn-name", "x", "--apn-password-file", apnPassword,
                                "--json"});
        QCOMPARE(run.code, int(cli::ExitVerifyFailed));
        QCOMPARE(run.json().value("outcome").toString(), QString("verification-failed"));
    }

    // Sets every field of a radio by hand, dumps it, and restores the backup onto an erased one.
    // Comparing memories rather than printed values would reveal a field that both dump and
    // restore had left out.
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
        // Server address and port share one field, joined by a comma: h.example,8080 is 14
        // characters behind one length byte. The dump splits them and the restore has to join them
        // again in just this form.
        PutText(memory, 0x80, "h.example,8080");
        PutText(memory, 0xA0, "013800001111");
        PutText(memory, 0xB0, "5081");
        f.radio->SetMemory(memory);
        const QString dealer = WriteFile(f.dir, "dealer", "123abc\n");
        const QString backup = f.dir.filePath("radio.json");
        QCOMPARE(Cli({"dump", "--port", f.port(), "--out", backup, "--dealer-password-file", dealer}).code, 0);
        // The backup contains the radio's passwords, so neither the file's group nor other users
        // may have read permission on it.
        QCOMPARE(QFile(backup).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        f.radio->SetMemory(QByteArray(VirtualRadio::MemorySize, char(0xFF))); // takes the factory password
        // No dealer password is given, since the erased radio no longer has 123abc. The restore
        // then has to put 123abc back, which the comparison at 0x48 covers.
        const CliRun run = Cli({"restore", "--port", f.port(), "--in", backup, "--json"});
        QCOMPARE(run.code, 0);
        const QByteArray restored = f.radio->Memory();
        // The sizes are the length byte plus the text: 7 for 123abc, 6 for cmnet and apnpw, 15 for
        // the server, 13 for the phone, 5 for the ID. The first range is 0x31 bytes and runs from
        // 0x10 up to and including the switch at 0x40, so it takes in address, account and
        // password as well as the unused bytes between them.
        for (const auto &[address, size] : {std::pair{0x10, 0x31}, {0x48, 7}, {0x50, 6}, {0x70, 6}, {0x80, 15},
                                            {0xA0, 13}, {0xB0, 5}})
            QCOMPARE(Hex(restored.mid(address, size)), Hex(memory.mid(address, size)));
    }

    // Each line of input starts one radio on the next free port; lines wait for a port to be free.
    // A line that finds the radio on its port already holding a row of the batch (the operator
    // did not swap it) programs nothing, says so, and spends no row.
    void batchProgramsOneRadioPerLineOfInput_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("done");
        // One port, three rows, two Enters. The first programs acc1; the second finds the same
        // radio still there and starts nothing, so one row is done and two are not started.
        QTest::newRow("one radio, two Enters") << 1 << 3 << 2 << 1;
        QTest::newRow("three ports at once") << 3 << 3 << 3 << 3;
        // Twice as many Enters as radios: four lines program the four ports, the other four each
        // meet a radio that already holds a row, and four of the eight rows stay free.
        QTest::newRow("four radios, eight lines") << 4 << 8 << 8 << 4;
    }

    void batchProgramsOneRadioPerLineOfInput()
    {
        QFETCH(int, ports);
        QFETCH(int, rows);
        QFETCH(int, lines);
        QFETCH(int, done);
        Radios radios(ports);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rowsPath = WriteFile(radios.dir, "rows.csv", ManyRows(rows));
        const QString report = radios.dir.filePath("report.csv");
        const QStringList args{"batch", profile, rowsPath, "--report", report, "--ports", radios.ports.join(',')};

        CliRun run = CliProcess(args, QByteArray(lines, '\n'));
        // Rows left over are not a success even though nothing went wrong with a radio: the code
        // is 0 only when the whole sheet is done.
        QCOMPARE(run.code, done == rows ? 0 : int(cli::ExitVerifyFailed));
        QVERIFY2(run.out.contains(QStringLiteral("%1 done, 0 failed, 0 skipped (already done), %2 not started")
                                      .arg(done)
                                      .arg(rows - done)),
                 qPrintable(run.out + run.err));
        // Each line beyond the radios available has to be answered once, in Chinese and in
        // English. With eight lines and four done, that makes four of each.
        QCOMPARE(run.err.count(QString::fromUtf8("这台对讲机已写过,请换下一台")), lines - done);
        QCOMPARE(run.err.count("this Enter programmed nothing"), lines - done);
        QCOMPARE(DoneKeys(report).size(), done);
        CheckRadiosAgreeWithTheReport(radios, report);
        QVERIFY(!run.out.contains("pw1") && !run.err.contains("apnpw"));
    }

    // The radios' numbers: each scanned line picks its row in the sheet, in any order; an unsound,
    // unknown or repeated number starts nothing. The report and the records carry the number, and a
    // later batch refuses a number the records hold; verify then finds each radio by it.
    void batchMatchesScannedNumbersToTheirRows()
    {
        Radios radios(3);
        const Variables keptHere = RecordsIn(radios.dir);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv",
                                       "account,password,phone,id,机身号\nacc1,pw1,13800000001,1,A1000012345601\n"
                                       "acc2,pw2,13800000002,2,A1000012345602\nacc3,pw3,13800000003,3,490154203237518\n");
        const QString report = radios.dir.filePath("report.csv");
        // Six lines, of which two start a radio: the first takes acc3 from the last row, the
        // second takes acc1 although its letter is typed in lower case. Then come a number that is
        // too short, one that is sound but not in the sheet, the first number again, and an empty
        // line. Only acc2 is left, hence 2 done and 1 not started.
        CliRun run = CliProcess({"batch", profile, rows, "--report", report, "--ports", radios.ports.join(',')},
                                "490154203237518\na1000012345601\n12345\nA1000099999999\n490154203237518\n\n", true, keptHere);
        QVERIFY2(run.out.contains("2 done, 0 failed, 0 skipped (already done), 1 not started"), qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains("12345: ") && run.err.contains("has 5 characters"), qPrintable(run.err));
        QVERIFY2(run.err.contains("A1000099999999: ") && run.err.contains("is not in the rows"), qPrintable(run.err));
        QVERIFY2(run.err.count("490154203237518: ") == 1, qPrintable(run.err)); // the repeat
        QVERIFY2(run.err.contains("every radio needs its number scanned first"), qPrintable(run.err));
        // Radios are filled in the order of the scans, rows in the order of the numbers. The first
        // scan therefore puts acc3, the last row, on the first port.
        QCOMPARE(CountedText(radios.radios[0]->Memory(), 0x20), QString("acc3"));
        QCOMPARE(CountedText(radios.radios[1]->Memory(), 0x20), QString("acc1"));
        QVERIFY(radios.radios[2]->Frames().isEmpty()); // every refused line left the third radio alone
        QStringList lines = ReportLines(report);
        // The 4 after the time is the row in the sheet, counted with the header, and not the order
        // of writing. Matching the serial next to the account shows that the number was kept with
        // the right radio.
        QVERIFY2(lines.filter(",4,acc3,13800000003,3,490154203237518,ok,ok,ok,done,").size() == 1, qPrintable(lines.join('\n')));
        QVERIFY(lines.filter(",2,acc1,13800000001,1,A1000012345601,ok,ok,ok,done,").size() == 1);

        const CliRun records = CliProcess({"records", "--serial", "a1000012345601", "--json"}, {}, true, keptHere);
        QCOMPARE(records.json()["count"].toInt(), 1);
        QCOMPARE(records.json()["records"].toArray()[0].toObject()["account"].toString(), QString("acc1"));
        const CliRun csv = CliProcess({"records", "--csv"}, {}, true, keptHere);
        // The number is the last column of the records' CSV, so it is followed directly by the
        // line end. Either kind of line end is accepted.
        QVERIFY(csv.out.contains(",490154203237518\r\n") || csv.out.contains(",490154203237518\n"));

        // Another plan, without numbers: a number the records hold is refused before any frame.
        radios.fresh(2);
        // This sheet has no column of numbers, so the scanned one cannot be refused for missing
        // from the rows. The only thing that can stop it is the record made by the batch before,
        // which is why the same records are passed in. A new report keeps the first one out of it.
        const QString plain = WriteFile(radios.dir, "plain.csv", "account,password,phone,id\nacc9,pw9,13800000009,9\n");
        run = CliProcess({"batch", profile, plain, "--report", radios.dir.filePath("plain-report.csv"), "--ports",
                          radios.ports[2]},
                         "A1000012345601\n", true, keptHere);
        QVERIFY2(run.err.contains("A1000012345601 was programmed at"), qPrintable(run.err));
        QVERIFY(radios.radios[2]->Frames().isEmpty());

        // verify: holds; differs, the field named; no record.
        CliRun verify = CliProcess({"verify", "--port", radios.ports[0], "--serial", "490154203237518"}, {}, true, keptHere);
        QVERIFY2(verify.code == 0 && verify.out.contains("the radio holds what was written"), qPrintable(verify.out + verify.err));
        verify = CliProcess({"verify", "--port", radios.ports[1]}, {}, true, keptHere); // found by the account it holds
        QVERIFY2(verify.code == 0 && verify.out.contains("A1000012345601"), qPrintable(verify.out + verify.err));
        QByteArray memory = radios.radios[0]->Memory();
        // Changes the account behind the program's back. The new value has the same length as the
        // old, 4, so the field stays well formed and the difference is in the text alone. The
        // explicit size 5 covers the length byte and accX.
        memory.replace(0x20, 5, QByteArray("\x04" "accX", 5));
        radios.radios[0]->SetMemory(memory);
        verify = CliProcess({"verify", "--port", radios.ports[0], "--serial", "490154203237518", "--json"}, {}, true, keptHere);
        QCOMPARE(verify.code, 5);
        QCOMPARE(verify.json()["outcome"].toString(), QString("differs"));
        bool named = false;
        // Looks for one entry that is the account, is marked as not the same, and shows the value
        // the radio holds now. The operator learns which field differs, not merely that something
        // does.
        for (const QJsonValue &field : verify.json()["fields"].toArray())
            named = named || (field.toObject()["field"] == "account" && !field.toObject()["same"].toBool()
                              && field.toObject()["held"] == "accX");
        QVERIFY2(named, qPrintable(verify.out));
        verify = CliProcess({"verify", "--port", radios.ports[0], "--serial", "A1000099999999"}, {}, true, keptHere);
        // A radio without a record gets code 6, apart from the 5 for one that differs from its
        // record, so a script can tell "unknown" from "changed".
        QCOMPARE(verify.code, 6);
        QVERIFY(verify.out.contains("no record matches this radio"));
        QVERIFY(!verify.out.contains("pw1") && !verify.out.contains("apnpw"));
    }

    // --auto --scan: the lane waits for the number; the scan goes to the next radio on the cable.
    void automaticBatchWaitsForTheScan()
    {
        Radios radios(1);
        const Variables keptHere = RecordsIn(radios.dir);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", "account,password,phone,id\nacc1,pw1,13800000001,1\n");
        const QString report = radios.dir.filePath("report.csv");
        // The sheet has no column of numbers, so the scan is simply attached to the next free row.
        // It is typed as sn-0001 and must reach the report as SN-0001. With a single row in the
        // sheet, the run is complete after this radio.
        const CliRun run = CliProcess({"batch", profile, rows, "--report", report, "--ports", radios.ports[0], "--auto", "--scan"},
                                      "sn-0001\n", true, keptHere);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY(ReportLines(report).filter(",2,acc1,13800000001,1,SN-0001,ok,ok,ok,done,").size() == 1);
    }

    // A scan that wrote nothing leaves its number free: a radio that failed, or a start refused
    // because the radio on the cable holds a row, may be scanned again in the same run.
    void batchTakesANumberAgainThatWroteNothing()
    {
        Radios radios(1);
        const Variables keptHere = RecordsIn(radios.dir);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", Rows);

        // The radio refuses the first write: SN-000001 fails, then is scanned again.
        RadioFaults refusing;
        // 0x10 is the address field, and the refusal comes with the first write, so the radio
        // holds nothing of the row when the attempt fails. Both scans must then count as ordinary
        // failures, and neither may be turned away as a repeat.
        refusing.refuseWriteAt = {0x10};
        radios.radios[0]->SetFaults(refusing);
        CliRun run = CliProcess({"batch", profile, rows, "--report", radios.dir.filePath("failed.csv"), "--ports",
                                 radios.ports[0], "--scan"},
                                "SN-000001\nSN-000001\n", true, keptHere);
        QVERIFY2(!run.err.contains("was programmed already") && !run.err.contains("is being written"),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains("0 done, 2 failed"), qPrintable(run.out + run.err));

        // The radio on the cable holds a row: the second scan writes nothing, its number stays free.
        radios.radios[0]->SetFaults({});
        // A new report but the same records: the failed SN-000001 must not be held against it, and
        // the first line programs the radio. The two SN-000002 lines then each find a radio that
        // holds a row. If the first of them had reserved the number, the second would be told that
        // it was already scanned, and the count of 2 would not be reached.
        run = CliProcess({"batch", profile, rows, "--report", radios.dir.filePath("held.csv"), "--ports", radios.ports[0],
                          "--scan"},
                         "SN-000001\nSN-000002\nSN-000002\n", true, keptHere);
        QVERIFY2(!run.err.contains("is already scanned for"), qPrintable(run.err));
        QCOMPARE(run.err.count("this radio holds a row already"), 2);
    }

    // A refusing radio fails alone; the rerun with the same report writes only its row.

    // A refusing radio takes no row; the rerun with the same report writes only the row left.
    void batchReportsFailuresAndResumes()
    {
        Radios radios(3);
        RadioFaults refusing;
        // The radio on the middle port turns down the login, so the batch cannot even read it. The
        // fault stays on for the whole first run and is taken away before the second.
        refusing.refuseLogins = -1;
        radios.radios[1]->SetFaults(refusing);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", Rows);
        const QString report = radios.dir.filePath("report.csv");
        const QStringList args{"batch", profile, rows, "--report", report, "--ports", radios.ports.join(','), "--json"};

        // The refusing radio took nothing: its lane says why, and no row is spent on it.
        CliRun run = CliProcess(args, "\n\n\n");
        QVERIFY(run.code != 0);
        QCOMPARE(run.json().value("done").toInt(), 2);
        QCOMPARE(run.json().value("failed").toInt(), 0);
        const QJsonArray results = run.json().value("rows").toArray();
        for (const QJsonValue &r : results) {
            const QJsonObject o = r.toObject();
            QVERIFY(o.value("port").toString() != radios.ports[1] || !o.value("done").toBool());
        }
        QVERIFY2(run.err.contains(radios.ports[1] + ": " + msg::LoginRefused), qPrintable(run.err));
        QCOMPARE(DoneKeys(report).size(), 2);

        radios.radios[1]->SetFaults({});
        // The recorded frames are dropped so that the count of written radios below is about the
        // rerun alone.
        for (const auto &radio : radios.radios)
            radio->ClearFrames();
        // The same arguments and the same three Enters, but the report now marks two rows as done.
        // They are skipped, and the remaining row has to find its way to the one radio that holds
        // none.
        run = CliProcess(args, "\n\n\n");
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json().value("done").toInt(), 1);
        QCOMPARE(run.json().value("skipped").toInt(), 2);
        QCOMPARE(DoneKeys(report).size(), 3);
        // Exactly one radio was written, the one that held no row; the others were only read.
        int written = 0;
        for (const auto &radio : radios.radios)
            written += WritesSeen(*radio) ? 1 : 0;
        QCOMPARE(written, 1);
        CheckRadiosAgreeWithTheReport(radios, report);
    }

    // Two batches on one report would each hand out its first row: the second is refused before
    // any frame, naming the report and who holds it. A batch that was killed holds nothing.
    void aReportServesOneBatchAtATime()
    {
        Radios radios(2);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", ManyRows(1));
        const QString report = radios.dir.filePath("report.csv");
        QProcess first;
        QProcessEnvironment env = ProgramEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        first.setProcessEnvironment(env);
        // The first batch is started by hand, not through CliProcess, because it has to stay alive
        // while the second runs. Its input is left open and nothing is typed, so it holds the
        // report without sending a frame.
        first.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                    {"batch", profile, rows, "--report", report, "--port", radios.ports[0]});
        QVERIFY(first.waitForStarted(10000));
        // The second batch may start only after the lock is there; otherwise it could get the
        // report first, and the test would depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report + ".lock"), 20000);

        // It uses the other port, so a refusal can only be about the report and not about a port
        // in use. The Enter is supplied to show that it would have begun a radio if it had been
        // let in.
        const CliRun second = CliProcess({"batch", profile, rows, "--report", report, "--port", radios.ports[1]}, "\n");
        QCOMPARE(second.code, int(cli::ExitOther));
        QVERIFY2(second.err.contains(report) && second.err.contains(QStringLiteral("pid %1").arg(first.processId()))
                     && second.err.contains("xiema-cli"),
                 qPrintable(second.err));
        for (const auto &radio : radios.radios)
            QVERIFY(radio->Frames().isEmpty());

        first.kill(); // a crash: its lock is left behind
        QVERIFY(first.waitForFinished(10000));
        // Makes sure that the third run really meets a leftover lock. Had the lock vanished with
        // the process, the run after it would prove nothing about taking over from a dead one.
        QVERIFY(QFile::exists(report + ".lock"));
        const CliRun third = CliProcess({"batch", profile, rows, "--report", report, "--port", radios.ports[1]}, "\n");
        QCOMPARE(third.code, 0);
        QCOMPARE(DoneKeys(report).size(), 1);
        CheckRadiosAgreeWithTheReport(radios, report);
    }

    // A batch that ended while writing a radio left it "writing" in the report: the rerun stops
    // before any frame and names the radio to check; --retry-unfinished writes the row again.
    void aRadioLeftWritingIsCheckedFirst()
    {
        Radios radios(1);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", ManyRows(2));
        const QString report = radios.dir.filePath("report.csv");
        // Builds the line an interrupted batch leaves behind, without having to interrupt one at
        // the right moment. The row is recognised by account and ID, and the note carries the
        // port's name, which the messages must repeat.
        FleetReportLine writing;
        writing.time = QDateTime::currentDateTime();
        writing.account = "acc1";
        writing.id = "1";
        writing.writing = true;
        writing.note = "writing on ttyUSB7";
        QVERIFY(AppendReportLine(report, writing));
        // check judges the report as batch does: the plan is not ready until the radio is checked.
        const CliRun checked = Cli({"check", profile, rows, "--report", report});
        QCOMPARE(checked.code, int(cli::ExitInputError));
        QVERIFY2(checked.err.contains("rows.csv: row 2: an earlier run ended while writing this row (writing on ttyUSB7")
                     && checked.err.contains("--retry-unfinished") && !checked.out.contains("plan sound"),
                 qPrintable(checked.err));
        QCOMPARE(Cli({"check", profile, rows, "--report", report, "--retry-unfinished"}).code, int(cli::ExitOk));
        const QStringList args{"batch", profile, rows, "--report", report, "--port", radios.ports[0]};

        // Two Enters are waiting, yet the radio must see no frame: an unfinished row stops the
        // whole batch, including acc2, which has nothing wrong with it.
        const CliRun stopped = CliProcess(args, "\n\n");
        QCOMPARE(stopped.code, int(cli::ExitInputError));
        QVERIFY2(stopped.err.contains("acc1") && stopped.err.contains("ttyUSB7")
                     && stopped.err.contains("--retry-unfinished"),
                 qPrintable(stopped.err));
        QVERIFY(radios.radios[0]->Frames().isEmpty());

        const CliRun retried = CliProcess(args + QStringList{"--retry-unfinished"}, "\n");
        QCOMPARE(retried.code, int(cli::ExitVerifyFailed)); // acc2 is left for the next radio
        QCOMPARE(radios.radios[0]->Memory().mid(0x20, 5), QByteArray("\x04" "acc1"));
        QCOMPARE(DoneKeys(report).size(), 1);
        // The line marked as writing is still a fact of the past, but the later done line for the
        // same row settles it, so a next run would not stop again.
        QVERIFY(UnfinishedLines(report).isEmpty());
    }

    // A radio that holds part of a row (here its terminal ID alone) gets no row; the batch says
    // which, and --retry-unfinished writes that row, and no other, on it.
    void aRadioWithPartOfARowIsWrittenOnlyWithRetryUnfinished()
    {
        Radios radios(1);
        QByteArray memory = radios.radios[0]->Memory();
        // Length 1 and the character 2 at the ID's place, on a radio that is otherwise erased. The
        // sheet gives ID 2 to acc2, its row 3, so this is the row that the messages have to name.
        memory.replace(0xB0, 2, QByteArray("\x01" "2", 2));
        radios.radios[0]->SetMemory(memory);
        const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
        const QString rows = WriteFile(radios.dir, "rows.csv", Rows);
        const QString report = radios.dir.filePath("report.csv");
        const QStringList args{"batch", profile, rows, "--report", report, "--port", radios.ports[0]};

        const CliRun held = CliProcess(args, "\n");
        // The account field is empty, so a check of the account alone would take the radio for a
        // blank one. The message has to show that the ID was compared with the sheet as well.
        QVERIFY2(held.err.contains(QString::fromUtf8("这台对讲机有第 3 行的一部分"))
                     && held.out.contains("--retry-unfinished"),
                 qPrintable(held.out + held.err));
        QVERIFY(!WritesSeen(*radios.radios[0]));
        QVERIFY(DoneKeys(report).isEmpty());

        const CliRun retried = CliProcess(args + QStringList{"--retry-unfinished"}, "\n");
        QTRY_COMPARE_WITH_TIMEOUT(DoneKeys(report).size(), 1, 10000);
        // The radio gets acc2 although acc1 is the first free row, because the ID already in it
        // belongs to acc2.
        QCOMPARE(radios.radios[0]->Memory().mid(0x20, 5), QByteArray("\x04" "acc2"));
        QVERIFY2(retried.out.contains(QString::fromUtf8("重写第 3 行")), qPrintable(retried.out));
    }

    // The same rows as Excel's plain CSV (GBK), its "CSV UTF-8" (BOM) and a LibreOffice .xlsx leave
    // the radios byte for byte the same; the extra column is named once, before the first radio.
    void spreadsheetFormsProgramTheSameRadios()
    {
        // Chinese text, a mix of letters and digits, and a purely numeric account, each of which
        // the three formats store differently. The last column is not one the program writes to
        // the radio, and its value is empty in the second row.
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
            // The two ports work at the same time, so which radio gets which row is not fixed.
            // Sorting the memories makes the comparison independent of that.
            std::sort(held.begin(), held.end());
            memories << held;
            QFile written(report);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll().startsWith("\xEF\xBB\xBF" "time,row,account,phone,id,serial,"));
        }
        // Two equal memories would mean that the rows had not been written, or that one had been
        // written twice; the comparisons between formats could still succeed then. This line rules
        // that out first.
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
        QVERIFY2(run.err.contains("rows.csv: row 3, account:"), qPrintable(run.err));
        QVERIFY(radios.radios[0]->Frames().isEmpty());
        // A refused plan must not leave a report behind either, since a later run would take it
        // for the record of an earlier batch.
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
        UsePortListing({dir.path(), false});
        const QString profile = WriteFile(dir, "profile.ini", Profile);
        // Cuts the text just before the last "acc3", which drops the third row and leaves acc1 and
        // acc2 for the two radios plugged in below.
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
            // The two branches take turns. With no radio present and fewer than two used so far, a
            // new erased one appears; with one present, it is removed as soon as the report has as
            // many done rows as radios were plugged in. Its memory is saved first, because the
            // object is destroyed when it is pulled.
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
        // The input is left open without a line being sent, so the batch can only be driven by the
        // radios coming and going. The timer above fires while this call waits.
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
        // The only port refuses the login, so it never gets as far as waiting for another radio.
        // With nobody there to help, the run has to end by itself and give the reason, where
        // otherwise it would wait for ever.
        const CliRun automatic = CliProcess({"batch", profile, rows, "--port", f.port(), "--report", report, "--auto"}, {});
        QCOMPARE(automatic.code, int(cli::ExitVerifyFailed));
        QVERIFY2(automatic.out.contains("stopped") && automatic.out.contains("no port is waiting"),
                 qPrintable(automatic.out));
        for (const QByteArray &frame : f.radio->Frames())
            QVERIFY(!frame.startsWith('W'));

        // One of the two ports is real. It must not be used on its own either: the run is refused
        // as a whole, and the missing port is named.
        const CliRun unknown = CliProcess({"batch", profile, rows, "--ports", f.port() + "," + f.dir.filePath("nope"),
                                           "--report", report},
                                          "\n\n");
        QCOMPARE(unknown.code, int(cli::ExitPortUnavailable));
        QVERIFY(unknown.err.contains("nope"));
        QVERIFY(!QFile::exists(report) || DoneKeys(report).isEmpty());
    }

    void theProgramRunsWithoutADisplay()
    {
        RadioFixture f;
        QProcess cli;
        QProcessEnvironment env = ProgramEnvironment();
        env.remove("DISPLAY");
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        cli.setProcessEnvironment(env);
        // No port is given on the command line, so this also covers choosing the port from the
        // listing that the program's environment provides.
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
        // The mistakes differ in kind, yet they have to look the same to a script. A valid port is
        // added to each by the test, so the port can never be the reason for the refusal.
        QTest::newRow("an unknown command") << QStringList{"frobnicate"};
        QTest::newRow("an unknown option") << QStringList{"read-main", "--frobnicate"};
        QTest::newRow("a password argument") << QStringList{"read-main", "--password=x"};
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("batch without its files") << QStringList{"batch", "profile.ini"};
        QTest::newRow("batch without a report") << QStringList{"batch", "profile.ini", "rows.csv"};
    }

    // A batch short of its files or report shows how it is called, even where no port is found.
    void batchWithoutItsReportShowsTheUsage()
    {
        QTemporaryDir dir;
        // The listing points to a folder that does not exist, so looking for a port would find
        // none. Getting the usage text rather than a complaint about ports shows which of the two
        // is checked first.
        UsePortListing({dir.filePath("none"), false});
        for (const QStringList &args : {QStringList{"batch", "p.ini", "rows.csv"}, QStringList{"batch", "p.ini"}}) {
            const CliRun run = Cli(args);
            QCOMPARE(run.code, int(cli::ExitInputError));
            QVERIFY2(run.err.contains("batch PROFILE.ini ROWS.csv|ROWS.xlsx --report REPORT.csv"), qPrintable(run.err));
        }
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
        // A single line end in the output means one object on one line. A second object or a line
        // of plain text would raise the count.
        QCOMPARE(json.out.count('\n'), 1);
        QCOMPARE(json.json().value("ok"), QJsonValue(false));
        QCOMPARE(json.json().value("exitCode"), QJsonValue(int(cli::ExitInputError)));
        // If the argument --password=x were repeated in the JSON, the string would end in x
        // followed by a quote. The check looks for just that ending.
        QVERIFY(!json.out.contains("x\""));
        QVERIFY(f.radio->Frames().isEmpty());
    }

    // A mistake on the command line is told on one line that names it, before the radio is touched.
    void mistakesAreNamedBeforeTheRadio_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // Comparing the whole text also catches a second line or a repeated message, which a
        // search for a fragment would let through.
        QTest::addColumn<QString>("message"); // the whole of stderr
        QTest::newRow("an unknown option") << QStringList{"read-main", "--frobnicate"} << int(cli::ExitInputError)
                                           << "xiema-cli: 未知选项 (unknown option) --frobnicate; see --help\n";
        QTest::newRow("two unknown options") << QStringList{"read-main", "-x", "--yy"} << int(cli::ExitInputError)
                                             << "xiema-cli: 未知选项 (unknown options) -x, --yy; see --help\n";
        QTest::newRow("write-gps without its terminal ID")
            << QStringList{"write-gps", "--address", "h", "--server-port", "90", "--phone-number", "1"}
            << int(cli::ExitInputError) << "xiema-cli: write-gps 缺少 --terminal-id (write-gps needs --terminal-id); see --help\n";
        QTest::newRow("write-gps with nothing")
            << QStringList{"write-gps"} << int(cli::ExitInputError)
            << "xiema-cli: write-gps 缺少 --address, --server-port, --phone-number, --terminal-id (write-gps needs "
               "--address, --server-port, --phone-number, --terminal-id); see --help\n";
        QTest::newRow("write-main without its account")
            << QStringList{"write-main", "--ip", "1.2.3.4"} << int(cli::ExitInputError)
            << "xiema-cli: write-main 缺少 --account (write-main needs --account); see --help\n";
        // The options are right but the target folder is missing, so this is the code for file
        // trouble and not the one for bad input. DIR is a placeholder that the test replaces by
        // its own folder, in the argument and in the expected text.
        QTest::newRow("dump into a folder that is not there")
            << QStringList{"dump", "--out", "DIR/none/radio.json"} << int(cli::ExitOther)
            << "xiema-cli: 无法写入 (cannot write) DIR/none/radio.json: no such folder\n";
    }

    void mistakesAreNamedBeforeTheRadio()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        RadioFixture f;
        arguments.replaceInStrings("DIR", f.dir.path());
        QElapsedTimer clock;
        clock.start();
        const CliRun run = Cli(arguments + QStringList{"--port", f.port()});
        QCOMPARE(run.code, code);
        QCOMPARE(run.err, message.replace("DIR", f.dir.path()));
        // Less than a second: the mistake is found by reading the arguments, without waiting for
        // an answer from a radio.
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(f.radio->Frames().isEmpty());
    }

    // A field the radio cannot hold is told in English as specifically as in Chinese: the field,
    // the limit, and the character GBK cannot carry, never a password's.
    void fieldsTheRadioCannotHoldAreToldInEnglish_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("said");
        // Sixteen letters, one more than fits. The account starts at 0x20 and the next field at
        // 0x30, so there are 16 bytes, one of which is the length.
        QTest::newRow("account of 16 bytes")
            << "abcdefghijklmnop" << QByteArray("pw")
            << "账号不能超过15个字节(一个汉字占两个字节)! (the account (账号) is longer than 15 bytes (a Chinese "
               "character takes two))";
        QTest::newRow("account beyond GBK")
            << QString::fromUtf8("a\xF0\x9F\x98\x80") << QByteArray("pw")
            << QString::fromUtf8("账号含有无法写入对讲机的字符(只能使用GBK字符)! (the account (账号) holds \"\xF0\x9F\x98\x80\" "
                                 "(U+1f600), which the radio cannot take (only GBK characters))");
        // The same character as in the account above, but here the message only says that there is
        // one. Quoting it would reveal a part of the password; the tab further down is treated
        // likewise, without its code.
        QTest::newRow("password beyond GBK")
            << "acc1" << QByteArray("p\xF0\x9F\x98\x80")
            << "密码含有无法写入对讲机的字符(只能使用GBK字符)! (the password (密码) holds a character the radio "
               "cannot take (only GBK characters))";
        QTest::newRow("account with a line break")
            << "a\nb" << QByteArray("pw")
            << "账号不能含有控制字符 (如换行、制表符)! (the account (账号) holds the control character U+000a, which no "
               "radio field takes)";
        QTest::newRow("password with a tab")
            << "acc1" << QByteArray("p\tw")
            << "密码不能含有控制字符 (如换行、制表符)! (the password (密码) holds a control character (a line break, a "
               "tab...), which no radio field takes)";
    }

    void fieldsTheRadioCannotHoldAreToldInEnglish()
    {
        QFETCH(QString, account);
        QFETCH(QByteArray, password);
        QFETCH(QString, said);
        RadioFixture f;
        const QString passwordFile = WriteFile(f.dir, "account", password + "\n");
        const QStringList args{"write-main", "--port", f.port(), "--ip", "1.2.3.4", "--account", account,
                               "--account-password-file", passwordFile};
        const CliRun run = Cli(args);
        QCOMPARE(run.code, int(cli::ExitInputError));
        // Both streams are joined and compared whole, so the message must appear once and nothing
        // else may be printed, wherever it was sent.
        QCOMPARE(run.out + run.err, "write-main: " + said + u'\n');
        const CliRun json = Cli(args + QStringList{"--json"});
        QCOMPARE(json.json().value("messages").toArray(), QJsonArray{said});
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
        // Both commands get the same arguments, with sound values for the fields write-main needs.
        // The check on the message then shows that the new password was the reason, and not an
        // option one of the commands does not use.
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
        // The format is correct and each part is there, but the fields are empty. Restoring it
        // would change nothing, so it must not be reported as a success.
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
        // Empty content stands for a file that is not written at all. It gets another code than a
        // bad backup, because the trouble is with the file and not with what it says.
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

    // Every part is checked as the window would check it before the first frame: exit 2 means
    // nothing was sent, and no part is left out without a word.
    void restoreRefusesAnyPartTheWindowWouldRefuse_data()
    {
        QTest::addColumn<QByteArray>("main"); // the main part's JSON; APN and GPS parts follow it
        QTest::addColumn<QString>("named");
        // The fields that are correct in the first rows, kept in one place so that each of those
        // rows differs from a sound backup only in the part it is about.
        const QByteArray good = R"("account":"a","accountPassword":"p","phone":"on")";
        QTest::newRow("IP parts as numbers") << QByteArray(R"({"ip":[10,0,0,1],)" + good + R"(,"dealerPassword":"580937"})")
                                             << "main part is malformed";
        // Taken together the four parts would read .0.0.1, so a check for "not all empty" is not
        // enough; each part needs its value.
        QTest::newRow("empty first IP part")
            << QByteArray(R"({"ip":["","0","0","1"],)" + good + R"(,"dealerPassword":"580937"})") << "IP";
        QTest::newRow("empty main part") << QByteArray("{}") << "main part is malformed";
        QTest::newRow("dealer password of 7")
            << QByteArray(R"({"ip":["10","0","0","1"],)" + good + R"(,"dealerPassword":"1234567"})") << "1 to 6 letters";
        QTest::newRow("dealer password the window cannot type")
            << QByteArray(R"({"ip":["10","0","0","1"],)" + good + R"(,"dealerPassword":"a b!"})") << "1 to 6 letters";
        QTest::newRow("empty account")
            << QByteArray(R"({"ip":["10","0","0","1"],"account":"","accountPassword":"p","phone":"on","dealerPassword":""})")
            << "every field";
    }

    void restoreRefusesAnyPartTheWindowWouldRefuse()
    {
        QFETCH(QByteArray, main);
        QFETCH(QString, named);
        RadioFixture f;
        // The APN and GPS parts are sound in each case. They must not be sent either when the main
        // part is refused, or the radio would end up half restored.
        const QString backup = WriteFile(f.dir, "b.json",
                                         R"({"format":"xiema-dump","version":1,"main":)" + main
                                             + R"(,"apn":{"name":"cmnet","password":"pw"},)"
                                               R"("gps":{"address":"h","port":"90","phone":"1","id":"5"}})");
        const QByteArray before = f.radio->Memory();
        const CliRun run = Cli({"restore", "--port", f.port(), "--in", backup});
        QCOMPARE(run.code, int(cli::ExitInputError));
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QVERIFY(!run.out.contains("ok"));
        // Gives a frame that was sent after all the time to reach the virtual radio, so that the
        // empty list below is not merely an early look.
        QTest::qWait(200);
        QVERIFY(f.radio->Frames().isEmpty());
        QCOMPARE(f.radio->Memory(), before);
    }

    void portErrorsSayWhy_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "/nonexistent/ttyUSB9" << "missing" << QString::fromUtf8("串口不存在");
        // /dev/null exists and can be opened, so it passes a test for a missing file and fails
        // only when treated as a serial port. The operator sees the same Chinese message as for a
        // port in use; the cause field tells them apart.
        QTest::newRow("not a serial port") << "/dev/null" << "not-serial" << QString::fromUtf8("串口已经被使用!");
    }

    void portErrorsSayWhy()
    {
        QFETCH(QString, port);
        QFETCH(QString, cause);
        QFETCH(QString, message);
        const CliRun run = Cli({"read-main", "--port", port, "--json"});
        QCOMPARE(run.code, int(cli::ExitPortUnavailable));
        QCOMPARE(run.json().value("cause").toString(), cause);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!run.json().value("remedy").toString().isEmpty());
    }

    // A user outside the port's group is told to join it, by the real program run as that user.
    void aUserWithoutAccessIsToldAboutDialout()
    {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        // Only root may start a program as another user, and setpriv is the tool that does it
        // here. Without either the test is skipped, not failed.
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to run as a user without access");
        RadioFixture f;
        const QString device = QFileInfo(f.port()).symLinkTarget(); // a pseudo-terminal only root may open
        QProcess cli;
        QProcessEnvironment env = ProgramEnvironment();
        env.insert("XIEMA_DEALER_PASSWORD", "580937");
        // Points the configuration folder to a path that does not exist, so no personal settings
        // of the user running the tests take part.
        env.insert("XDG_CONFIG_HOME", "/nonexistent");
        cli.setProcessEnvironment(env);
        cli.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            QCoreApplication::applicationDirPath() + "/xiema-cli", "read-main", "--port", device});
        QVERIFY(cli.waitForFinished(30000));
        // The two streams are joined because the test cares about what the user is told, not about
        // the stream it comes through.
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
        // First the profile is missing, then the sheet, each time with the other file present.
        // Either one alone has to lead to the same exit code.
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
        // The line drops after one frame, so the port was opened successfully and is lost in the
        // middle of the conversation. That is the cause "lost", not "missing".
        faults.hangUpAfterFrames = 1;
        f.radio->SetFaults(faults);
        const CliRun run = Cli({"read-main", "--port", f.port(), "--json"});
        QCOMPARE(run.code, int(cli::ExitPortUnavailable));
        QCOMPARE(run.json().value("cause").toString(), QString("lost"));
        // Several steps of a read can run into the same broken port. The count makes sure that the
        // operator reads about it once, not once for each step.
        QCOMPARE(run.err.count(QString::fromUtf8("串口设备已断开")), 1);
    }
};

// The guiless form creates a QCoreApplication: enough for the event loop and for finding the
// folder in which xiema-cli is expected, and it needs no display. The include after it is required
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
