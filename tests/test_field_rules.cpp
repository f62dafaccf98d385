// What each edit field lets the operator type, with real key events on the windows' fields.
#include "support/window_controls.h"
#include "gui_fixture.h"
#include "radio/key_rules.h"
#include "radio/messages.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// Sends a key press to the focused field, then its release to whatever has the focus by then.
void Press(const QString &key)
{
    // Looks up the focused widget anew for each event. If the press moves the focus, the release
    // goes to the new field, as it does on a real keyboard. Several cases depend on that, because
    // a full IP part passes the focus on when a release reaches it.
    const auto send = [&](QEvent::Type type) {
        QWidget *target = QApplication::focusWidget();
        if (key == "Enter")
            QTest::sendKeyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, target, Qt::Key_Return,
                                QString("\r"), Qt::NoModifier);
        else if (key == "Backspace")
            QTest::sendKeyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, target,
                                Qt::Key_Backspace, QString("\b"), Qt::NoModifier);
        else
            QTest::sendKeyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, target, Qt::Key_unknown,
                                key, Qt::NoModifier);
    };
    // Press must come before release, and both are delivered before Press returns, so callers can
    // check the text and focus right after it without waiting.
    send(QEvent::KeyPress);
    send(QEvent::KeyRelease);
}

} // namespace

// Drives the real windows with synthetic key events and checks the text, focus and message boxes
// that result. One GuiFixture serves the whole run, so state carries over from case to case.
// init() therefore resets the main window's fields before each one, and cleanup() hides the
// dialogs after it. The table-driven cases name their field by a key of the fields map, which also
// tells which window to show. Cases about a sequence of keys, or about focus alone, have their own
// methods.
class FieldRulesTest : public QObject {
    Q_OBJECT

private:
    // Owns the windows for the whole run. It is made in initTestCase() and released in
    // cleanupTestCase(), so cases must not keep state in it that the next one could trip over.
    std::unique_ptr<GuiFixture> g;
    // Borrowed pointers into the windows owned by g, valid until cleanupTestCase(). A name used in
    // a field column must be a key here: operator[] on a missing name would insert a null pointer,
    // which the case would then dereference.
    QMap<QString, QLineEdit *> fields;

    // A field by its name in the cases' tables; any other widget by its object name.
    QString nameOf(QWidget *w) const
    {
        // No focus at all is reported as a word, so a failing comparison shows "none" instead of
        // crashing on a null widget.
        if (!w)
            return QString("none");
        // Searches the map backwards, from widget to name. Each edit is entered under one name, so
        // the first match is the answer.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.value() == w)
                return it.key();
        // Reached when the focus went to something other than a listed field, such as a button;
        // its object name then appears in the failure text.
        return w->objectName();
    }

