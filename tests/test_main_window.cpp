// The main window: start-up, its small handlers, and the main settings write and read against
// the virtual radio.
#include "configuration/read_configuration.h"
#include "records/record_keeper.h"
#include "support/window_controls.h"
#include "link/frames.h"
#include "gui_fixture.h"
#include "ui/translations.h"
#include "radio/messages.h"
#include "radio/port_causes.h"
#include "link/ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace xiema;
using namespace xiema::test;

namespace {

// Runs the main window against a virtual radio and checks both what the operator sees and what
// reaches the radio. A typical test builds a GuiFixture, fills the controls, calls a handler such
// as writeSettings or readSettings, then compares the recorded message boxes, the radio's frames
// or memory, and the progress bar. The fixture answers the boxes itself and calls onMessage for
// them, so a test can look at the window while a message is up. The helpers at the top prepare
// radio memories and typed input; a MemoryImage with nothing set is an erased radio.
QByteArray Erased()
{
    return MemoryImage();
}

// A radio that holds these main settings and the dealer password 580937.
QByteArray MainMemory(const QByteArray &ip, const QByteArray &account, const QByteArray &password, char phone,
                      const QByteArray &dealer = "580937")
{
    return MemoryImage().main(ip, account, password, false).phoneByte(phone).dealer(dealer);
}

// ip must hold four entries, since each is indexed without a check. setText goes past any
// validator, so values that could not be typed get in too. Both dealer password fields stay as
// they are.
void Fill(MainWindow &f, const QStringList &ip, const QString &account, const QString &password, bool phoneOn)
{
    Controls(f).ipEdits[0]->setText(ip[0]);
    Controls(f).ipEdits[1]->setText(ip[1]);
    Controls(f).ipEdits[2]->setText(ip[2]);
    Controls(f).ipEdits[3]->setText(ip[3]);
    Controls(f).accountEdit->setText(account);
    Controls(f).accountPasswordEdit->setText(password);
    (phoneOn ? Controls(f).phoneOnButton : Controls(f).phoneOffButton)->setChecked(true);
}

// Lets data rows name a field by a string. An unknown name gives a null pointer, and the callers
// use the result at once, so row names must match these keys exactly.
QLineEdit *Field(MainWindow &f, const QString &name)
{
    const QMap<QString, QLineEdit *> fields{{"ip1", Controls(f).ipEdits[0]},
                                            {"ip2", Controls(f).ipEdits[1]},
                                            {"ip3", Controls(f).ipEdits[2]},
                                            {"ip4", Controls(f).ipEdits[3]},
                                            {"account", Controls(f).accountEdit},
                                            {"accountPassword", Controls(f).accountPasswordEdit},
                                            {"newDealerPassword", Controls(f).newDealerPasswordEdit},
                                            {"dealerPassword", Controls(f).dealerPasswordEdit}};
    return fields.value(name);
}

// The box is ticked before the handler is called, so that the handler finds the new state and
// enables the field; the text goes in last.
void SetNewDealerPassword(MainWindow &f, const QString &password)
{
    Controls(f).newDealerPasswordCheck->setChecked(true);
    f.toggleNewDealerPassword();
    Controls(f).newDealerPasswordEdit->setText(password);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The override is static and outlives the window. Left set, it would point later tests at a
    // file in a temporary directory that has been deleted.
    void init() { MainWindow::CaptionFileOverride.clear(); }

    void startsWithItsControlsInPlace()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        f.show();
        // The focus check further down needs an active window; without one, focusWidget could
        // return null.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(g.shown.isEmpty());
        QCOMPARE(f.windowTitle(), QString::fromUtf8("北京写码电子有限公司"));
        QCOMPARE(f.palette().color(QPalette::Window), QColor(91, 246, 60));
        QCOMPARE(Controls(f).titleLabel->text(), QString("CDMA对讲机写码软件"));
        QCOMPARE(Controls(f).titleLabel->font().pixelSize(), 35);
        QVERIFY(Controls(f).titleLabel->font().bold());
        for (QLineEdit *octet :
             {Controls(f).ipEdits[0], Controls(f).ipEdits[1], Controls(f).ipEdits[2], Controls(f).ipEdits[3]})
            QCOMPARE(octet->text(), QString("0"));
        QVERIFY(Controls(f).accountEdit->text().isEmpty() && Controls(f).accountPasswordEdit->text().isEmpty()
                && Controls(f).newDealerPasswordEdit->text().isEmpty());
        QVERIFY(!Controls(f).newDealerPasswordEdit->isEnabled());
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), QString("580937")); // the shipped setting
        QCOMPARE(Controls(f).dealerPasswordEdit->echoMode(), QLineEdit::Password);
        // Asks the style as it applies to this very field, since a style can draw another
        // character than * for passwords.
        QCOMPARE(Controls(f).dealerPasswordEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                                    Controls(f).dealerPasswordEdit),
                 int('*'));
        QVERIFY(Controls(f).phoneOffButton->isChecked() && !Controls(f).phoneOnButton->isChecked());
        QVERIFY(!Controls(f).newDealerPasswordCheck->isChecked());
        QCOMPARE(Controls(f).portBox->currentText(), g.portName()); // by name: the box is too narrow for a path
        // This is the value at start-up only. A write without a new dealer password sets the
        // maximum to 3 and a read sets it to 2, as later tests check.
        QCOMPARE(Controls(f).progressBar->maximum(), 71);
        QCOMPARE(Controls(f).progressBar->value(), 0);
        QCOMPARE(Controls(f).ipEdits[3]->geometry(), QRect(448, 176, 41, 27));
        QCOMPARE(Controls(f).readButton->geometry(), QRect(312, 440, 57, 41));
        QCOMPARE(QApplication::focusWidget(), Controls(f).writeButton);
        // The tab order runs from 写入 through the port, the address and the account.
        const QList<QWidget *> order{Controls(f).portBox,
                                     Controls(f).ipEdits[0],
                                     Controls(f).ipEdits[1],
                                     Controls(f).ipEdits[2],
                                     Controls(f).ipEdits[3],
                                     Controls(f).accountEdit,
                                     Controls(f).accountPasswordEdit,
                                     Controls(f).readButton,
                                     Controls(f).clearButton,
                                     Controls(f).dealerPasswordEdit};
        QWidget *w = Controls(f).writeButton;
        for (QWidget *expected : order) {
            w = w->nextInFocusChain();
            // The focus chain also holds widgets that Tab skips, such as labels, so the walk
            // passes over them before it compares. The chain is a ring, so the loop comes to an
            // end.
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            QCOMPARE(w, expected);
        }
    }

    void theUsersSettingTakesPrecedence()
    {
        QTemporaryDir config;
        QDir().mkpath(config.filePath("xiema"));
        QFile ini(config.filePath("xiema/xiema.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[dealer]\nDefaultDealerPassword=112233\n");
        // Closing writes out the buffered text before the settings are read from the file.
        ini.close();
        // The environment belongs to the whole process, so the value is kept here and put back as
        // soon as the fixture is built.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // The settings as the program reads them, the user's file among the others.
        GuiFixture g([](Configuration &c) { c.settings = ReadConfiguration().settings; });
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(Controls(g.mainWindow()).dealerPasswordEdit->text(), QString("112233"));
    }

    void captionFileProblems_data()
    {
        QTest::addColumn<QByteArray>("content"); // "missing": no file
        QTest::addColumn<QString>("caption");    // empty: the error box
        QTest::newRow("missing") << QByteArray("missing") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        // The four bytes are 公司 in GBK, so the file is read in that encoding, and only its first
        // line becomes the caption.
        QTest::newRow("several lines") << QByteArray("\xb9\xab\xcb\xbe A\r\nsecond\r\n") << QString("公司 A");
        QTest::newRow("CR alone ends a line") << QByteArray("one\rtwo") << QString("one");
        QTest::newRow("no line end") << QByteArray("  spaced  ") << QString("  spaced  ");
        // An empty first line is a valid caption and gives an empty title without an error, unlike
        // a file with no bytes at all.
        QTest::newRow("empty first line") << QByteArray("\r\nsecond") << QString("");
    }

    void captionFileProblems()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString path = dir.filePath("image/1.txt");
        QDir().mkpath(dir.filePath("image"));
        if (content != "missing") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Has to be set before the fixture, because the window reads the file while it is being
        // built.
        MainWindow::CaptionFileOverride = path;
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        // Decided by the content, not by the caption: the row with an empty first line also
        // expects an empty caption but is no failure.
        const bool fails = content == "missing" || content.isEmpty();
        if (fails) {
            QCOMPARE(g.kinds, QList<ui::BoxKind>{ui::BoxKind::Error});
            QVERIFY2(g.shown[0].text.contains(path), qPrintable(g.shown[0].text));
            QCOMPARE(f.windowTitle(), msg::AppTitle);
            // After the caption error the rest of the start-up look is missing: the title is the
            // fallback, the green background is not set and the port box is empty.
            QVERIFY(f.palette().color(QPalette::Window) != QColor(91, 246, 60));
            QCOMPARE(Controls(f).portBox->count(), 0);
            // A port that arrives later fills the box.
            VirtualRadio second(g.dir.path(), "second");
            QVERIFY(second.Start());
            // Two entries, because the refresh set off by the second radio also brings in the
            // fixture's own, which start-up had not listed.
            QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portBox->count(), 2, 3000);
            QCOMPARE(Controls(f).portBox->currentIndex(), 0);
        } else {
            QVERIFY(g.shown.isEmpty());
            QCOMPARE(f.windowTitle(), caption);
            QCOMPARE(Controls(f).portBox->count(), 1);
        }
    }

    // Qt's own texts are Chinese too: an edit field's context menu, a message box's button.
    void qtsOwnTextsAreChinese()
    {
        QVERIFY(ui::InstallChineseTranslations(*QCoreApplication::instance()));
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        int named = 0;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // "撤销(&U)\tCtrl+Z": the accelerator and the shortcut stay Latin.
            const QString words = action->text().section(u'\t', 0, 0).remove(QRegularExpression("\\(&.\\)"));
            QVERIFY2(!words.contains(QRegularExpression("[A-Za-z]")), qPrintable(action->text()));
            ++named;
        }
        // Guards against a menu with no entries, for which the loop above would check nothing and
        // pass.
        QVERIFY(named >= 5);
        QMessageBox box(QMessageBox::NoIcon, "t", "x", QMessageBox::Ok);
        // Looks for two Latin letters in a row, because a single one may be the button's
        // accelerator.
        QVERIFY(!box.button(QMessageBox::Ok)->text().contains(QRegularExpression("[A-Za-z]{2}")));
    }

    // Clearing covers all eight edit fields, the dealer password among them. The tick box, the
    // enabled state of the new password field, the phone switch and the port stay as they were.
    void clearEmptiesTheFieldsOnly()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "acc", "pw", true);
        SetNewDealerPassword(f, "abc");
        f.clearFields();
        for (QLineEdit *field : {Controls(f).ipEdits[0], Controls(f).ipEdits[1], Controls(f).ipEdits[2],
                                 Controls(f).ipEdits[3], Controls(f).accountEdit, Controls(f).accountPasswordEdit,
                                 Controls(f).newDealerPasswordEdit, Controls(f).dealerPasswordEdit})
            QVERIFY(field->text().isEmpty());
        QVERIFY(Controls(f).newDealerPasswordCheck->isChecked() && Controls(f).newDealerPasswordEdit->isEnabled()
                && Controls(f).phoneOnButton->isChecked());
        QCOMPARE(Controls(f).portBox->count(), 1);
    }

    void checkBoxEnablesTheNewPassword()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        f.show();
        // A real click goes through the signal connection, which a direct call of the handler, as
        // in SetNewDealerPassword, would not test.
        QTest::mouseClick(Controls(f).newDealerPasswordCheck, Qt::LeftButton);
        QVERIFY(Controls(f).newDealerPasswordEdit->isEnabled());
        Controls(f).newDealerPasswordEdit->setText("abc");
        QTest::mouseClick(Controls(f).newDealerPasswordCheck, Qt::LeftButton);
        QVERIFY(!Controls(f).newDealerPasswordEdit->isEnabled());
        QVERIFY(Controls(f).newDealerPasswordEdit->text().isEmpty());
        QTest::mouseClick(Controls(f).newDealerPasswordCheck, Qt::LeftButton);
        // The third click shows that unticking really dropped abc: the field comes back enabled
        // but empty.
        QVERIFY(Controls(f).newDealerPasswordEdit->isEnabled() && Controls(f).newDealerPasswordEdit->text().isEmpty());
    }

    // The picked port never moves by itself: ports coming and going, and the picked one away and
    // back, leave every operation on the radio the operator picked.
    void thePickedPortStaysPicked()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        // The name sorts ahead of the fixture's port, so this radio takes index 0. A window that
        // remembered only the index would now be on the wrong radio.
        auto second = std::make_unique<VirtualRadio>(g.dir.path(), "a-first");
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portBox->count(), 2, 3000);
        QCOMPARE(Controls(f).portBox->itemText(0), QString("a-first"));
        // A radio arriving does not move the pick away from the radio the operator works with.
        QCOMPARE(f.Port(), g.portName());
        Controls(f).portBox->setCurrentIndex(0);
        auto third = std::make_unique<VirtualRadio>(g.dir.path(), "b-third");
        QVERIFY(third->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portBox->count(), 3, 3000);
        QCOMPARE(f.Port(), QString("a-first"));

        // The picked port away: still picked, shown as missing, and a write says so.
        second.reset();
        // Polls, because the window notices the missing link only at its next look at the ports.
        QTRY_VERIFY_WITH_TIMEOUT(Controls(f).portBox->currentText().contains("未连接"), 3000);
        QCOMPARE(Controls(f).portBox->count(), 3);
        // The box shows the missing mark, but Port still gives the plain name, so the entry can be
        // matched when the radio comes back.
        QCOMPARE(f.Port(), QString("a-first"));
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::PortMissing + u'\n' + CauseLine(PortCause::Missing).zh});
        QCOMPARE(Controls(f).progressBar->value(), 0);
        // A write to the missing port must not fall back to one of the two radios that are still
        // connected.
        QVERIFY(g.radio->Frames().isEmpty());
        QVERIFY(third->Frames().isEmpty());

        // Back again: picked as it was, and written to.
        second = std::make_unique<VirtualRadio>(g.dir.path(), "a-first");
        // A new radio under the old name is enough: the pick goes by name, not by the terminal
        // behind it.
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(f).portBox->currentText(), QString("a-first"), 3000);
        QCOMPARE(Controls(f).portBox->count(), 3);
        f.writeSettings();
        QCOMPARE(g.texts().last(), msg::WriteOk);
        QVERIFY(!second->Frames().isEmpty());
        QVERIFY(g.radio->Frames().isEmpty() && third->Frames().isEmpty());

        // The next start picks it again, ahead of the others.
        g.restart();
        QCOMPARE(g.mainWindow().Port(), QString("a-first"));
    }

    // With nothing picked before: a USB serial adapter, then a virtual radio, before a port
    // built into the machine (its console, often).
    // A virtual radio killed without cleaning up leaves its link behind, and the system may hand
    // its pseudo-terminal to another radio later: the dead link is not listed (the window and the
    // command line list alike), and a port of that name opens nothing.
    void aDeadRadiosLinkIsNotListed()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        const QString dead = QDir(g.dir.path()).filePath("killed");
        // The stale link points at the terminal of the radio that is running, so its target
        // exists. A check for existence alone would list the same terminal twice.
        const QString terminal = QFileInfo(g.port()).symLinkTarget();
        QVERIFY(QFile::link(terminal, dead));
        // Made before the terminal was handed to the radio now behind it.
        const timespec before[2]{{1000000000, 0}, {1000000000, 0}};
        // The flag sets the time of the link itself and not of the terminal it points to. A link
        // older than its terminal is what marks it as left behind.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dead).constData(), before, AT_SYMLINK_NOFOLLOW), 0);
        // Refreshes at once instead of waiting for the window to notice a change.
        f.refreshPorts();
        QStringList boxed;
        for (int k = 0; k < Controls(f).portBox->count(); ++k)
            boxed << Controls(f).portBox->itemText(k);
        QCOMPARE(boxed, QStringList{g.portName()});
        QStringList listed;
        ListSerialPorts(listed);
        QCOMPARE(listed, QStringList{g.portName()});
        // The name comes back unchanged instead of as a path in the radio folder, which is how an
        // unknown port looks to the caller.
        QCOMPARE(PortDevice("killed"), QString("killed"));
        // A link made after its terminal, as a running radio's is, stays listed.
        QVERIFY(QFile::remove(dead));
        // Same name and same target as before; only the link's age differs, so that alone decides
        // whether it is listed.
        QVERIFY(QFile::link(terminal, dead));
        ListSerialPorts(listed);
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed.contains("killed"));
        QVERIFY(QFile::remove(dead));
    }

    void theFirstPickAvoidsBuiltInPorts_data()
    {
        QTest::addColumn<QStringList>("ports"); // "radio" is the fixture's virtual radio
        QTest::addColumn<QString>("picked");
        QTest::newRow("virtual radio before ttyS0") << QStringList{"ttyS0", "ttyS1", "radio"} << "radio";
        QTest::newRow("USB adapter first") << QStringList{"ttyS0", "radio", "ttyUSB3"} << "ttyUSB3";
        QTest::newRow("ACM adapter first") << QStringList{"radio", "ttyACM0", "ttyS0"} << "ttyACM0";
        // Among ports of the same kind the sorted order decides, so ttyS0 wins although it was
        // given second.
        QTest::newRow("only built-in ports") << QStringList{"ttyS1", "ttyS0"} << "ttyS0";
        QTest::newRow("none") << QStringList{} << "";
    }

    void theFirstPickAvoidsBuiltInPorts()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, picked);
        GuiFixture g;
        // The list is captured by value, because the window can call the source again after this
        // line. The fixture comes first and is then restarted, so that a fresh window makes its
        // first pick from this list.
        SetPortSource([ports] { return std::optional<QStringList>(ports); });
        g.restart();
        ResetPortSource();
        // The normal source is back before this check, since a failed comparison leaves the test
        // at once and init does not restore the source in this class.
        QCOMPARE(g.mainWindow().Port(), picked);
        QCOMPARE(Controls(g.mainWindow()).portBox->count(), ports.size());
    }

    void writeThenReadRoundTrips_data()
    {
        QTest::addColumn<bool>("phoneOn");
        QTest::addColumn<QString>("newDealer"); // empty: no new dealer password
        QTest::newRow("phone on") << true << QString();
        QTest::newRow("phone off, new dealer password") << false << QString("Ab12");
    }

    void writeThenReadRoundTrips()
    {
        QFETCH(bool, phoneOn);
        QFETCH(QString, newDealer);
        GuiFixture g;
        // Starts from an erased radio, so whatever the read brings back was stored by this write.
        g.radio->Erase();
        MainWindow &f = g.mainWindow();
        // 010 must come back with its zero, as the address travels as text and not as numbers. The
        // account has 15 bytes, the most a 16-byte block can hold.
        Fill(f, {"192", "168", "010", "1"}, "acc123456789012", "pass", phoneOn);
        if (!newDealer.isEmpty())
            SetNewDealerPassword(f, newDealer);
        f.writeSettings();
        // The false says that the port was already closed when the box was shown.
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteOk, false}}));
        QVERIFY(Controls(f).writeButton->isEnabled());
        // The window unlocks the radio with the password it now keeps.
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), newDealer.isEmpty() ? QString("580937") : newDealer);

        f.clearFields();
        // Turned to the opposite setting, so the later check passes only if the read itself moves
        // the switch.
        Controls(f).phoneOnButton->setChecked(!phoneOn);
        Controls(f).phoneOffButton->setChecked(phoneOn);
        // clearFields emptied this field too, and the read cannot log in without the password the
        // radio now holds.
        Controls(f).dealerPasswordEdit->setText(newDealer.isEmpty() ? "580937" : newDealer);
        f.readSettings();
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::ReadOk}));
        QCOMPARE(QStringList({Controls(f).ipEdits[0]->text(), Controls(f).ipEdits[1]->text(),
                              Controls(f).ipEdits[2]->text(), Controls(f).ipEdits[3]->text()}),
                 (QStringList{"192", "168", "010", "1"}));
        QCOMPARE(Controls(f).accountEdit->text(), QString("acc123456789012"));
        QCOMPARE(Controls(f).accountPasswordEdit->text(), QString("pass"));
        QCOMPARE(Controls(f).phoneOnButton->isChecked(), phoneOn);
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), newDealer.isEmpty() ? QString("580937") : newDealer);
        QCOMPARE(Controls(f).progressBar->value(), 0);
    }

    void writeFramesAreByteExact()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"192", "168", "1", "1"}, "a", "", true);
        Controls(f).accountPasswordEdit->setText("p");
        SetNewDealerPassword(f, "a");
        f.writeSettings();
        const QList<QByteArray> frames = g.radio->Frames();
        // Login, main block, new dealer password and one read-back. The read-back is needed
        // because an acknowledgement does not prove that the radio kept the data.
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames[0], QByteArray("PROM_LIN580937"));
        const QByteArray ff(1, char(0xFF));
        // The count 31h is 49 bytes: three blocks of 16 for address, account and password, and one
        // byte for the phone switch. With the 4 header bytes that makes the 53 checked below. The
        // literals are split after each length byte so that the following characters do not extend
        // the \x escape.
        const QByteArray main = QByteArray("W\0\x10\x31", 4) + "\x0b" "192.168.1.1" + ff.repeated(4) + "\x01" "a"
                                + ff.repeated(14) + "\x01" "p" + ff.repeated(14) + "\x01";
        QCOMPARE(frames[1].size(), 53);
        QCOMPARE(Hex(frames[1]), Hex(main));
        QCOMPARE(Hex(frames[2]), Hex(QByteArray("W\0\x48\x02\x01" "a", 6)));
        // One read of 40h bytes from 10h reaches up to 4Fh, so it covers the main block as well as
        // the dealer password at 48h.
        QCOMPARE(Hex(frames[3]), Hex(QByteArray("R\0\x10\x40", 4)));
    }

    void gaugeFollowsTheWrite()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        QList<int> whileShown;
        // The value has to be sampled while the box is up, because the gauge is back at 0 by the
        // time writeSettings returns.
        g.onMessage = [&](const QString &) { whileShown << Controls(f).progressBar->value(); };
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
        // Without a new dealer password a write is three frames: login, main block and read-back.
        QCOMPARE(Controls(f).progressBar->maximum(), 3);
        QCOMPARE(whileShown, QList<int>{3});
        QCOMPARE(Controls(f).progressBar->value(), 0);
    }

    void writeFailures_data()
    {
        // The number selects the faults set up in writeFailures. logins is how many login frames
        // the radio must have seen, one for each attempt.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("logins");
        QTest::newRow("radio keeps the old settings") << 0 << 3;
        QTest::newRow("silent after the login") << 1 << 3;
        QTest::newRow("new dealer password acknowledged but not kept") << 2 << 3;
        QTest::newRow("main block refused, dealer password acknowledged") << 3 << 3;
        QTest::newRow("every write refused") << 4 << 3;
        QTest::newRow("login refused") << 5 << 3;
        QTest::newRow("field the radio cannot hold") << 6 << 0;
    }

    // Each ends in one message after three full attempts (or none, for a refused field), with
    // the port closed and the gauge back at 0 while the message is shown, as after a failed read.
    void writeFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, logins);
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        RadioFaults faults;
        if (fault == 0)
            faults.ignoreWriteAt = {0x10};
        if (fault == 1)
            faults.silentAfterLogin = true;
        // Address 10h is the main block and 48h the dealer password. An ignored write is
        // acknowledged but not stored, so only the read-back shows it. Fault 3 joins the two
        // kinds: the later acknowledgement must not hide the earlier refusal.
        if (fault == 2 || fault == 3)
            faults.ignoreWriteAt = {0x48};
        if (fault == 3)
            faults.refuseWriteAt = {0x10};
        if (fault == 4)
            faults.refuseWriteAt = {0x10, 0x48};
        // -1 refuses every login, where a positive number refuses only that many.
        if (fault == 5)
            faults.refuseLogins = -1;
        // The password at 48h is written only when the box is ticked, so the faults at that
        // address need it.
        if (fault >= 2 && fault <= 4)
            SetNewDealerPassword(f, "new1");
        if (fault == 6)
            Controls(f).ipEdits[1]->setText("256");
        g.radio->SetFaults(faults);
        Controls(f).progressBar->setValue(2); // what an earlier operation could have left
        QList<int> whileShown;
        g.onMessage = [&](const QString &) { whileShown << Controls(f).progressBar->value(); };
        f.writeSettings();
        QCOMPARE(g.shown.size(), 1);
        // A refused login and a refused field have messages of their own, so for these two only
        // the number of boxes is checked.
        if (fault < 5)
            QCOMPARE(g.shown, (QList<Shown>{{msg::WriteFailed, false}}));
        // A field refused beforehand stops before any attempt starts, so for that row only the
        // value after the message is checked.
        if (fault < 6)
            QCOMPARE(whileShown, QList<int>{0});
        QCOMPARE(Controls(f).progressBar->value(), 0);
        int sent = 0;
        // Counts attempts by their login frames; startsWith adds 0 or 1 to the sum.
        for (const QByteArray &frame : g.radio->Frames())
            sent += frame.startsWith("PROM_LIN");
        QCOMPARE(sent, logins);
        // A radio that kept its dealer password is still unlocked with it.
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), QString("580937"));
    }

    // The radio took the new dealer password, then the read-back was lost: the second attempt
    // must log in with the new password, not be refused as a wrong one.
    void anAcceptedNewDealerPasswordLogsInTheRetries_data()
    {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("read-back lost") << false;
        QTest::newRow("acknowledgement and read-back lost") << true;
    }

    void anAcceptedNewDealerPasswordLogsInTheRetries()
    {
        QFETCH(bool, answerLost);
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        SetNewDealerPassword(f, "new1");
        RadioFaults faults;
        // Only the first read-back is lost, so the second attempt can succeed. By then the radio
        // has already stored new1 and no longer takes 580937.
        faults.unansweredReads = 1;
        // With the acknowledgement lost as well, the window has no answer telling it that the
        // password changed, yet it still has to try the new one.
        if (answerLost)
            faults.unansweredWriteAt = {0x48};
        g.radio->SetFaults(faults);
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
        QStringList logins;
        for (const QByteArray &frame : g.radio->Frames())
            if (frame.startsWith("PROM_LIN"))
                logins << QString::fromLatin1(frame.mid(8));
        // Exactly two logins: the old password, then the new one at the first retry. mid(8) above
        // cut off the eight letters of PROM_LIN.
        QCOMPARE(logins, (QStringList{"580937", "new1"}));
        // The stored form is the length 4 followed by the text, five bytes from 48h on.
        QCOMPARE(g.radio->Memory().mid(0x48, 5), QByteArray("\x04new1"));
        // The next operation unlocks the radio with the password it now keeps.
        QCOMPARE(Controls(f).dealerPasswordEdit->text(), QString("new1"));
    }

    void aMatchOnTheSecondAttemptShowsOnlySuccess()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        RadioFaults faults;
        // The first attempt fails at the login and the next one passes. Failed attempts in between
        // must not bring up a box of their own.
        faults.refuseLogins = 1;
        g.radio->SetFaults(faults);
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("account") << "account";
        QTest::newRow("octet") << "ip3";
        QTest::newRow("dealer password") << "dealerPassword";
        QTest::newRow("new dealer password while checked") << "newDealerPassword";
    }

    void inputChecks()
    {
        QFETCH(QString, field);
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        // Ticked for one row only. In the other rows the new password field is empty too, but with
        // the box off it is not asked for, so the cleared field alone causes the message.
        Controls(f).newDealerPasswordCheck->setChecked(field == "newDealerPassword");
        f.toggleNewDealerPassword();
        Field(f, field)->clear();
        f.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::FillAllFields});
        QVERIFY(Controls(f).writeButton->isEnabled());
        // Gives a frame sent by mistake time to reach the radio; checked at once, the list could
        // be empty merely because nothing had arrived yet.
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // Pasted text skips the key rules: what the radio cannot hold stops before anything is sent.
    void fieldsTheRadioCannotHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("octet of 4 digits") << "ip1"
                                           << "1234"
                                           << "IP地址第1段";
        QTest::newRow("octet above 255") << "ip4"
                                         << "256"
                                         << "IP地址第4段";
        QTest::newRow("octet not a number") << "ip2"
                                            << "1.2"
                                            << "IP地址第2段";
        // 16 letters are one byte more than the block's 15.
        QTest::newRow("account of 16 bytes") << "account"
                                             << "abcdefghijklmnop"
                                             << "账号";
        // Only eight characters, but each takes two bytes in GBK, which makes 16. The limit counts
        // bytes, not characters.
        QTest::newRow("account of 8 Chinese characters") << "account"
                                                         << "一二三四五六七八"
                                                         << "账号";
        QTest::newRow("password with an emoji")
            << "accountPassword" << QString::fromUtf8("a\xF0\x9F\x98\x80") << "密码";
        // A dealer password has 1 to 6 characters, so 7 is the first length that is refused.
        QTest::newRow("new dealer password of 7") << "newDealerPassword"
                                                  << "1234567"
                                                  << "经销商新密码";
        QTest::newRow("dealer password with an emoji")
            << "dealerPassword" << QString::fromUtf8("\xF0\x9F\x98\x80") << "经销商密码";
    }

    void fieldsTheRadioCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, named);
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        // Every row starts with all fields valid, the new dealer password included, so the one
        // replaced below is the only reason to refuse.
        SetNewDealerPassword(f, "abc");
        Field(f, field)->setText(text);
        f.writeSettings();
        QCOMPARE(g.shown.size(), 1);
        // The message has to begin with the label of the field at fault, so that the operator
        // knows which one to correct.
        QVERIFY2(g.shown[0].text.startsWith(named), qPrintable(g.shown[0].text));
        QVERIFY(Controls(f).writeButton->isEnabled());
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    void readShowsWhatTheRadioHolds_data()
    {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QStringList>("fields"); // the four IP parts, account, password, dealer password
        QTest::addColumn<bool>("phoneOn");       // the switch starts at 开
        QTest::addColumn<bool>("holdsNothing");  // the box says so below "读取成功!"
        QTest::newRow("erased") << Erased() << QStringList{"", "", "", "", "", "", ""} << true << true;
        // With fewer than four parts no octet is filled in, not even the three that exist. The
        // phone byte 0 turns the switch off.
        QTest::newRow("three IP items") << MainMemory("1.2.3", "acc", "pw", 0)
                                        << QStringList{"", "", "", "", "acc", "pw", "580937"} << false << false;
        // The fifth part is dropped and the first four are shown. The phone byte 2 leaves the
        // switch on, as does an erased radio.
        QTest::newRow("five IP items") << MainMemory("1.2.3.4.5", "acc", "pw", 2)
                                       << QStringList{"1", "2", "3", "4", "acc", "pw", "580937"} << true << false;
        QByteArray seven = MainMemory("1.2.3.4", "a", "b", 1);
        // Overwrites the valid password with one whose length byte is 7, above the limit of 6; the
        // window then shows the field empty instead of a shortened password.
        PutText(seven, 0x48, "1234567");
        QTest::newRow("dealer password of 7") << seven << QStringList{"1", "2", "3", "4", "a", "b", ""} << true
                                              << false;
    }

    void readShowsWhatTheRadioHolds()
    {
        QFETCH(QByteArray, memory);
        QFETCH(QStringList, fields);
        QFETCH(bool, phoneOn);
        QFETCH(bool, holdsNothing);
        GuiFixture g;
        g.radio->SetMemory(memory);
        MainWindow &f = g.mainWindow();
        Controls(f).phoneOnButton->setChecked(true);
        // Log in with what the radio stores (an erased radio takes its factory password).
        const int length = static_cast<unsigned char>(memory[0x48]);
        // The length was read as unsigned, because an erased FFh taken as a signed char would be
        // -1 and pass this test. As 255 it leads to the factory password. 7 is allowed here so
        // that the row with the overlong password can log in.
        Controls(f).dealerPasswordEdit->setText(length <= 7 ? QString::fromLatin1(memory.mid(0x49, length))
                                                            : QString("580937"));
        f.readSettings();
        QCOMPARE(g.shown.size(), 1);
        QVERIFY(!g.shown[0].portOpen);
        // The box's first line is the read's; an erased radio is said to hold nothing yet.
        const QStringList lines = g.shown[0].text.split(u'\n');
        QCOMPARE(lines.first(), msg::ReadOk);
        // Only an erased radio adds a second line to the box; settings that are there but partly
        // unusable get the plain success message.
        QCOMPARE(lines.size(), holdsNothing ? 2 : 1);
        if (holdsNothing)
            QVERIFY2(lines[1].contains(QString::fromUtf8("还没有任何设置")), qPrintable(lines[1]));
        const QStringList shown{Controls(f).ipEdits[0]->text(),        Controls(f).ipEdits[1]->text(),
                                Controls(f).ipEdits[2]->text(),        Controls(f).ipEdits[3]->text(),
                                Controls(f).accountEdit->text(),       Controls(f).accountPasswordEdit->text(),
                                Controls(f).dealerPasswordEdit->text()};
        QCOMPARE(shown, fields);
        QCOMPARE(Controls(f).phoneOnButton->isChecked(), phoneOn);
        // A read has two steps, the login and one read frame.
        QCOMPARE(Controls(f).progressBar->maximum(), 2);
        QCOMPARE(Controls(f).progressBar->value(), 0);
    }

    // A port this program's own fleet window holds is named as such, and nothing is sent.
    void aPortHeldByThisProgramIsNamedAsSuch()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Controls(f).dealerPasswordEdit->setText("580937");
        // A second link within this process, so the window meets a holder it can name instead of a
        // port that is merely busy.
        SerialLink lane; // as a fleet lane holds it
        lane.DeviceName = g.radio->PortPath();
        lane.FleetLane = true;
        QVERIFY(lane.OpenPort());
        // Whatever the radio records from here on comes from the window.
        g.radio->ClearFrames();
        f.readSettings();
        QCOMPARE(g.shown.size(), 1);
        QCOMPARE(g.shown[0].text, WithCauseLine(msg::PortInUse, PortCause::HeldByFleetWindow));
        QVERIFY2(g.shown[0].text.contains(QString::fromUtf8("本程序的批量写码窗口")), qPrintable(g.shown[0].text));
        QTest::qWait(300);
        QVERIFY(g.radio->Frames().isEmpty());
        // Once the lane lets it go the port is this window's again.
        lane.ClosePort();
        // Removes the refusal, so that the first text below is the one from the second read.
        g.shown.clear();
        f.readSettings();
        // value(0) gives an empty text if no box was shown, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(g.texts().value(0).split(u'\n').first(), msg::ReadOk);
    }

    void readFailsWithoutAReply()
    {
        GuiFixture g;
        RadioFaults faults;
        // The login still passes and only the read goes unanswered, so the failure comes after the
        // radio has been unlocked.
        faults.silentReads = true;
        g.radio->SetFaults(faults);
        MainWindow &f = g.mainWindow();
        Controls(f).accountEdit->setText("keep");
        f.readSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::ReadFailed, false}}));
        // A failed read leaves the fields alone; they change only when a reply has been decoded.
        QCOMPARE(Controls(f).accountEdit->text(), QString("keep"));
        QCOMPARE(Controls(f).progressBar->value(), 0);
    }

    // 恢复 checks the whole backup as the command line does: a part the window would refuse stops
    // it before the question, with nothing sent; a good one is written and its dealer password kept.
    void restoreChecksTheWholeBackupFirst_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("dealer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("said"); // in the refusal
        QTest::newRow("dealer password of 7") << QByteArray("a") << QByteArray("1234567") << false << "1到6位";
        // Four characters are within the length limit, but the blank and the exclamation mark are
        // not accepted in this password, so length alone does not decide.
        QTest::newRow("dealer password the window cannot type")
            << QByteArray("a") << QByteArray("a b!") << false << "1到6位";
        QTest::newRow("empty account") << QByteArray() << QByteArray("abc123") << false << msg::FillAllFields;
        QTest::newRow("a good backup") << QByteArray("a") << QByteArray("abc123") << true << "";
    }

    void restoreChecksTheWholeBackupFirst()
    {
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, dealer);
        QFETCH(bool, written);
        QFETCH(QString, said);
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        QFile file(g.dir.filePath("b.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The row's values are pasted into the JSON without escaping, so they must not contain
        // quotes or backslashes. Apart from them the backup is complete and valid, which leaves
        // them as the only reason to refuse.
        file.write(R"({"format":"xiema-dump","version":1,"main":{"ip":["10","0","0","1"],"account":")" + account
                   + R"(","accountPassword":"p","phone":"on","dealerPassword":")" + dealer + R"("},)"
                   R"("apn":{"name":"cmnet","password":"pw"},"gps":{"address":"h","port":"90","phone":"1","id":"5"}})");
        // Writes out the buffer, so restoreRadio finds the whole text when it opens the file.
        file.close();
        g.prompter.answerFileDialogsWith([&](QWidget *, ui::FileDialogKind, const QString &, const QString &,
                                             const QString &) { return file.fileName(); });
        QStringList asked;
        // Answers yes and keeps the text. A refused backup must never get as far as this question,
        // which the count below checks.
        g.prompter.answerQuestionsWith([&](QWidget *, const QString &text) {
            asked << text;
            return true;
        });
        f.restoreRadio();
        // Both answers refer to local variables of this test, so they are taken out before those
        // go out of scope.
        g.prompter.answerFileDialogsWith(nullptr);
        g.prompter.answerQuestionsWith(nullptr);
        QCOMPARE(g.shown.size(), 1);
        QCOMPARE(asked.size(), written ? 1 : 0);
        if (written) {
            QVERIFY2(!g.shown[0].text.contains("失败"), qPrintable(g.shown[0].text));
            // The restore wrote this password to the radio, so the window has to take it over for
            // its next login.
            QCOMPARE(Controls(f).dealerPasswordEdit->text(), QString(dealer));
        } else {
            QVERIFY2(g.shown[0].text.contains(said), qPrintable(g.shown[0].text));
            QTest::qWait(200);
            QVERIFY(g.radio->Frames().isEmpty());
            QCOMPARE(Controls(f).dealerPasswordEdit->text(), QString("580937"));
        }
    }

    void readChecksPortAndPasswordOnly()
    {
        GuiFixture g;
        MainWindow &f = g.mainWindow();
        Controls(f).dealerPasswordEdit->clear();
        // The empty account is not what gets reported: a read needs only the port and the dealer
        // password, unlike a write, which asks for all fields.
        Controls(f).accountEdit->clear();
        f.readSettings();
        QCOMPARE(g.texts(), QStringList{msg::FillPortAndPassword});
        QVERIFY(Controls(f).readButton->isEnabled());
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
