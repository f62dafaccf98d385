// What each edit field lets the operator type, with real key events on the windows' fields.
#include "gui_fixture.h"
#include "key_rules.h"
#include "messages.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// Sends a key press to the focused field, then its release to whatever has the focus by then.
void Press(const QString &key)
{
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
    send(QEvent::KeyPress);
    send(QEvent::KeyRelease);
}

QString Name(QWidget *w)
{
    return w ? w->objectName() : QString("none");
}

} // namespace

class FieldRulesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GuiFixture> g;
    QMap<QString, QLineEdit *> fields;

    QWidget *showFormOf(const QString &form)
    {
        QWidget *window = form == "main"  ? static_cast<QWidget *>(&g->forms->Form1)
                          : form == "pwd" ? static_cast<QWidget *>(&g->forms->Form2)
                          : form == "apn" ? static_cast<QWidget *>(&g->forms->Form4)
                                          : static_cast<QWidget *>(&g->forms->Form5);
        window->show();
        window->activateWindow();
        // The offscreen platform can hand the activation back to the main window late.
        if (!QTest::qWaitForWindowActive(window))
            qWarning("window not active");
        QApplication::setActiveWindow(window);
        return window;
    }

private slots:
    void initTestCase()
    {
        g = std::make_unique<GuiFixture>();
        TForm1 &f = g->forms->Form1;
        TForm2 &d2 = g->forms->Form2;
        TForm4 &d4 = g->forms->Form4;
        TForm5 &d5 = g->forms->Form5;
        const QList<std::pair<QString, QLineEdit *>> named{
            {"t1", f.t1},       {"t2", f.t2},       {"t3", f.t3},     {"t4", f.t4},     {"t5", f.t5},
            {"t6", f.t6},       {"t7", f.t7},       {"Edit1", f.Edit1}, {"pwd.Edit1", d2.Edit1},
            {"pwd.Edit2", d2.Edit2}, {"apn.t1", d4.t1}, {"apn.t2", d4.t2}, {"gps.t9", d5.t9},
            {"gps.t10", d5.t10}, {"gps.t11", d5.t11}, {"gps.t12", d5.t12}};
        for (const auto &[name, edit] : named) {
            edit->setObjectName(name);
            fields[name] = edit;
        }
        f.t7->setEnabled(true);
    }

    void cleanupTestCase() { g.reset(); }

    // Every case starts from the window's initial fields.
    void init()
    {
        TForm1 &f = g->forms->Form1;
        for (QLineEdit *octet : {f.t1, f.t2, f.t3, f.t4})
            octet->setText("0");
        for (QLineEdit *edit : {f.t5, f.t6, f.t7})
            edit->clear();
        f.Button1->setFocus(Qt::OtherFocusReason);
    }

    void cleanup()
    {
        g->forms->Form2.hide();
        g->forms->Form4.hide();
        g->forms->Form5.hide();
    }

    void typing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry"); // tab: entered with Tab (all selected); end: cursor at end; selN
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QString a31(31, 'a');
        const QString a15(15, 'a');
        // IP parts.
        QTest::newRow("octet 0 entered with Tab: a digit replaces") << "t1" << "0" << "tab" << "5" << "5" << "t1" << none;
        QTest::newRow("third digit moves on at release") << "t1" << "12" << "end" << "3" << "123" << "t2" << none;
        QTest::newRow("fourth digit refused") << "t2" << "123" << "end" << "4" << "123" << "t3" << none;
        QTest::newRow("full octet, Tab: digit replaces") << "t1" << "123" << "tab" << "4" << "4" << "t1" << none;
        QTest::newRow("full octet, Tab: letter deletes") << "t1" << "123" << "tab" << "a" << "" << "t1" << none;
        QTest::newRow("full octet, Tab: dot replaces and stays") << "t3" << "123" << "tab" << "." << "." << "t3" << none;
        QTest::newRow("full octet, Tab: Enter keeps, release moves") << "t1" << "123" << "tab" << "Enter" << "123" << "t2" << none;
        QTest::newRow("dot refused, focus on") << "t1" << "12" << "end" << "." << "12" << "t2" << none;
        QTest::newRow("letter refused") << "t1" << "12" << "end" << "a" << "12" << "t1" << none;
        QTest::newRow("Enter moves on") << "t4" << "1" << "end" << "Enter" << "1" << "t5" << none;
        QTest::newRow("Backspace") << "t1" << "12" << "end" << "Backspace" << "1" << "t1" << none;
        QTest::newRow("Backspace in a full octet") << "t1" << "123" << "end" << "Backspace" << "12" << "t1" << none;
        QTest::newRow("256 is out of range") << "t1" << "25" << "end" << "6" << "" << "t1" << QStringList{msg::OctetRange};
        QTest::newRow("000 moves on") << "t2" << "00" << "end" << "0" << "000" << "t3" << none;
        QTest::newRow("Chinese refused") << "t1" << "1" << "end" << "中" << "1" << "t1" << none;
        // Account and password.
        QTest::newRow("16th account character moves on") << "t5" << a15 << "end" << "p" << a15 << "t6" << none;
        QTest::newRow("account refuses dot") << "t5" << "ab" << "end" << "." << "ab" << "t5" << none;
        QTest::newRow("account Enter moves on") << "t5" << "ab" << "end" << "Enter" << "ab" << "t6" << none;
        QTest::newRow("16th password character stays") << "t6" << a15 << "end" << "p" << a15 << "t6" << none;
        QTest::newRow("password Enter stays") << "t6" << "ab" << "end" << "Enter" << "ab" << "t6" << none;
        QTest::newRow("password letter") << "t6" << "ab" << "end" << "Z" << "abZ" << "t6" << none;
        // Dealer passwords of the main window.
        QTest::newRow("dealer full, Tab: letter replaces") << "Edit1" << "123456" << "tab" << "a" << "a" << "Edit1" << none;
        QTest::newRow("dealer full, Tab: dot deletes") << "Edit1" << "123456" << "tab" << "." << "" << "Edit1" << none;
        QTest::newRow("dealer 7th refused") << "Edit1" << "123456" << "end" << "7" << "123456" << "Edit1" << none;
        QTest::newRow("new dealer full, Tab: digit replaces") << "t7" << "abcdef" << "tab" << "1" << "1" << "t7" << none;
        QTest::newRow("new dealer 7th refused") << "t7" << "abcdef" << "end" << "g" << "abcdef" << "t7" << none;
        // Dealer password dialog: no selection rule.
        QTest::newRow("old password full, Tab: refused") << "pwd.Edit1" << "123456" << "tab" << "a" << "123456" << "pwd.Edit1" << none;
        QTest::newRow("old password Enter moves on") << "pwd.Edit1" << "12" << "end" << "Enter" << "12" << "pwd.Edit2" << none;
        QTest::newRow("new password Enter stays") << "pwd.Edit2" << "12" << "end" << "Enter" << "12" << "pwd.Edit2" << none;
        QTest::newRow("new password dot refused") << "pwd.Edit2" << "12" << "end" << "." << "12" << "pwd.Edit2" << none;
        // APN dialog: any character, counted in GBK bytes.
        QTest::newRow("APN name full: key refused, focus on") << "apn.t1" << a31 << "end" << "x" << a31 << "apn.t2" << none;
        QTest::newRow("APN name full: Enter refused, focus on") << "apn.t1" << a31 << "end" << "Enter" << a31 << "apn.t2" << none;
        QTest::newRow("APN name with selection: key passes") << "apn.t1" << a31 << "sel1" << "x" << "x" + QString(30, 'a') << "apn.t1" << none;
        QTest::newRow("APN name dot is ordinary") << "apn.t1" << "cm" << "end" << "." << "cm." << "apn.t1" << none;
        QTest::newRow("APN name Chinese") << "apn.t1" << "cm" << "end" << "中" << "cm中" << "apn.t1" << none;
        QTest::newRow("APN name 30 bytes of Chinese: full") << "apn.t1" << QString(16, u'中') << "end" << "x"
                                                         << QString(16, u'中') << "apn.t2" << none;
        QTest::newRow("APN password full stays") << "apn.t2" << a15 << "end" << "x" << a15 << "apn.t2" << none;
        // GPS dialog.
        QTest::newRow("address full moves on") << "gps.t9" << QString(25, 'a') << "end" << "x" << QString(25, 'a') << "gps.t10" << none;
        QTest::newRow("address blank is ordinary") << "gps.t9" << "a" << "end" << " " << "a " << "gps.t9" << none;
        QTest::newRow("port dot moves on") << "gps.t10" << "8080" << "end" << "." << "8080" << "gps.t11" << none;
        QTest::newRow("port 6th digit moves on") << "gps.t10" << "12345" << "end" << "6" << "12345" << "gps.t11" << none;
        QTest::newRow("port selection: letter deletes") << "gps.t10" << "123" << "sel2" << "a" << "3" << "gps.t10" << none;
        QTest::newRow("port Enter moves on") << "gps.t10" << "80" << "end" << "Enter" << "80" << "gps.t11" << none;
        QTest::newRow("phone dot refused") << "gps.t11" << "123" << "end" << "." << "123" << "gps.t11" << none;
        QTest::newRow("phone letter refused") << "gps.t11" << "123" << "end" << "a" << "123" << "gps.t11" << none;
        QTest::newRow("phone 13th refused") << "gps.t11" << "123456789012" << "end" << "3" << "123456789012" << "gps.t11" << none;
        QTest::newRow("phone Enter stays") << "gps.t11" << "123" << "end" << "Enter" << "123" << "gps.t11" << none;
        QTest::newRow("ID 8th refused") << "gps.t12" << "1234567" << "end" << "8" << "1234567" << "gps.t12" << none;
        QTest::newRow("ID letter refused") << "gps.t12" << "12" << "end" << "a" << "12" << "gps.t12" << none;
        QTest::newRow("ID dot refused") << "gps.t12" << "12" << "end" << "." << "12" << "gps.t12" << none;
        QTest::newRow("ID full, Tab: digit replaces") << "gps.t12" << "1234567" << "tab" << "9" << "9" << "gps.t12" << none;
        QTest::newRow("ID full, Tab: dot deletes") << "gps.t12" << "1234567" << "tab" << "." << "" << "gps.t12" << none;
        QTest::newRow("ID Enter stays") << "gps.t12" << "12" << "end" << "Enter" << "12" << "gps.t12" << none;
    }

    void typing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(QString, focus);
        QFETCH(QStringList, messages);
        const QString form = field.contains('.') ? field.section('.', 0, 0) : QString("main");
        showFormOf(form);
        QLineEdit *edit = fields[field];
        edit->setText(text);
        if (entry == "tab") {
            edit->clearFocus();
            edit->setFocus(Qt::TabFocusReason);
            QCOMPARE(edit->selectedText(), text);
        } else {
            edit->setFocus(Qt::MouseFocusReason);
            edit->deselect();
            edit->setCursorPosition(int(text.size()));
            if (entry.startsWith("sel"))
                edit->setSelection(0, entry.mid(3).toInt());
        }
        g->shown.clear();
        Press(key);
        QCOMPARE(edit->text(), result);
        QCOMPARE(Name(QApplication::focusWidget()), focus);
        QCOMPARE(g->texts(), messages);
    }

    void focusEnteredByClickSelectsNothing()
    {
        TForm1 &f = g->forms->Form1;
        showFormOf("main");
        f.t5->setText("abc");
        QTest::mouseClick(f.t5, Qt::LeftButton);
        QVERIFY(f.t5->hasFocus());
        QVERIFY(f.t5->selectedText().isEmpty());
    }

    // "." after the release of the third digit skips the next field; before it, it does not.
    void dotAfterAFullOctet_data()
    {
        QTest::addColumn<bool>("afterRelease");
        QTest::addColumn<QString>("focus");
        QTest::newRow("after the release") << true << "t3";
        QTest::newRow("before the release") << false << "t2";
    }

    void dotAfterAFullOctet()
    {
        QFETCH(bool, afterRelease);
        QFETCH(QString, focus);
        TForm1 &f = g->forms->Form1;
        showFormOf("main");
        f.t1->clear();
        f.t2->setText("0");
        f.t1->setFocus(Qt::MouseFocusReason);
        Press("1");
        Press("9");
        if (afterRelease) {
            Press("2");
            Press(".");
        } else {
            QTest::sendKeyEvent(QTest::Press, f.t1, Qt::Key_unknown, "2", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, ".", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, "2", Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, ".", Qt::NoModifier);
        }
        QCOMPARE(f.t1->text(), QString("192"));
        QCOMPARE(f.t2->text(), QString("0"));
        QCOMPARE(Name(QApplication::focusWidget()), focus);
    }

    void tabMovesOnFromEveryKindOfField()
    {
        showFormOf("gps");
        TForm5 &d = g->forms->Form5;
        d.t10->setText("80");
        d.t10->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(d.t10, Qt::Key_Tab);
        QCOMPARE(Name(QApplication::focusWidget()), QString("gps.t11"));
        QCOMPARE(d.t10->text(), QString("80"));
    }

    void backTabIntoAFullOctetMovesOnAgain()
    {
        TForm1 &f = g->forms->Form1;
        showFormOf("main");
        f.t1->setText("192");
        f.t2->setText("5");
        f.t2->setFocus(Qt::MouseFocusReason);
        QTest::sendKeyEvent(QTest::Press, f.t2, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        QCOMPARE(Name(QApplication::focusWidget()), QString("t1"));
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        // The release of Shift+Tab lands in the full t1, whose value rule moves the focus on.
        QCOMPARE(Name(QApplication::focusWidget()), QString("t2"));
    }

    void aNonNumberOctetIsAnErrorBox()
    {
        TForm1 &f = g->forms->Form1;
        showFormOf("main");
        f.t3->setText("123");
        f.t3->setFocus(Qt::TabFocusReason);
        g->shown.clear();
        g->kinds.clear();
        Press(".");
        Press("1");
        Press("2"); // "." entered through the selection rule, then two digits: ".12"
        QCOMPARE(f.t3->text(), QString(".12"));
        QCOMPARE(g->kinds, QList<ui::BoxKind>{ui::BoxKind::Error});
        QVERIFY(g->shown[0].text.contains(".12"));
        QCOMPARE(Name(QApplication::focusWidget()), QString("t3"));
    }

    void aDialogOpeningSelectsItsFirstField()
    {
        TForm4 &d = g->forms->Form4;
        showFormOf("apn");
        d.t1->setText("cmnet");
        d.t2->setText("pw");
        d.t2->setFocus(Qt::MouseFocusReason);
        d.hide();
        showFormOf("apn");
        QVERIFY(d.t1->text().isEmpty() && d.t2->text().isEmpty()); // emptied on every showing
        QCOMPARE(d.focusWidget(), d.t1);
    }
};

QTEST_MAIN(FieldRulesTest)
#include "test_field_rules.moc"
