// The main window: start-up, its small handlers, and the main settings write and read against
// the virtual radio.
#include "frames.h"
#include "gui_fixture.h"
#include "messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

QByteArray Erased()
{
    return QByteArray(VirtualRadio::MemorySize, char(0xFF));
}

// A radio that holds these main settings and the dealer password 580937.
QByteArray MainMemory(const QByteArray &ip, const QByteArray &account, const QByteArray &password, char phone,
                      const QByteArray &dealer = "580937")
{
    QByteArray memory = Erased();
    PutText(memory, 0x10, ip);
    PutText(memory, 0x20, account);
    PutText(memory, 0x30, password);
    memory[0x40] = phone;
    PutText(memory, 0x48, dealer);
    return memory;
}

void Fill(TForm1 &f, const QStringList &ip, const QString &account, const QString &password, bool phoneOn)
{
    f.t1->setText(ip[0]);
    f.t2->setText(ip[1]);
    f.t3->setText(ip[2]);
    f.t4->setText(ip[3]);
    f.t5->setText(account);
    f.t6->setText(password);
    (phoneOn ? f.RadioButton1 : f.RadioButton2)->setChecked(true);
}

QLineEdit *Field(TForm1 &f, const QString &name)
{
    const QMap<QString, QLineEdit *> fields{{"t1", f.t1}, {"t2", f.t2}, {"t3", f.t3}, {"t4", f.t4},   {"t5", f.t5},
                                            {"t6", f.t6}, {"t7", f.t7}, {"Edit1", f.Edit1}};
    return fields.value(name);
}

