// Fleet plans read whole before any radio is touched: every malformed profile or rows file is
// named at its place; a good plan in any spreadsheet's dialect reads; the report resumes by content.
#include "csv_decoding_cases.h"
#include "sheets/csv_table.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_row_reader.h"
#include "report_reading.h"
#include "fleet/run_preparation.h"
#include "sheet_cases.h"
#include "sheets/text_decoding.h"
#include "fleet/threaded_record_sink.h"
#include "sheets/xlsx_reader.h"
#include "support/zip_writing.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace xiema;
using namespace xiema::test;

namespace {

// A sound profile with all three sections, used whole or with something put in front of it. A
// [radio] line placed before it moves its own lines down by one, which is why such cases are
// looked for at 1:1.
const QByteArray GoodProfile = "[main]\nip = 10.1.2.3\nphone = on\n[apn]\nname = cmnet\npassword = apnpw\n"
                               "[gps]\naddress = gps.example.com\nport = 7018\n";
// Sound rows for GoodProfile. The header is row 1 and the radios are rows 2 and 3, and the text
// ends with a line end, so a case that appends a row puts it on row 4. Accounts 1001 and 1002, IDs
// 501 and 502 and phones 13800000001 and 13800000002 are taken; a case that appends one of them
// does so to make a repeat.
const QByteArray GoodRows = "account,password,phone,id\n1001,pw1,13800000001,501\n1002,pw2,13800000002,502\n";

// A temporary folder holding the profile, rows and report of one test. Tests make their own
// Fixture, so a report left by one is not found by the next; within one test the files stay until
// the object goes, which the resume tests rely on.
class Fixture {
public:
    Fixture() { QVERIFY(dir_.isValid()); }

    // Replaces a file of the same name, as WriteOnly truncates, and writes the bytes as given:
    // without the Text flag no line end is translated, so CRLF and broken encodings reach the
    // reader unchanged. The name may hold a folder, but that folder must already exist or the open
    // fails.
    QString Write(const QString &name, const QByteArray &content) const
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // qFatal ends the program. QVERIFY cannot be used here because it leaves the function with
        // a bare return, and this one has a path to return.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a fixture");
        // The QFile is closed, and so flushed, when it goes out of scope at the return; the caller
        // can hand the path to a reader at once.
        file.write(content);
        return path;
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }

    // Writes profile.ini and rows.csv anew on each call, so a second Read in one test replaces
    // both inputs but keeps whatever stands at the report path. A test that wants no earlier
    // report in the way passes another report name.
    FleetPlanResult Read(const QByteArray &profile, const QByteArray &rows, const QString &report = "report.csv") const
    {
        return ReadFleetPlan(Write("profile.ini", profile), Write("rows.csv", rows), Path(report));
    }

    // The problems with the fixture's folder taken off, so they read "rows.csv:3:1: ...".
    QStringList Problems(const FleetPlanResult &result) const
    {
        QStringList problems;
        // The loop variable is a copy on purpose: replace() changes the string in place. The
        // folder is turned to native separators first because the messages show paths that way;
        // otherwise nothing would match where the separator is a backslash.
        for (QString p : result.english())
            problems.append(p.replace(QDir::toNativeSeparators(dir_.path() + u'/'), QString()));
        return problems;
    }

private:
    // Removes the folder and its contents when the Fixture is destroyed, which needs the folder to
    // be writable by then; see the test that locks a folder inside it.
    QTemporaryDir dir_;
};

// The problem at `where` that says `what`, or a failure listing them all.
void ExpectProblem(const QStringList &problems, const QString &where, const QString &what)
{
    // The blank after `where` makes the place match as a whole. "profile.ini:1:" fits
    // "profile.ini:1: [main] has no ip" but not "profile.ini:1:1: ...", while "rows.csv:" fits
    // "rows.csv: row 4, id: ..." for any row and column. A case that cares about the row has to
    // spell it out.
    for (const QString &p : problems) {
        if (p.startsWith(where + u' ') && p.contains(what))
            return;
    }
    // QFAIL records the failure and returns from this helper, not from the test that called it.
    // The whole list is printed because a wrong place is easiest to see beside the problems that
    // did come.
    QFAIL(qPrintable(QStringLiteral("no problem \"%1 ...%2...\" among:\n%3").arg(where, what, problems.join(u'\n'))));
}

// The bytes a spreadsheet's plain "CSV" writes on a Chinese PC: GBK without a BOM.
QByteArray Gbk(const QString &text)
{
    // The codec is looked up by name when the test runs, so it can be absent; that is checked
    // below along with characters GBK does not have.
    QStringEncoder encoder("GBK");
    // encode() returns a lazy object, and storing it as a QByteArray is what runs the conversion.
    // With `auto` here, hasError() below would be asked before anything had been converted.
    const QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        qFatal("no GBK encoder");
    return bytes;
}

// The one body of the table-driven plan tests: a plan of this profile and these rows is refused,
// with the problem `what` at `where`.
void ExpectNamedProblem()
{
    // A table that uses this body must have these four columns under these names and types. QFETCH
    // looks them up by name and stops the program on a mismatch.
    QFETCH(QByteArray, profile);
    QFETCH(QByteArray, rows);
    QFETCH(QString, where);
    QFETCH(QString, what);
    Fixture f;
    // Used by the case whose password_file is empty.txt: the name is relative, and the file lies
    // beside profile.ini. It holds one line end, so the first line exists but is empty. The other
    // cases do not refer to it.
    f.Write("empty.txt", "\n");
    const FleetPlanResult result = f.Read(profile, rows);
    // A problem alone is not enough: no plan may come back, or a caller could start a run from a
    // refused input.
    QVERIFY(!result.plan);
    ExpectProblem(f.Problems(result), where, what);
}

// Builds a report line dated now. The parts left out count as not in the plan, so Line("1", "7",
// StepState::Ok) is a radio whose one part, the main settings, went well. Row, phone and serial
// stay at their defaults; tests that look at those columns set them afterwards.
FleetReportLine Line(const QString &account, const QString &id, StepState main, StepState apn = StepState::NotInPlan,
                     StepState gps = StepState::NotInPlan)
{
    FleetReportLine line;
    line.time = QDateTime::currentDateTime();
    line.account = account;
    line.id = id;
    // A part's result is its state and a message; the message is empty here and is set by the test
    // that checks what failures write.
    line.main = {main, {}};
    line.apn = {apn, {}};
    line.gps = {gps, {}};
    return line;
}

// The line a run puts in the report before a radio's first frame.
FleetReportLine Writing(const QString &account, const QString &id)
{
    // No part has a result yet, so the three stay NotInPlan, and it is the flag below that tells
    // such a line from one in which nothing was attempted.
    FleetReportLine line = Line(account, id, StepState::NotInPlan);
    line.writing = true;
    line.note = QStringLiteral("writing on ttyUSB0");
    return line;
}

} // namespace

// QFETCH and addColumn pass values through Qt's metatype system, which has to know these types.
// The macro must stand outside any namespace, hence its place after the anonymous one and the full
// xiema:: names.
Q_DECLARE_METATYPE(xiema::FleetReportLine)
Q_DECLARE_METATYPE(xiema::XlsxLimits)
Q_DECLARE_METATYPE(QList<xiema::zip_writing::Entry>)

class FleetPlanTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data, runs the _data slot first,
    // and then runs the test once per row it added. The text given to newRow is what the output
    // shows for a failing case.
    void profileProblemsAreNamedAtTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        // The sound remainder of a profile, put after a faulty [main] so that the fault in [main]
        // is what the case is about. It has no [main] of its own.
        const QByteArray apnGps = "[apn]\nname = cmnet\npassword = apnpw\n[gps]\naddress = a.cn\nport = 7018\n";
        // Rows for profiles without [main]: such a plan needs no account and password columns, so
        // the profile's fault is not mixed with missing columns.
        const QByteArray apnOnlyRows = "phone,id\n138,5\n";
        // Columns count from 1 and point at the value, not the key. "ip=" takes three characters,
        // so the value is at column 4; in the next case "ip = " takes five and the value is at
        // column 6.
        QTest::newRow("ip of three parts") << QByteArray("[main]\nip=10.0.0\n") << QByteArray("account,password\n1,pw\n")
                                           << "profile.ini:2:4:" << "3 parts";
        QTest::newRow("ip part over 255") << "[main]\nip = 10.0.0.256\n" + apnGps << GoodRows << "profile.ini:2:6:"
                                          << "part 4 of the IP address must be 1 to 3 digits, at most 255";
        // The 13-digit part does not fit a 32-bit integer, so a conversion that wrapped or failed
        // quietly could let it pass as a small number. It has to get the same message as 256.
        QTest::newRow("ip part of many digits") << "[main]\nip = 10.0.0.1001803114999\n" + apnGps << GoodRows
                                                << "profile.ini:2:6:"
                                                << "part 4 of the IP address must be 1 to 3 digits, at most 255";
        // Section names are matched by exact case. The near miss is reported at the bracket,
        // column 1, with the right spelling.
        QTest::newRow("section in the wrong case") << "[Main]\nip = 10.0.0.1\n" + apnGps << GoodRows << "profile.ini:1:1:"
                                                   << "did you mean [main]?";
        QTest::newRow("section misspelt") << QByteArray("[main]\nip = 10.0.0.1\n[gsp]\naddress = a\nport = 1\n") << GoodRows
                                          << "profile.ini:3:1:" << "did you mean [gps]?";
        // The added line makes the unknown section the first line, while the profile after it is
        // sound. The message quotes the section with its brackets as written.
        QTest::newRow("unknown section") << "[radio]\n" + GoodProfile << GoodRows << "profile.ini:1:1:"
                                         << "unknown section [radio]";
        // The two leading blanks are allowed but counted, so the key is found at column 3.
        QTest::newRow("key in the wrong case") << "[main]\n  IP = 10.0.0.1\n" + apnGps << GoodRows << "profile.ini:2:3:"
                                               << "did you mean ip?";
        QTest::newRow("key misspelt") << QByteArray("[main]\nip = 10.0.0.1\n[gps]\nadress = a\nport = 1\n") << GoodRows
                                      << "profile.ini:4:1:" << "did you mean address?";
        // A key known to another section is told where it belongs instead of being called unknown;
        // port is a [gps] key.
        QTest::newRow("key of another section") << QByteArray("[main]\nip = 10.0.0.1\nport = 1\n") << QByteArray("account,password\n1,pw\n")
                                                << "profile.ini:3:1:" << "belongs under [gps]";
        QTest::newRow("key before any section") << "ip = 10.0.0.1\n" + GoodProfile << GoodRows << "profile.ini:1:1:"
                                                << "put it under [main]";
        QTest::newRow("duplicate key") << QByteArray("[main]\nip = 10.0.0.1\nip = 10.0.0.2\n") + apnGps << GoodRows
                                       << "profile.ini:3:1:" << "first at line 2";
        QTest::newRow("line without =") << "[main]\nip 10.0.0.1\n" + apnGps << GoodRows << "profile.ini:2:1:"
                                        << "key = value";
        // "phone = " takes eight characters, so the value starts at column 9; without blanks, in
        // the next case, "phone=" takes six and it starts at column 7.
        QTest::newRow("phone=yes") << "[main]\nip = 10.0.0.1\nphone = yes\n" + apnGps << GoodRows
                                   << "profile.ini:3:9:" << "on or off";
        // The two switch words are matched in lower case. ON is refused with a suggestion, where
        // yes is answered with the two words allowed.
        QTest::newRow("phone=ON") << "[main]\nip = 10.0.0.1\nphone=ON\n" + apnGps << GoodRows << "profile.ini:3:7:"
                                  << "did you mean on?";
        QTest::newRow("[main] without ip") << "[main]\nphone = on\n" + apnGps << GoodRows << "profile.ini:1:"
                                           << "[main] has no ip";
        QTest::newRow("[gps] without port") << QByteArray("[main]\nip = 10.0.0.1\n[gps]\naddress = a.cn\n") << GoodRows
                                            << "profile.ini:3:" << "[gps] has no port";
        // An empty value is reported where it would have begun: "address =" is nine characters
        // long, so column 10. The empty APN password below comes to column 11 in the same way.
        QTest::newRow("[gps] with empty address") << QByteArray("[gps]\naddress =\nport = 1\n") << apnOnlyRows
                                                  << "profile.ini:2:10:" << "address is empty";
        // The column is the start of the value, 8 after "port = ", and not that of the offending
        // letter two places on.
        QTest::newRow("port not digits") << QByteArray("[gps]\naddress = a.cn\nport = 70a\n") << apnOnlyRows
                                         << "profile.ini:3:8:" << "the server port must be 1 to 5 digits";
        // The value begins at column 11, after the ten characters of "address = ". As with the
        // port, the place is the value's start even though the comma is its second character.
        QTest::newRow("address with a comma") << QByteArray("[gps]\naddress = a,b\nport = 70\n") << apnOnlyRows
                                              << "profile.ini:2:11:" << "the server address must hold no comma";
        QTest::newRow("[apn] without name") << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\npassword = x\n")
                                            << apnOnlyRows << "profile.ini:4:" << "[apn] has no name";
        // The message has to mention password_file, since a profile may give the APN password in
        // either of two ways.
        QTest::newRow("[apn] without password") << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\nname = x\n")
                                                << apnOnlyRows << "profile.ini:4:" << "password_file";
        QTest::newRow("[apn] with both passwords")
            << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\nname = x\npassword = y\npassword_file = z\n")
            << apnOnlyRows << "profile.ini:7:1:" << "keep one";
        // "password_file = " is sixteen characters long, so the file name starts at column 17. An
        // unreadable password file is a problem of the profile line that names it.
        QTest::newRow("password_file missing") << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\nname = x\n"
                                                             "password_file = nowhere.txt\n")
                                               << apnOnlyRows << "profile.ini:6:17:" << "nowhere.txt cannot be read";
        // 32 characters is one over the limit of 31 bytes, so this case holds the boundary from
        // above.
        QTest::newRow("APN name too long") << "[gps]\naddress = a\nport = 1\n[apn]\nname = " + QByteArray(32, 'n')
                                                  + "\npassword = x\n"
                                           << apnOnlyRows << "profile.ini:5:8:" << "the APN name is longer than 31 bytes";
        // The radio takes no APN without a password: refused here, not on every radio after main and GPS.
        QTest::newRow("APN password empty") << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\nname = x\npassword =\n")
                                            << apnOnlyRows << "profile.ini:6:11:" << "APN password is empty";
        // The file can be read, but its first line is empty. That amounts to no password, and it
        // is reported at the profile's line because the password file is not an input of its own
        // in the messages.
        QTest::newRow("APN password file empty")
            << QByteArray("[gps]\naddress = a\nport = 1\n[apn]\nname = x\npassword_file = empty.txt\n") << apnOnlyRows
            << "profile.ini:6:17:" << "empty first line";
        // Both ; and # start a comment, so this profile has no section at all. There is no line to
        // blame, and the place is the file alone.
        QTest::newRow("no part at all") << QByteArray("; nothing yet\n# still nothing\n") << GoodRows << "profile.ini:"
                                        << "names no part";
        // The APN settings are the same for all radios, and a radio is told from another by its
        // account or its ID. A plan of [apn] alone needs neither column, so a report could not say
        // which radios were done.
        QTest::newRow("APN alone cannot resume") << QByteArray("[apn]\nname = x\npassword =\n") << QByteArray("a\n1\n")
                                                 << "profile.ini:" << "cannot tell the radios apart";
    }

    void profileProblemsAreNamedAtTheirPlace() { ExpectNamedProblem(); }

    // Two kinds of place are expected here. Faults in the text itself, such as a bad quote, are
    // given by line and column, as in "rows.csv:4:6:"; faults in a value are given by row and
    // header, as in "rows.csv: row 4, id:". Cases that give just "rows.csv:" accept the second
    // kind for any cell and rest on the message.
    void rowProblemsAreNamedAtTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        // Which columns are required depends on the profile's sections. The message gives a
        // column's English and Chinese names, as a sheet may be headed in either, and the section
        // that needs it.
        QTest::newRow("no account column") << GoodProfile << QByteArray("password,phone,id\npw,138,5\n") << "rows.csv:"
                                           << "no account (账号) column, which [main] needs";
        QTest::newRow("no id column") << GoodProfile << QByteArray("account,password,phone\n1,pw,138\n") << "rows.csv:"
                                      << "no id (终端ID) column, which [gps] needs";
        QTest::newRow("unknown column") << GoodProfile << QByteArray("acount,password,phone,id\n1,pw,138,5\n")
                                        << "rows.csv:" << "did you mean account?";
        QTest::newRow("Chinese column misspelt") << GoodProfile << QByteArray("账号,密码,终端手机号,终端lD\n1,pw,138,5\n")
                                                 << "rows.csv:" << "did you mean 终端ID?";
        // account_password is another name of the password column, so two columns claim one field
        // even though their headers differ. The message points to column 2, where password already
        // stands.
        QTest::newRow("column twice by its alias")
            << GoodProfile << QByteArray("account,password,phone,id,account_password\n1,pw,138,5,pw\n") << "rows.csv:"
            << "repeats column 2";
        // The third cell is the last one, so the row has no fourth. A cell that is not there is
        // treated as an empty one and gets the same message.
        QTest::newRow("row cut short") << GoodProfile << GoodRows + "1003,pw3,138\n" << "rows.csv:"
                                       << "id (终端ID) is empty";
        // The fifth cell is empty and the sixth is filled, so the row counts as six cells wide.
        // Empty cells past the header are no fault in themselves, as the case of trailing empty
        // columns further down shows.
        QTest::newRow("row with a filled cell past the header")
            << GoodProfile << QByteArray("account,password,phone,id\n1003,pw3,138,503,,x\n") << "rows.csv:"
            << "6 cells, the header 4";
        QTest::newRow("row with more cells") << GoodProfile << GoodRows + "1003,pw3,138,503,x\n" << "rows.csv:"
                                             << "5 cells, the header 4";
        QTest::newRow("empty account") << GoodProfile << GoodRows + ",pw3,138,503\n" << "rows.csv:"
                                       << "account (账号) is empty";
        QTest::newRow("empty terminal ID") << GoodProfile << GoodRows + "1003,pw3,138,\n" << "rows.csv:"
                                           << "id (终端ID) is empty";
        // The header counts as row 1, so the first radio of GoodRows is on row 2, as a spreadsheet
        // would number it.
        QTest::newRow("duplicate account") << GoodProfile << GoodRows + "1001,pw3,138,503\n" << "rows.csv:"
                                           << "1001 is on row 2 too";
        QTest::newRow("duplicate terminal ID") << GoodProfile << GoodRows + "1003,pw3,138,501\n" << "rows.csv:"
                                               << "501 is on row 2 too";
        // Sixteen digits, one more than fits. The limit is in bytes and not characters, which is
        // why the message says that a Chinese character takes two.
        QTest::newRow("account too long") << GoodProfile << GoodRows + "1234567890123456,pw,138,503\n" << "rows.csv:"
                                          << "the account (账号) is longer than 15 bytes (a Chinese character takes two)";
        // For a password the message says just that some character cannot be taken; the next case
        // shows that for an account the character itself is quoted. Passwords are kept out of the
        // messages, even a single character of them.
        QTest::newRow("password not GBK") << GoodProfile << GoodRows + "1003,pw😀,138,503\n" << "rows.csv:"
                                          << "the password (密码) holds a character the radio cannot take";
        QTest::newRow("account not GBK, its character named") << GoodProfile << GoodRows + "acc😀,pw,138,503\n"
                                                              << "rows.csv:"
                                                              << "the account (账号) holds \"😀\" (U+1f600), which the radio cannot take";
        QTest::newRow("terminal phone with letters") << GoodProfile << GoodRows + "1003,pw,138abc,503\n"
                                                     << "rows.csv:" << "the terminal phone (终端手机号) must be 1 to 12 digits";
        // Eight digits against a limit of seven bytes. The IDs made up elsewhere in these tests
        // have to stay within that too.
        QTest::newRow("terminal ID too long") << GoodProfile << GoodRows + "1003,pw,138,12345678\n" << "rows.csv:"
                                              << "the terminal ID (终端ID) is longer than 7 bytes";
        // A blank line is no row, so a header followed by one leaves nothing to write, and that is
        // refused, not read as an empty plan.
        QTest::newRow("no rows") << GoodProfile << QByteArray("account,password,phone,id\n\n") << "rows.csv:"
                                 << "no radios";
        // The first line is taken for the header, and none of its cells is a known column name.
        // The message then says that a header is needed and does not call 1001 an unknown column.
        QTest::newRow("header line missing") << GoodProfile << QByteArray("1001,pw1,138,501\n1002,pw2,139,502\n")
                                             << "rows.csv:" << "not a header";
        QTest::newRow("empty file") << GoodProfile << QByteArray() << "rows.csv:" << "header line";
        QTest::newRow("quote never closed") << GoodProfile << GoodRows + "1003,\"pw,138,503\n" << "rows.csv:4:6:"
                                            << "never closed";
        // In 1003,"pw"x the closing quote is at column 9, so the stray character is at column 10.
        QTest::newRow("text after a closing quote") << GoodProfile << GoodRows + "1003,\"pw\"x,138,503\n"
                                                    << "rows.csv:4:10:" << "after a closing quote";
        // D5 C5 is a GBK pair but no UTF-8, and FF can start a character in neither encoding. The
        // file therefore fails in both and is named at its line, without a column.
        QTest::newRow("neither UTF-8 nor GBK") << GoodProfile << GoodRows + "1003,\xD5\xC5\xFF,138,503\n"
                                               << "rows.csv:4:" << "neither UTF-8 nor GBK";
        // The same GBK pair without the FF. The byte order mark declares the file UTF-8, so it is
        // refused at the bad line and not tried as GBK, in which the rest would have read as wrong
        // characters.
        QTest::newRow("BOM, then not UTF-8") << GoodProfile << "\xEF\xBB\xBF" + GoodRows + "1003,\xD5\xC5,138,503\n"
                                             << "rows.csv:4:" << "neither UTF-8 nor GBK";
        // A spreadsheet's number formats: the digits typed are gone, and the fix is the column's format.
        QTest::newRow("ID shown with a decimal point") << GoodProfile << GoodRows + "1003,pw3,138,5001.0\n"
                                                       << "rows.csv:" << "format to Text";
        // The message quotes the value as the sheet wrote it. 1.2E+06 has seven characters and
        // would fit into an ID, so the length rule alone would let it through to the radio.
        QTest::newRow("ID in scientific notation") << GoodProfile << GoodRows + "1003,pw3,138,1.2E+06\n"
                                                   << "rows.csv:" << "1.2E+06 is a spreadsheet's way";
        QTest::newRow("phone in scientific notation") << GoodProfile << GoodRows + "1003,pw3,1.38E+10,503\n"
                                                      << "rows.csv:" << "1.38E+10 is a spreadsheet's way";
        QTest::newRow("account in scientific notation") << GoodProfile << GoodRows + "1.38E+10,pw3,138,503\n"
                                                        << "rows.csv:" << "format to Text";
        QTest::newRow("quoted account with blanks") << GoodProfile << GoodRows + "\" acc001 \",pw3,138,503\n"
                                                    << "rows.csv:" << "blanks at its start or end";
        QTest::newRow("quoted ID with a blank") << GoodProfile << GoodRows + "1003,pw3,138,\"503 \"\n"
                                                << "rows.csv:" << "blanks at its start or end";
        // One rule for blanks, quoted or not, in a CSV as in a workbook: the same sheet gives one radio.
        QTest::newRow("unquoted account with blanks") << GoodProfile << GoodRows + " acc005 ,pw3,138,503\n"
                                                      << "rows.csv:" << "blanks at its start or end";
        QTest::newRow("unquoted phone with a blank") << GoodProfile << GoodRows + "1003,pw3, 138,503\n"
                                                     << "rows.csv:" << "blanks at its start or end";
        QTest::newRow("unquoted password with a blank") << GoodProfile << GoodRows + "1003,pw205 ,138,503\n"
                                                        << "rows.csv:" << "password (密码) has blanks";
        QTest::newRow("quoted password with a blank") << GoodProfile << GoodRows + "1003,\"pw205 \",138,503\n"
                                                      << "rows.csv:" << "password (密码) has blanks";
        // Blanks are more than the ASCII space: this is U+3000, which Chinese input methods type,
        // and the ID case after it ends in U+00A0. They look like nothing in a cell but would make
        // a different password or ID.
        QTest::newRow("password after an ideographic space")
            << GoodProfile << GoodRows + "1003,\u3000pw,138,503\n" << "rows.csv:" << "password (密码) has blanks";
        QTest::newRow("ID before a no-break space") << GoodProfile << GoodRows + "1003,pw3,138,503\u00a0\n"
                                                    << "rows.csv:" << "blanks at its start or end";
        // The header has semicolons and no tab, so the semicolon is the separator and the tab
        // belongs to the account, where it counts as a blank at the end.
        QTest::newRow("tab after an account") << GoodProfile << QByteArray("account;password;phone;id\n1003\t;pw;138;5\n")
                                              << "rows.csv:" << "blanks at its start or end";
        // A spreadsheet's error values, exported as their text.
        QTest::newRow("#N/A as a password") << GoodProfile << GoodRows + "1003,#N/A,138,503\n" << "rows.csv:"
                                            << "password (密码) cell shows the error #N/A";
        // #REF! is five characters long and would pass as an ID of up to seven bytes, so a
        // formula's error text needs a check of its own.
        QTest::newRow("#REF! as an ID") << GoodProfile << GoodRows + "1003,pw3,138,#REF!\n" << "rows.csv:"
                                        << "shows the error #REF!; correct its formula";
        QTest::newRow("#DIV/0! as a phone") << GoodProfile << GoodRows + "1003,pw3,#DIV/0!,503\n" << "rows.csv:"
                                            << "shows the error #DIV/0!";
        // Naming the separator that was used tells a reader whether the line was split as meant.
        // The four cells here were found, but none of them is a column name.
        QTest::newRow("semicolons without a known column")
            << GoodProfile << QByteArray("a;b;c;d\n1;pw;138;5\n") << "rows.csv:"
            << "not a header; it should name the columns, such as account,password,phone,id (read with \";\" as the "
               "separator)";
        QTest::newRow("commas without a known column") << GoodProfile << QByteArray("1001,pw1,138,501\n") << "rows.csv:"
                                                       << "(read with \",\" as the separator)";
        // Alt+Enter in a cell: the radio's fields hold one line.
        QTest::newRow("line break in an account") << GoodProfile << GoodRows + "\"10\n03\",pw3,138,503\n"
                                                  << "rows.csv:" << "line break";
        // The quoted break is legal CSV, so it is refused as a value and not as broken text. CRLF
        // inside the quotes counts as a line break just as the bare line feed of the case before.
        QTest::newRow("line break in a password") << GoodProfile << GoodRows + "1003,\"pw\r\n3\",138,503\n"
                                                  << "rows.csv:" << "line break";
        // A CSV is held to a sheet's bounds: a cell a spreadsheet could not hold, a line wider than a sheet.
        QTest::newRow("a cell longer than a spreadsheet's") << GoodProfile << GoodRows + "1003," + QByteArray(40'000, 'p') + ",1,5\n"
                                                            << "rows.csv:4:6:" << "a cell longer than 32767 characters";
        // 20,000 commas make 20,001 cells, over the 16,384 columns of a sheet. The line is given
        // without a column, since no single cell is at fault.
        QTest::newRow("a line wider than a sheet") << GoodProfile << GoodRows + QByteArray(20'000, ',') + "\n"
                                                   << "rows.csv:4:" << "more than 16384 cells";
        // A control character would reach the radio as a byte its field shows as nothing.
        QTest::newRow("a bell in an account") << GoodProfile << GoodRows + "ac\x07" "c1,pw3,13800000003,503\n"
                                              << "rows.csv: row 4, account:" << "the control character U+0007";
        // As with characters outside GBK, the password's message says that there is a control
        // character but not which, while those for the account and the ID give its code.
        QTest::newRow("NUL in a password") << GoodProfile << GoodRows + QByteArray("1003,p\0w4,13800000003,503\n", 27)
                                           << "rows.csv: row 4, password:" << "holds a control character";
        // The literal is split after \x7f because a hex escape takes in every hex digit that
        // follows it: "\x7f05" would be one overlong escape, not DEL followed by 05. The case
        // after this one splits its literal for the same reason.
        QTest::newRow("DEL in a terminal ID") << GoodProfile << GoodRows + "1003,pw3,13800000003,10\x7f" "05\n"
                                              << "rows.csv: row 4, id:" << "the control character U+007f";
        // This tab is in the middle of the value, so the rule on blanks at the start or end does
        // not catch it; the rule on control characters has to.
        QTest::newRow("a tab inside an account") << GoodProfile << GoodRows + "ac\tc1,pw3,13800000003,503\n"
                                                 << "rows.csv: row 4, account:" << "the control character U+0009";
        // C2 85 is the UTF-8 form of U+0085. The control characters above the ASCII range are
        // refused as well, and the code reported is that of the character, not of its bytes.
        QTest::newRow("a C1 control in an ID") << GoodProfile << GoodRows + "1003,pw3,13800000003,5\xc2\x85" "03\n"
                                               << "rows.csv: row 4, id:" << "the control character U+0085";
        QTest::newRow("duplicate terminal phone") << GoodProfile << GoodRows + "1003,pw3,13800000001,503\n"
                                                  << "rows.csv: row 4, phone:" << "13800000001 is on row 2 too";
        // The fifth header is empty and the cell under it holds x1. A column with an unknown name
        // of its own, such as note, is merely ignored, but a value without any header may be a
        // slipped column, so it is refused and quoted.
        QTest::newRow("a value under an empty header")
            << GoodProfile << QByteArray("account,password,phone,id,,note\n1001,pw1,13800000001,501,x1,\n")
            << "rows.csv: row 2, cell 5:" << "holds \"x1\" in a column without a header";
        // Rows as the spreadsheet numbers them: a quoted line break starts none.
        QTest::newRow("rows after a line break in a cell")
            << GoodProfile << QByteArray("account,password,phone,id,note\n1001,pw1,13800000001,501,\"a\nb\"\n"
                                         "1001,pw2,13800000002,502,\n")
            << "rows.csv: row 3, account:" << "1001 is on row 2 too";
    }

    void rowProblemsAreNamedAtTheirPlace() { ExpectNamedProblem(); }

    // A number column, under any of its names, gives each row the radio its label names.
    void aNumberColumnGivesEachRowItsRadio_data()
    {
        // The table has one column, the header as typed. The names in it cover several languages
        // and letter cases, so that matching neither depends on case nor on one name.
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("机身号") << QByteArray("机身号");
        QTest::newRow("串号") << QByteArray("串号");
        QTest::newRow("序列号") << QByteArray("序列号");
        QTest::newRow("MEID") << QByteArray("MEID");
        QTest::newRow("imei, lower case") << QByteArray("imei");
        QTest::newRow("Esn") << QByteArray("Esn");
        // Blanks around a header are dropped, while around a value they are refused.
        QTest::newRow("SN with blanks") << QByteArray(" SN ");
    }

    void aNumberColumnGivesEachRowItsRadio()
    {
        QFETCH(QByteArray, header);
        Fixture f;
        // The first number is typed with a small a and has to come out with a capital A below. The
        // second is 15 digits ending in a check digit; the same number ending in 9 is refused in
        // the next test.
        const FleetPlanResult result =
            f.Read(GoodProfile, "account,password,phone,id," + header + "\n1001,pw1,13800000001,501,a1000012345601\n"
                                "1002,pw2,13800000002,502,490154203237518\n");
        // The lines after this go through result.plan, which is empty when the read was refused.
        // Checking it first, with the problems as the failure text, avoids reading through an
        // empty plan and shows the cause.
        QVERIFY2(result.plan, qPrintable(result.english().join(u'\n')));
        QVERIFY(result.plan->numbered);
        QCOMPARE(result.plan->rows[0].serial, "A1000012345601");
        QCOMPARE(result.plan->rows[1].serial, "490154203237518");
        // One job comes out per row, in the order of the rows, so the second job carries the
        // number of the second row.
        const QList<FleetJob> jobs = FleetJobs(*result.plan);
        QCOMPARE(jobs[1].serial, "490154203237518");
        QVERIFY(result.notes.isEmpty()); // the column is used, not ignored

        // The counterpart: without such a column the plan is not numbered, so a run can tell that
        // the rows leave open which radio is which.
        const FleetPlanResult plain = f.Read(GoodProfile, GoodRows, "report2.csv");
        QVERIFY(plain.plan && !plain.plan->numbered);
    }

    void aNumberColumnsProblemsAreNamedAtTheirCell_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        // A header with a number column and one sound row. A case's own row is thus row 3, and the
        // place names the column by the header as it was typed, 机身号 here and SN in the last case.
        const QByteArray head = "account,password,phone,id,机身号\n1001,pw1,13800000001,501,A1000012345601\n";
        // The numbers are compared in their capital form: a1000012345601 on row 3 is the same
        // radio as A1000012345601 on row 2.
        QTest::newRow("twice") << GoodProfile << head + "1002,pw2,13800000002,502,a1000012345601\n"
                               << QStringLiteral("rows.csv: row 3, 机身号:") << "A1000012345601 is on row 2 too";
        QTest::newRow("empty") << GoodProfile << head + "1002,pw2,13800000002,502,\n" << QStringLiteral("rows.csv: row 3, 机身号:")
                               << "no radio number";
        // For 490154203237518 the digits before the last one add up to 52 when every second one is
        // doubled and its digits are summed, so the check digit is 8. The 9 used here must be
        // refused.
        QTest::newRow("imei check digit") << GoodProfile << head + "1002,pw2,13800000002,502,490154203237519\n"
                                          << QStringLiteral("rows.csv: row 3, 机身号:") << "wrong check digit";
        QTest::newRow("too short") << GoodProfile << head + "1002,pw2,13800000002,502,A12\n"
                                   << QStringLiteral("rows.csv: row 3, 机身号:") << "3 characters";
        // A spreadsheet shows a 15-digit number like this in a narrow cell. The message has to
        // explain that, and not complain of the characters or the length.
        QTest::newRow("shown as a number") << GoodProfile << head + "1002,pw2,13800000002,502,4.90154E+14\n"
                                           << QStringLiteral("rows.csv: row 3, 机身号:") << "long number";
        // The number column belongs to no section, so it is checked even when the profile has just
        // [main]. The message quotes the character that does not fit.
        QTest::newRow("in a main-only plan too") << QByteArray("[main]\nip = 10.1.2.3\n")
                                                 << QByteArray("account,password,SN\n1001,pw1,SN_1\n")
                                                 << QStringLiteral("rows.csv: row 2, SN:") << "\"_\"";
    }

    void aNumberColumnsProblemsAreNamedAtTheirCell() { ExpectNamedProblem(); }

    // A sheet is read by its rows: only the columns used are kept, so a column far to the right
    // costs nothing between, and a sheet part larger than any other part may be is read; the
    // bounds are its rows and one cell's length.
    void sheetsAreReadByTheirRows()
    {
        using zip_writing::Entry;
        // A cell that carries its text inside itself, so the workbooks made here need no shared
        // strings part.
        const auto text = [](const QByteArray &ref, const QByteArray &t) {
            return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
        };
        // Builds a workbook with a header on row 1 and radios on rows 2 to rows + 1. Columns A to
        // D are the plan's, and XFD, the last column a sheet can have, is filled in every row, so
        // a reader that stored the cells in between would hold 16,384 per row.
        const auto book = [&](int rows, const QByteArray &extra) {
            QByteArray xml = "<worksheet><sheetData><row r=\"1\">" + text("A1", "account") + text("B1", "password")
                             + text("C1", "phone") + text("D1", "id") + text("XFD1", "备注") + "</row>";
            // The row number goes into every value to keep the radios apart: row 2 is acc2 with
            // phone 13800000002 and ID 502. Phone and ID are number cells without a type, as a
            // spreadsheet writes typed digits.
            for (int r = 2; r <= rows + 1; ++r) {
                const QByteArray n = QByteArray::number(r);
                xml += "<row r=\"" + n + "\">" + text("A" + n, "acc" + n) + text("B" + n, "pw" + n) + "<c r=\"C" + n
                       + "\"><v>138000000" + n.rightJustified(2, '0') + "</v></c><c r=\"D" + n + "\"><v>50" + n + "</v></c>"
                       + text("XFD" + n, "note " + n) + "</row>";
            }
            xml += extra + "</sheetData></worksheet>";
            return zip_writing::Archive({Entry(QStringLiteral("xl/workbook.xml"),
                                               "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
                                         Entry(QStringLiteral("xl/worksheets/sheet1.xml"), xml)});
        };
        Fixture f;
        const FleetPlanResult wide = ReadFleetPlan(f.Write("profile.ini", GoodProfile), f.Write("wide.xlsx", book(3, {})), f.Path("r.csv"));
        QVERIFY2(wide.plan, qPrintable(f.Problems(wide).join(u'\n')));
        QCOMPARE(wide.plan->rows.size(), 3);
        QCOMPARE(wide.plan->rows[2].account, "acc4");
        // The line is the sheet's row number, not the index in the list: the third radio is on row
        // 4.
        QCOMPARE(wide.plan->rows[2].line, 4);
        // The column at XFD is out of the plan's use but still named among the ignored ones, so
        // its header has been read.
        QCOMPARE(wide.notes.value(0).what.zh, QStringLiteral("忽略的列: 备注"));

        // Read with the plan's columns, a row holds its four values, not sixteen thousand cells.
        QList<SheetRow> records;
        // Takes the records as they are read. It keeps a reference to the list, so the list is
        // emptied before the sink is used for the second read.
        const SheetRowSink sink = [&records](const SheetTable &, SheetRow &&record) { records.append(std::move(record)); };
        XlsxLimits small;
        // 100 bytes hold the 72 bytes of workbook.xml but not the sheet, which is far longer. That
        // the read succeeds shows that the sheet is not held to this limit.
        small.entryBytes = 100; // for every part but the sheet
        // With a sink the records go there one by one, the header first; with the plan's columns
        // given as well, the rows after the header are cut down to those.
        ReadXlsx(book(3, {}), small, &sink, &PlanColumns());
        // The header and three radios.
        QCOMPARE(records.size(), 4);
        // The header comes with all its cells, empty ones included, because the columns to keep
        // can be chosen only after all of it is known.
        QCOMPARE(records[0].cells.size(), 16384); // the header whole
        // The rows after the header. Each holds the four chosen cells, yet `filled` still gives
        // the row's full width of 16,384, which a check against the header's width needs even
        // though the cells themselves were not kept.
        for (const SheetRow &row : records.sliced(1)) {
            QVERIFY(row.chosen);
            QCOMPARE(row.cells.size(), 4);
            QCOMPARE(row.filled, 16384);
            QCOMPARE(row.stray, -1);
        }

        XlsxLimits fewRows;
        // The workbook has four rows counting its header, so a bound of two is passed partway. The
        // refusal is a single problem, not one for each row beyond.
        fewRows.rows = 2;
        records.clear();
        const SheetTable tooMany = ReadXlsx(book(3, {}), fewRows, &sink, &PlanColumns());
        QCOMPARE(tooMany.problems.size(), 1);
        QVERIFY2(tooMany.problems[0].what.en.contains("the sheet has more than 2 rows"),
                 qPrintable(tooMany.problems[0].what.en));

        // A value beyond the header's last column, at the sheet's last: told where it is.
        const QByteArray narrow = "<worksheet><sheetData><row r=\"1\">" + text("A1", "account") + text("B1", "password")
                                  + "</row><row r=\"2\">" + text("A2", "acc2") + text("B2", "pw2") + text("XFD2", "x")
                                  + "</row></sheetData></worksheet>";
        // The header ends at column B and the value is at XFD, the 16,384th column. The place is
        // the cell's own name, so it can be found although it lies far outside the view.
        const FleetPlanResult beyond = ReadFleetPlan(
            f.Write("profile.ini", "[main]\nip = 10.1.2.3\n"),
            f.Write("beyond.xlsx", zip_writing::Archive({Entry(QStringLiteral("xl/workbook.xml"),
                                                              "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
                                                        Entry(QStringLiteral("xl/worksheets/sheet1.xml"), narrow)})),
            f.Path("r.csv"));
        QVERIFY(!beyond.plan);
        ExpectProblem(f.Problems(beyond), "beyond.xlsx:Sheet1!XFD2:", "this row has 16384 cells, the header 2");
    }

    // Files that are not a sheet this system reads, each named as what it is, with the fix.
    void otherKindsOfFileAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("what");
        // Turns ASCII into UTF-16 in little-endian order, without a byte order mark, by putting a
        // zero after each character. It stops at the first zero of its argument, so it serves for
        // names and text but not for binary data.
        const auto utf16 = [](const char *text) {
            QByteArray name;
            for (const char *p = text; *p; ++p)
                name += QByteArray(1, *p) + '\0';
            return name;
        };
        // The signature of a compound file filled up with zeros: 8 + 504 bytes make 512, the size
        // of such a file's header. Encrypted .xlsx files and old .xls files both come in this
        // container, so the signature alone does not tell which of them it is.
        const QByteArray compound = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0');
        // The stream names appended after the header are what mark this as encrypted:
        // EncryptionInfo and EncryptedPackage here, Workbook in the old .xls below.
        QTest::newRow("an encrypted workbook") << "rows.xlsx" << compound + utf16("EncryptionInfo") + utf16("EncryptedPackage")
                                               << "the workbook is encrypted with a password; open it";
        QTest::newRow("an old .xls workbook") << "rows.xls" << compound + utf16("Workbook") << "an old .xls workbook";
        // A workbook whose one sheet is found through its relationship: r:id points to rId1, and
        // that entry gives the target within xl/. With a chart sheet as the target there are no
        // cells, which the message has to say by the sheet's name.
        const auto workbook = [](const QByteArray &target) {
            return zip_writing::Archive(
                {zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                                    "<workbook><sheets><sheet name=\"图表1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
                 zip_writing::Entry(QStringLiteral("xl/_rels/workbook.xml.rels"),
                                    "<Relationships><Relationship Id=\"rId1\" Target=\"" + target + "\"/></Relationships>"),
                 zip_writing::Entry(QStringLiteral("xl/chartsheets/sheet1.xml"), "<chartsheet/>")});
        };
        QTest::newRow("a workbook opening on a chart sheet") << "rows.xlsx" << workbook("chartsheets/sheet1.xml")
                                                             << "opens on the chart sheet 图表1, which holds no cells";
        // An OpenDocument file is a zip as well, so it has to be told from a broken .xlsx by what
        // is packed in it.
        QTest::newRow("an OpenDocument spreadsheet")
            << "rows.ods"
            << zip_writing::Archive({zip_writing::Entry(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"),
                                     zip_writing::Entry(QStringLiteral("content.xml"), "<office:document-content/>")})
            << "an OpenDocument spreadsheet (.ods), not an .xlsx workbook; save it again as .xlsx or CSV";
        // Without the mark nothing declares the encoding, and half the bytes are zeros. It is
        // named for what it is instead of being reported as text with NUL characters.
        QTest::newRow("UTF-16 without its mark") << "rows.txt" << utf16("account\tpassword\n1\tpw\n")
                                                 << "UTF-16 text without its byte order mark";
    }

    void otherKindsOfFileAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, rows);
        QFETCH(QString, what);
        Fixture f;
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", GoodProfile), f.Write(name, rows), f.Path("report.csv"));
        QVERIFY(!result.plan);
        // One problem exactly: a file of the wrong kind must not also be reported for its lack of
        // a header or columns.
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.english()[0].contains(what), qPrintable(result.english()[0]));
    }

    // A rows file is read from the disk a piece at a time: a character cut by a piece's end is
    // still UTF-8, and the file is not taken for GBK.
    void utf8AcrossTheFilesPieces()
    {
        // Whether the byte at 1 MiB falls inside a character depends on the lengths of the rows
        // before it. Up to two x's are added to the last header, which is an ignored column, to
        // move all later bytes along until it does.
        for (int shift = 0; shift < 3; ++shift) {
            QByteArray rows = "账号,密码,终端手机号,终端ID,备注" + QByteArray(shift, 'x') + "\n";
            // The rows run 100 bytes past 1 MiB at least, so the text goes on beyond the cut. The
            // counter k makes account, phone and ID differ from row to row, since a repeat would
            // be refused and hide what is tested.
            for (int k = 0; rows.size() < (1 << 20) + 100; ++k)
                rows += QStringLiteral("张三%1,pw,138%2,%3,北京分公司\n").arg(k).arg(k, 8, 10, QChar(u'0')).arg(k).toUtf8();
            // In UTF-8 the bytes after the first of a character look like 10xxxxxx. If the byte at
            // offset 1 << 20 is one of them, the character began before the boundary and ends
            // after it, which is the case wanted.
            if ((uchar(rows[1 << 20]) & 0xC0) != 0x80)
                continue; // no character cut at the piece's end: shifted by a byte
            Fixture f;
            const FleetPlanResult result = f.Read(GoodProfile, rows);
            QVERIFY2(result.plan, qPrintable(f.Problems(result).value(0)));
            QCOMPARE(result.plan->rows.value(0).account, QStringLiteral("张三0"));
            return;
        }
        // Reached if no shift produced a cut character. The test then fails instead of passing
        // without having tried anything.
        QFAIL("no character of the rows is cut at the first piece's end");
    }

    // Excel's "Unicode text" is UTF-16 with its mark and tabs; Notepad's "Unicode" profile too.
    void utf16FilesAreRead()
    {
        Fixture f;
        // An encoder keeps state and writes its byte order mark just once, at its first output.
        // The profile therefore gets an encoder of its own below; with this one it would come
        // without a mark.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
        // The replacements turn the comma-separated rows into what the Unicode text export gives:
        // tabs between cells and CRLF at the line ends.
        const QByteArray rows = utf16.encode(QString::fromUtf8(GoodRows).replace(u',', u'\t').replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        QStringEncoder notepad(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", notepad.encode(QString::fromUtf8(GoodProfile))),
                                                     f.Write("rows.txt", rows), f.Path("report.csv"));
        QVERIFY2(result.plan, qPrintable(f.Problems(result).join(u'\n')));
        // The separator is found after decoding, so it is a tab character and not one of the bytes
        // of the UTF-16 text.
        QCOMPARE(result.separator, u'\t');
        QCOMPARE(result.plan->rows.size(), 2);
        QCOMPARE(result.plan->rows[1].account, "1002");
        QCOMPARE(result.plan->rows[1].id, "502");
    }

    // A profile that is no text at all is not told to be saved as CSV.
    void binaryProfileIsNamed()
    {
        Fixture f;
        // The length is given because the data holds zeros, at which the constructor without a
        // length would stop. These bytes begin like a zip, the likely slip being a workbook chosen
        // as the profile.
        const FleetPlanResult result = f.Read(QByteArray("PK\x03\x04\x14\0\0\0", 8), GoodRows);
        QVERIFY(!result.plan);
        // endsWith pins the whole message, as its wording is the point here: it has to speak of a
        // profile and a text editor.
        QVERIFY2(result.english().value(0).endsWith("profile.ini: not a text file; a profile is text, as a text editor such as "
                                                    "Notepad saves it"),
                 qPrintable(result.english().value(0)));
        QVERIFY(!result.english().value(0).contains("CSV"));
    }

    // The window says a CSV's places in Chinese, by row and the column's header; the command line in English.
    void csvPlacesAreChineseInTheWindow()
    {
        Fixture f;
        const FleetPlanResult result = f.Read(GoodProfile, QByteArray("acount,password,phone,id\n1001,pw1,13800000001,501\n"));
        QVERIFY(!result.plan);
        // The full path is kept here, unlike in Problems, because the complete text shown to the
        // user is compared.
        const QString rows = QDir::toNativeSeparators(f.Path("rows.csv"));
        QCOMPARE(result.chinese().value(0), rows + QStringLiteral(": 第 1 行, acount: 未知的列 acount,是不是 account?"));
        QCOMPARE(result.english().value(0), rows + QStringLiteral(": row 1, acount: unknown column acount; did you mean account?"));
        // A second read in the same Fixture, this time with a fault in a value: its row, the
        // header as typed and the Chinese name of the column are all part of what the window
        // shows.
        const FleetPlanResult blanks = f.Read(GoodProfile, GoodRows + "acc3 ,pw3,13800000003,503\n");
        QVERIFY2(blanks.chinese().value(0).startsWith(rows + QStringLiteral(": 第 4 行, account: 账号")), qPrintable(blanks.chinese().value(0)));
    }

    void everyProblemIsListedInOneRead()
    {
        Fixture f;
        const FleetPlanResult result =
            f.Read("[Main]\nip = 10.0.0.1\nphone = yes\n[gps]\naddress = a.cn\n",
                   "account,password,phone,id\n1001,pw,138,5\n1001,pw,139,6\n1003,pw,140\n");
        const QStringList problems = f.Problems(result);
        ExpectProblem(problems, "profile.ini:1:1:", "did you mean [main]?");
        ExpectProblem(problems, "profile.ini:3:9:", "on or off");
        ExpectProblem(problems, "profile.ini:4:", "[gps] has no port");
        ExpectProblem(problems, "rows.csv: row 3, account:", "1001 is on row 2 too");
        ExpectProblem(problems, "rows.csv: row 4, id:", "id (终端ID) is empty");
        // The exact count guards against follow-on problems: the misspelt [Main] must not also
        // bring a complaint that [main] or its ip is absent, nor the short row a second one about
        // its width.
        QCOMPARE(problems.size(), 5);
    }

    // The window and the command line prepare their runs alike: a plan's problems, a shared job
    // whose server is not set, and the jobs of a good plan, each naming the rows file.
    void aRunIsPreparedFromItsPlanAndItsSharedJob()
    {
        Fixture f;
        // The rows path is left empty at first, as when nothing has been loaded yet. The report
        // path is already set, so the missing rows are the one thing to say.
        RunInputs inputs;
        inputs.profilePath = f.Write("profile.ini", GoodProfile);
        inputs.reportPath = f.Path("report.csv");
        PreparedRun prepared = PrepareRun(inputs);
        QVERIFY(!prepared.ready());
        QCOMPARE(prepared.chinese(), QStringList{QStringLiteral("请先载入表格")});

        inputs.rowsPath = f.Write("rows.csv", GoodRows);
        prepared = PrepareRun(inputs);
        QVERIFY(prepared.ready());
        QCOMPARE(prepared.jobs.size(), 2);
        // The job carries the bare file name, not the path, though the full path was given.
        for (const FleetJob &job : prepared.jobs)
            QCOMPARE(job.rowsFile, QStringLiteral("rows.csv"));
        // Without a name for a shared job none is started, and the run goes by the local report
        // alone.
        QVERIFY(!prepared.shared.active());

        // No [records] database= in this test's settings: the shared job cannot start.
        inputs.sharedJobName = "job";
        prepared = PrepareRun(inputs);
        QVERIFY(!prepared.ready());
        // The plan is good, so what keeps the run from being ready is the shared job, and its
        // error is the one text shown. It names the setting to fill in.
        QCOMPARE(prepared.sharedTrouble, SharedJobTrouble::NoServer);
        QCOMPARE(prepared.chinese(), QStringList{prepared.sharedError});
        QVERIFY(prepared.sharedError.contains("[records] database="));
    }

    void reportThatCannotBeWrittenIsAProblem_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QByteArray>("existing"); // written to the report path first, when not empty
        QTest::addColumn<QString>("what");
        QTest::newRow("folder missing") << "missing/report.csv" << QByteArray() << "does not exist";
        // "." is the fixture's own folder, so the path exists and yet cannot be opened as a
        // report.
        QTest::newRow("a folder") << "." << QByteArray() << "is a folder";
        // Read has written rows.csv by the time the report path is checked, so both paths name the
        // same file. Accepting it would append report lines to the sheet of radios.
        QTest::newRow("the rows file") << "rows.csv" << QByteArray() << "a file of its own";
        // The file holds a table, but not a report's header. It must be refused and not appended
        // to, as it may be somebody's data.
        QTest::newRow("not a report") << "other.csv" << QByteArray("account,password\n1,2\n") << "not a report";
    }

    void reportThatCannotBeWrittenIsAProblem()
    {
        QFETCH(QString, report);
        QFETCH(QByteArray, existing);
        QFETCH(QString, what);
        Fixture f;
        // Done before Read, because the report is examined while the plan is being read.
        if (!existing.isEmpty())
            f.Write(report, existing);
        const FleetPlanResult result = f.Read(GoodProfile, GoodRows, report);
        QVERIFY(!result.plan);
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.english()[0].contains(what), qPrintable(result.english()[0]));
        QVERIFY2(!result.chinese()[0].contains(what), qPrintable(result.chinese()[0])); // the window's is Chinese
        // The check of a report path must not create the folders leading to it.
        QVERIFY(!QFileInfo::exists(f.Path("missing")));
    }

    void reportInAReadOnlyFolderIsAProblem()
    {
        // Permission bits do not hold root back, so the write would succeed and the test would
        // fail for no fault of the code.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        Fixture f;
        QDir().mkdir(f.Path("locked"));
        // Execute permission stays on because on a folder it is what allows entering; without it
        // the report would fail as unreachable rather than as not writable.
        QFile::setPermissions(f.Path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const FleetPlanResult result = f.Read(GoodProfile, GoodRows, "locked/report.csv");
        // Restored before the checks: a failing QCOMPARE leaves the function at once, and the
        // temporary folder could then not be cleared.
        QFile::setPermissions(f.Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.english()[0].contains("cannot be written"), qPrintable(result.english()[0]));
    }

    void aRejectedPlanLeavesNoReportBehind()
    {
        Fixture f;
        const FleetPlanResult result = f.Read("[main]\nip = 1.2.3\n", GoodRows);
        QVERIFY(!result.plan);
        // Trying whether a report can be written may create the file; when the plan is refused,
        // none may be left, or a later run would find an empty report of a run that never was.
        QVERIFY(!QFileInfo::exists(f.Path("report.csv")));
    }

    void goodPlanReadsInAnySpreadsheetDialect()
    {
        Fixture f;
        // The password is the first line exactly as it stands: its comma and its lone quote are
        // kept, CRLF is cut off, and the second line is ignored. No CSV or profile quoting applies
        // in this file.
        f.Write("apn.secret", "s3cret,\"x\r\nsecond line is not read\n");
        // The variations of a hand-edited profile in one: a byte order mark, CRLF, a comment at
        // the top and another between sections, a blank line, a quoted value that loses its
        // quotes, and a password file named relative to the profile.
        const QByteArray profile = "\xEF\xBB\xBF; shared by every radio\r\n[main]\r\nip = 10.1.2.3\r\n\r\n# phone "
                                   "left out: off\r\n[gps]\r\naddress = gps.example.com\r\nport = 7018\r\n[apn]\r\n"
                                   "name = \"cmnet\"\r\npassword_file = apn.secret\r\n";
        const QByteArray rows = "\xEF\xBB\xBF" "terminal_id,terminal_phone,account_password,account\r\n"
                                "\r\n"
                                "501,13800000001,\"p,w\"\"1\",1001\r\n"
                                "  \r\n"
                                "502,13800000002,pw2,\"1002\"\r\n";
        const FleetPlanResult result = f.Read(profile, rows);
        QVERIFY2(result.problems.isEmpty(), qPrintable(f.Problems(result).join(u'\n')));
        QVERIFY(result.plan);
        const FleetPlan &plan = *result.plan;
        QVERIFY(plan.main && plan.apn && plan.gps);
        QCOMPARE(plan.main->ip, (std::array<QString, 4>{"10", "1", "2", "3"}));
        // The profile has no phone key, which means off.
        QCOMPARE(plan.main->phoneOn, false);
        QCOMPARE(plan.apn->name, "cmnet");
        QCOMPARE(plan.apn->password, "s3cret,\"x");
        QCOMPARE(plan.gps->address, "gps.example.com");
        QCOMPARE(plan.rows.size(), 2);
        QCOMPARE(plan.rows[0].line, 3);
        QCOMPARE(plan.rows[0].account, "1001");
        QCOMPARE(plan.rows[0].password, "p,w\"1");
        QCOMPARE(plan.rows[0].phone, "13800000001");
        QCOMPARE(plan.rows[0].id, "501");
        QCOMPARE(plan.rows[1].line, 5);
        QCOMPARE(plan.rows[1].phone, "13800000002");
        // The plan keeps the shared settings and the rows apart; MainFor and GpsFor join them for
        // one radio. The password here comes from the row, and the port on the next line from the
        // profile.
        QCOMPARE(plan.MainFor(plan.rows[1]).password, "pw2");
        QCOMPARE(plan.GpsFor(plan.rows[1]).port, "7018");
        // An empty result means that the joined settings are acceptable, so what the reader lets
        // through also passes the check made on a radio's settings.
        QVERIFY(ValidateMainSettings(plan.MainFor(plan.rows[0])).isEmpty());
    }

    // Rows as Excel and WPS save them on a Chinese PC, in every encoding and header style a dealer
    // meets: each reads to the same two radios, and what is left out is said once.
    void spreadsheetRowsRead_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("notes");
        // One radio is in Chinese and one in plain ASCII, so a wrong guess at the encoding shows
        // in the first while the second would still read. The second has no customer, so its row
        // ends in an empty cell.
        const QString chinese = "账号,密码,终端手机号,终端ID,客户\r\n张三01,密码1,13800000001,501,北京\r\n"
                                "1002,pw2,13800000002,502,\r\n";
        const QStringList customer{"忽略的列: 客户"};
        QTest::newRow("GBK without BOM") << GoodProfile << Gbk(chinese) << customer;
        QTest::newRow("UTF-8 with BOM") << GoodProfile << "\xEF\xBB\xBF" + chinese.toUtf8() << customer;
        QTest::newRow("UTF-8 without BOM") << GoodProfile << chinese.toUtf8() << customer;
        // Letter case and the blanks around a header make no difference. No column is left over in
        // this form, so no note is expected.
        QTest::newRow("English names in any case, blanks around")
            << GoodProfile
            << Gbk(" Account ,PASSWORD,Terminal_Phone,ID\n张三01,密码1,13800000001,501\n1002,pw2,13800000002,502\n")
            << QStringList{};
        QTest::newRow("other Chinese names")
            << GoodProfile << Gbk("ID,手机号,账号密码,账号\n501,13800000001,密码1,张三01\n502,13800000002,pw2,1002\n")
            << QStringList{};
        // Three trailing commas in the header and the first row, five in the second: cells that
        // hold nothing may go past the header, and they give neither a problem nor a note.
        QTest::newRow("trailing empty columns and cells")
            << GoodProfile
            << Gbk("account,password,phone,id,,,\r\n张三01,密码1,13800000001,501,,,\r\n1002,pw2,13800000002,502,,,,,\r\n")
            << QStringList{};
        // The unknown columns stand between known ones, so values are taken by header and not by
        // position. They are named together in one note, in the order of the sheet.
        QTest::newRow("extra columns anywhere")
            << GoodProfile
            << Gbk("客户,account,备注,password,phone,id\n北京,张三01,,密码1,13800000001,501\n,1002,新,pw2,13800000002,502\n")
            << QStringList{"忽略的列: 客户, 备注"};
        // QString(chinese) makes a copy to work on, since replace() changes the string in place
        // and the original is constant and used again.
        QTest::newRow("semicolons (Excel where the decimal sign is a comma)")
            << GoodProfile << Gbk(QString(chinese).replace(u',', u';')) << customer;
        QTest::newRow("tabs (a sheet pasted into a text file)")
            << GoodProfile << QString(chinese).replace(u',', u'\t').toUtf8() << customer;
        // The phone and ID columns are known but not needed by a plan of [main] alone. They get a
        // note of their own and are not counted among the ignored columns, because it may be the
        // [gps] section that was forgotten.
        QTest::newRow("GPS columns without [gps]")
            << QByteArray("[main]\nip = 10.1.2.3\n") << Gbk(chinese)
            << QStringList{"忽略的列: 客户", "CSV 中有 GPS 列,但未勾选 GPS设置"};
    }

    void spreadsheetRowsRead()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, notes);
        Fixture f;
        const FleetPlanResult result = f.Read(profile, rows);
        QVERIFY2(result.plan, qPrintable(f.Problems(result).join(u'\n')));
        QStringList notesShown;
        for (const PlanProblem &note : result.notes)
            notesShown << note.what.zh;
        // The lists are compared whole, so a note too many, a repeated one or another order fails
        // the case.
        QCOMPARE(notesShown, notes);
        const QList<FleetRow> &read = result.plan->rows;
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].account, "张三01");
        QCOMPARE(read[0].password, "密码1");
        QCOMPARE(read[1].account, "1002");
        QCOMPARE(read[1].password, "pw2");
        // The case without [gps] has no phone and ID to compare; the others must give the same two
        // radios here.
        if (result.plan->gps) {
            QCOMPARE(read[0].phone, "13800000001");
            QCOMPARE(read[0].id, "501");
            QCOMPARE(read[1].id, "502");
        }
        // The expected notes are in Chinese; this makes sure that an English text exists beside
        // each and is not the Chinese one copied.
        for (const PlanProblem &note : result.notes)
            QVERIFY2(!note.what.en.isEmpty() && note.what.en != note.what.zh, qPrintable(note.what.en));
    }

    // A workbook as LibreOffice saves it (shared strings with runs, numbers, a merged and styled
    // header, an empty styled row, a second sheet): the same radios as the same rows in a CSV.
    void workbookReadsLikeItsCsv()
    {
        Fixture f;
        // XIEMA_TEST_DATA is a string literal set by the build and joined to the file name at
        // compile time. The workbook is copied into the fixture so that the report and profile lie
        // beside it.
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/rows.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QString rows = f.Write("rows.xlsx", book.readAll());
        const FleetPlanResult fromBook = ReadFleetPlan(f.Write("profile.ini", GoodProfile), rows, f.Path("report.csv"));
        QVERIFY2(fromBook.plan, qPrintable(f.Problems(fromBook).join(u'\n')));
        // The same table as the workbook, as GBK text. Read replaces profile.ini with the same
        // content and leaves the rows.xlsx beside it alone.
        const FleetPlanResult fromCsv =
            f.Read(GoodProfile, Gbk("账号,密码,终端手机号,终端ID,客户\r\n张三01,密码1,13800000001,501,北京\r\n"
                                    "1002,pw2,13800000002,502,\r\n"));
        QVERIFY(fromCsv.plan);
        const QList<FleetJob> bookJobs = FleetJobs(*fromBook.plan);
        const QList<FleetJob> csvJobs = FleetJobs(*fromCsv.plan);
        QCOMPARE(bookJobs.size(), 2);
        QCOMPARE(csvJobs.size(), 2);
        for (int k = 0; k < 2; ++k) {
            // Equal keys mean that a radio counts as the same one whichever of the two files it
            // came from.
            QCOMPARE(bookJobs[k].key, csvJobs[k].key);
            QCOMPARE(bookJobs[k].main->account, csvJobs[k].main->account);
            QCOMPARE(bookJobs[k].main->password, csvJobs[k].main->password);
            QCOMPARE(bookJobs[k].gps->phone, csvJobs[k].gps->phone);
            QCOMPARE(bookJobs[k].gps->id, csvJobs[k].gps->id);
        }
        // The empty styled row in between gives no radio but keeps its number, so the second radio
        // is on row 4 and not 3.
        QCOMPARE(fromBook.plan->rows[1].line, 4); // the row as the spreadsheet numbers it
        QCOMPARE(fromBook.notes.size(), 1);
        QCOMPARE(fromBook.notes[0].what.zh, "忽略的列: 客户");
        // The note is placed at the header of the sheet that was read, by the sheet's name and the
        // position 1:1.
        QVERIFY(fromBook.notes[0].where.en.endsWith("rows.xlsx:Sheet1!1:1"));
    }

    void workbookProblemsAreNamedAsTheSpreadsheetShowsThem()
    {
        Fixture f;
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/problems.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QString rows = f.Write("problems.xlsx", book.readAll());
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", GoodProfile), rows, f.Path("report.csv"));
        QVERIFY(!result.plan);
        const QStringList problems = f.Problems(result);
        // A place in a workbook is written as the sheet name and the cell, A2 here, which can be
        // typed into a spreadsheet to get there.
        ExpectProblem(problems, "problems.xlsx:账户!A2:", "blanks at its start or end");
        ExpectProblem(problems, "problems.xlsx:账户!D3:", "shows 501.5, holds 501.5: set the column to Text");
        ExpectProblem(problems, "problems.xlsx:账户!D4:", "id (终端ID) is empty");
        ExpectProblem(problems, "problems.xlsx:账户!A5:", "line break");
        // Four faults in cells and nothing else, so a fault must not be reported a second time
        // under another rule.
        QCOMPARE(problems.size(), 4);
    }

    // Workbooks saved by LibreOffice (from the .fods beside them) and by openpyxl (from
    // openpyxl_fixtures.py): the sheet a spreadsheet opens on is read, hidden ones never, and each
    // value is the text the sheet shows.
    void workbookRowsAreWhatTheSheetShows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("otherSheets");
        QTest::addColumn<QList<QStringList>>("rows");
        // The cases lie in a header of their own as plain structures; each names a file of the
        // test data, the sheet to be read from it, the other sheets and the rows as shown.
        for (const sheet_cases::Sound &c : sheet_cases::SoundCases())
            QTest::newRow(c.name) << c.file << c.sheet << c.otherSheets << c.rows;
    }

    void workbookRowsAreWhatTheSheetShows()
    {
        QFETCH(QString, file);
        QFETCH(QList<QStringList>, rows);
        Fixture f;
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/") + file);
        QVERIFY(book.open(QIODevice::ReadOnly));
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", sheet_cases::Profile()),
                                                     f.Write(file, book.readAll()), f.Path("report.csv"));
        QVERIFY2(result.plan, qPrintable(f.Problems(result).join(u'\n')));
        // QTEST compares with the column of that name in the test's table, so the expected sheet
        // needs no QFETCH of its own.
        QTEST(result.sheet, "sheet");
        QTEST(result.otherSheets, "otherSheets");
        QList<QStringList> read;
        // The rows are turned into lists of text so that a failure shows the values, and a value
        // read as a number would show its changed form.
        for (const FleetRow &row : result.plan->rows)
            read << QStringList{row.account, row.password, row.phone, row.id};
        QCOMPARE(read, rows);
    }

    void workbookCellsShownOtherThanHeldAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        // The cases hold the bare place; the colon is added to make it the whole prefix that
        // ExpectProblem looks for.
        for (const sheet_cases::Refused &c : sheet_cases::RefusedCases())
            QTest::newRow(c.name) << c.file << c.where + u':' << c.what;
    }

    void workbookCellsShownOtherThanHeldAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, where);
        QFETCH(QString, what);
        Fixture f;
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/") + file);
        QVERIFY(book.open(QIODevice::ReadOnly));
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", sheet_cases::Profile()),
                                                     f.Write(file, book.readAll()), f.Path("report.csv"));
        QVERIFY(!result.plan);
        const QStringList problems = f.Problems(result);
        ExpectProblem(problems, where, what);
        // Every value the sheet shows rightly stays out of the problems: one problem per faulty cell.
        for (const QString &p : problems)
            QVERIFY2(!p.contains(QStringLiteral("pw")), qPrintable(p));
    }

    void csvSeparatorIsTold_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("commas") << GoodRows << QChar(u',');
        // The copy is needed because replace() on a QByteArray works in place and GoodRows is
        // shared and constant.
        QTest::newRow("semicolons") << QByteArray(GoodRows).replace(',', ';') << QChar(u';');
        QTest::newRow("tabs") << QByteArray(GoodRows).replace(',', '\t') << QChar(u'\t');
        // The commas stand inside quotes and separate nothing. That first column has an unknown
        // name, so it is ignored and the account is taken from the second one.
        QTest::newRow("semicolons, commas inside quotes") << QByteArray("\"a,b,c\";account;password;phone;id\n"
                                                                        "x;1001;pw1;138;501\n")
                                                          << QChar(u';');
    }

    void csvSeparatorIsTold()
    {
        QFETCH(QByteArray, rows);
        Fixture f;
        const FleetPlanResult result = f.Read(GoodProfile, rows);
        QVERIFY2(result.plan, qPrintable(f.Problems(result).join(u'\n')));
        QTEST(result.separator, "separator");
        // A CSV has no sheets, so the sheet's name stays empty; a workbook is the case in which it
        // is filled.
        QVERIFY(result.sheet.isEmpty());
        QCOMPARE(result.plan->rows.value(0).account, "1001");
    }

    // A file of one line without a line end: the separator is still its own.
    void csvOfOneLineFindsItsSeparator()
    {
        // Goes straight to the parser, with no file and no plan, as the three columns would not
        // make a plan. The text ends without a line end, so the choice of separator has to work
        // when the end of the input closes the first line.
        const SheetTable table = ParseCsv("account;password;phone");
        QCOMPARE(table.separator, QChar(u';'));
        // The braces are wrapped in parentheses because the commas in them would otherwise split
        // the macro's arguments.
        QCOMPARE(csv_decoding_cases::Texts(table.header), (QStringList{"account", "password", "phone"}));
    }

    // Records handed to the checking thread arrive in their order, each once, across many rounds of
    // its batches, with the table as the header found it.
    void recordsReachTheCheckingThreadInOrder()
    {
        // Both are written by the checking thread and read by the test afterwards. They stand
        // outside the block so that they outlive the sink, and are looked at after finish() has
        // been called.
        QList<int> lines;
        QString sheet;
        {
            // The callback keeps the sheet name of the latest record, so the value left at the end
            // is what the last of the 5000 saw, not the first.
            ThreadedRecordSink checking([&](const SheetTable &about, SheetRow &&record) {
                lines << record.line;
                sheet = about.sheet;
            });
            const SheetRowSink input = checking.input();
            SheetTable about;
            about.sheet = QStringLiteral("header's");
            for (int line = 1; line <= 5000; ++line) {
                SheetRow record;
                record.line = line;
                record.cells.append(SheetCell(QString::number(line), line, 1));
                input(about, std::move(record));
                // The table is changed after the first record has been handed over. All later
                // records must still come with the table as it was at the first, which the final
                // comparison proves.
                about.sheet = QStringLiteral("later");
            }
            // Called before the results are read: until the checking thread is through, records
            // may still be waiting and the lists may still be growing.
            checking.finish();
        }
        QCOMPARE(lines.size(), 5000);
        for (int k = 0; k < lines.size(); ++k)
            QCOMPARE(lines[k], k + 1);
        QCOMPARE(sheet, QStringLiteral("header's"));
    }

    // A sheet that states fewer rows than it holds: the repeats among many rows are still found,
    // whatever room was made for them at first.
    void repeatsAreFoundBeyondTheStatedRows()
    {
        // The cells have no r attribute, so their columns follow from their order in the row.
        QByteArray rows = "<row r=\"1\"><c t=\"inlineStr\"><is><t>account</t></is></c><c t=\"inlineStr\"><is><t>password</t></is></c>"
                          "<c t=\"inlineStr\"><is><t>phone</t></is></c><c t=\"inlineStr\"><is><t>id</t></is></c></row>";
        // arg() fills the lowest place marker left, so the values go in as row, account, ID and
        // phone although the phone cell, %4, is written before the ID cell, %3. The phone is made
        // from the row number, so that no row repeats one.
        const auto row = [&rows](int r, int account, int id) {
            rows += QStringLiteral("<row r=\"%1\"><c t=\"inlineStr\"><is><t>acc%2</t></is></c><c t=\"inlineStr\"><is><t>pw</t></is></c>"
                                   "<c><v>%4</v></c><c><v>%3</v></c></row>")
                        .arg(r)
                        .arg(account)
                        .arg(id)
                        .arg(13800000000LL + r)
                        .toUtf8();
        };
        // 599 radios, with accounts acc2 to acc600 and IDs 5002 to 5600; row 300 thus has ID 5300,
        // which row 602 repeats.
        for (int r = 2; r <= 600; ++r)
            row(r, r, 5000 + r);
        row(601, 2, 9999);  // row 2's account
        row(602, 9998, 5300); // row 300's ID
        Fixture f;
        // The dimension states three rows where there are 602. It may serve to make room in
        // advance but must not bound what is read or compared.
        const QByteArray sheet = "<worksheet><dimension ref=\"A1:D3\"/><sheetData>" + rows + "</sheetData></worksheet>";
        const FleetPlanResult result = ReadFleetPlan(
            f.Write("profile.ini", GoodProfile),
            f.Write("rows.xlsx", zip_writing::Archive({zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                                                                          "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>"),
                                                      zip_writing::Entry(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)})),
            f.Path("report.csv"));
        const QStringList problems = f.Problems(result);
        QCOMPARE(problems.size(), 2);
        ExpectProblem(problems, "rows.xlsx:Sheet1!A601:", "acc2 is on row 2 too");
        ExpectProblem(problems, "rows.xlsx:Sheet1!D602:", "5300 is on row 300 too");
    }

    // A sheet without a header names the sheet read and the others a dealer may have meant.
    void headerlessSheetNamesTheOthers()
    {
        // The first sheet is hidden, so the second, notes, is the one read. The archive holds a
        // part for that sheet alone: the parts of the hidden sheet and of radios are not there,
        // and that must not be a problem, since their names come from the workbook part.
        QList<zip_writing::Entry> entries{
            zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                               "<workbook><sheets><sheet name=\"old\" sheetId=\"1\" state=\"hidden\"/>"
                               "<sheet name=\"notes\" sheetId=\"2\"/><sheet name=\"radios\" sheetId=\"3\"/></sheets></workbook>"),
            zip_writing::Entry(QStringLiteral("xl/worksheets/sheet2.xml"),
                               "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>read me</t></is></c></row>"
                               "</sheetData></worksheet>")};
        Fixture f;
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", GoodProfile),
                                                     f.Write("rows.xlsx", zip_writing::Archive(entries)), f.Path("report.csv"));
        QVERIFY(!result.plan);
        QCOMPARE(result.sheet, "notes");
        ExpectProblem(f.Problems(result), "rows.xlsx:notes!1:1:", "only the sheet notes is read; the other visible sheets: radios");
    }

    void workbookBeyondTheLimitsIsRefused_data()
    {
        QTest::addColumn<XlsxLimits>("limits");
        QTest::addColumn<QString>("what");
        // The first limit is the bytes one part may unpack to and the second the number of cells.
        // Each case makes one of them tight and leaves the other wide, so that the message can
        // come from that limit only.
        QTest::newRow("a part unpacks too large") << XlsxLimits{1000, 4'000'000} << "too large";
        QTest::newRow("too many cells") << XlsxLimits{256ll << 20, 10} << "more than 10 cells";
    }

    void workbookBeyondTheLimitsIsRefused()
    {
        QFETCH(XlsxLimits, limits);
        QFETCH(QString, what);
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/rows.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const SheetTable table = ReadXlsx(book.readAll(), limits);
        QCOMPARE(table.problems.size(), 1);
        QVERIFY2(table.problems[0].what.en.contains(what), qPrintable(table.problems[0].what.en));
        // The rows read before the limit was met are dropped as well, so a caller cannot take part
        // of a sheet for the whole.
        QVERIFY(table.rows.isEmpty());
    }

    // Workbooks packed every way a zip may be, and archives whose entries lie about their data: the
    // rows of the first, one problem naming the cause for the others, never more bytes unpacked than
    // an entry states.
    void zipEntriesReadOrRefused_data()
    {
        using zip_writing::Entry;
        QTest::addColumn<QList<Entry>>("sheet");
        QTest::addColumn<QString>("problem");
        // A small sheet with a header and one radio, the ID as a number cell. Its size is the base
        // for the sizes that the cases state wrongly.
        const QByteArray xml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>账号</t></is></c>"
                               "<c r=\"B1\" t=\"inlineStr\"><is><t>ID</t></is></c></row><row r=\"2\"><c r=\"A2\" "
                               "t=\"inlineStr\"><is><t>张三01</t></is></c><c r=\"B2\"><v>501</v></c></row></sheetData>"
                               "</worksheet>";
        const QString name = QStringLiteral("xl/worksheets/sheet1.xml");
        // Makes a fresh, honest entry for each case and lets the case change what it needs, so no
        // change carries over into the next.
        const auto sheet = [&](const auto &change) {
            Entry e(name, xml);
            change(e);
            return QList<Entry>{e};
        };
        QTest::newRow("deflated") << sheet([](Entry &) {}) << QString();
        QTest::newRow("stored") << sheet([](Entry &e) { e.deflate = false; }) << QString();
        // Ten bytes too few: unpacking has to stop at the stated size and call the data broken,
        // not go on to the end of the stream.
        QTest::newRow("states fewer bytes than it unpacks to")
            << sheet([&](Entry &e) { e.statedSize = quint32(xml.size() - 10); }) << "broken data";
        QTest::newRow("states more bytes than it unpacks to")
            << sheet([&](Entry &e) { e.statedSize = quint32(xml.size() + 10); }) << "broken data";
        // A stored entry is taken as it lies, so ten bytes too many would run into whatever
        // follows in the archive. It gets a message of its own, apart from the one for packed
        // data.
        QTest::newRow("stored, states more bytes than it holds") << sheet([&](Entry &e) {
            e.deflate = false;
            e.statedSize = quint32(xml.size() + 10);
        }) << "outside the archive";
        QTest::newRow("wrong CRC") << sheet([](Entry &e) { e.statedCrc = 0x12345678; }) << "broken data";
        QTest::newRow("packed an unknown way") << sheet([](Entry &e) { e.statedMethod = 12; }) << "unknown way";
        // A zip bomb: a sheet of a few hundred KB that packs to almost nothing, stating its true size.
        QList<Entry> bomb = sheet([](Entry &) {});
        // The closing tags are taken off and put back after the blanks, so the XML stays well
        // formed and the size is the one reason to refuse it. 600,000 blanks go over the 500,000
        // bytes that the test body allows.
        bomb[0].data = xml.chopped(int(qstrlen("</sheetData></worksheet>"))) + QByteArray(600'000, ' ')
                       + "</sheetData></worksheet>";
        QTest::newRow("unpacks beyond the limit") << bomb << "too large";
    }

    // A part of more than a megabyte is unpacked ahead of its reader: the same rows, and the same
    // refusals where its data lies.
    void largePartsReadOrRefused_data()
    {
        using zip_writing::Entry;
        QTest::addColumn<QList<Entry>>("sheet");
        QTest::addColumn<QString>("problem");
        // Three million bytes of XML comment make the part large without adding cells, so the
        // result is still one header and one row.
        const QByteArray xml = "<worksheet><!--" + QByteArray(3'000'000, 'x') + "--><sheetData><row r=\"1\"><c r=\"A1\" "
                               "t=\"inlineStr\"><is><t>账号</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>501</v></c></row>"
                               "</sheetData></worksheet>";
        const auto sheet = [&](const auto &change) {
            Entry e(QStringLiteral("xl/worksheets/sheet1.xml"), xml);
            change(e);
            return QList<Entry>{e};
        };
        QTest::newRow("read") << sheet([](Entry &) {}) << QString();
        QTest::newRow("wrong CRC") << sheet([](Entry &e) { e.statedCrc = 0x12345678; }) << "broken data";
        QTest::newRow("states fewer bytes") << sheet([&](Entry &e) { e.statedSize = quint32(xml.size() - 10); }) << "broken data";
        QTest::newRow("states more bytes") << sheet([&](Entry &e) { e.statedSize = quint32(xml.size() + 10); }) << "broken data";
        // Refused before its end: the reader stops while the part is still being unpacked ahead.
        Entry early(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData></x>" + xml);
        // The stray </x> closes sheetData wrongly while three million bytes are still to come. The
        // read has to end with that one problem and not wait on the unpacking.
        QTest::newRow("broken near its start") << QList<Entry>{early} << "tag mismatch";
    }

    void largePartsReadOrRefused()
    {
        QFETCH(QList<zip_writing::Entry>, sheet);
        QFETCH(QString, problem);
        // No limits are passed, so the defaults apply; they have to be wide enough for a part of
        // three megabytes.
        const SheetTable table = ReadXlsx(zip_writing::Archive(
            QList<zip_writing::Entry>{zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                                                         "<workbook><sheets><sheet name=\"a\" sheetId=\"1\"/></sheets></workbook>")}
            + sheet));
        // An empty expectation stands for a workbook that must read without problems; otherwise
        // the text must be part of the one problem reported.
        if (problem.isEmpty()) {
            QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.value(0).what.en));
            QCOMPARE(csv_decoding_cases::Records(table), (QList<QStringList>{{"账号"}, {"501"}}));
        } else {
            QCOMPARE(table.problems.size(), 1);
            QVERIFY2(table.problems[0].what.en.contains(problem), qPrintable(table.problems[0].what.en));
        }
    }

    void zipEntriesReadOrRefused()
    {
        QFETCH(QList<zip_writing::Entry>, sheet);
        QFETCH(QString, problem);
        QList<zip_writing::Entry> entries{
            zip_writing::Entry(QStringLiteral("[Content_Types].xml"), "<Types/>"),
            zip_writing::Entry(QStringLiteral("xl/workbook.xml"),
                               "<workbook><sheets><sheet name=\"账户\" sheetId=\"1\"/></sheets></workbook>")};
        entries += sheet;
        // The limits are low on purpose: 500,000 bytes let the small sheet pass and stop the case
        // padded with 600,000 blanks.
        const SheetTable table = ReadXlsx(zip_writing::Archive(entries), XlsxLimits{500'000, 1000});
        if (problem.isEmpty()) {
            QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.value(0).what.en));
            QCOMPARE(table.sheet, QStringLiteral("账户"));
            QCOMPARE(csv_decoding_cases::Records(table),
                     (QList<QStringList>{{"账号", "ID"}, {"张三01", "501"}}));
        } else {
            QCOMPARE(table.problems.size(), 1);
            QVERIFY2(table.problems[0].what.en.contains(problem), qPrintable(table.problems[0].what.en));
            QVERIFY(table.rows.isEmpty());
        }
    }

    void brokenWorkbookIsOneProblem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zip header only") << QByteArray("PK\x03\x04");
        // The end record of a zip with its other 18 bytes zero, 22 in all: a valid archive with no
        // entries. The container is sound and it is the workbook that is lacking.
        QTest::newRow("zip without a workbook") << QByteArray("PK\x05\x06") + QByteArray(18, '\0');
        QTest::newRow("not a zip at all") << QByteArray("account,password\n1,2\n");
        QTest::newRow("old .xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(100, '\0');
        QFile book(QStringLiteral(XIEMA_TEST_DATA "/rows.xlsx"));
        // If the file cannot be opened this case is left out. The first 3000 bytes keep the start
        // of the zip but lose its end, where the directory of the entries is.
        if (book.open(QIODevice::ReadOnly))
            QTest::newRow("cut short") << book.readAll().first(3000);
        // A part that stops unpacking midway (found by fuzzing): one problem, not an endless wait.
        QFile stalled(QStringLiteral(XIEMA_TEST_DATA "/../fuzz/corpus/fuzz_xlsx_reader/stalled_part"));
        if (stalled.open(QIODevice::ReadOnly))
            QTest::newRow("a part that stops unpacking") << stalled.readAll();
    }

    void brokenWorkbookIsOneProblem()
    {
        QFETCH(QByteArray, bytes);
        Fixture f;
        const FleetPlanResult result = ReadFleetPlan(f.Write("profile.ini", GoodProfile), f.Write("rows.xlsx", bytes),
                                                     f.Path("report.csv"));
        QVERIFY(!result.plan);
        // The place is the file alone, and the message mentions .xlsx, so that a reader learns
        // which kind of file was expected.
        ExpectProblem(f.Problems(result), "rows.xlsx:", ".xlsx");
    }

    // A profile saved by a Chinese Windows editor: its Chinese values are read, not called
    // characters the radio cannot take.
    void profileReadsInGbkAndUtf8_data()
    {
        QTest::addColumn<QByteArray>("profile");
        // The profile has no [main], so phone and ID are the columns its rows need. Both APN
        // values are Chinese, and the comment is too, so the encoding matters from the first line
        // on.
        const QString text = "; 全体对讲机共用\r\n[apn]\r\nname = 专网\r\npassword = 密码\r\n[gps]\r\naddress = a.cn\r\nport = 1\r\n";
        QTest::newRow("GBK") << Gbk(text);
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8();
    }

    void profileReadsInGbkAndUtf8()
    {
        QFETCH(QByteArray, profile);
        Fixture f;
        const FleetPlanResult result = f.Read(profile, "phone,id\n138,5\n");
        QVERIFY2(result.plan, qPrintable(f.Problems(result).join(u'\n')));
        QCOMPARE(result.plan->apn->name, "专网");
        QCOMPARE(result.plan->apn->password, "密码");
    }

    void profileNeitherUtf8NorGbkNamesItsLine()
    {
        Fixture f;
        const FleetPlanResult result = f.Read("[gps]\naddress = a.cn\nport = \xFF\n", "phone,id\n138,5\n");
        QVERIFY(!result.plan);
        ExpectProblem(f.Problems(result), "profile.ini:3:", "neither UTF-8 nor GBK");
    }

    // Every plan problem has its Chinese text for the window and its English for the command line.
    void problemsAreInBothLanguages()
    {
        Fixture f;
        // Faults in the header: a misspelt column and id given twice. The header is faulty here,
        // so faults in single values are tested with the second read below.
        const FleetPlanResult result = f.Read(GoodProfile, "acount,password,phone,id,id\n"
                                                           "\" 1\",,1.2E+06,5001.0,7\n1,pw,138,5\n1,pw,139,5\n");
        QVERIFY(!result.plan);
        QVERIFY(result.problems.size() >= 2);
        for (const PlanProblem &p : result.problems) {
            QVERIFY2(!p.what.zh.isEmpty() && !p.what.en.isEmpty(), qPrintable(p.english()));
            // Looks for a character in the range of the common Chinese ideographs, so an English
            // text put in the Chinese place is noticed.
            QVERIFY2(p.what.zh.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(p.chinese()));
        }
        // A sound header with four faults in one row: a blank before the account, an empty
        // password, a phone and an ID changed by number formats. The two rows below repeat an
        // account and an ID.
        const FleetPlanResult rows = f.Read(GoodProfile, "account,password,phone,id\n\" 1\",,1.2E+06,5001.0\n"
                                                         "2,pw,138,5\n2,pw,139,5\n");
        QVERIFY(rows.problems.size() >= 4);
        for (const PlanProblem &p : rows.problems) {
            QVERIFY2(p.what.zh.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(p.chinese()));
            QVERIFY2(p.what.zh != p.what.en, qPrintable(p.english()));
        }
    }

    void phoneSwitchFollowsTheProfile_data()
    {
        QTest::addColumn<QByteArray>("phoneLine");
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << QByteArray("phone = on\n") << true;
        QTest::newRow("off") << QByteArray("phone = off\n") << false;
        QTest::newRow("left out") << QByteArray() << false;
    }

    void phoneSwitchFollowsTheProfile()
    {
        QFETCH(QByteArray, phoneLine);
        Fixture f;
        // Only [main] is given, so the rows need just account and password. The line under test
        // comes last in the section and may be empty.
        const FleetPlanResult result = f.Read("[main]\nip = 10.0.0.1\n" + phoneLine, "account,password\n1001,pw\n");
        QVERIFY2(result.plan, qPrintable(result.english().join(u'\n')));
        QTEST(result.plan->main->phoneOn, "on");
        // The switch is checked again after the join with a row, since those settings are the ones
        // for a radio.
        QTEST(result.plan->MainFor(result.plan->rows[0]).phoneOn, "on");
    }

    void resumeFollowsTheLastLineOfEachRadio_data()
    {
        using P = StepState;
        // The lines stand in the order in which they are appended, so the last element of a list
        // is the radio's latest line.
        QTest::addColumn<QList<FleetReportLine>>("lines");
        QTest::addColumn<QStringList>("done"); // account/id
        QTest::newRow("every part ok") << QList{Line("1", "7", P::Ok, P::Ok, P::Ok)} << QStringList{"1/7"};
        QTest::newRow("parts not in the plan") << QList{Line("1", "", P::Ok)} << QStringList{"1/"};
        QTest::newRow("one part failed") << QList{Line("1", "7", P::Ok, P::Failed, P::Ok)} << QStringList{};
        // Skipped is not the same as not in the plan: the part was wanted but not tried, so the
        // radio has to be taken up again.
        QTest::newRow("a part left untried") << QList{Line("1", "7", P::Ok, P::Skipped, P::Skipped)} << QStringList{};
        QTest::newRow("every part failed") << QList{Line("1", "7", P::Failed, P::Failed, P::Failed)} << QStringList{};
        // All three parts are NotInPlan, so nothing failed, but nothing was written either. That
        // must not count as done.
        QTest::newRow("nothing attempted") << QList{Line("1", "7", P::NotInPlan)} << QStringList{};
        // The newest line decides. A success followed by a failure leaves the radio to be done
        // again, and the next case shows the reverse.
        QTest::newRow("a later failure undoes") << QList{Line("1", "7", P::Ok), Line("1", "7", P::Failed)} << QStringList{};
        QTest::newRow("a later success counts") << QList{Line("1", "7", P::Failed), Line("1", "7", P::Ok)}
                                                << QStringList{"1/7"};
        QTest::newRow("other radios unaffected") << QList{Line("1", "7", P::Ok), Line("2", "8", P::Failed)}
                                                 << QStringList{"1/7"};
        // A radio is known by account and ID together, so a failure under 1/8 leaves 1/7 done.
        QTest::newRow("same account, other ID") << QList{Line("1", "7", P::Ok), Line("1", "8", P::Failed)}
                                                << QStringList{"1/7"};
        QTest::newRow("being written, no result") << QList{Writing("1", "7")} << QStringList{};
        QTest::newRow("being written, then done") << QList{Writing("1", "7"), Line("1", "7", P::Ok)}
                                                  << QStringList{"1/7"};
        // A writing line carries no result, so it does not undo the success before it; a later
        // failure would.
        QTest::newRow("being written after done") << QList{Line("1", "7", P::Ok), Writing("1", "7")}
                                                  << QStringList{"1/7"};
    }

    // A "being written" line without a later result marks its radio unfinished; any result ends that.
    void unfinishedRadiosAreTheOnesLeftWriting()
    {
        Fixture f;
        const QString report = f.Path("report.csv");
        // Three courses: 1/7 was written and finished, 2/8 was begun and nothing followed, 3/9 was
        // begun and failed. A failure is a result too, so 2/8 alone stays unfinished.
        for (const FleetReportLine &line : {Writing("1", "7"), Line("1", "7", StepState::Ok), Writing("2", "8"),
                                            Writing("3", "9"), Line("3", "9", StepState::Failed)})
            QVERIFY(AppendReportLine(report, line));
        const QHash<QString, ReportRecord> unfinished = UnfinishedLines(report);
        QCOMPARE(unfinished.keys(), QList<QString>{FleetRowKey("2", "8")});
        // The note of the writing line comes back as the record's message, so a user can be told
        // on which port the radio was left.
        QCOMPARE(unfinished.value(FleetRowKey("2", "8")).message, QString("writing on ttyUSB0"));
        QVERIFY(ReportUsable(report));
    }

    // An account done with one ID (or an ID with one account) that a rerun's row pairs otherwise
    // would be a new radio to the run: the plan names the row and the earlier line.
    void aRowChangedSinceItWasDoneIsAProblem_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("what");
        // 0501 and 501 are equal as numbers but differ as text, and the ID is compared as text.
        // The message gives both the earlier ID and the time of that line.
        QTest::newRow("ID corrected") << GoodProfile << QByteArray("1001,pw1,13800000001,0501")
                                      << "1001 was written with ID 501 on 2026-01-02T03:04:05";
        QTest::newRow("account changed") << GoodProfile << QByteArray("1009,pw1,13800000001,501")
                                         << "ID 501 was written with account 1001 on 2026-01-02T03:04:05";
        // The same row, but a profile without the part the ID belongs to: not a corrected ID.
        QTest::newRow("profile without [gps]") << QByteArray("[main]\nip = 10.1.2.3\nphone = on\n")
                                               << QByteArray("1001,pw1,13800000001,501")
                                               << "1001 was written with GPS settings (ID 501)";
    }

    void aRowChangedSinceItWasDoneIsAProblem()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QByteArray, row);
        QFETCH(QString, what);
        Fixture f;
        FleetReportLine done = Line("1001", "501", StepState::Ok, StepState::Ok, StepState::Ok);
        // A fixed time, since the expected messages quote it.
        done.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QVERIFY(AppendReportLine(f.Path("report.csv"), done));
        // The rows and the report disagree, and it is reading the plan that notices, before any
        // run begins. The problem is on the row's line, 2, as the report is only the evidence.
        const FleetPlanResult result = f.Read(profile, "account,password,phone,id\n" + row + "\n");
        QVERIFY(!result.plan);
        ExpectProblem(f.Problems(result), "rows.csv:2:", what);
        // The Chinese text has to offer starting a new report, which is the way out when the
        // changed pairing is intended.
        QVERIFY2(result.chinese().join(u'\n').contains(QString::fromUtf8("新的报告")),
                 qPrintable(result.chinese().join(u'\n')));
        // The row as it was done is simply skipped.
        QVERIFY(f.Read(GoodProfile, "account,password,phone,id\n1001,pw1,13800000001,501\n").plan);
    }

    void resumeFollowsTheLastLineOfEachRadio()
    {
        QFETCH(QList<FleetReportLine>, lines);
        QFETCH(QStringList, done);
        Fixture f;
        const QString report = f.Path("report.csv");
        // Lines are appended one by one, as a run does it, so their order in the file is that of
        // the case.
        for (const FleetReportLine &line : lines)
            QVERIFY(AppendReportLine(report, line));
        QSet<QString> expected;
        // Splits "1/7" into account and ID. For "1/" the second part is empty, which is the key of
        // a radio written without an ID.
        for (const QString &radio : done)
            expected.insert(FleetRowKey(radio.section(u'/', 0, 0), radio.section(u'/', 1)));
        QCOMPARE(DoneKeys(report), expected);
    }

    void resumeIsByContentNotByLine()
    {
        Fixture f;
        const QString report = f.Path("report.csv");
        const FleetPlanResult first = f.Read(GoodProfile, GoodRows);
        QVERIFY(first.plan);
        // Reports both radios as done, with the keys taken from the plan and not typed again.
        for (const FleetRow &row : first.plan->rows)
            QVERIFY(AppendReportLine(report, Line(row.account, row.id, StepState::Ok, StepState::Ok, StepState::Ok)));
        QVERIFY(ReportUsable(report));

        // A new radio at the top and the old two swapped: only the new one is left to do.
        const FleetPlanResult second = f.Read(GoodProfile, "account,password,phone,id\n"
                                                           "1000,pw0,13800000000,500\n"
                                                           "1002,pw2,13800000002,502\n"
                                                           "1001,pw1,13800000001,501\n");
        // The report already names two of the three radios. Their account and ID are paired as
        // before, so the plan is accepted despite the new order.
        QVERIFY2(second.plan, qPrintable(second.english().join(u'\n')));
        const QSet<QString> done = DoneKeys(report);
        QStringList left;
        for (const FleetRow &row : second.plan->rows) {
            // The same step a run takes to skip what is done: the row's key looked up among the
            // keys of the report. Row numbers play no part, which is why moved rows do no harm.
            if (!done.contains(row.Key()))
                left.append(row.account);
        }
        QCOMPARE(left, QStringList{"1000"});
    }

    void keysDoNotRunTogether()
    {
        // Put together without anything between, both pairs would give 123, and one radio could
        // pass for the other.
        QVERIFY(FleetRowKey("12", "3") != FleetRowKey("1", "23"));
        QCOMPARE(FleetRowKey("12", "3"), FleetRowKey("12", "3"));
    }

    void reportSurvivesATornLastLine()
    {
        Fixture f;
        const QString report = f.Path("report.csv");
        QVERIFY(AppendReportLine(report, Line("1", "7", StepState::Ok)));
        {
            // The inner block closes the file before the next append, so the torn text is on the
            // disk by then.
            QFile file(report);
            QVERIFY(file.open(QIODevice::Append));
            // The line names radio 2/8 and its main part as ok, but breaks off in the word done
            // and has no line end. It must not count as a result.
            file.write("2024-01-01T00:00:00,3,2,,8,,ok,-,-,do"); // the plug pulled mid-line
        }
        // The next line has to start on a line of its own. Joined to the torn one it would be lost
        // too, and 3/9 would not be among the done radios below.
        QVERIFY(AppendReportLine(report, Line("3", "9", StepState::Ok)));
        QCOMPARE(DoneKeys(report), (QSet<QString>{FleetRowKey("1", "7"), FleetRowKey("3", "9")}));
    }

    // /dev/full fails every write with ENOSPC: the cause is named, not Qt's "Unknown error".
    void aFullDiskIsNamedAsSuch()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        const Result<void, QString> appended
            = AppendReportLine(QStringLiteral("/dev/full"), Line("1", "7", StepState::Ok));
        const QString error = appended.why();
        QVERIFY(!appended);
        // The reason holds a Chinese and an English text in one string, and both are checked.
        QVERIFY2(error.contains(QStringLiteral("磁盘已满")) && error.contains(QStringLiteral("no space left")),
                 qPrintable(error));
    }

    // A disk that fills mid-run: each line is in the report whole or not at all, and every line
    // appended before is still read back.
    void aDiskFillingUpLeavesNoTornLine()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A mounted file system of 64 KB, so that it fills within the test without touching the
        // real disk. Mounting fails without the right to do so, and the test is then skipped.
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                         QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir.path()}) != 0)
            QSKIP("a small disk cannot be mounted here (needs root)");
        // Declared after the folder and before the files opened below, so on leaving, those are
        // closed first, then the disk is unmounted, and last the folder is removed. An open file
        // would keep the unmounting from succeeding.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {dir.path()}); });
        const QString report = dir.filePath(QStringLiteral("report.csv"));
        QSet<QString> appended;
        QString error;
        for (int row = 1; row < 1000; ++row) {
            FleetReportLine line = Line(QString::number(row), QString::number(5000 + row), StepState::Ok);
            // The character takes three bytes in UTF-8, so the notes are 2100 to 2136 bytes long.
            // Some thirty lines fill the 64 KB, well before the loop's end.
            line.note = QString(700 + row % 13, u'写'); // lines of odd lengths end at odd places of a page
            if (const Result<void, QString> written = AppendReportLine(report, line); !written) {
                error = written.why();
                break;
            }
            // Reached after a successful append only, so the set holds exactly the radios that the
            // report must give back.
            appended.insert(FleetRowKey(line.account, line.id));
        }
        QVERIFY(!appended.isEmpty());
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The append that failed must leave no part of its line behind: the text ends with a line
        // end, and the number of line ends is that of the lines reported as appended, plus the
        // header.
        QVERIFY(text.endsWith('\n'));
        QCOMPARE(text.count('\n'), appended.size() + 1); // and the header
        QCOMPARE(DoneKeys(report), appended);
        // Also fails if the loop ran through without filling the disk, since the error would then
        // be empty.
        QVERIFY2(error.contains(QStringLiteral("磁盘已满")), qPrintable(error));
        // No run holds the report: its lock cannot be made for want of room, and says so.
        ReportLock lock(report);
        QVERIFY(!lock.lock(nullptr));
        // A lock that could not be made is not the same as one held by another run. Mixing them up
        // would send a user looking for a second program instead of at the disk.
        QVERIFY(!lock.heldByAnother());
        QVERIFY2(lock.cause().contains(QStringLiteral("磁盘已满")), qPrintable(lock.cause()));
    }

    void reportHeaderIsWrittenOnce_data()
    {
        QTest::addColumn<bool>("existsEmpty");
        QTest::newRow("new file") << false;
        QTest::newRow("empty file") << true;
    }

    void reportHeaderIsWrittenOnce()
    {
        QFETCH(bool, existsEmpty);
        Fixture f;
        // An empty file exists but has no header yet, so it has to be treated like a new one;
        // going by the file's existence would leave the header out.
        const QString report = existsEmpty ? f.Write("report.csv", {}) : f.Path("report.csv");
        // Checked before the first line is written, so the check itself must neither refuse an
        // empty file nor lead to a second header.
        QVERIFY(ReportUsable(report));
        QVERIFY(AppendReportLine(report, Line("1", "7", StepState::Ok)));
        QVERIFY(AppendReportLine(report, Line("2", "8", StepState::Failed)));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two radios, and the empty text after the last line end
        QCOMPARE(lines[0], "\xEF\xBB\xBF" + CsvLine(ReportColumns()).toUtf8()); // Excel on a Chinese PC reads it as UTF-8
        // The empty places are the row, phone and serial that Line() does not set: after the time
        // come row, account 1, phone, ID 7, serial, the states of main, APN and GPS, the result
        // and the message. A part not in the plan is written as a dash.
        QVERIFY(lines[1].contains(",,1,,7,,ok,-,-,done,"));
        QVERIFY(lines[2].contains(",,2,,8,,failed,-,-,failed,"));
    }

    // The row's own columns go into its line and come back to a rerun as written.
    void reportKeepsTheRowAndTheRadio()
    {
        Fixture f;
        const QString report = f.Path("report.csv");
        // Main and GPS are done and the APN is not in the plan, which together still make the
        // result done.
        FleetReportLine line = Line(QStringLiteral("张三01"), "501", StepState::Ok, StepState::NotInPlan, StepState::Ok);
        line.row = 7;
        line.phone = "13800000001";
        line.serial = "A1000012345601";
        QVERIFY(AppendReportLine(report, line));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Checks the order of the columns in the file itself, and the Chinese account as UTF-8;
        // the checks after it go through the reader.
        QVERIFY(file.readAll().contains(QStringLiteral(",7,张三01,13800000001,501,A1000012345601,ok,-,ok,done,").toUtf8()));
        const QList<ReportRecord> done = DoneLines(report);
        QCOMPARE(done.size(), 1);
        // Columns come back as the text in the file, so the row is "7" and not a number.
        QCOMPARE(done[0].row, "7");
        QCOMPARE(done[0].phone, "13800000001");
        QCOMPARE(done[0].serial, "A1000012345601");
        QCOMPARE(done[0].id, "501");
    }

    // A report of an earlier release is read by a rerun, and what the rerun adds keeps its form:
    // one header, every line of its width.
    void anOldReportIsReadAndKeepsItsForm()
    {
        Fixture f;
        // The older form has eight columns, without row, phone and serial. Its three radios are
        // one done, one left in the middle of writing and one failed.
        const QByteArray old = "\xEF\xBB\xBFtime,account,id,main,apn,gps,result,message\r\n"
                               "2026-01-01T10:00:00,1001,501,ok,-,ok,done,\r\n"
                               "2026-01-01T10:01:00,1002,502,writing,-,-,writing,正在 ttyUSB1 上写入\r\n"
                               "2026-01-01T10:02:00,1003,503,failed,-,skipped,failed,主要设置: 登录失败\r\n";
        const QString report = f.Write("report.csv", old);
        QVERIFY(ReportUsable(report));
        // Columns have to be found by the header's names: in the older form the account is the
        // second column, where the present one has the row.
        QCOMPARE(DoneKeys(report), QSet<QString>{FleetRowKey("1001", "501")});
        QCOMPARE(UnfinishedLines(report).keys(), QList<QString>{FleetRowKey("1002", "502")});
        QVERIFY(DoneLines(report)[0].serial.isEmpty());

        // The failed radio is now done. Row and serial are set although the older form has no
        // place for them, so they must be dropped and not widen the line.
        FleetReportLine line = Line("1003", "503", StepState::Ok);
        line.row = 4;
        line.serial = "A1000012345601";
        QVERIFY(AppendReportLine(report, line));
        QCOMPARE(DoneKeys(report), (QSet<QString>{FleetRowKey("1001", "501"), FleetRowKey("1003", "503")}));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The old text has to stay as it was, byte for byte; the rerun adds at the end. Its new
        // line has the eight columns of the header above it.
        QVERIFY(text.startsWith(old));
        QVERIFY(text.endsWith(",1003,503,ok,-,-,done,\n"));
    }

    void reportReadsWithAndWithoutBom_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("with BOM") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("without BOM") << QByteArray();
    }

    void reportReadsWithAndWithoutBom()
    {
        QFETCH(QByteArray, start);
        Fixture f;
        // A report saved again by a spreadsheet may have CRLF and may have lost its mark. The
        // Chinese account shows whether the text is still read as UTF-8 without it.
        const QString report = f.Write("report.csv", start + CsvLine(ReportColumns()).toUtf8()
                                                         + "\r\n2026-01-01T10:00:00,2,张三01,,501,,ok,-,-,done,\r\n");
        QVERIFY(ReportUsable(report));
        QCOMPARE(DoneKeys(report), QSet<QString>{FleetRowKey("张三01", "501")});
    }

    void passwordsStayOutOfReportAndProblems()
    {
        const QString rowSecret = "Zq7xPw9Rk";
        const QString apnSecret = "Vb4nMt8Ls";
        const QString longSecret = "Hy7bNh7Nc3Hh2Ux6"; // 16 bytes: one too many for the radio
        Fixture f;
        f.Write("apn.secret", (apnSecret + "\n").toUtf8());
        const QByteArray profile = "[main]\nip = 10.0.0.1\n[apn]\nname = cmnet\npassword_file = apn.secret\n";
        const FleetPlanResult good = f.Read(profile, ("account,password\n1001," + rowSecret + "\n").toUtf8());
        QVERIFY2(good.plan, qPrintable(good.english().join(u'\n')));
        // Shows that the password was read. Without this, the search of the report below could
        // succeed simply because the password never got into the plan.
        QCOMPARE(good.plan->apn->password, apnSecret);

        const QString report = f.Path("report.csv");
        const FleetRow &row = good.plan->rows[0];
        FleetReportLine line = Line(row.account, row.id, StepState::Failed, StepState::Skipped);
        // The message of a failed part is where a password could slip into the report. It is made
        // of the check of the very settings that hold the password, and a text such as a radio's
        // refusal.
        line.main.message = ValidateMainSettings(good.plan->MainFor(row)).zh + "radio refused the login";
        QVERIFY(AppendReportLine(report, line));
        QVERIFY(AppendReportLine(report, Line(row.account, row.id, StepState::Ok, StepState::Ok)));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The account is in the report, so the two searches after it are run on real lines and not
        // on an empty file.
        QVERIFY(written.contains("1001"));
        QVERIFY(!written.contains(rowSecret.toUtf8()));
        QVERIFY(!written.contains(apnSecret.toUtf8()));

        // The overlong password is given both for the APN and in the row, so each place brings its
        // own problem and both messages are searched below. The other report names keep the lines
        // written above out of these reads.
        const FleetPlanResult bad = f.Read("[main]\nip = 10.0.0.1\n[apn]\nname = cmnet\npassword = " + longSecret.toUtf8()
                                               + "\n",
                                           ("account,password\n1001," + longSecret + "\n").toUtf8(), "report2.csv");
        QCOMPARE(bad.problems.size(), 2);
        // Without a header the first line, password included, is looked at as column names. The
        // message about it must not quote the cells it did not recognise.
        const FleetPlanResult headerless = f.Read(profile, ("1001," + longSecret + "\n").toUtf8(), "report3.csv");
        QCOMPARE(headerless.problems.size(), 1);
        // Both languages are searched, as the texts are separate. The failure text is fixed and
        // does not print the message that was found.
        for (const PlanProblem &problem : bad.problems + headerless.problems)
            QVERIFY2(!problem.english().contains(longSecret) && !problem.chinese().contains(longSecret),
                     "a problem message shows a password");
    }
};

// Makes a main() with a QCoreApplication, so the tests run without a display. The class with its
// Q_OBJECT is defined in this source file, so the moc output has to be included at its end.
QTEST_GUILESS_MAIN(FleetPlanTest)
#include "test_fleet_plan.moc"
