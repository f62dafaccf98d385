// The fleet window and the main window's 批量写码, 备份 and 恢复, against virtual radios.
#include "records/record_keeper.h"
#include "support/window_controls.h"
#include "radio/backup.h"
#include "fleet/fleet_report.h"
#include "ui/fleet_window.h"
#include "gui_fixture.h"
#include "radio/messages.h"
#include "shared_store/pg_shared_job_store.h"
#include "support/memory_image.h"
#include "support/postgres_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QtTest>
#include <sys/stat.h>

using namespace xiema;
using namespace xiema::test;

namespace {

// Tests that drive the real main window and fleet window with mouse clicks and key presses against
// virtual radios, then judge the outcome by what the widgets say, which frames reached a radio and
// what its memory holds. FleetFixture answers the file dialogs and questions, so a test sets the
// next answer before the click that needs it. The usual order is to open the fleet window, type
// the shared settings, load rows, choose ports and start; a run goes on in the event loop, so
// tests wait for a status text or for busy() to end before they read a radio.
const QString DealerPassword = QStringLiteral("580937");

// The operations get a message callback that drops its text, so programming or reading a radio
// directly from a test adds nothing to the messages the window tests count. Success or failure is
// then known from the returned result alone.
OperationUi Silent()
{
    OperationUi u;
    u.show = [](const QString &) {};
    return u;
}

// What the radio on the port holds, read by the same operations a backup uses.
RadioBackup ReadRadio(const QString &port)
{
    // The link is local and ends with this function. Callers wait until the lanes are idle first,
    // so that this read and a lane do not talk on the same port at once.
    RadioLink link;
    RadioBackup backup;
    const Session session{port, DealerPassword};
    // A failed read is logged and the backup is returned as it stands, so a caller should test
    // that a part is present before it looks inside, as the two-lane test does with main and gps.
    if (!ReadBackup(session, Silent(), RunOn(link), backup).ok())
        qWarning("the radio on %s could not be read", qPrintable(port));
    return backup;
}

// The file's permission bits, as the system keeps them.
int Mode(const QString &path)
{
    struct stat info {};
    // The mask drops the file type bits that stat also reports: a regular file with mode 0100600
    // gives 0600. When stat fails the answer is -1, which matches no permission value, so a file
    // that is absent fails the comparison instead of looking like mode 0.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The QFile is destroyed on return, which flushes and closes it, so the bytes are on disk before
// the window is told to open the path. An existing file is replaced whole, which lets a test load
// a second table under the same name.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The main window with the file dialogs and questions answered by the test, and what they were asked.
struct FleetFixture : GuiFixture {
    FleetFixture()
    {
        // Both lambdas capture this and read the members at the moment of the call, not when they
        // are installed. A test can therefore change nextFile or answer between two clicks, and
        // the fixture has to stay where it is while a window can still ask.
        prompter.answerFileDialogsWith(
            [this](QWidget *, ui::FileDialogKind, const QString &caption, const QString &, const QString &) {
                fileCaptions << caption;
                return nextFile;
            });
        // Every question gets the same yes or no until the test changes it. The texts pile up, so
        // a count that stays the same after a click shows that the click asked nothing.
        prompter.answerQuestionsWith([this](QWidget *, const QString &text) {
            questions << text;
            return answer;
        });
    }

    // The fleet window, opened with a real click on 批量写码.
    FleetWindow &openFleetWindow()
    {
        MainWindow &m = mainWindow();
        m.show();
        QTest::mouseClick(Controls(m).fleetButton, Qt::LeftButton);
        // The window is taken from the main window after the click, so the button's own wiring is
        // under test too. The function returns a reference and has nothing to return when no
        // window opened, hence the qFatal, which ends the program.
        FleetWindow *f = m.fleetWindow();
        if (!f)
            qFatal("批量写码 opened no window");
        return *f;
    }

    // Shared main settings and GPS server typed in; rows loaded through 载入表格.
    void typeSharedSettings(FleetWindow &f)
    {
        Controls(f).shared.mainGroup->setChecked(true);
        const QStringList ip{"10", "0", "0", "1"};
        for (int k = 0; k < 4; ++k)
            Controls(f).shared.ipEdits[k]->setText(ip[k]);
        Controls(f).shared.phoneOnButton->setChecked(true);
        Controls(f).shared.gpsGroup->setChecked(true);
        Controls(f).shared.gpsAddressEdit->setText("gps.example.com");
        Controls(f).shared.gpsPortEdit->setText("9000");
    }
    void loadRows(FleetWindow &f, const QByteArray &csv)
    {
        // The name is fixed, and tests depend on it: problems are reported as "fleet.csv: 第 3 行"
        // and the default report is fleet-报告.csv in the same folder. A second call replaces the
        // first table's file.
        const QString path = dir.filePath("fleet.csv");
        WriteFile(path, csv);
        nextFile = path;
        QTest::mouseClick(Controls(f).loadCsvButton, Qt::LeftButton);
    }

    // The path handed back for the next file dialog, whether it opens or saves. It stays in force
    // until it is changed.
    QString nextFile;
    QStringList fileCaptions;
    // Yes by default, so a test that expects a refusal sets it to false before the click.
    bool answer = true;
    QStringList questions;
};

QString Cell(FleetWindow &f, int row, int column)
{
    return Controls(f).rowsModel->data(Controls(f).rowsModel->index(row, column)).toString();
}

QString Status(FleetWindow &f, int row)
{
    return Cell(f, row, FleetRowsModel::StatusColumn);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. The slots keep their state in local fixtures and not in this
// class.
class FleetWindowTest : public QObject {
    Q_OBJECT

private slots:
    // ---- the main window's new buttons ----

    void newButtonsSitInTheRightHandColumn()
    {
        FleetFixture g;
        MainWindow &m = g.mainWindow();
        const QList<std::pair<QPushButton *, QString>> buttons{{Controls(m).fleetButton, "批量写码"},
                                                               {Controls(m).backupButton, "备份"},
                                                               {Controls(m).restoreButton, "恢复"},
                                                               {Controls(m).recordsButton, "记录"}};
        // The two buttons of this row span x 512 to 712 and y 136 to 168, since QRect counts its
        // last pixel: 136 + 33 - 1 = 168. A new button must therefore begin at y 169 or lower.
        const QRect apnRow = Controls(m).apnButton->geometry().united(Controls(m).gpsButton->geometry());
        for (const auto &[button, text] : buttons) {
            QCOMPARE(button->text(), text);
            const QRect r = button->geometry();
            // The column is bounded on four sides. A button as wide as the 201 pixel one above it,
            // at x 512, has right() equal to 712 and passes the limit of 713.
            QVERIFY2(r.left() >= 512 && r.right() <= 713 && r.top() > apnRow.bottom() && r.bottom() < 515,
                     qPrintable(text));
            // Its text fits without being cut off.
            QVERIFY(button->fontMetrics().horizontalAdvance(text) < r.width() - 8);
            // The dialogs are windows of their own, placed on the screen, not in this window.
            for (QWidget *other : m.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                // Child widgets that are windows are left out because their geometry is in screen
                // coordinates, so comparing it with a button's place inside the main window would
                // mean nothing.
                if (other != button && !other->isWindow())
                    QVERIFY2(!r.intersects(other->geometry()),
                             qPrintable(text + " overlaps " + other->metaObject()->className()));
            }
        }
        // The controls that were there keep their places.
        QCOMPARE(Controls(m).dealerPasswordButton->geometry(), QRect(512, 96, 201, 33));
        QCOMPARE(Controls(m).apnButton->geometry(), QRect(512, 136, 89, 33));
        QCOMPARE(Controls(m).gpsButton->geometry(), QRect(624, 136, 89, 33));
        QCOMPARE(Controls(m).clearButton->geometry(), QRect(440, 440, 57, 41));
    }

    void backupThenRestoreOntoAnErasedRadioGivesBackTheSameMemory()
    {
        FleetFixture g;
        MainWindow &m = g.mainWindow();
        // A radio programmed through the operations themselves, from erased.
        g.radio->Erase();
        {
            // The link lives in this inner block so that it is gone before the window's own backup
            // uses the same port.
            RadioLink link;
            const Session session{g.port(), DealerPassword};
            PlainMainView main(session);
            main.fields.ip = {"10", "20", "30", "40"};
            main.fields.account = "acct01";
            main.fields.password = "Sec7et";
            main.fields.phoneOn = true;
            PlainApnView apn(session);
            apn.fields = {"cmnet.apn", "ApnPw9"};
            PlainGpsView gps(session);
            gps.fields = {"gps.example.com", "9000", "13800138000", "1234567"};
            QVERIFY(RunTransaction(link, MainWriteOperation(main, Silent())).ok());
            QVERIFY(RunTransaction(link, ApnWriteOperation(apn, Silent())).ok());
            QVERIFY(RunTransaction(link, GpsWriteOperation(gps, Silent())).ok());
        }
        // A copy of the whole memory, taken before the window touches the radio. The restored
        // radio is compared with it at the end, which also covers bytes that no dialog field
        // shows.
        const QByteArray programmed = g.radio->Memory();

        const QString path = g.dir.filePath("radio.json");
        g.nextFile = path;
        bool disabledWhileRunning = false;
        // The click below returns only when the backup has finished, yet events keep running
        // meanwhile, so this timer can look at the button 300 ms into the work. It needs a backup
        // that lasts longer than that; otherwise the button would be enabled again and the check
        // would fail.
        QTimer::singleShot(300, &m, [&] { disabledWhileRunning = !Controls(m).backupButton->isEnabled(); });
        QTest::mouseClick(Controls(m).backupButton, Qt::LeftButton);
        QVERIFY(disabledWhileRunning);
        QVERIFY(Controls(m).backupButton->isEnabled());
        // The comparison is with a list of one text, so a second message would fail it as well as
        // a wrong one.
        QCOMPARE(g.texts(), QStringList{"备份已保存到 " + path});
        // The backup holds the radio's passwords, so the file has to be readable and writable by
        // its owner alone.
        QCOMPARE(Mode(path), 0600);

        g.radio->Erase();
        // Confirms that erasing changed the memory. Without this, the final comparison could pass
        // even if the restore wrote nothing.
        QVERIFY(g.radio->Memory() != programmed);
        // Messages and frames from the backup are dropped here, so that the empty lists checked
        // after the refusal speak of the restore alone.
        g.shown.clear();
        g.radio->ClearFrames();
        // Declined: nothing is written.
        g.answer = false;
        QTest::mouseClick(Controls(m).restoreButton, Qt::LeftButton);
        QCOMPARE(g.questions.size(), 1);
        // No frame at all is allowed after a no, not even the ones that would log in, so the
        // question has to come before the radio is contacted.
        QVERIFY(g.radio->Frames().isEmpty());
        QVERIFY(g.shown.isEmpty());
        // Every part is shown, the passwords masked.
        const QString question = g.questions[0];
        // The values come from the backup file, since the radio was erased above. The row of
        // asterisks stands where the passwords would be.
        for (const QString &shown : QStringList{"10.20.30.40", "acct01", "cmnet.apn", "gps.example.com", "9000", "13800138000",
                                     "1234567", "******"})
            QVERIFY2(question.contains(shown), qPrintable(shown));
        // The account and APN passwords and the dealer password must all stay out of the question.
        // The whole question is printed on failure to show where one slipped in.
        for (const QString &secret : QStringList{"Sec7et", "ApnPw9", "580937"})
            QVERIFY2(!question.contains(secret), qPrintable(question));

        g.answer = true;
        bool restoreDisabled = false;
        // The same look at the button during the work as for the backup, with its own flag so that
        // the earlier result cannot satisfy it.
        QTimer::singleShot(300, &m, [&] { restoreDisabled = !Controls(m).restoreButton->isEnabled(); });
        QTest::mouseClick(Controls(m).restoreButton, Qt::LeftButton);
        QVERIFY(restoreDisabled);
        QVERIFY(Controls(m).restoreButton->isEnabled());
        QCOMPARE(g.texts(), QStringList{"恢复结果:\n主要设置: 成功\nAPN设置: 成功\nGPS设置: 成功"});
        // Comparing the hex text makes a failure show readable bytes, and the whole memory counts,
        // not just the fields that were set.
        QCOMPARE(Hex(g.radio->Memory()), Hex(programmed));
    }

    void backupAndRestoreFailuresSayWhy()
    {
        FleetFixture g;
        MainWindow &m = g.mainWindow();
        // An erased radio holds nothing worth a file.
        g.radio->Erase();
        // The path is set although no file may come of it: the check below uses the same path to
        // show that the refusal left no empty file behind.
        g.nextFile = g.dir.filePath("empty.json");
        QTest::mouseClick(Controls(m).backupButton, Qt::LeftButton);
        QCOMPARE(g.texts(), QStringList{"对讲机中没有任何设置, 没有保存备份。"});
        QVERIFY(!QFile::exists(g.nextFile));
        // A refused login is the operation's own message, once.
        g.shown.clear();
        // A wrong dealer password makes the radio refuse the login. The expected list has one
        // entry, so the operation's message must appear once, behind the "备份失败" prefix, and not a
        // second time from the window.
        Controls(m).dealerPasswordEdit->setText("000000");
        QTest::mouseClick(Controls(m).backupButton, Qt::LeftButton);
        QCOMPARE(g.texts(), QStringList{"备份失败: " + msg::LoginRefused});
        // A file that is no backup is refused before anything is asked or sent.
        g.shown.clear();
        g.radio->ClearFrames();
        // An empty JSON object parses as JSON but is no backup, so the refusal has to come from
        // the check of the content. With no question asked and no frame sent, that check runs
        // before both.
        g.nextFile = g.dir.filePath("not-a-backup.json");
        WriteFile(g.nextFile, "{}");
        QTest::mouseClick(Controls(m).restoreButton, Qt::LeftButton);
        QCOMPARE(g.shown.size(), 1);
        QVERIFY2(g.texts()[0].startsWith("备份 ") && g.texts()[0].contains("不能恢复"), qPrintable(g.texts()[0]));
        QVERIFY(g.questions.isEmpty());
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // ---- the fleet window ----

    void opensGreenWithThePortsAndTheDealerPassword()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        QVERIFY(f.isVisible());
        QCOMPARE(f.windowTitle(), QString("批量写码"));
        // The colour is read from the palette and not from pixels, so the check does not depend on
        // how the platform draws the window.
        QCOMPARE(f.palette().color(QPalette::Window), QColor(91, 246, 60));
        QCOMPARE(Controls(f).portList->count(), 1);
        QCOMPARE(Controls(f).portList->item(0)->text(), g.portName());
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), DealerPassword);
        for (QLineEdit *secret : {Controls(f).dealerPasswordEdit, Controls(f).shared.apnPasswordEdit})
            QCOMPARE(secret->echoMode(), QLineEdit::Password);
        // A port that comes is offered; a chosen one stays chosen when another goes.
        f.setPortChosen(g.portName(), true);
        // Starting a second virtual radio in the fixture's folder makes a new port appear, as
        // plugging in another cable would. The window notices it by itself, so the test waits up
        // to 3 seconds for the list to grow.
        auto second = std::make_unique<VirtualRadio>(g.dir.path(), "radio2");
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        QCOMPARE(f.chosenPorts(), QStringList{g.portName()});
        // There is a lane for each chosen port and not for each offered one: two ports are listed
        // here, one is chosen, and one row is expected.
        QCOMPARE(Controls(f).lanesTable->rowCount(), 1);
        second.reset();
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 1, 3000);
        QCOMPARE(f.chosenPorts(), QStringList{g.portName()});
        // A chosen port that goes and comes back (an adapter in the cable) is chosen again.
        second = std::make_unique<VirtualRadio>(g.dir.path(), "radio2");
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        // The port is ticked, then Stop takes it away and Start brings it back under the same
        // name. The count must first fall to 1, or the test could run on before the window had
        // seen the port go.
        f.setPortChosen("radio2", true);
        second->Stop();
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 1, 3000);
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        // The choice of radio2 was kept by name while its port was away. The extra parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(f.chosenPorts(), (QStringList{g.portName(), "radio2"}));
    }

    void sharedFieldsTakeTheDialogsKeyRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Typed key by key, "1a234" gives 1, then the letter is dropped, then 2 and 3, and the 4
        // is one digit too many, leaving "123".
        QTest::newRow("octet: digits only, three at most") << "ip" << "1a234" << "123";
        QTest::newRow("APN name: anything up to 31") << "apnName" << QString(40, 'n') << QString(31, 'n');
        QTest::newRow("APN password: up to 15") << "apnPassword" << QString(20, 'p') << QString(15, 'p');
        // The first six characters, the trailing space among them, are all accepted, so 25 - 6 =
        // 19 of the thirty x remain. The row shows that dots, hyphens and spaces are allowed as
        // well as where the text ends.
        QTest::newRow("GPS address: up to 25") << "gpsAddress" << QString("a.b-c ") + QString(30, 'x')
                                               << QString("a.b-c ") + QString(19, 'x');
        // From "90x0012" the x is dropped and the digits fill the field as 90001; the last 2 would
        // be a sixth digit. Letters that are dropped do not use up the length.
        QTest::newRow("GPS port: five digits") << "gpsPort" << "90x0012" << "90001";
    }

    void sharedFieldsTakeTheDialogsKeyRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        // The fields of an unticked checkable group box are disabled and take no keys, so the
        // three groups are ticked before anything is typed.
        Controls(f).shared.mainGroup->setChecked(true);
        Controls(f).shared.apnGroup->setChecked(true);
        Controls(f).shared.gpsGroup->setChecked(true);
        const QMap<QString, QLineEdit *> fields{{"ip", Controls(f).shared.ipEdits[0]},
                                                {"apnName", Controls(f).shared.apnNameEdit},
                                                {"apnPassword", Controls(f).shared.apnPasswordEdit},
                                                {"gpsAddress", Controls(f).shared.gpsAddressEdit},
                                                {"gpsPort", Controls(f).shared.gpsPortEdit}};
        // The first column of the data table has to be one of the names in the map. A name without
        // an entry gives a null pointer here, so a new data row for another field needs a line in
        // the map too.
        QLineEdit *edit = fields[field];
        f.activateWindow();
        // The text goes in as key presses because the rules under test act on keys; setText sends
        // none. The field is cleared first so that a value already there does not take up part of
        // the length.
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void profileSavesAndLoadsWithItsPasswordKeptPrivate()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        // The shared helper leaves the APN group alone, so it is ticked and filled here. Its
        // password is the part of the profile that makes the file's permissions matter.
        Controls(f).shared.apnGroup->setChecked(true);
        Controls(f).shared.apnNameEdit->setText("cmnet");
        Controls(f).shared.apnPasswordEdit->setText("ApnPw9");
        const QString path = g.dir.filePath("typed.ini");
        g.nextFile = path;
        QTest::mouseClick(Controls(f).saveProfileButton, Qt::LeftButton);
        QCOMPARE(g.texts(), QStringList{"配置已保存到 " + path});
        QCOMPARE(Mode(path), 0600);

        // Loaded into a fresh window, the same settings come back.
        FleetWindow other(*g.keeper, g.configuration, g.prompter);
        // This second window shares the fixture's keeper, configuration and prompter, so its
        // messages arrive in the same list as those of the first one. It is declared after the
        // fixture and is therefore destroyed before it.
        QVERIFY(other.loadProfileFrom(path));
        // Comparing the array checks the four octets in order. The parentheses are needed because
        // the macro would otherwise split at the commas in the braces.
        QCOMPARE(Controls(other).shared.profile().main->ip, (std::array<QString, 4>{"10", "0", "0", "1"}));
        QVERIFY(Controls(other).shared.phoneOnButton->isChecked());
        QCOMPARE(Controls(other).shared.apnPasswordEdit->text(), QString("ApnPw9"));
        QCOMPARE(Controls(other).shared.gpsPortEdit->text(), QString("9000"));

        // A password read from password_file is saved as that reference, not as the password.
        QDir().mkpath(g.dir.filePath("secrets"));
        // The file ends with a newline, and the password expected in the field below does not, so
        // the line ending is not taken as part of the password.
        WriteFile(g.dir.filePath("secrets/apn.txt"), "FromFile1\n");
        // The password file is named by a path relative to the profile's own folder, not to the
        // folder the test runs in.
        WriteFile(g.dir.filePath("ref.ini"), "[main]\nip = 1.2.3.4\n[apn]\nname = cmnet\npassword_file = secrets/apn.txt\n");
        QVERIFY(other.loadProfileFrom(g.dir.filePath("ref.ini")));
        QCOMPARE(Controls(other).shared.apnPasswordEdit->text(), QString("FromFile1"));
        QDir().mkpath(g.dir.filePath("elsewhere"));
        // Saving into another folder has to rewrite the reference: secrets/apn.txt, seen from
        // elsewhere, becomes ../secrets/apn.txt. A reference copied as it was would point at a
        // file that does not exist there.
        QVERIFY(SaveFleetProfile(g.dir.filePath("elsewhere/copy.ini"), Controls(other).shared.profile()));
        QFile copy(g.dir.filePath("elsewhere/copy.ini"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray saved = copy.readAll();
        // Both halves matter. The reference must be written, and the password read through it must
        // not be in the file even though the field holds it.
        QVERIFY2(saved.contains("password_file = ../secrets/apn.txt") && !saved.contains("FromFile1"), saved);
        // ... and typed over, it is the operator's and saved as typed.
        Controls(other).shared.apnPasswordEdit->setText("Typed2");
        // Typing replaces the reference. If the file name were still set beside a typed password,
        // the profile would have two sources for one value and saving could not keep what the
        // operator typed.
        QVERIFY(!Controls(other).shared.profile().apn->password.isEmpty()
                && Controls(other).shared.profile().apnPasswordFile.isEmpty());

        // A profile with problems says each at its line; the fields show what it holds.
        WriteFile(g.dir.filePath("bad.ini"), "[main]\nip = 10.0.0.300\nphone = maybe\n");
        g.shown.clear();
        // Loading returns false and still fills in what it read. The two faulty lines, 2 and 3,
        // come in one message, and the octet 300 stays visible in its field so that the operator
        // can correct it.
        QVERIFY(!other.loadProfileFrom(g.dir.filePath("bad.ini")));
        QCOMPARE(g.shown.size(), 1);
        QVERIFY2(g.texts()[0].contains("bad.ini:2:") && g.texts()[0].contains("bad.ini:3:"), qPrintable(g.texts()[0]));
        QCOMPARE(Controls(other).shared.ipEdits[3]->text(), QString("300"));
    }

    void csvRowsShowWithoutPasswordsAndTheReportBesideThem()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        // The columns are in another order than in most tests here, so the cell checks below also
        // show that columns are found by their header and not by position. Both passwords contain
        // the word "secret", which the loop further down looks for.
        g.loadRows(f, "id,phone,password,account\n1001,13800000001,Pw1secret,acc1\n1002,13800000002,Pw2secret,acc2\n");
        QCOMPARE(Controls(f).rowsModel->rowCount(), 2);
        QCOMPARE(Cell(f, 1, FleetRowsModel::AccountColumn), QString("acc2"));
        QCOMPARE(Cell(f, 1, FleetRowsModel::PhoneColumn), QString("13800000002"));
        QCOMPARE(Cell(f, 1, FleetRowsModel::IdColumn), QString("1002"));
        QCOMPARE(Status(f, 0), QString("待写"));
        // Every cell of the model is searched, so a column added later that shows the password
        // would fail here without this test being changed.
        for (int r = 0; r < Controls(f).rowsModel->rowCount(); ++r) {
            for (int c = 0; c < Controls(f).rowsModel->columnCount(); ++c)
                QVERIFY(!Cell(f, r, c).contains("secret"));
        }
        QCOMPARE(Controls(f).totalsLabel->text(), QString("共 2 台: 待写 2, 写入中 0, 成功 0, 失败 0"));
        // Loading proposes a report beside the table: fleet.csv gives fleet-报告.csv in the same
        // folder.
        QCOMPARE(Controls(f).reportEdit->text(), g.dir.filePath(QString::fromUtf8("fleet-报告.csv")));
        // A file without a header is refused, its first radio never shown as column names.
        g.loadRows(f, "acc9,Pw9secret,1,2\n");
        // The first line "acc9,Pw9secret,1,2" names no known column, so one message is shown and
        // the two rows from the earlier file stay. A failed load does not empty the table.
        QCOMPARE(g.shown.size(), 1);
        QCOMPARE(Controls(f).rowsModel->rowCount(), 2);
    }

    // 载入表格 takes a LibreOffice .xlsx as it takes a CSV, and names the columns it leaves out.
    void workbookRowsShowWithTheIgnoredColumnsNamed()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        const QString path = g.dir.filePath("rows.xlsx");
        // The workbook is copied into the fixture's folder first because the default report is
        // placed beside the table; opening it where it lies would point the report into the test
        // data.
        QVERIFY(QFile::copy(QStringLiteral(XIEMA_TEST_DATA "/rows.xlsx"), path));
        g.nextFile = path;
        QTest::mouseClick(Controls(f).loadCsvButton, Qt::LeftButton);
        QCOMPARE(Controls(f).loadCsvButton->text(), QString("载入表格"));
        QVERIFY(g.shown.isEmpty());
        QCOMPARE(Controls(f).rowsModel->rowCount(), 2);
        QCOMPARE(Cell(f, 0, FleetRowsModel::AccountColumn), QString("张三01"));
        QCOMPARE(Cell(f, 1, FleetRowsModel::LineColumn), QString("4"));
        QCOMPARE(Cell(f, 1, FleetRowsModel::IdColumn), QString("502"));
        // isVisibleTo asks whether the label would show when the window does, so the check does
        // not depend on the state of the window itself.
        QVERIFY(Controls(f).notesLabel->isVisibleTo(&f));
        QCOMPARE(Controls(f).notesLabel->text(), QString("忽略的列: 客户"));
        QCOMPARE(Controls(f).reportEdit->text(), g.dir.filePath(QString::fromUtf8("rows-报告.csv")));
    }

    // Loading rows tells what the command line's check tells: the sheet read, and the rows' problems.
    void loadedRowsNameTheSheetAndTheirProblems_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        // The expected lists hold the first lines of the label. For this workbook they name the
        // sheet that was read and then the other visible one, which is not read.
        QTest::newRow("workbook with a hidden sheet")
            << "sheets.xlsx" << QStringList{"工作表: 数据", "其他可见的工作表 (不读取): 说明"};
        // The second line ends with a colon because the seven problems follow it. They are not
        // compared here; the count is enough to show that the rows were checked on loading.
        QTest::newRow("workbook with a hidden row") << "openpyxl-refused.xlsx"
                                                    << QStringList{"工作表: Sheet1", "表格有 7 个问题:"};
    }

    void loadedRowsNameTheSheetAndTheirProblems()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        const QString path = g.dir.filePath(file);
        QVERIFY(QFile::copy(QStringLiteral(XIEMA_TEST_DATA "/") + file, path));
        g.nextFile = path;
        QTest::mouseClick(Controls(f).loadCsvButton, Qt::LeftButton);
        // The problems belong in the label, so loading a table with faulty rows must not open a
        // message box as well.
        QVERIFY(g.shown.isEmpty());
        QVERIFY(Controls(f).planLabel->isVisibleTo(&f));
        const QStringList shown = Controls(f).planLabel->text().split(u'\n');
        // Only as many lines as the data row lists are compared, which leaves the label free to go
        // on with the separate problems.
        QCOMPARE(shown.first(lines.size()), lines);
    }

    void csvSeparatorIsShownWhenLoaded()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        const QString path = g.dir.filePath("rows.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header is split at semicolons and no setting tells the window so; it has to find the
        // separator itself. The columns are again in another order, and the account cell below
        // proves that they were split in the right places.
        file.write("account;password;phone;id\n1001;pw1;13800000001;501\n");
        // Closed explicitly because the file object is still alive when the window opens the path;
        // bytes left in its buffer would be missing from the table.
        file.close();
        g.nextFile = path;
        QTest::mouseClick(Controls(f).loadCsvButton, Qt::LeftButton);
        // The label is compared whole, so it must hold the separator line and nothing else: the
        // shared settings were typed in above, and these rows have no problem to list.
        QCOMPARE(Controls(f).planLabel->text(), QString("分隔符: 分号 ;"));
        QCOMPARE(Cell(f, 0, FleetRowsModel::AccountColumn), QString("1001"));
    }

    // A sheet of a hundred thousand radios loads in moments: the table is a model, not a widget per cell.
    void aHundredThousandRowsLoadWithoutFreezing()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        QByteArray csv = "account,password,phone,id\n";
        // Accounts, phones and ids all grow with n, so no two rows clash: n = 0 gives acc0,
        // 13800000000 and 1000000, n = 99999 gives acc99999, 13800099999 and 1099999. The phone
        // needs the LL suffix because it does not fit in 32 bits.
        for (int n = 0; n < 100000; ++n)
            csv += QByteArray("acc") + QByteArray::number(n) + ",pw," + QByteArray::number(13800000000LL + n) + ','
                   + QByteArray::number(1000000 + n) + '\n';
        QElapsedTimer clock;
        clock.start();
        g.loadRows(f, csv);
        // Loading may leave layout and painting queued in the event loop. Running the queue before
        // the clock is read counts that work in the time too.
        QCoreApplication::processEvents();
        const qint64 ms = clock.elapsed();
        QCOMPARE(Controls(f).rowsModel->rowCount(), 100000);
        // The limit is wide so that a slow machine passes. It is there to catch work per row that
        // grows out of hand, and the measured time is logged below for comparison.
        QVERIFY2(ms < 10000, qPrintable(QString("loading took %1 ms").arg(ms)));
        qInfo("100000 rows loaded and shown in %lld ms", ms);
    }

    void malformedPlanShowsEveryProblemAndSendsNothing_data()
    {
        QTest::addColumn<QString>("lastOctet");
        // An empty table means that loadRows is not called at all, which is not the same as
        // loading an empty file.
        QTest::addColumn<QByteArray>("csv"); // empty: none loaded
        QTest::addColumn<bool>("reportIsFolder");
        QTest::addColumn<bool>("portChosen");
        QTest::addColumn<QStringList>("expected");
        // One sound row, used where the problem lies elsewhere, so the expected text can come from
        // nothing but the setting under test.
        const QByteArray good = "account,password,phone,id\nacc1,pw1,13800000001,1001\n";
        QTest::newRow("octet out of range") << "256" << good << false << true << QStringList{"IP地址第4段"};
        QTest::newRow("rows: unknown column") << "1" << QByteArray("acount,password,phone,id\na,b,1,2\n") << false
                                              << true << QStringList{"fleet.csv: 第 1 行, acount: 未知的列 acount"};
        QTest::newRow("rows: account twice, id empty")
            << "1" << QByteArray("account,password,phone,id\nacc1,pw,1,11\nacc1,pw,1,\n") << false << true
            << QStringList{"fleet.csv: 第 3 行, account:", "fleet.csv: 第 3 行, id:"};
        QTest::newRow("report is a folder") << "1" << good << true << true << QStringList{"是文件夹"};
        QTest::newRow("no port, no CSV") << "1" << QByteArray() << false << false
                                         << QStringList{"请选择至少一个通讯端口", "请先载入表格"};
        // Four problems from four places, the address, the rows, the report path and the ports,
        // must stand in the same message. Checking may not stop at the first source that fails.
        QTest::newRow("all at once") << "999" << QByteArray("account,password,phone,id\nacc1,pw,1,11\nacc1,pw,1,12\n")
                                     << true << false
                                     << QStringList{"IP地址第4段", "fleet.csv: 第 3 行, account:", "是文件夹", "请选择至少一个通讯端口"};
    }

    void malformedPlanShowsEveryProblemAndSendsNothing()
    {
        QFETCH(QString, lastOctet);
        QFETCH(QByteArray, csv);
        QFETCH(bool, reportIsFolder);
        QFETCH(bool, portChosen);
        QFETCH(QStringList, expected);
        // Whichever way the run is started, the plan is checked whole first.
        for (const QString &how : QStringList{"全部开始", "lane", "自动"}) {
            FleetFixture g;
            FleetWindow &f = g.openFleetWindow();
            g.typeSharedSettings(f);
            // Replaces the valid last octet that the helper typed. It is set with setText, so 256
            // and 999 are in the field whatever the key rules would do, and the plan check has to
            // catch them.
            Controls(f).shared.ipEdits[3]->setText(lastOctet);
            if (!csv.isEmpty())
                g.loadRows(f, csv);
            if (reportIsFolder) {
                QDir().mkpath(g.dir.filePath("folder"));
                Controls(f).reportEdit->setText(g.dir.filePath("folder"));
            }
            f.setPortChosen(g.portName(), portChosen);
            g.radio->ClearFrames();
            // Loading the rows may itself have shown something. Clearing here makes the count
            // below speak of the start alone.
            g.shown.clear();
            // A lane's button exists only once its port is chosen. In the rows without a port
            // there is no lane to click, so startLane(0) is called directly, and it has to cope
            // with a lane that is not there and report the plan's problems.
            if (how == QLatin1String("全部开始"))
                QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
            else if (how == QLatin1String("自动"))
                QTest::mouseClick(Controls(f).automaticCheck, Qt::LeftButton);
            else if (portChosen)
                QTest::mouseClick(Controls(f).lanesTable->cellWidget(0, FleetWindow::StartColumn), Qt::LeftButton);
            else
                f.startLane(0);
            // One message for all problems together; a box for each would make the operator click
            // through them.
            QCOMPARE(g.shown.size(), 1);
            for (const QString &problem : expected)
                QVERIFY2(g.texts()[0].contains(problem), qPrintable(how + ": " + g.texts()[0]));
            // No run object may exist after a refused plan, and the 自动 box must have gone back to
            // unticked, or the window would look as if it were working.
            QVERIFY(f.run() == nullptr);
            QVERIFY(!Controls(f).automaticCheck->isChecked());
            // Events run for 200 ms more so that a lane started by mistake would have time to
            // send. Checking at once could miss it.
            QTest::qWait(200);
            QVERIFY(g.radio->Frames().isEmpty());
            // The report is created by a run, so a refused plan must leave none behind, not even
            // an empty file.
            QVERIFY(!QFile::exists(g.dir.filePath(QString::fromUtf8("fleet-报告.csv"))));
        }
    }

    void rowsOnTwoLanesEndDoneEachRadioHoldingItsRow()
    {
        FleetFixture g;
        VirtualRadio second(g.dir.path(), "radio2");
        QVERIFY(second.Start());
        g.radio->Erase();
        second.Erase();
        FleetWindow &f = g.openFleetWindow();
        // The second port has to be in the list before it can be chosen, and the window finds
        // ports on its own time.
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        f.setPortChosen(QFileInfo(second.PortPath()).fileName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        // The click returns as soon as the lanes have started, so the checks up to the wait below
        // see the window while it is writing.
        QVERIFY(f.run());
        QCOMPARE(Controls(f).lanesTable->rowCount(), 2);
        // The window keeps working while the lanes write.
        QVERIFY(!Controls(f).loadCsvButton->isEnabled() && Controls(f).stopButton->isEnabled());
        // The totals are compared as a whole, so no row may be left waiting or failed. Both rows
        // have 60 seconds together because the lanes work at the same time.
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).totalsLabel->text(), QString("共 2 台: 待写 0, 写入中 0, 成功 2, 失败 0"),
                                  60000);
        // The last row can be counted as done a little before its lane comes to rest, so the end
        // of the run is waited for separately. Load is enabled again, and the ports are read
        // below, only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 10000);
        QCOMPARE(Status(f, 0), QString("成功"));
        QCOMPARE(Status(f, 1), QString("成功"));
        for (int lane = 0; lane < 2; ++lane)
            QVERIFY2(Controls(f).lanesTable->item(lane, FleetWindow::StateColumn)->text().startsWith("成功"),
                     qPrintable(Controls(f).lanesTable->item(lane, FleetWindow::StateColumn)->text()));
        QVERIFY(Controls(f).loadCsvButton->isEnabled());
        // Each radio holds the row its lane wrote, and the two rows went to different radios.
        QStringList accounts;
        // Which lane takes which row is not fixed. The run is asked for the port of each row, and
        // the radio on that port is compared with that row, so either pairing passes.
        for (int row = 0; row < 2; ++row) {
            const RadioBackup held = ReadRadio(f.run()->rowPort(row));
            QVERIFY(held.main && held.gps);
            QCOMPARE(held.main->account, f.run()->job(row).account);
            QCOMPARE(held.main->ip, (std::array<QString, 4>{"10", "0", "0", "1"}));
            QVERIFY(held.main->phoneOn);
            QCOMPARE(held.gps->id, f.run()->job(row).terminalId);
            QCOMPARE(held.gps->address, QString("gps.example.com"));
            // What is gathered here is the port each row was written on. If they differ, one radio
            // did not receive both rows.
            accounts << f.run()->rowPort(row);
        }
        QVERIFY(accounts[0] != accounts[1]);
        QVERIFY(QFile::exists(Controls(f).reportEdit->text()));
        // A second start finds nothing left: the report lists both as done.
        g.radio->ClearFrames();
        g.shown.clear();
        // The lanes are idle again and the ports still chosen, so nothing but the finished rows
        // can stop this start. The message comes without one frame being sent.
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QCOMPARE(g.texts(), QStringList{"没有待写的对讲机"});
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // 开始 and 全部开始 read the radio first: one still holding its row is not written again, its
    // lane says so, and no row is spent on it.
    void startOnARadioThatHoldsItsRowWritesNothing()
    {
        FleetFixture g;
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        // Both conditions are needed: the row turns to 成功 while its lane may still be finishing,
        // and the next click should meet an idle window.
        QTRY_VERIFY_WITH_TIMEOUT(Status(f, 0) == "成功" && !f.busy(), 30000);
        QCOMPARE(Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text(), QString("成功: acc1 — 请换下一台"));
        // Kept to show that the two starts below change nothing in the radio; the row it holds was
        // written by the run just ended.
        const QByteArray held = g.radio->Memory();

        // The lane's own button and the button for all lanes are tried in turn on the same radio,
        // with the frames cleared before each, so one cannot hide what the other sent.
        for (const QString &how : {QString("开始"), QString("全部开始")}) {
            g.radio->ClearFrames();
            if (how == QLatin1String("开始"))
                QTest::mouseClick(
                    qobject_cast<QPushButton *>(Controls(f).lanesTable->cellWidget(0, FleetWindow::StartColumn)),
                    Qt::LeftButton);
            else
                QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
            QVERIFY2(Controls(f)
                         .lanesTable->item(0, FleetWindow::StateColumn)
                         ->text()
                         .startsWith("这台对讲机已写过,请换下一台"),
                     qPrintable(how));
            // The second row is still waiting, so there was a row the radio could have been given
            // by mistake. It must not be used up by a radio that already has one.
            QCOMPARE(Status(f, 1), QString("待写"));
            QCOMPARE(Controls(f).totalsLabel->text(), QString("共 2 台: 待写 1, 写入中 0, 成功 1, 失败 0"));
            // Frames do arrive, since the radio is read to see what it holds, so the list cannot
            // simply be empty. Write frames are picked out by a W and a zero byte; the length 2 is
            // given because the zero would otherwise end the string.
            for (const QByteArray &frame : g.radio->Frames())
                QVERIFY(!frame.startsWith(QByteArray("W\0", 2)));
            QCOMPARE(g.radio->Memory(), held);
        }
    }

    // A radio with part of a row (its account alone) takes no row: its lane names the row, and
    // the lane's button, now 重写第 N 行, writes that same row on it.
    void aRadioWithPartOfARowIsWrittenAgainOnlyWhenAsked()
    {
        FleetFixture g;
        g.radio->Erase();
        QByteArray memory = g.radio->Memory();
        // Five bytes at 0x20 to 0x24 hold the account as its length, 4, and then its letters. The
        // literal is in two pieces because a, c and 2 are hex digits: written as one string, they
        // would be read as part of the \x escape.
        memory.replace(0x20, 5, QByteArray("\x04" "acc2", 5));
        g.radio->SetMemory(memory);
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
        // Reads the cell anew on each call, since the text changes as the lane goes on.
        const auto lane = [&] { return Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text(); };
        QVERIFY2(lane().startsWith(QString::fromUtf8("这台对讲机有第 3 行的一部分: 请检查后再写")), qPrintable(lane()));
        QCOMPARE(Status(f, 0), QString("待写"));
        QCOMPARE(Status(f, 1), QString("待写"));
        auto *button = qobject_cast<QPushButton *>(Controls(f).lanesTable->cellWidget(0, FleetWindow::StartColumn));
        // The button's new text may come a moment after the lane goes idle, so it is waited for
        // and not read once.
        QTRY_COMPARE(button->text(), QString::fromUtf8("重写第 3 行"));
        QVERIFY(button->isEnabled());
        for (const QByteArray &frame : g.radio->Frames())
            QVERIFY(!frame.startsWith(QByteArray("W\0", 2)));

        QTest::mouseClick(button, Qt::LeftButton);
        // The row with index 1 is done while row 0 still waits, which shows that the button wrote
        // the row it named and not the next in order.
        QTRY_VERIFY_WITH_TIMEOUT(Status(f, 1) == "成功" && !f.busy(), 30000);
        QCOMPARE(Status(f, 0), QString("待写"));
        QCOMPARE(g.radio->Memory().mid(0x20, 5), QByteArray("\x04" "acc2", 5));
        // The offer to rewrite ends with the row it was for; the button goes back to its usual
        // text and its usual meaning.
        QCOMPARE(button->text(), QString::fromUtf8("开始"));
    }

    // A row an earlier run left "being written" shows the radio to check; the window asks before
    // writing it again, and a no keeps it back.
    void aRowLeftWritingIsShownAndAskedAbout()
    {
        FleetFixture g;
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\n");
        f.setPortChosen(g.portName(), true);
        // This line plays an earlier run that noted the start of a write and stopped before noting
        // its end. It is appended after the rows are loaded, because loading is what sets the
        // report's path.
        FleetReportLine writing;
        writing.time = QDateTime::currentDateTime();
        writing.account = "acc1";
        writing.id = "1001";
        writing.writing = true;
        writing.note = "writing on ttyUSB5";
        QVERIFY(AppendReportLine(Controls(f).reportEdit->text(), writing));
        g.answer = false;
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QCOMPARE(g.questions.size(), 1);
        // The note from the report line is shown in the status, so the operator learns which port
        // the radio in doubt was on.
        QVERIFY2(Status(f, 0).startsWith("待写: 上次写入中断,请检查那台对讲机") && Status(f, 0).contains("ttyUSB5"),
                 qPrintable(Status(f, 0)));
        // A full second is given for a lane to start wrongly before the frames are checked. The
        // row stays counted as waiting, so a no does not mark it as failed.
        QTest::qWait(1000);
        QVERIFY(g.radio->Frames().isEmpty());
        QCOMPARE(Controls(f).totalsLabel->text(), QString("共 1 台: 待写 1, 写入中 0, 成功 0, 失败 0"));
    }

    // A shared job named in the window: a row another bench holds is passed by and listed with
    // its bench, the next row is written; without a server in the settings nothing starts.
    void aSharedJobPassesRowsHeldElsewhere()
    {
        // Without a PostgreSQL installation the test is skipped with the reason, so a machine that
        // lacks one does not count as a failure.
        if (!PostgresServer::available())
            QSKIP(qPrintable(PostgresServer::absence()));
        PostgresServer server;
        QString error;
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        FleetFixture g;
        g.radio->Erase();
        // Used on two windows, one before the restart and one after, so that the server setting is
        // the one thing that differs between them.
        const auto prepare = [&g](FleetWindow &window) {
            g.typeSharedSettings(window);
            g.loadRows(window, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
            window.setPortChosen(g.portName(), true);
            Controls(window).sharedJobEdit->setText("window-job");
        };
        FleetWindow &without = g.openFleetWindow();
        prepare(without);
        QTest::mouseClick(Controls(without).startAllButton, Qt::LeftButton);
        QCOMPARE(g.shown.size(), 1);
        // The message has to name the setting that is missing. No frame was sent, so a job without
        // a server does not quietly go on as a local run.
        QVERIFY2(g.shown.first().text.contains("[records] database="), qPrintable(g.shown.first().text));
        QVERIFY(g.radio->Frames().isEmpty());

        // The server named in the settings the program starts with next.
        g.configuration.server.database = server.url();
        g.configuration.server.passwordFile = server.passwordFile();
        g.configuration.bench = QStringLiteral("window-bench");
        g.restart();
        FleetWindow &f = g.openFleetWindow();
        prepare(f);
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        // A second connection to the same server plays another bench. It claims the first row
        // before the window starts, under a key made from the row's account and id.
        PgSharedJobStore store(*address);
        QCOMPARE(store.claim("window-job", FleetRowKey("acc1", "1001"), "bench-x", "writing on ttyUSB9", &error),
                 ClaimAnswer::Claimed);
        g.shown.clear();
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        // Success is expected on row index 1: the run must go past the row it could not claim and
        // give this radio the next one.
        QTRY_VERIFY_WITH_TIMEOUT(Status(f, 1) == "成功" && !f.busy(), 60000);
        // The status names the bench and quotes its note, but the frame around them is in the
        // window's own language, so the English "held by" must not show through.
        QVERIFY2(Status(f, 0).contains("bench-x 占用 (writing on ttyUSB9)") && !Status(f, 0).contains("held by"),
                 qPrintable(Status(f, 0)));
        QVERIFY(Controls(f).heldRowsLabel->isVisible());
        // The label gives the operator the row, the bench that holds it and the command that would
        // release it, with this job's name filled in.
        QVERIFY2(Controls(f).heldRowsLabel->text().contains("acc1 1001")
                     && Controls(f).heldRowsLabel->text().contains("bench-x")
                     && Controls(f).heldRowsLabel->text().contains("jobs window-job --release"),
                 qPrintable(Controls(f).heldRowsLabel->text()));
        QCOMPARE(ReadRadio(g.port()).main->account, QString("acc2"));
        // The server is asked as well as the window, because other benches go by what it says: a
        // row not marked done there could be written a second time.
        QCOMPARE(store.state("window-job", FleetRowKey("acc2", "1002"), nullptr, &error), SharedRowState::Done);
    }

    // Rows another bench holds, released from the window by the radio on a lane's port: a radio
    // that does not answer leaves the row held; one holding the row whole makes it done, and it is
    // never written again; an erased one frees it, and the next run writes it. No frame writes.
    void aHeldRowIsReleasedByTheRadioOnALanePort()
    {
        if (!PostgresServer::available())
            QSKIP(qPrintable(PostgresServer::absence()));
        PostgresServer server;
        const auto serverStarted = server.start();
        QVERIFY2(serverStarted, qPrintable(serverStarted.why()));
        QString error;
        FleetFixture g;
        g.configuration.server.database = server.url();
        g.configuration.server.passwordFile = server.passwordFile();
        g.configuration.bench = QStringLiteral("window-bench");
        g.restart();
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        Controls(f).sharedJobEdit->setText("release-job");
        // The address is the one the window uses, so the claims made below through this store are
        // the ones its run meets.
        auto address = ParseServerUrl(server.url());
        address->passwordFile = server.passwordFile();
        PgSharedJobStore store(*address);
        for (const auto &[account, id] : {std::pair{"acc1", "1001"}, std::pair{"acc2", "1002"}})
            QCOMPARE(store.claim("release-job", FleetRowKey(account, id), "bench-x", QStringLiteral("正在 COM7 上写入"),
                                 &error),
                     ClaimAnswer::Claimed);
        // Every row held elsewhere: the run passes them by and lists them to release.
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        // The run has to exist, be idle and list both rows. Waiting for idle alone could pass
        // before the rows were known to be held.
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy() && f.run() && f.run()->heldElsewhere().size() == 2, 60000);
        QVERIFY(Controls(f).releaseBar->isVisible());
        QCOMPARE(Controls(f).heldRowBox->count(), 2);
        QCOMPARE(Controls(f).releasePortBox->currentText(), g.portName());

        // Memory that holds the acc1 row in full, together with the shared settings typed by the
        // helper. The two must agree: if the helper's address, phone or GPS values change, this
        // image has to change with them, or the radio would no longer hold the whole row.
        const QByteArray whole = MemoryImage()
                                     .dealer()
                                     .main("10.0.0.1", "acc1", "pw1", true)
                                     .gps("gps.example.com", "9000", "13800000001", "1001");
        RadioFaults silent;
        silent.silent = true;
        // One attempt to release a row: what the radio holds, whether it answers, the state
        // expected on the server afterwards and the words the window should use.
        struct Case {
            QString account;
            QByteArray memory; // empty: an erased radio
            RadioFaults faults;
            SharedRowState after;
            QString said;
        };
        // The order matters. The silent radio leaves acc1 held, so the second case can choose it
        // again; that one marks it done and the third frees acc2, after which no held row is left.
        const QList<Case> cases{
            {"acc1", whole, silent, SharedRowState::Held, QStringLiteral("该行仍被占用")},
            {"acc1", whole, {}, SharedRowState::Done, QStringLiteral("对讲机保存整行: 该行已完成")},
            {"acc2", {}, {}, SharedRowState::Free, QStringLiteral("对讲机没有该行的内容: 该行已释放")},
        };
        for (const Case &k : cases) {
            g.radio->Erase();
            if (!k.memory.isEmpty())
                g.radio->SetMemory(k.memory);
            g.radio->SetFaults(k.faults);
            g.radio->ClearFrames();
            // Rows leave the box as they are released, so positions shift; the row is found by its
            // account each time.
            const int choice = Controls(f).heldRowBox->findText(k.account, Qt::MatchContains);
            QVERIFY2(choice >= 0, qPrintable(k.account));
            Controls(f).heldRowBox->setCurrentIndex(choice);
            g.shown.clear();
            QTest::mouseClick(Controls(f).releaseButton, Qt::LeftButton);
            QCOMPARE(g.shown.size(), 1);
            const QString said = g.shown.first().text;
            // The message speaks about a radio's content, so it is checked for the row passwords
            // and the dealer password too.
            QVERIFY2(said.contains(k.said) && !said.contains("pw1") && !said.contains("pw2") && !said.contains(DealerPassword),
                     qPrintable(said));
            QVERIFY2(!said.contains("(the "), qPrintable(said));
            const QList<QByteArray> frames = g.radio->Frames();
            // Frames are allowed, since the radio is read to decide, but none may write. Releasing
            // a row must not change the radio it is judged by.
            QVERIFY(std::none_of(frames.begin(), frames.end(),
                                 [](const QByteArray &frame) { return frame.startsWith(QByteArray("W\0", 2)); }));
            HeldRow holder;
            const QString key = FleetRowKey(k.account, k.account == "acc1" ? "1001" : "1002");
            QCOMPARE(store.state("release-job", key, &holder, &error), k.after);
            // A row finished this way is recorded for the bench that checked the radio,
            // window-bench, and no longer for bench-x, which had claimed it.
            if (k.after == SharedRowState::Done)
                QCOMPARE(holder.bench, QString("window-bench"));
        }
        // The faults are cleared before the run further down, which has to talk to the radio
        // normally.
        g.radio->SetFaults({});
        QCOMPARE(Controls(f).heldRowBox->count(), 0);
        QVERIFY(!Controls(f).releaseBar->isVisible());
        QVERIFY(!Controls(f).heldRowsLabel->isVisible());
        // The store is asked for up to 1000 records and then narrowed to this job, since others
        // may be in it. Of the three attempts only the one that found the whole row leaves a
        // record; the silent radio and the erased one leave none.
        const auto records = g.keeper->store().find({}, 0, 1000);
        QVERIFY2(records, qPrintable(records.why()));
        QStringList released;
        for (const RadioRecord &r : *records)
            if (r.job == "release-job")
                released << QStringLiteral("%1 %2").arg(r.account, r.done ? "done" : "not done");
        QCOMPARE(released, QStringList{"acc1 done"});

        // The next run writes the freed row on an erased radio, and the released one never.
        g.radio->Erase();
        g.radio->ClearFrames();
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Status(f, 1) == "成功" && !f.busy(), 60000);
        QCOMPARE(ReadRadio(g.port()).main->account, QString("acc2"));
        // Row 0 counts as done without this run having written it, which is what rowElsewhere
        // tells. The totals keep the two apart: 成功 1 for the row written here and 已写 1 for the row
        // finished by its release.
        QVERIFY(f.run()->rowStatus(0) == RowStatus::Done && f.run()->rowElsewhere(0));
        QVERIFY2(Controls(f).totalsLabel->text().contains("成功 1") && Controls(f).totalsLabel->text().contains("已写 1"),
                 qPrintable(Controls(f).totalsLabel->text()));
        QCOMPARE(store.state("release-job", FleetRowKey("acc2", "1002"), nullptr, &error), SharedRowState::Done);
    }

    // A report another run holds (here: a batch of this process) is refused before any frame.
    void aReportInUseIsRefused()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\n");
        f.setPortChosen(g.portName(), true);
        // A second lock on the same path stands for another batch. It is taken in this very
        // process, so the lock has to keep out a second holder even there.
        ReportLock other(Controls(f).reportEdit->text());
        QVERIFY(other.lock(nullptr));
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QCOMPARE(g.shown.size(), 1);
        QVERIFY2(g.texts().first().contains("报告正被另一次批量写码使用") && g.texts().first().contains("pid"),
                 qPrintable(g.texts().first()));
        QVERIFY(!f.busy());
        // Half a second is left for frames to appear, since the message alone would not prove that
        // no lane had started.
        QTest::qWait(500);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // Closing the window ends its run's hold on the report, so a command-line batch on it can
    // start; opened again, the window still shows what the run did, and a new start takes the
    // report again. A new rows file clears the lanes' words about the last run.
    void closingFreesTheReportAndANewRowsFileClearsTheLanes()
    {
        FleetFixture g;
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        // One port and two rows: the start writes one radio and comes to rest, leaving the second
        // row for the run after the window is opened again.
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
        QCOMPARE(Status(f, 0), QString("成功"));
        const QString report = Controls(f).reportEdit->text();
        const QString laneText = Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text();
        {
            // Each attempt on the lock has a block of its own, so that a lock which was obtained
            // is released before the next step. The window is idle here and still keeps the
            // report, because its run lasts beyond the last radio.
            ReportLock batch(report);
            QVERIFY(!batch.lock(nullptr)); // the open window's run holds it
        }
        QVERIFY(f.close());
        {
            ReportLock batch(report);
            QString holder;
            // Closing must have given up the report at once, with no waiting. If it did not, the
            // name of the holder is printed.
            QVERIFY2(batch.lock(&holder), qPrintable(holder));
        }
        QTest::mouseClick(Controls(g.mainWindow()).fleetButton, Qt::LeftButton);
        // The same window object comes back, not a new one, which is why the row states and the
        // lane's text are still there to compare.
        QCOMPARE(g.mainWindow().fleetWindow(), &f);
        QVERIFY(f.isVisible());
        QCOMPARE(Status(f, 0), QString("成功"));
        QCOMPARE(Status(f, 1), QString("待写"));
        QCOMPARE(Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text(), laneText);
        // The next radio: a new run, holding the report again.
        g.radio->Erase();
        // The radio was erased first so that it stands for the next one. Left as it was, it would
        // still hold acc1 and be passed over instead of taking the second row.
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        {
            ReportLock batch(report);
            // Checked straight after the click, while the lane is still writing: the new run must
            // hold the report from its start.
            QVERIFY(!batch.lock(nullptr));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
        QCOMPARE(Status(f, 1), QString("成功"));

        // Another rows file: the lanes no longer speak of the last run's radios.
        const QString other = g.dir.filePath("next.csv");
        WriteFile(other, "account,password,phone,id\nacc9,pw9,13800000009,1009\n");
        // Loaded by path without the file dialog. The port is still chosen, so its lane remains,
        // but its text goes back to the starting one because the old words spoke of rows that are
        // no longer in the table.
        QVERIFY(f.loadCsvFrom(other));
        QCOMPARE(Controls(f).lanesTable->rowCount(), 1);
        QCOMPARE(Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text(), QString("未开始"));
    }

    // Ticking 自动 starts the lanes at once: its text says so.
    void theAutomaticBoxSaysItStarts()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        QVERIFY2(Controls(f).automaticCheck->text().contains(QString::fromUtf8("开始")),
                 qPrintable(Controls(f).automaticCheck->text()));
    }

    // 自动 with 快速模式: the radio just written is asked to be taken off, and the next one, put on
    // 0.3 s after it was taken off the cable that stays plugged in, is written at once.
    void aQuickSwapInAutomaticFastMode()
    {
        FleetFixture g;
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        QVERIFY(!Controls(f).fastCheck->isChecked()); // the fixed waits, unless xiema.ini says otherwise
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        // Fast mode is ticked first, because ticking 自动 starts the lanes at once.
        QTest::mouseClick(Controls(f).fastCheck, Qt::LeftButton);
        QTest::mouseClick(Controls(f).automaticCheck, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("成功"), 30000);
        // The row can be done before the lane asks for the radio to be removed, so that text is
        // waited for. Taking the radio off earlier would test something else.
        QTRY_VERIFY(Controls(f).lanesTable->item(0, FleetWindow::StateColumn)->text().contains("请取下这台对讲机"));

        // The radio leaves the cable while its port stays, so the window sees no port go. It has
        // to notice from the radio's silence that a swap took place within 300 ms.
        g.radio->TakeOff();
        QTest::qWait(300);
        g.radio->PutOn();
        QElapsedTimer clock;
        clock.start();
        const auto written = [&] {
            const QList<QByteArray> frames = g.radio->Frames();
            return std::any_of(frames.begin(), frames.end(), [](const QByteArray &b) { return b.startsWith(QByteArray("W\0", 2)); });
        };
        while (!written() && clock.elapsed() < 20000)
            QTest::qWait(5);
        QVERIFY2(clock.elapsed() < 1500 + 100 + 1000, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 1), QString("成功"), 30000);
        QCOMPARE(g.radio->Memory().mid(0x20, 5), QByteArray("\x04" "acc2"));
    }

    // 扫码 by hand, two lanes, rows that carry numbers: each scan starts the lane the status line
    // names, and each radio gets the row of its own number, whatever the order of the scans. A
    // number unsound or not in the rows starts nothing.
    void scansByHandPickEachRadiosRow()
    {
        FleetFixture g;
        VirtualRadio second(g.dir.path(), "radio2");
        QVERIFY(second.Start());
        g.radio->Erase();
        second.Erase();
        FleetWindow &f = g.openFleetWindow();
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        g.typeSharedSettings(f);
        // The records of earlier runs of this test hold their numbers: each run has its own.
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString first = "W1-" + stamp, secondNumber = "W2-" + stamp;
        // The 机身号 column ties a row to one radio. Each scan must then find its own row, where rows
        // without the column are handed out in order.
        g.loadRows(f, ("account,password,phone,id,机身号\nacc1,pw1,13800000001,1001," + first
                       + "\nacc2,pw2,13800000002,1002," + secondNumber + "\n")
                          .toUtf8());
        f.setPortChosen(g.portName(), true);
        f.setPortChosen(QFileInfo(second.PortPath()).fileName(), true);
        // These three widgets are looked up by object name, so renaming them in the window breaks
        // the lookup; the null check then fails the test before they are used.
        auto *scanCheck = f.findChild<QCheckBox *>("scanCheck");
        auto *scanEdit = f.findChild<QLineEdit *>("scanEdit");
        auto *scanLabel = f.findChild<QLabel *>("scanLabel");
        QVERIFY(scanCheck && scanEdit && scanLabel);
        // The number's row shows only while scanning: the window keeps its layout otherwise.
        QVERIFY(scanEdit->isHidden() && scanLabel->isHidden());
        QTest::mouseClick(scanCheck, Qt::LeftButton);
        QVERIFY(!scanEdit->isHidden() && !scanLabel->isHidden());
        QCOMPARE(scanLabel->text(), QStringLiteral("扫码给 %1").arg(g.portName()));
        // A scanner types like a keyboard and ends with Return, so the number goes in as key
        // presses followed by that key.
        const auto scan = [&](const QString &text) {
            QTest::keyClicks(scanEdit, text);
            QTest::keyClick(scanEdit, Qt::Key_Return);
        };
        // Five characters are refused for their length, before the rows are searched. The number
        // after it has an acceptable form but no row, and gets a different reason.
        scan("12345");
        QVERIFY2(scanLabel->text().contains(QStringLiteral("有 5 个字符")), qPrintable(scanLabel->text()));
        scan("A1000099999999");
        QVERIFY2(scanLabel->text().contains(QStringLiteral("不在表格中")), qPrintable(scanLabel->text()));
        QVERIFY(g.radio->Frames().isEmpty() && second.Frames().isEmpty());
        // The second row's number is scanned first, in lower case, while the label names the first
        // port. It has to match its row whatever the case, and the row goes to the lane that was
        // named. The label then moves on to radio2.
        scan(secondNumber.toLower());
        QTRY_COMPARE_WITH_TIMEOUT(scanLabel->text(), QStringLiteral("扫码给 radio2"), 5000);
        scan(first);
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).totalsLabel->text(), QString("共 2 台: 待写 0, 写入中 0, 成功 2, 失败 0"),
                                  60000);
        // The scans came in reverse order, so the radio on the first port holds acc2 and the other
        // one acc1. Rows dealt out in table order would give the opposite.
        QCOMPARE(g.radio->Memory().mid(0x20, 5), QByteArray("\x04" "acc2"));
        QCOMPARE(second.Memory().mid(0x20, 5), QByteArray("\x04" "acc1"));
        QVERIFY(g.shown.isEmpty());
        const QList<ReportRecord> done = DoneLines(Controls(f).reportEdit->text());
        QCOMPARE(done.size(), 2);
        // The report has to carry each number in the form the table gives it, so the one scanned
        // in lower case is compared with its original spelling.
        for (const ReportRecord &line : done)
            QCOMPARE(line.serial, line.account == "acc1" ? first : secondNumber);
        // The number is written now: scanned again, it is refused before any frame.
        g.radio->ClearFrames();
        scan(first);
        QVERIFY2(scanLabel->text().contains(QStringLiteral("已写过")), qPrintable(scanLabel->text()));
        // However long the reason, the box keeps room for what the scanner types.
        QTRY_VERIFY2(scanEdit->width() >= scanEdit->fontMetrics().horizontalAdvance(QString(20, u'0')),
                     qPrintable(QString::number(scanEdit->width())));
        QTest::qWait(300);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // 扫码 in automatic mode: a radio on the cable waits for its number; the scan belongs to it.
    void anAutomaticLaneWaitsForTheScan()
    {
        FleetFixture g;
        g.radio->Erase();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        auto *scanEdit = f.findChild<QLineEdit *>("scanEdit");
        // Scanning is switched on before 自动, since ticking 自动 starts the lanes; the other way
        // round, a radio could be written without its number.
        QTest::mouseClick(f.findChild<QCheckBox *>("scanCheck"), Qt::LeftButton);
        QTest::mouseClick(Controls(f).automaticCheck, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        QTRY_VERIFY2_WITH_TIMEOUT(f.run()->laneText(0).contains(QStringLiteral("请扫码")), qPrintable(f.run()->laneText(0) + QString::number(int(f.run()->laneState(0)))), 10000);
        QCOMPARE(f.findChild<QLabel *>("scanLabel")->text(), QStringLiteral("扫码给 %1").arg(g.portName()));
        // The radio is on the cable and a row is waiting, so nothing but the missing scan holds
        // the lane back. After 1.5 seconds it still must not have written.
        QTest::qWait(1500);
        // Looks for write frames alone, since the lane may read the radio while it waits.
        const auto written = [&] {
            const QList<QByteArray> frames = g.radio->Frames();
            return std::any_of(frames.begin(), frames.end(), [](const QByteArray &b) { return b.startsWith(QByteArray("W\0", 2)); });
        };
        QVERIFY(!written());
        const QString number = "AUTO-" + QString::number(QDateTime::currentMSecsSinceEpoch());
        QTest::keyClicks(scanEdit, number);
        QTest::keyClick(scanEdit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("成功"), 30000);
        // These rows have no number column, so the next waiting row is used and the scanned number
        // is stored in it.
        QCOMPARE(f.run()->job(0).serial, number);
        QCOMPARE(Status(f, 1), QString("待写"));
        // An automatic lane goes on to wait for the next radio and would stay busy, so it is
        // stopped and given time to end before the fixture goes.
        QTest::mouseClick(Controls(f).stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 20000);
    }

    // Two automatic lanes: the scan goes to the lane whose radio is on its cable waiting for its
    // number, not to one whose next radio is not there yet.
    void anAutomaticScanGoesToTheRadioThatWaits()
    {
        FleetFixture g;
        VirtualRadio second(g.dir.path(), "radio2");
        QVERIFY(second.Start());
        // The first radio is off its cable before the window opens, although its port is there.
        // The two lanes therefore differ only in whether a radio answers.
        g.radio->TakeOff();
        second.Erase();
        FleetWindow &f = g.openFleetWindow();
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portList->count(), 2, 3000);
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        f.setPortChosen(QFileInfo(second.PortPath()).fileName(), true);
        auto *scanEdit = f.findChild<QLineEdit *>("scanEdit");
        auto *scanLabel = f.findChild<QLabel *>("scanLabel");
        QTest::mouseClick(f.findChild<QCheckBox *>("scanCheck"), Qt::LeftButton);
        QTest::mouseClick(Controls(f).automaticCheck, Qt::LeftButton);
        // The lane of radio2 is looked up by its port because the order of the lanes is not
        // assumed.
        const int waiting = QFileInfo(f.run()->lanePort(0)).fileName() == "radio2" ? 0 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(f.run()->laneState(waiting), LaneState::WaitingForScan, 10000);
        // The label must name the waiting radio's port even though the other port was chosen
        // first.
        QTRY_COMPARE_WITH_TIMEOUT(scanLabel->text(), QStringLiteral("扫码给 radio2"), 5000);
        QCOMPARE(Controls(f).lanesTable->item(waiting, FleetWindow::StateColumn)->text(), QStringLiteral("请扫码"));
        const QString number = "WAIT-" + QString::number(QDateTime::currentMSecsSinceEpoch());
        QTest::keyClicks(scanEdit, number);
        QTest::keyClick(scanEdit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(second.Memory().mid(0x20, 5), QByteArray("\x04" "acc1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("成功"), 30000);
        QCOMPARE(f.run()->job(0).serial, number);
        // The radio that was off its cable received nothing, so the scan did not reach its lane,
        // and the second row is still free for it.
        QVERIFY(g.radio->Frames().isEmpty());
        QCOMPARE(Status(f, 1), QString("待写"));
        QTest::mouseClick(Controls(f).stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 20000);
    }

    void stopWhileBusyEndsTheRadioInProgressAndStartsNoOther()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n"
                      "acc3,pw3,13800000003,1003\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).automaticCheck, Qt::LeftButton);
        QVERIFY2(g.shown.isEmpty(), qPrintable(g.texts().join('\n')));
        // Stopping has to meet a radio in the middle of its write, so the test waits for that
        // status first. The third row makes sure that there is more work the lane could wrongly go
        // on to.
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("写入中"), 20000);
        QTest::mouseClick(Controls(f).stopButton, Qt::LeftButton);
        // The button goes grey at once while the radio is still being finished, so a second click
        // cannot come in between.
        QVERIFY(!Controls(f).stopButton->isEnabled());
        QVERIFY(!Controls(f).automaticCheck->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
        // The radio in progress is brought to an end and its outcome is stated; either result is
        // accepted, but the row may not stay at 写入中.
        QVERIFY(Status(f, 0) == "成功" || Status(f, 0).startsWith("失败: "));
        // With the lane idle, the number of frames must not change for 1.5 seconds. Counting is
        // enough, since an automatic lane still at work would send more.
        const int frames = int(g.radio->Frames().size());
        QTest::qWait(1500);
        QCOMPARE(int(g.radio->Frames().size()), frames);
        QCOMPARE(Status(f, 1), QString("待写"));
        QCOMPARE(Status(f, 2), QString("待写"));
        QVERIFY(Controls(f).loadCsvButton->isEnabled());
    }

    void closeWhileBusyAsksThenClosesOnceTheRadiosEnd()
    {
        FleetFixture g;
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("写入中"), 20000);
        // No: it stays open and goes on writing.
        g.answer = false;
        // close() returns false when the window refuses to close. After a no, the run must also
        // not have been told to stop.
        QVERIFY(!f.close());
        QCOMPARE(g.questions, QStringList{"正在写码,确定要停止并关闭吗?"});
        QVERIFY(f.isVisible() && !f.run()->stopping());
        // Yes: it stops, and closes only once the radio in progress has ended.
        g.answer = true;
        // False again, but for another reason: the yes has asked the run to stop, and the window
        // puts its closing off until the radio is finished. Closing now would leave that radio
        // half written.
        QVERIFY(!f.close());
        QCOMPARE(g.questions.size(), 2);
        QVERIFY(f.isVisible());
        QVERIFY(f.run()->stopping());
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 30000);
        // By the time the window is gone its lanes are at rest, the radio in progress has a final
        // status and the second row was not begun.
        QVERIFY(!f.busy());
        QVERIFY(Status(f, 0) == "成功" || Status(f, 0).startsWith("失败: "));
        QCOMPARE(Status(f, 1), QString("待写"));
        // Closing when idle asks nothing.
        f.show();
        // The count of questions is still 2, so the earlier answer was not carried over and an
        // idle window closes at the first attempt.
        QVERIFY(f.close());
        QCOMPARE(g.questions.size(), 2);
    }

    // The fleet window belongs to the main window: closing the main window while radios are
    // written asks, and both close once the radios end, so no program is left without a window.
    void closingTheMainWindowWhileBusyClosesBothAfterTheRadios()
    {
        FleetFixture g;
        MainWindow &m = g.mainWindow();
        m.show();
        FleetWindow &f = g.openFleetWindow();
        g.typeSharedSettings(f);
        g.loadRows(f, "account,password,phone,id\nacc1,pw1,13800000001,1001\nacc2,pw2,13800000002,1002\n");
        f.setPortChosen(g.portName(), true);
        QTest::mouseClick(Controls(f).startAllButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Status(f, 0), QString("写入中"), 20000);
        g.answer = true;
        // The main window refuses to close for now, because the fleet window it owns is still
        // writing. The answer is yes, so both go later without another click.
        QVERIFY(!m.close());
        // One question for the two windows together; asking once for each would put the same
        // question twice.
        QCOMPARE(g.questions, QStringList{"正在写码,确定要停止并关闭吗?"});
        QVERIFY(m.isVisible() && f.isVisible());
        // Both conditions are in one wait because the order in which the two windows disappear is
        // not fixed by the test.
        QTRY_VERIFY_WITH_TIMEOUT(!m.isVisible() && !f.isVisible(), 30000);
        QVERIFY(!f.busy());
        QCOMPARE(Status(f, 1), QString("待写"));
    }
};

// QTEST_MAIN supplies main() with an application object, which the widgets need. The class with
// Q_OBJECT is defined in a source file and not a header, so the moc output has to be included
// after it.
QTEST_MAIN(FleetWindowTest)
#include "test_fleet_window.moc"