    // Shows and activates the window for the part of a field name before the dot: "main", "pwd" or
    // "apn"; any other value gives the GPS dialog. Call it before setting texts, since a dialog
    // may empty its fields when it is shown.
    QWidget *showFormOf(const QString &form)
    {
        // The casts give the branches of the conditional one common type; pointers to the
        // different window classes would not convert to each other.
        QWidget *window = form == "main"  ? static_cast<QWidget *>(&g->windows->mainWindow)
                          : form == "pwd" ? static_cast<QWidget *>(&g->windows->dealerPasswordDialog)
                          : form == "apn" ? static_cast<QWidget *>(&g->windows->apnDialog)
                                          : static_cast<QWidget *>(&g->windows->gpsDialog);
        // Showing a window that is already visible changes nothing, so the effects of a showing
        // appear only if the window was hidden before. cleanup() sees to that for the dialogs.
        window->show();
        window->activateWindow();
        // The offscreen platform can hand the activation back to the main window late.
        if (!QTest::qWaitForWindowActive(window))
            qWarning("window not active");
        // Sets the active window within the application even if the wait above gave up. In an
        // inactive window setFocus() is only remembered, and QApplication::focusWidget() would not
        // return the field that the keys are meant for.
        QApplication::setActiveWindow(window);
        return window;
    }

private slots:
    // Runs once before the first case. It builds the windows and fills the name map that the data
    // tables and nameOf() rely on.
    void initTestCase()
    {
        g = std::make_unique<GuiFixture>();
        MainWindow &f = g->windows->mainWindow;
        DealerPasswordDialog &d2 = g->windows->dealerPasswordDialog;
        ApnDialog &d4 = g->windows->apnDialog;
        GpsDialog &d5 = g->windows->gpsDialog;
        // A name with a dot starts with the key of its dialog, so "gps.port" leads to the GPS
        // dialog; a name without one belongs to the main window. A new field needs an entry here
        // before a row can use it, either as the field typed in or as the expected focus.
        const QList<std::pair<QString, QLineEdit *>> named{{"ip1", Controls(f).ipEdits[0]},
                                                           {"ip2", Controls(f).ipEdits[1]},
                                                           {"ip3", Controls(f).ipEdits[2]},
                                                           {"ip4", Controls(f).ipEdits[3]},
                                                           {"account", Controls(f).accountEdit},
                                                           {"accountPassword", Controls(f).accountPasswordEdit},
                                                           {"newDealerPassword", Controls(f).newDealerPasswordEdit},
                                                           {"dealerPassword", Controls(f).dealerPasswordEdit},
                                                           {"pwd.old", Controls(d2).oldPasswordEdit},
                                                           {"pwd.new", Controls(d2).newPasswordEdit},
                                                           {"apn.name", Controls(d4).nameEdit},
                                                           {"apn.password", Controls(d4).passwordEdit},
                                                           {"gps.address", Controls(d5).serverAddressEdit},
                                                           {"gps.port", Controls(d5).serverPortEdit},
                                                           {"gps.phone", Controls(d5).terminalPhoneEdit},
                                                           {"gps.id", Controls(d5).terminalIdEdit}};
        for (const auto &[name, edit] : named)
            fields[name] = edit;
        // A disabled field cannot take the focus, so the rows for the new dealer password could
        // not type into it otherwise.
        Controls(f).newDealerPasswordEdit->setEnabled(true);
    }

    // Destroys the windows while the QApplication still exists, which widgets require. The
    // pointers in fields are dangling from here on.
    void cleanupTestCase() { g.reset(); }

    // Every case starts from the window's initial fields.
    void init()
    {
        MainWindow &f = g->windows->mainWindow;
        // Short octets matter to neighbouring cases too. A "123" left in ip3 would make the
        // release after a move from ip2 to ip3 push the focus on once more, and the case would end
        // in the wrong field.
        for (QLineEdit *octet :
             {Controls(f).ipEdits[0], Controls(f).ipEdits[1], Controls(f).ipEdits[2], Controls(f).ipEdits[3]})
            octet->setText("0");
        // The dealer password field is not among these; the cases that type into it set its text
        // themselves.
        for (QLineEdit *edit :
             {Controls(f).accountEdit, Controls(f).accountPasswordEdit, Controls(f).newDealerPasswordEdit})
            edit->clear();
        // Parks the focus outside the text fields, so that giving a field the focus is a real
        // change that carries its own reason. Setting the focus on a field that already has it
        // would not select its text again.
        Controls(f).writeButton->setFocus(Qt::OtherFocusReason);
    }

    // Runs after a failed case as well, where QCOMPARE has left the method early. Hiding the
    // dialogs makes the next showFormOf() a fresh showing and leaves no dialog over the main
    // window.
    void cleanup()
    {
        g->windows->dealerPasswordDialog.hide();
        g->windows->apnDialog.hide();
        g->windows->gpsDialog.hide();
    }