void SetNewDealerPassword(TForm1 &f, const QString &password)
{
    f.CheckBox1->setChecked(true);
    f.CheckBox1Click();
    f.t7->setText(password);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TForm1::CaptionFileOverride.clear(); }

    void startsWithItsControlsInPlace()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(g.shown.isEmpty());
        QCOMPARE(f.windowTitle(), QString::fromUtf8("北京写码电子有限公司"));
        QCOMPARE(f.palette().color(QPalette::Window), QColor(91, 246, 60));
        QCOMPARE(f.Label10->text(), QString("CDMA对讲机写码软件"));
        QCOMPARE(f.Label10->font().pixelSize(), 35);
        QVERIFY(f.Label10->font().bold());
        for (QLineEdit *octet : {f.t1, f.t2, f.t3, f.t4})
            QCOMPARE(octet->text(), QString("0"));
        QVERIFY(f.t5->text().isEmpty() && f.t6->text().isEmpty() && f.t7->text().isEmpty());
        QVERIFY(!f.t7->isEnabled());
        QCOMPARE(f.Edit1->text(), QString("580937")); // the shipped setting
        QCOMPARE(f.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(f.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, f.Edit1), int('*'));
        QVERIFY(f.RadioButton2->isChecked() && !f.RadioButton1->isChecked());
        QVERIFY(!f.CheckBox1->isChecked());
        QCOMPARE(f.ComboBox1->currentText(), g.port());
        QCOMPARE(f.Gauge1->maximum(), 71);
        QCOMPARE(f.Gauge1->value(), 0);
        QCOMPARE(f.t4->geometry(), QRect(448, 176, 41, 27));
        QCOMPARE(f.Button2->geometry(), QRect(312, 440, 57, 41));
        QCOMPARE(QApplication::focusWidget(), f.Button1);
        // The tab order runs from 写入 through the port, the address and the account.
        const QList<QWidget *> order{f.ComboBox1, f.t1, f.t2, f.t3, f.t4, f.t5, f.t6, f.Button2, f.Button3, f.Edit1};
        QWidget *w = f.Button1;
        for (QWidget *expected : order) {
            w = w->nextInFocusChain();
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
        ini.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        GuiFixture g;
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(g.form1().Edit1->text(), QString("112233"));
    }

    void captionFileProblems_data()
    {
        QTest::addColumn<QByteArray>("content"); // "missing": no file
        QTest::addColumn<QString>("caption");    // empty: the error box
        QTest::newRow("missing") << QByteArray("missing") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("several lines") << QByteArray("\xb9\xab\xcb\xbe A\r\nsecond\r\n") << QString("公司 A");
        QTest::newRow("CR alone ends a line") << QByteArray("one\rtwo") << QString("one");
        QTest::newRow("no line end") << QByteArray("  spaced  ") << QString("  spaced  ");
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
        TForm1::CaptionFileOverride = path;
        GuiFixture g;
        TForm1 &f = g.form1();
        const bool fails = content == "missing" || content.isEmpty();
        if (fails) {
            QCOMPARE(g.kinds, QList<ui::BoxKind>{ui::BoxKind::Error});
            QVERIFY2(g.shown[0].text.contains(path), qPrintable(g.shown[0].text));
            QCOMPARE(f.windowTitle(), msg::AppTitle);
            QVERIFY(f.palette().color(QPalette::Window) != QColor(91, 246, 60));
            QCOMPARE(f.ComboBox1->count(), 0);
            // A port that arrives later fills the box.
            VirtualRadio second(g.dir.path(), "second");
            QVERIFY(second.Start());
            QTRY_COMPARE_WITH_TIMEOUT(f.ComboBox1->count(), 2, 3000);
            QCOMPARE(f.ComboBox1->currentIndex(), 0);
        } else {
            QVERIFY(g.shown.isEmpty());
            QCOMPARE(f.windowTitle(), caption);
            QCOMPARE(f.ComboBox1->count(), 1);
        }
    }

    void clearEmptiesTheFieldsOnly()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "acc", "pw", true);
        SetNewDealerPassword(f, "abc");
        f.Button3Click();
        for (QLineEdit *field : {f.t1, f.t2, f.t3, f.t4, f.t5, f.t6, f.t7, f.Edit1})
            QVERIFY(field->text().isEmpty());
        QVERIFY(f.CheckBox1->isChecked() && f.t7->isEnabled() && f.RadioButton1->isChecked());
        QCOMPARE(f.ComboBox1->count(), 1);
    }

    void checkBoxEnablesTheNewPassword()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        f.show();
        QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
        QVERIFY(f.t7->isEnabled());
        f.t7->setText("abc");
        QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
        QVERIFY(!f.t7->isEnabled());
        QVERIFY(f.t7->text().isEmpty());
        QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
        QVERIFY(f.t7->isEnabled() && f.t7->text().isEmpty());
    }

    void portBoxFollowsPortsComingAndGoing()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        auto second = std::make_unique<VirtualRadio>(g.dir.path(), "a-first");
        QVERIFY(second->Start());
        QTRY_COMPARE_WITH_TIMEOUT(f.ComboBox1->count(), 2, 3000);
        QCOMPARE(f.ComboBox1->currentText(), second->PortPath()); // the first in order is selected
        f.ComboBox1->setCurrentIndex(1);
        second.reset();
        QTRY_COMPARE_WITH_TIMEOUT(f.ComboBox1->count(), 1, 3000);
        QCOMPARE(f.ComboBox1->currentText(), g.port());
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
        g.radio->Erase();
        TForm1 &f = g.form1();
        Fill(f, {"192", "168", "010", "1"}, "acc123456789012", "pass", phoneOn);
        if (!newDealer.isEmpty())
            SetNewDealerPassword(f, newDealer);
        f.Button1Click();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteOk, false}}));
        QVERIFY(f.Button1->isEnabled());
        // The window keeps the password it logged in with.
        QCOMPARE(f.Edit1->text(), QString("580937"));

        f.Button3Click();
        f.RadioButton1->setChecked(!phoneOn);
        f.RadioButton2->setChecked(phoneOn);
        f.Edit1->setText(newDealer.isEmpty() ? "580937" : newDealer);
        f.Button2Click();
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::ReadOk}));
        QCOMPARE(QStringList({f.t1->text(), f.t2->text(), f.t3->text(), f.t4->text()}),
                 (QStringList{"192", "168", "010", "1"}));
        QCOMPARE(f.t5->text(), QString("acc123456789012"));
        QCOMPARE(f.t6->text(), QString("pass"));
        QCOMPARE(f.RadioButton1->isChecked(), phoneOn);
        QCOMPARE(f.Edit1->text(), newDealer.isEmpty() ? QString("580937") : newDealer);
        QCOMPARE(f.Gauge1->value(), 0);
    }

    void writeFramesAreByteExact()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"192", "168", "1", "1"}, "a", "", true);
        f.t6->setText("p");
        SetNewDealerPassword(f, "a");
        f.Button1Click();
        const QList<QByteArray> frames = g.radio->Frames();
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames[0], QByteArray("PROM_LIN580937"));
        const QByteArray ff(1, char(0xFF));
        const QByteArray main = QByteArray("W\0\x10\x31", 4) + "\x0b" "192.168.1.1" + ff.repeated(4) + "\x01" "a"
                                + ff.repeated(14) + "\x01" "p" + ff.repeated(14) + "\x01";
        QCOMPARE(frames[1].size(), 53);
        QCOMPARE(Hex(frames[1]), Hex(main));
        QCOMPARE(Hex(frames[2]), Hex(QByteArray("W\0\x48\x02\x01" "a", 6)));
        QCOMPARE(Hex(frames[3]), Hex(QByteArray("R\0\x10\x40", 4)));
    }

    void gaugeFollowsTheWrite()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        QList<int> whileShown;
        g.onMessage = [&](const QString &) { whileShown << f.Gauge1->value(); };
        f.Button1Click();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
        QCOMPARE(f.Gauge1->maximum(), 3);
        QCOMPARE(whileShown, QList<int>{3});
        QCOMPARE(f.Gauge1->value(), 0);
    }

    void writeFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("gauge");
        QTest::newRow("radio keeps the old settings") << 0 << 2;
        QTest::newRow("silent after the login") << 1 << 2;
        QTest::newRow("new dealer password acknowledged but not kept") << 2 << 2;
        QTest::newRow("main block refused, dealer password acknowledged") << 3 << 2;
        QTest::newRow("every write refused") << 4 << 0;
    }

    // Each ends in one "写入失败!" after three full attempts, with the port closed.
    void writeFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, gauge);
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        RadioFaults faults;
        if (fault == 0)
            faults.ignoreWriteAt = {0x10};
        if (fault == 1)
            faults.silentAfterLogin = true;
        if (fault == 2 || fault == 3)
            faults.ignoreWriteAt = {0x48};
        if (fault == 3)
            faults.refuseWriteAt = {0x10};
        if (fault == 4)
            faults.refuseWriteAt = {0x10, 0x48};
        if (fault >= 2)
            SetNewDealerPassword(f, "new1");
        g.radio->SetFaults(faults);
        f.Button1Click();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteFailed, false}}));
        QCOMPARE(f.Gauge1->value(), gauge);
        int logins = 0;
        for (const QByteArray &frame : g.radio->Frames())
            logins += frame.startsWith("PROM_LIN");
        QCOMPARE(logins, 3);
    }

    void aMatchOnTheSecondAttemptShowsOnlySuccess()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        RadioFaults faults;
        faults.refuseLogins = 1;
        g.radio->SetFaults(faults);
        f.Button1Click();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("account") << "t5";
        QTest::newRow("octet") << "t3";
        QTest::newRow("dealer password") << "Edit1";
        QTest::newRow("new dealer password while checked") << "t7";
    }

    void inputChecks()
    {
        QFETCH(QString, field);
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        f.CheckBox1->setChecked(field == "t7");
        f.CheckBox1Click();
        Field(f, field)->clear();
        f.Button1Click();
        QCOMPARE(g.texts(), QStringList{msg::FillAllFields});
        QVERIFY(f.Button1->isEnabled());
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // Pasted text skips the key rules: what the radio cannot hold stops before anything is sent.
    void fieldsTheRadioCannotHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("octet of 4 digits") << "t1" << "1234" << "IP地址第1段";
        QTest::newRow("octet above 255") << "t4" << "256" << "IP地址第4段";
        QTest::newRow("octet not a number") << "t2" << "1.2" << "IP地址第2段";
        QTest::newRow("account of 16 bytes") << "t5" << "abcdefghijklmnop" << "账号";
        QTest::newRow("account of 8 Chinese characters") << "t5" << "一二三四五六七八" << "账号";
        QTest::newRow("password with an emoji") << "t6" << QString::fromUtf8("a\xF0\x9F\x98\x80") << "密码";
        QTest::newRow("new dealer password of 7") << "t7" << "1234567" << "经销商新密码";
        QTest::newRow("dealer password with an emoji") << "Edit1" << QString::fromUtf8("\xF0\x9F\x98\x80")
                                                       << "经销商密码";
    }

    void fieldsTheRadioCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, named);
        GuiFixture g;
        TForm1 &f = g.form1();
        Fill(f, {"1", "2", "3", "4"}, "a", "b", false);
        SetNewDealerPassword(f, "abc");
        Field(f, field)->setText(text);
        f.Button1Click();
        QCOMPARE(g.shown.size(), 1);
        QVERIFY2(g.shown[0].text.startsWith(named), qPrintable(g.shown[0].text));
        QVERIFY(f.Button1->isEnabled());
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    void readShowsWhatTheRadioHolds_data()
    {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QStringList>("fields"); // t1..t6, Edit1
        QTest::addColumn<bool>("phoneOn");       // the switch starts at 开
        QTest::newRow("erased") << Erased() << QStringList{"", "", "", "", "", "", ""} << true;
        QTest::newRow("three IP items") << MainMemory("1.2.3", "acc", "pw", 0)
                                        << QStringList{"", "", "", "", "acc", "pw", "580937"} << false;
        QTest::newRow("five IP items") << MainMemory("1.2.3.4.5", "acc", "pw", 2)
                                       << QStringList{"1", "2", "3", "4", "acc", "pw", "580937"} << true;
        QByteArray seven = MainMemory("1.2.3.4", "a", "b", 1);
        PutText(seven, 0x48, "1234567");
        QTest::newRow("dealer password of 7") << seven << QStringList{"1", "2", "3", "4", "a", "b", ""} << true;
    }

    void readShowsWhatTheRadioHolds()
    {
        QFETCH(QByteArray, memory);
        QFETCH(QStringList, fields);
        QFETCH(bool, phoneOn);
        GuiFixture g;
        g.radio->SetMemory(memory);
        TForm1 &f = g.form1();
        f.RadioButton1->setChecked(true);
        // Log in with what the radio stores (an erased radio takes its factory password).
        const int length = static_cast<unsigned char>(memory[0x48]);
        f.Edit1->setText(length <= 7 ? QString::fromLatin1(memory.mid(0x49, length)) : QString("580937"));
        f.Button2Click();
        QCOMPARE(g.shown, (QList<Shown>{{msg::ReadOk, false}}));
        const QStringList shown{f.t1->text(), f.t2->text(), f.t3->text(), f.t4->text(),
                                f.t5->text(), f.t6->text(), f.Edit1->text()};
        QCOMPARE(shown, fields);
        QCOMPARE(f.RadioButton1->isChecked(), phoneOn);
        QCOMPARE(f.Gauge1->maximum(), 2);
        QCOMPARE(f.Gauge1->value(), 0);
    }

    void readFailsWithoutAReply()
    {
        GuiFixture g;
        RadioFaults faults;
        faults.silentReads = true;
        g.radio->SetFaults(faults);
        TForm1 &f = g.form1();
        f.t5->setText("keep");
        f.Button2Click();
        QCOMPARE(g.shown, (QList<Shown>{{msg::ReadFailed, false}}));
        QCOMPARE(f.t5->text(), QString("keep"));
        QCOMPARE(f.Gauge1->value(), 0);
    }

    void readChecksPortAndPasswordOnly()
    {
        GuiFixture g;
        TForm1 &f = g.form1();
        f.Edit1->clear();
        f.t5->clear();
        f.Button2Click();
        QCOMPARE(g.texts(), QStringList{msg::FillPortAndPassword});
        QVERIFY(f.Button2->isEnabled());
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