    // Each row is one key pressed in one field: the text and selection before it, then the text,
    // focus and messages after its release. Rows for the same key in different fields are there to
    // pin down where the fields' rules differ.
    void typing_data()
    {
        // A key of the fields map; its prefix also picks the window.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry"); // tab: entered with Tab (all selected); end: cursor at end; selN
        // "Enter" and "Backspace" are sent as those keys; anything else is sent as typed text.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        // The field that has the focus after the release, not after the press.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("messages");
        // An empty list asserts that no message appeared, so a row with it fails on an unexpected
        // box.
        const QStringList none;
        // Fills the APN name, which takes 31 bytes; each "a" is one byte in GBK.
        const QString a31(31, 'a');
        // Fills the account, the account password and the APN password, which each refuse a 16th
        // character.
        const QString a15(15, 'a');
        // IP parts.
        QTest::newRow("octet 0 entered with Tab: a digit replaces") << "ip1"
                                                                    << "0"
                                                                    << "tab"
                                                                    << "5"
                                                                    << "5"
                                                                    << "ip1" << none;
        // The press turns "12" into "123" with the focus still in ip1; the release finds three
        // digits there and moves it to ip2. dotAfterAFullOctet() covers what depends on this
        // timing.
        QTest::newRow("third digit moves on at release") << "ip1"
                                                         << "12"
                                                         << "end"
                                                         << "3"
                                                         << "123"
                                                         << "ip2" << none;
        // The digit is dropped because nothing is selected, yet the focus still leaves the full
        // octet.
        QTest::newRow("fourth digit refused") << "ip2"
                                              << "123"
                                              << "end"
                                              << "4"
                                              << "123"
                                              << "ip3" << none;
        // With everything selected the octet is not treated as full: "4" replaces "123", and one
        // digit is too short to move the focus.
        QTest::newRow("full octet, Tab: digit replaces") << "ip1"
                                                         << "123"
                                                         << "tab"
                                                         << "4"
                                                         << "4"
                                                         << "ip1" << none;
        // A refused character still removes the selection, so the octet ends up empty.
        QTest::newRow("full octet, Tab: letter deletes") << "ip1"
                                                         << "123"
                                                         << "tab"
                                                         << "a"
                                                         << ""
                                                         << "ip1" << none;
        // Unlike a letter, a dot typed over a selection is entered. aNonNumberOctetIsAnErrorBox()
        // goes on from this state.
        QTest::newRow("full octet, Tab: dot replaces and stays") << "ip3"
                                                                 << "123"
                                                                 << "tab"
                                                                 << "."
                                                                 << "."
                                                                 << "ip3" << none;
        // Enter does not count as a replacement for the selected text, so "123" survives.
        QTest::newRow("full octet, Tab: Enter keeps, release moves") << "ip1"
                                                                     << "123"
                                                                     << "tab"
                                                                     << "Enter"
                                                                     << "123"
                                                                     << "ip2" << none;
        // Without a selection the dot means "next part", as in a typed address, even when the
        // octet has fewer than three digits.
        QTest::newRow("dot refused, focus on") << "ip1"
                                               << "12"
                                               << "end"
                                               << "."
                                               << "12"
                                               << "ip2" << none;
        // A letter is dropped like the dot, but does not move the focus.
        QTest::newRow("letter refused") << "ip1"
                                        << "12"
                                        << "end"
                                        << "a"
                                        << "12"
                                        << "ip1" << none;
        // From the last part, Enter leaves the address for the account.
        QTest::newRow("Enter moves on") << "ip4"
                                        << "1"
                                        << "end"
                                        << "Enter"
                                        << "1"
                                        << "account" << none;
        QTest::newRow("Backspace") << "ip1"
                                   << "12"
                                   << "end"
                                   << "Backspace"
                                   << "1"
                                   << "ip1" << none;
        // Deleting must work in a full field. By the release only "12" is left, so the focus does
        // not move on.
        QTest::newRow("Backspace in a full octet") << "ip1"
                                                   << "123"
                                                   << "end"
                                                   << "Backspace"
                                                   << "12"
                                                   << "ip1" << none;
        // The third digit completes 256, which is above 255: the box is shown, the octet is
        // emptied and the focus stays for another try.
        QTest::newRow("256 is out of range") << "ip1"
                                             << "25"
                                             << "end"
                                             << "6"
                                             << ""
                                             << "ip1" << QStringList{msg::OctetRange};
        // The length decides, not the value: three zeros are a complete octet and in range.
        QTest::newRow("000 moves on") << "ip2"
                                      << "00"
                                      << "end"
                                      << "0"
                                      << "000"
                                      << "ip3" << none;
        QTest::newRow("Chinese refused") << "ip1"
                                         << "1"
                                         << "end"
                                         << "中"
                                         << "1"
                                         << "ip1" << none;
        // Account and password.
        QTest::newRow("16th account character moves on") << "account" << a15 << "end"
                                                         << "p" << a15 << "accountPassword" << none;
        // The dot has no "next field" meaning here, in contrast to the IP parts.
        QTest::newRow("account refuses dot") << "account"
                                             << "ab"
                                             << "end"
                                             << "."
                                             << "ab"
                                             << "account" << none;
        QTest::newRow("account Enter moves on") << "account"
                                                << "ab"
                                                << "end"
                                                << "Enter"
                                                << "ab"
                                                << "accountPassword" << none;
        // The same limit of 15 as the account, but a full password keeps the focus where a full
        // account passes it on.
        QTest::newRow("16th password character stays") << "accountPassword" << a15 << "end"
                                                       << "p" << a15 << "accountPassword" << none;
        QTest::newRow("password Enter stays") << "accountPassword"
                                              << "ab"
                                              << "end"
                                              << "Enter"
                                              << "ab"
                                              << "accountPassword" << none;
        QTest::newRow("password letter") << "accountPassword"
                                         << "ab"
                                         << "end"
                                         << "Z"
                                         << "abZ"
                                         << "accountPassword" << none;
        // Dealer passwords of the main window.
        QTest::newRow("dealer full, Tab: letter replaces") << "dealerPassword"
                                                           << "123456"
                                                           << "tab"
                                                           << "a"
                                                           << "a"
                                                           << "dealerPassword" << none;
        // Here a dot only deletes the selection, whereas an IP part would take it as its new text.
        QTest::newRow("dealer full, Tab: dot deletes") << "dealerPassword"
                                                       << "123456"
                                                       << "tab"
                                                       << "."
                                                       << ""
                                                       << "dealerPassword" << none;
        // The limit is six characters. With the cursor at the end and nothing selected, the key is
        // dropped.
        QTest::newRow("dealer 7th refused") << "dealerPassword"
                                            << "123456"
                                            << "end"
                                            << "7"
                                            << "123456"
                                            << "dealerPassword" << none;
        // The selection rule of the dealer password, checked with a digit over letters.
        QTest::newRow("new dealer full, Tab: digit replaces") << "newDealerPassword"
                                                              << "abcdef"
                                                              << "tab"
                                                              << "1"
                                                              << "1"
                                                              << "newDealerPassword" << none;
        QTest::newRow("new dealer 7th refused") << "newDealerPassword"
                                                << "abcdef"
                                                << "end"
                                                << "g"
                                                << "abcdef"
                                                << "newDealerPassword" << none;
        // Dealer password dialog: no selection rule.
        QTest::newRow("old password full, Tab: refused") << "pwd.old"
                                                         << "123456"
                                                         << "tab"
                                                         << "a"
                                                         << "123456"
                                                         << "pwd.old" << none;
        // Enter leads from the old password to the new one, where the next row shows that it
        // stops.
        QTest::newRow("old password Enter moves on") << "pwd.old"
                                                     << "12"
                                                     << "end"
                                                     << "Enter"
                                                     << "12"
                                                     << "pwd.new" << none;
        QTest::newRow("new password Enter stays") << "pwd.new"
                                                  << "12"
                                                  << "end"
                                                  << "Enter"
                                                  << "12"
                                                  << "pwd.new" << none;
        QTest::newRow("new password dot refused") << "pwd.new"
                                                  << "12"
                                                  << "end"
                                                  << "."
                                                  << "12"
                                                  << "pwd.new" << none;
        // APN dialog: any character, counted in GBK bytes.
        QTest::newRow("APN name full: key refused, focus on") << "apn.name" << a31 << "end"
                                                              << "x" << a31 << "apn.password" << none;
        // In a full name even Enter takes the path of a refused key, and the focus goes to the
        // password.
        QTest::newRow("APN name full: Enter refused, focus on") << "apn.name" << a31 << "end"
                                                                << "Enter" << a31 << "apn.password" << none;
        // The selected character makes room: "x" replaces one of 31, which gives "x" and 30 times
        // "a", full again but not over the limit. The focus stays, since nothing was refused.
        QTest::newRow("APN name with selection: key passes") << "apn.name" << a31 << "sel1"
                                                             << "x"
                                                             << "x" + QString(30, 'a') << "apn.name" << none;
        QTest::newRow("APN name dot is ordinary") << "apn.name"
                                                  << "cm"
                                                  << "end"
                                                  << "."
                                                  << "cm."
                                                  << "apn.name" << none;
        // Characters outside ASCII are accepted here, though an IP part refuses the same one. The
        // result counts as four bytes, two for "cm" and two for the Chinese character.
        QTest::newRow("APN name Chinese") << "apn.name"
                                          << "cm"
                                          << "end"
                                          << "中"
                                          << "cm中"
                                          << "apn.name" << none;
        // Sixteen characters of two bytes each make 32 bytes, so the field is full although it
        // holds far fewer than 31 characters. A limit counted in characters would let the "x" in.
        QTest::newRow("APN name 30 bytes of Chinese: full") << "apn.name" << QString(16, u'中') << "end"
                                                            << "x" << QString(16, u'中') << "apn.password" << none;
        // Full at 15, and unlike the name it keeps the focus.
        QTest::newRow("APN password full stays") << "apn.password" << a15 << "end"
                                                 << "x" << a15 << "apn.password" << none;
        // GPS dialog.
        QTest::newRow("address full moves on") << "gps.address" << QString(25, 'a') << "end"
                                               << "x" << QString(25, 'a') << "gps.port" << none;
        // A blank is kept as typed, even at the end of the address.
        QTest::newRow("address blank is ordinary") << "gps.address"
                                                   << "a"
                                                   << "end"
                                                   << " "
                                                   << "a "
                                                   << "gps.address" << none;
        // The port treats the dot as the IP parts do: not entered, but the focus moves on.
        QTest::newRow("port dot moves on") << "gps.port"
                                           << "8080"
                                           << "end"
                                           << "."
                                           << "8080"
                                           << "gps.phone" << none;
        // A port has at most five digits; the sixth is dropped and the focus moves to the phone.
        QTest::newRow("port 6th digit moves on") << "gps.port"
                                                 << "12345"
                                                 << "end"
                                                 << "6"
                                                 << "12345"
                                                 << "gps.phone" << none;
        // The rule for selections also holds for a part of the text: "sel2" selects "12" of "123",
        // the letter deletes it, and "3" remains.
        QTest::newRow("port selection: letter deletes") << "gps.port"
                                                        << "123"
                                                        << "sel2"
                                                        << "a"
                                                        << "3"
                                                        << "gps.port" << none;
        QTest::newRow("port Enter moves on") << "gps.port"
                                             << "80"
                                             << "end"
                                             << "Enter"
                                             << "80"
                                             << "gps.phone" << none;
        // Digits only, like the port, but here the dot does not move the focus.
        QTest::newRow("phone dot refused") << "gps.phone"
                                           << "123"
                                           << "end"
                                           << "."
                                           << "123"
                                           << "gps.phone" << none;
        QTest::newRow("phone letter refused") << "gps.phone"
                                              << "123"
                                              << "end"
                                              << "a"
                                              << "123"
                                              << "gps.phone" << none;
        // The phone takes 12 digits and keeps the focus when full.
        QTest::newRow("phone 13th refused") << "gps.phone"
                                            << "123456789012"
                                            << "end"
                                            << "3"
                                            << "123456789012"
                                            << "gps.phone" << none;
        QTest::newRow("phone Enter stays") << "gps.phone"
                                           << "123"
                                           << "end"
                                           << "Enter"
                                           << "123"
                                           << "gps.phone" << none;
        // The ID takes seven digits and also stays when full.
        QTest::newRow("ID 8th refused") << "gps.id"
                                        << "1234567"
                                        << "end"
                                        << "8"
                                        << "1234567"
                                        << "gps.id" << none;
        QTest::newRow("ID letter refused") << "gps.id"
                                           << "12"
                                           << "end"
                                           << "a"
                                           << "12"
                                           << "gps.id" << none;
        QTest::newRow("ID dot refused") << "gps.id"
                                        << "12"
                                        << "end"
                                        << "."
                                        << "12"
                                        << "gps.id" << none;
        QTest::newRow("ID full, Tab: digit replaces") << "gps.id"
                                                      << "1234567"
                                                      << "tab"
                                                      << "9"
                                                      << "9"
                                                      << "gps.id" << none;
        // As in the dealer password, a dot over a selection deletes it and is not entered.
        QTest::newRow("ID full, Tab: dot deletes") << "gps.id"
                                                   << "1234567"
                                                   << "tab"
                                                   << "."
                                                   << ""
                                                   << "gps.id" << none;
        QTest::newRow("ID Enter stays") << "gps.id"
                                        << "12"
                                        << "end"
                                        << "Enter"
                                        << "12"
                                        << "gps.id" << none;
    }

    // Plays one row: shows the window, puts the field into the state the row asks for, sends the
    // key, then compares text, focus and messages. The comparisons come after the release, so a
    // change made on either event is seen.
    void typing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(QString, focus);
        QFETCH(QStringList, messages);
        // "gps.port" gives "gps"; "ip1" has no dot and gives "main".
        const QString form = field.contains('.') ? field.section('.', 0, 0) : QString("main");
        showFormOf(form);
        QLineEdit *edit = fields[field];
        // Must follow the showing, because the APN dialog, for one, empties its fields each time
        // it opens.
        edit->setText(text);
        if (entry == "tab") {
            // Opening a dialog may already have put the focus in this field. Dropping it first
            // makes the next line a real entry by Tab, on which QLineEdit selects all its text.
            edit->clearFocus();
            edit->setFocus(Qt::TabFocusReason);
            // Checks the precondition of the "tab" rows. Without the selection they would test the
            // rule for an unselected full field instead.
            QCOMPARE(edit->selectedText(), text);
        } else {
            // A focus that comes from the mouse does not select the text, so the key meets a bare
            // cursor unless the row asks for a selection.
            edit->setFocus(Qt::MouseFocusReason);
            edit->deselect();
            edit->setCursorPosition(int(text.size()));
            // The digits after "sel" are the number of characters selected from the start: "sel1"
            // selects the first one.
            if (entry.startsWith("sel"))
                edit->setSelection(0, entry.mid(3).toInt());
        }
        // Cleared after the setup, so that the messages compared below are those of this key
        // alone, not of an earlier case.
        g->shown.clear();
        Press(key);
        QCOMPARE(edit->text(), result);
        // Compares names rather than pointers, so a failure tells which field took the focus.
        QCOMPARE(nameOf(QApplication::focusWidget()), focus);
        QCOMPARE(g->texts(), messages);
    }

    // Each row sends its keys one after another to a field whose cursor starts at the end. The
    // full fields are the interesting ones: a rule that refuses further input there must not
    // refuse deletion.
    void editingKeysAlwaysEdit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("result");
        const QString a31(31, 'a');
        // Left puts the cursor between "b" and "c", so Delete removes the "c".
        QTest::newRow("text field: Left, Delete") << "account" << "abc" << QStringList{"Left", "Delete"} << "ab";
        QTest::newRow("digit field: Home, Delete") << "ip1" << "12" << QStringList{"Home", "Delete"} << "2";
        QTest::newRow("full field: Delete") << "apn.name" << a31 << QStringList{"Home", "Delete"} << a31.mid(1);
        // Shift+Left selects the last digit and Delete removes it, which leaves 11 of the 12
        // digits.
        QTest::newRow("full digit field: End, Shift+Left, Delete")
            << "gps.phone" << "123456789012" << QStringList{"End", "Shift+Left", "Delete"} << "12345678901";
        QTest::newRow("full password: Ctrl+A, Delete")
            << "dealerPassword" << "123456" << QStringList{"Ctrl+A", "Delete"} << "";
    }

    // Only typed characters go through a field's rule: X11 gives Delete the character U+007F.
    void editingKeysAlwaysEdit()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QString, result);
        showFormOf(field.contains('.') ? field.section('.', 0, 0) : QString("main"));
        QLineEdit *edit = fields[field];
        edit->setText(text);
        edit->setFocus(Qt::MouseFocusReason);
        edit->deselect();
        edit->setCursorPosition(int(text.size()));
        // Gives each key name its code, the character it carries and its modifiers. Ctrl+A and
        // Delete carry control characters, so a rule that looked at the text alone would take them
        // for typed input and refuse them. A key name used in the data must be listed, as value()
        // returns an empty entry for others.
        const QMap<QString, std::tuple<Qt::Key, QString, Qt::KeyboardModifiers>> named{
            {"Left", {Qt::Key_Left, QString(), Qt::NoModifier}},
            {"Home", {Qt::Key_Home, QString(), Qt::NoModifier}},
            {"End", {Qt::Key_End, QString(), Qt::NoModifier}},
            {"Shift+Left", {Qt::Key_Left, QString(), Qt::ShiftModifier}},
            {"Ctrl+A", {Qt::Key_A, QString(QChar(1)), Qt::ControlModifier}},
            {"Delete", {Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier}},
        };
        for (const QString &key : keys) {
            const auto [code, typed, modifiers] = named.value(key);
            // Sent to the field itself, not to whatever has the focus as Press() does, so a wrong
            // focus move cannot divert the later keys; the last check of this method catches the
            // move instead.
            QTest::sendKeyEvent(QTest::Press, edit, code, typed, modifiers);
            QTest::sendKeyEvent(QTest::Release, edit, code, typed, modifiers);
        }
        QCOMPARE(edit->text(), result);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // The counterpart of the "tab" rows: after a click the next key must add to the text, and a
    // selection would make it replace the text.
    void focusEnteredByClickSelectsNothing()
    {
        MainWindow &f = g->windows->mainWindow;
        showFormOf("main");
        Controls(f).accountEdit->setText("abc");
        QTest::mouseClick(Controls(f).accountEdit, Qt::LeftButton);
        QVERIFY(Controls(f).accountEdit->hasFocus());
        QVERIFY(Controls(f).accountEdit->selectedText().isEmpty());
    }

    // "." after the release of the third digit skips the next field; before it, it does not.
    void dotAfterAFullOctet_data()
    {
        QTest::addColumn<bool>("afterRelease");
        QTest::addColumn<QString>("focus");
        // "1", "9" and "2" fill the first part, and the release of "2" moves the focus to ip2. The
        // dot then arrives in ip2 and moves it on to ip3.
        QTest::newRow("after the release") << true << "ip3";
        // The dot is pressed while "2" is still held, so the full octet and the dot together move
        // the focus just once, to ip2.
        QTest::newRow("before the release") << false << "ip2";
    }

    void dotAfterAFullOctet()
    {
        QFETCH(bool, afterRelease);
        QFETCH(QString, focus);
        MainWindow &f = g->windows->mainWindow;
        showFormOf("main");
        Controls(f).ipEdits[0]->clear();
        // A known short value, so the check at the end can show that the dot was not entered in
        // the second part.
        Controls(f).ipEdits[1]->setText("0");
        Controls(f).ipEdits[0]->setFocus(Qt::MouseFocusReason);
        Press("1");
        Press("9");
        if (afterRelease) {
            Press("2");
            Press(".");
        } else {
            // Fast typing, with the keys overlapping: press "2", press ".", release "2", release
            // ".". Press() cannot produce this order, since it releases each key before the next.
            // The first event can name ip1 directly because the focus is still there; the others
            // ask for the focus each time, as it may have moved.
            QTest::sendKeyEvent(QTest::Press, Controls(f).ipEdits[0], Qt::Key_unknown, "2", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, ".", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, "2", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, ".", Qt::NoModifier);
        }
        QCOMPARE(Controls(f).ipEdits[0]->text(), QString("192"));
        QCOMPARE(Controls(f).ipEdits[1]->text(), QString("0"));
        QCOMPARE(nameOf(QApplication::focusWidget()), focus);
    }

    // Tab goes through a field with a digit rule as navigation: the focus reaches the phone and
    // the port keeps its "80", neither refused nor changed.
    void tabMovesOnFromEveryKindOfField()
    {
        showFormOf("gps");
        GpsDialog &d = g->windows->gpsDialog;
        Controls(d).serverPortEdit->setText("80");
        Controls(d).serverPortEdit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Controls(d).serverPortEdit, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QString("gps.phone"));
        QCOMPARE(Controls(d).serverPortEdit->text(), QString("80"));
    }

    // Pins down a side effect of moving on at release: going back with Shift+Tab into a part that
    // is already full ends where it started.
    void backTabIntoAFullOctetMovesOnAgain()
    {
        MainWindow &f = g->windows->mainWindow;
        showFormOf("main");
        // Three digits are needed here; with a shorter octet the release would leave the focus in
        // ip1.
        Controls(f).ipEdits[0]->setText("192");
        Controls(f).ipEdits[1]->setText("5");
        Controls(f).ipEdits[1]->setFocus(Qt::MouseFocusReason);
        // The press alone moves the focus back to ip1. Press and release are sent apart so that
        // the stop in between can be checked.
        QTest::sendKeyEvent(QTest::Press, Controls(f).ipEdits[1], Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        QCOMPARE(nameOf(QApplication::focusWidget()), QString("ip1"));
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        // The release of Shift+Tab lands in the full first IP part, whose value rule moves the focus on.
        QCOMPARE(nameOf(QApplication::focusWidget()), QString("ip2"));
    }

    // An octet can reach three characters without being a number, because a dot typed over a
    // selection is entered. Such a text brings an error box that quotes it, and unlike 256 it
    // stays in the field.
    void aNonNumberOctetIsAnErrorBox()
    {
        MainWindow &f = g->windows->mainWindow;
        showFormOf("main");
        Controls(f).ipEdits[2]->setText("123");
        // Entering by Tab selects "123", which is what lets the dot replace it. This works because
        // init() left the focus on a button.
        Controls(f).ipEdits[2]->setFocus(Qt::TabFocusReason);
        // Both records are cleared, since the check below expects exactly one box and the first
        // text must belong to it.
        g->shown.clear();
        g->kinds.clear();
        Press(".");
        Press("1");
        Press("2"); // "." entered through the selection rule, then two digits: ".12"
        QCOMPARE(Controls(f).ipEdits[2]->text(), QString(".12"));
        QCOMPARE(g->kinds, QList<ui::BoxKind>{ui::BoxKind::Error});
        QVERIFY(g->shown[0].text.contains(".12"));
        QCOMPARE(nameOf(QApplication::focusWidget()), QString("ip3"));
    }

    // Leaves texts in both fields and the focus in the second, then hides and shows the dialog
    // again. The new showing must start with empty fields and the focus in the name.
    void aDialogOpeningSelectsItsFirstField()
    {
        ApnDialog &d = g->windows->apnDialog;
        showFormOf("apn");
        Controls(d).nameEdit->setText("cmnet");
        Controls(d).passwordEdit->setText("pw");
        Controls(d).passwordEdit->setFocus(Qt::MouseFocusReason);
        // Without this the second showFormOf() would find the dialog visible, and nothing would be
        // emptied.
        d.hide();
        showFormOf("apn");
        QVERIFY(Controls(d).nameEdit->text().isEmpty()
                && Controls(d).passwordEdit->text().isEmpty()); // emptied on every showing
        // Asks the dialog for its own focus widget, which it keeps even when it is not the active
        // window.
        QCOMPARE(d.focusWidget(), Controls(d).nameEdit);
    }
};

// Creates a QApplication before the test object, which widgets and focus handling need. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(FieldRulesTest)
#include "test_field_rules.moc"
