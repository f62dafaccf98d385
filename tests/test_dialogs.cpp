// The dealer password, APN and GPS dialogs, through their own handlers, against the virtual radio.
#include "support/window_controls.h"
#include "link/frames.h"
#include "link/gbk.h"
#include "gui_fixture.h"
#include "radio/port_causes.h"
#include "radio/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardPaths>
#include <QPushButton>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// Runs the dialogs' handlers against an in-memory radio and compares the messages shown, the bytes
// stored and the frames sent. A dialog test builds its own fixture, sets the radio's memory or
// faults before the handler runs, fills the edits through Controls and then calls the handler,
// which returns once its result has been shown. The checks can therefore follow the call directly.
// The helpers below build memory images and read replies, so that the decoding and checking
// functions can also be tested without a dialog. Where a test has a function of the same name
// ending in _data, Qt Test calls that first and runs the test once per row.
QByteArray Erased()
{
    return MemoryImage();
}

// Takes the image by value, so the caller's copy stays as it was. The default password is the one
// most tests type as the old password; a test that stores another must log in with that one.
QByteArray WithDealer(QByteArray memory, const QByteArray &dealer = "580937")
{
    PutText(memory, 0x48, dealer);
    return memory;
}

// The result of ToGbk is dereferenced without a test, so the text must consist of characters GBK
// can hold. An emoji, which the APN input test uses, must not be passed here.
QByteArray Gbk(const QString &text)
{
    return *ToGbk(text);
}

// A read reply for the block at `address`: 4 leading bytes and 64 data bytes.
QString Reply(std::uint8_t address, const QByteArray &data)
{
    // The padding byte is FF, the same as erased memory, so a short block reads as if the rest had
    // never been written: 3 bytes of data get 61 bytes of FF. The last argument cuts longer data
    // to 64 bytes, which keeps the reply's length fixed.
    return ReplyHex(ReadFrame(address, 0x40) + data.leftJustified(64, char(0xFF), true));
}

} // namespace

// The class has no fields: a test's state lives in its locals, so tests do not depend on the order
// in which they run.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- dealer password ----

    void dealerPasswordChangeRoundTrips()
    {
        GuiFixture g;
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        Controls(d).oldPasswordEdit->setText("580937");
        Controls(d).newPasswordEdit->setText("Ab12");
        d.changePassword();
        // The message comes while the port is still open; the port is closed after it.
        QCOMPARE(g.shown, (QList<Shown>{{msg::ChangeOk, true}}));
        QVERIFY(!g.mainWindow().radio().Serial().IsOpen());
        // The field is a length byte followed by the text: 04, then four characters, five bytes
        // from 0x48. The literal is in two parts because A, b, 1 and 2 are hex digits and would
        // otherwise be read as part of the \x04 escape.
        QCOMPARE(g.radio->Memory().mid(0x48, 5), QByteArray("\x04" "Ab12"));
        // The main window takes the password the radio now keeps, as a restore does.
        QCOMPARE(Controls(g.mainWindow()).dealerPasswordEdit->text(), QString("Ab12"));
        const auto frames = g.radio->Frames();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[0], QByteArray("PROM_LIN580937"));
        // W, a zero byte, the address 48 and the count 05, then five bytes of data: the length 04
        // and the text. The size 9 is given because the zero byte would otherwise end the literal
        // after the W.
        QCOMPARE(Hex(frames[1]), Hex(QByteArray("W\0\x48\x05\x04" "Ab12", 9)));
        // The read-back asks for 8 bytes from 0x48, which ends just before 0x50, where the APN
        // name starts. A password of at most 6 bytes plus its length byte stays inside that range.
        QCOMPARE(Hex(frames[2]), Hex(QByteArray("R\0\x48\x08", 4)));
        // ... and its next read logs in with it.
        g.mainWindow().readSettings();
        // (The radio holds no main settings yet: the box says so below its first line.)
        QCOMPARE(g.texts().last().section(u'\n', 0, 0), msg::ReadOk);
    }

    void aRefusedLoginEmptiesBothFields()
    {
        GuiFixture g;
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        Controls(d).oldPasswordEdit->setText("wrong1");
        Controls(d).newPasswordEdit->setText("new1");
        d.changePassword();
        // The second value of Shown tells whether the port was open when the message came. After a
        // refused login it is already closed, while a change that got past the login reports with
        // the port still open.
        QCOMPARE(g.shown, (QList<Shown>{{msg::LoginRefused, false}}));
        QVERIFY(Controls(d).oldPasswordEdit->text().isEmpty() && Controls(d).newPasswordEdit->text().isEmpty());
        QCOMPARE(g.radio->Frames().size(), 1); // one attempt
        QVERIFY(Controls(d).changeButton->isEnabled());
    }

    void dealerPasswordFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("write not acknowledged") << 0;
        QTest::newRow("read-back in two pieces") << 1;
        QTest::newRow("field stays erased") << 2;
        QTest::newRow("stored in another case") << 3;
    }

    // Four different failures must look the same to the user: one message, the typed text kept,
    // and the main window's password untouched. The fault number from the row selects the setup
    // below.
    void dealerPasswordFailures()
    {
        QFETCH(int, fault);
        GuiFixture g;
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        RadioFaults faults;
        QString login = "580937";
        QString typed = "new1";
        if (fault == 0)
            faults.refuseWriteAt = {0x48};
        if (fault == 1)
            faults.splitReplies = true;
        // The write at 0x48 is acknowledged but not stored, so the field still holds FF when it is
        // read back. Without the read-back this would pass for a successful change.
        if (fault == 2) {
            g.radio->SetMemory(Erased()); // an erased radio takes the factory password
            faults.ignoreWriteAt = {0x48};
        }
        // The radio keeps ab12 while AB12 was typed. The read-back differs in case alone, so a
        // comparison that ignores case would wrongly report success.
        if (fault == 3) {
            g.radio->SetMemory(WithDealer(Erased(), "ab12"));
            faults.ignoreWriteAt = {0x48};
            login = "ab12";
            typed = "AB12";
        }
        g.radio->SetFaults(faults);
        Controls(d).oldPasswordEdit->setText(login);
        Controls(d).newPasswordEdit->setText(typed);
        d.changePassword();
        QCOMPARE(g.shown, (QList<Shown>{{msg::ChangeFailed, true}}));
        QVERIFY(!g.mainWindow().radio().Serial().IsOpen());
        QCOMPARE(Controls(d).newPasswordEdit->text(), typed);                             // fields kept
        QCOMPARE(Controls(g.mainWindow()).dealerPasswordEdit->text(), QString("580937")); // nothing verified
        // A refused write ends the run after the login and the write, two frames. The other faults
        // let the run go on to the read-back, which is the third.
        const int frames = fault == 0 ? 2 : 3;
        QCOMPARE(g.radio->Frames().size(), frames);
    }

    void dealerPasswordInputs_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("message");
        QTest::newRow("old empty") << "" << "abc" << msg::DealerPasswordEmpty;
        QTest::newRow("new empty") << "580937" << "" << msg::DealerPasswordEmpty;
        // QLineEdit cuts text passed to setText at its maxLength, so this row can reach the length
        // message only if the edit lets 7 characters in and the handler does the check.
        QTest::newRow("new of 7 pasted") << "580937" << "1234567" << "新密码不能超过6个字节(一个汉字占两个字节)!";
    }

    void dealerPasswordInputs()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, message);
        GuiFixture g;
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        Controls(d).oldPasswordEdit->setText(oldPassword);
        Controls(d).newPasswordEdit->setText(newPassword);
        d.changePassword();
        QCOMPARE(g.texts(), QStringList{message});
        // Runs the event loop for a moment so that a frame sent late would still be recorded.
        // Without the wait, the check for no frames could pass merely because it came too early.
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    void anEmptyPortBoxFailsAtTheOpen()
    {
        GuiFixture g;
        // Removes the port choices while both passwords are valid, so the input checks pass and
        // the failure has to come from opening the port.
        Controls(g.mainWindow()).portBox->clear();
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        Controls(d).oldPasswordEdit->setText("580937");
        Controls(d).newPasswordEdit->setText("abc");
        d.changePassword();
        QCOMPARE(g.texts(), QStringList{WithCauseLine(msg::PortInUse, PortCause::Missing)});
    }

    void closingWhileRunningWaitsForTheEnd()
    {
        GuiFixture g;
        DealerPasswordDialog &d = g.windows->dealerPasswordDialog;
        d.show();
        Controls(d).oldPasswordEdit->setText("580937");
        Controls(d).newPasswordEdit->setText("abc123");
        bool visibleAfterClose = false;
        // The timer fires while changePassword is still running, which works because the handler
        // lets events through while it waits for the radio. If the change ended within 300 ms, the
        // timer would not have fired, the flag would stay false and the test would fail.
        QTimer::singleShot(300, &d, [&] {
            d.cancel(); // 取消
            visibleAfterClose = d.isVisible();
        });
        d.changePassword();
        // Cancelling during the run leaves the dialog open. The change then completes with its
        // normal message, and the dialog is hidden by the time the handler returns.
        QVERIFY(visibleAfterClose);
        QCOMPARE(g.texts(), QStringList{msg::ChangeOk});
        QVERIFY(!d.isVisible());
    }

    // ---- APN ----

    // Every label of the dialogs is shown whole: it is as wide as its text, and no edit covers it.
    void labelsAreShownWhole()
    {
        GuiFixture g;
        const QList<std::pair<QLabel *, QLineEdit *>> pairs{
            {Controls(g.windows->apnDialog).nameLabel, Controls(g.windows->apnDialog).nameEdit},
            {Controls(g.windows->apnDialog).passwordLabel, Controls(g.windows->apnDialog).passwordEdit},
            {Controls(g.windows->gpsDialog).serverAddressLabel, Controls(g.windows->gpsDialog).serverAddressEdit},
            {Controls(g.windows->gpsDialog).terminalIdLabel, Controls(g.windows->gpsDialog).terminalIdEdit},
            {Controls(g.windows->dealerPasswordDialog).oldPasswordLabel,
             Controls(g.windows->dealerPasswordDialog).oldPasswordEdit},
        };
        for (const auto &[label, edit] : pairs) {
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            // geometry() is relative to the parent widget, so this comparison holds only while a
            // label and its edit share the same parent.
            QVERIFY2(label->geometry().right() < edit->geometry().left(), qPrintable(label->text()));
            QVERIFY2(edit->geometry().right() < edit->parentWidget()->width(), qPrintable(label->text()));
        }
    }

    // File dialogs start in the folder of the last file chosen, else the user's documents (or
    // home): never in the program's own folder, which an installed program cannot write into.
    void fileDialogsStartInTheLastFolder()
    {
        GuiFixture g;
        QStringList starts;
        QString answer;
        // Stands in for the real file dialog: it records the folder it was asked to start in and
        // returns the current value of answer. Both are captured by reference, so changing answer
        // between calls changes the next reply, and an empty answer means the dialog was
        // cancelled.
        g.prompter.answerFileDialogsWith(
            [&](QWidget *, ui::FileDialogKind, const QString &, const QString &start, const QString &) {
                starts << start;
                return answer;
            });
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        QTemporaryDir chosen;
        g.prompter.chooseFileToOpen(nullptr, "载入CSV", QString(), "*"); // cancelled: nothing remembered
        answer = chosen.filePath("rows.csv");
        g.prompter.chooseFileToOpen(nullptr, "载入CSV", QString(), "*");
        answer.clear();
        g.prompter.chooseFileToSave(nullptr, "备份", QString(), "*");
        g.prompter.chooseFileToSave(nullptr, "报告文件", "/elsewhere/report.csv", "*"); // given in full: stands
        g.prompter.chooseFileToSave(nullptr, "备份", "radio.json", "*");                // a bare name: in the folder
        {
            // The temporary folder is deleted when this block ends, so the folder just remembered
            // no longer exists at the next call.
            QTemporaryDir gone;
            answer = gone.filePath("b.json");
            g.prompter.chooseFileToSave(nullptr, "备份", QString(), "*");
        }
        answer.clear();
        g.prompter.chooseFileToOpen(nullptr, "恢复", QString(), "*"); // the remembered folder is gone
        g.prompter.answerFileDialogsWith(nullptr);
        // Seven calls, in order. The first is cancelled, so the second starts in the same default.
        // The second picks a file in chosen, where the third and sixth then start. The cancelled
        // calls in between, even the one given /elsewhere, do not change the remembered folder.
        // The sixth remembers the deleted folder, so the seventh falls back to the default.
        QCOMPARE(starts, (QStringList{first, first, chosen.path(), "/elsewhere/report.csv",
                                      chosen.filePath("radio.json"), chosen.path(), first}));
        QVERIFY(first != QCoreApplication::applicationDirPath());
    }

    void apnRoundTrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("1 byte") << "a" << "p";
        QTest::newRow("31 bytes") << QString(31, 'n') << QString(15, 'p');
        // Limits count GBK bytes, not characters: four Chinese characters take 8 bytes and 23
        // letters make 31. The password is two characters but 4 bytes.
        QTest::newRow("31 bytes with Chinese") << "中国移动" + QString(23, 'x') << "密码";
    }

    void apnRoundTrips()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        GuiFixture g;
        ApnDialog &d = g.windows->apnDialog;
        Controls(d).nameEdit->setText(name);
        Controls(d).passwordEdit->setText(password);
        d.writeSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteOk, false}}));
        const QByteArray bytes = Gbk(name);
        // A length byte and then the GBK text. The longest name, 31 bytes, fills 32 bytes from
        // 0x50 and ends just before the password field at 0x70.
        QCOMPARE(g.radio->Memory().mid(0x50, bytes.size() + 1), char(bytes.size()) + bytes);
        QCOMPARE(Hex(g.radio->Frames()[1]), Hex(WriteFrame(0x50, char(bytes.size() + 1), char(bytes.size()) + bytes)));
        // The edits are emptied so that the comparisons below can succeed only with text that came
        // back from the radio.
        Controls(d).nameEdit->clear();
        Controls(d).passwordEdit->clear();
        d.readSettings();
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::ReadOk}));
        QCOMPARE(Controls(d).nameEdit->text(), name);
        QCOMPARE(Controls(d).passwordEdit->text(), password);
    }

    void apnPasswordFrameUnansweredIsDecidedByTheReadBack()
    {
        GuiFixture g;
        RadioFaults faults;
        // The password write at 0x70 gets no acknowledgement, yet the result is success, because
        // the block read back afterwards holds what was typed.
        faults.unansweredWriteAt = {0x70};
        g.radio->SetFaults(faults);
        ApnDialog &d = g.windows->apnDialog;
        Controls(d).nameEdit->setText("cmnet");
        Controls(d).passwordEdit->setText("pw");
        d.writeSettings();
        QCOMPARE(g.texts(), QStringList{msg::WriteOk});
    }

    void apnReadBackThatDiffersFails()
    {
        GuiFixture g;
        RadioFaults faults;
        faults.ignoreWriteAt = {0x70};
        g.radio->SetFaults(faults);
        ApnDialog &d = g.windows->apnDialog;
        Controls(d).nameEdit->setText("cmnet");
        Controls(d).passwordEdit->setText("pw");
        d.writeSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteFailed, false}}));
        // Three logins show that a read-back that differs makes the handler start again from the
        // login, twice, before it reports failure. A refused login in the dealer dialog is not
        // repeated.
        int logins = 0;
        for (const QByteArray &f : g.radio->Frames())
            logins += f.startsWith("PROM_LIN");
        QCOMPARE(logins, 3);
    }

    void apnReadOfAnErasedPassword()
    {
        GuiFixture g;
        QByteArray memory = WithDealer(Erased());
        PutText(memory, 0x50, "cmnet");
        g.radio->SetMemory(memory);
        ApnDialog &d = g.windows->apnDialog;
        // Old text is put in first so that an empty edit afterwards proves that reading an erased
        // field clears it. The name is stored, so the message is the plain one, without the line
        // about a radio with no settings.
        Controls(d).passwordEdit->setText("old");
        d.readSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::ReadOk, false}}));
        QCOMPARE(Controls(d).nameEdit->text(), QString("cmnet"));
        QVERIFY(Controls(d).passwordEdit->text().isEmpty());
    }

    // A radio that holds nothing yet reads as every field empty, and each dialog says so below
    // "读取成功!".
    void readsOfAnErasedRadioSaySo()
    {
        GuiFixture g;
        g.radio->SetMemory(WithDealer(Erased()));
        g.windows->apnDialog.readSettings();
        g.windows->gpsDialog.readSettings();
        QCOMPARE(g.shown.size(), 2);
        for (const Shown &shown : g.shown) {
            const QStringList lines = shown.text.split(u'\n');
            QCOMPARE(lines.first(), msg::ReadOk);
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[1].contains(QString::fromUtf8("还没有任何设置")), qPrintable(lines[1]));
        }
    }

    void apnChecksAreExact()
    {
        QByteArray data(64, char(0xFF));
        PutText(data, 0, "cmnet");
        // Offset 32 in the block is radio address 0x70, since the block starts at 0x50.
        PutText(data, 32, "Pw");
        QVERIFY(CheckApnSettings(Reply(0x50, data), {"cmnet", "Pw"}));
        QVERIFY(!CheckApnSettings(Reply(0x50, data), {"cmnet", "pw"}));
        QVERIFY(!CheckApnSettings(Reply(0x50, data), {"cmnet ", "Pw"}));
        // Overwrites the password's length byte with FF, which makes the field erased. Reading
        // shows such a field as empty text, but the check must not accept it as an empty password
        // that was written.
        data[32] = char(0xFF);
        QVERIFY(!CheckApnSettings(Reply(0x50, data), {"cmnet", ""}));
    }

    void apnInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("name empty") << "" << "p" << msg::FillAllFields;
        QTest::newRow("password empty") << "n" << "" << msg::FillAllFields;
        // Only 16 characters, but 32 bytes in GBK, one more than the name field can take.
        QTest::newRow("name of 32 bytes") << QString(16, u'中') << "p" << "APN名称不能超过31个字节(一个汉字占两个字节)!";
        QTest::newRow("password of 16") << "n" << QString(16, 'p') << "APN密码不能超过15个字节(一个汉字占两个字节)!";
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << "p"
                               << "APN名称含有无法写入对讲机的字符(只能使用GBK字符)!";
    }

    void apnInputs()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        GuiFixture g;
        ApnDialog &d = g.windows->apnDialog;
        Controls(d).nameEdit->setText(name);
        Controls(d).passwordEdit->setText(password);
        d.writeSettings();
        QCOMPARE(g.texts(), QStringList{message});
        QVERIFY(Controls(d).writeButton->isEnabled());
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    // ---- GPS ----

    void gpsRoundTripsWithByteExactFrames()
    {
        GuiFixture g;
        GpsDialog &d = g.windows->gpsDialog;
        Controls(d).serverAddressEdit->setText("10.0.0.1");
        Controls(d).serverPortEdit->setText("8080");
        Controls(d).terminalPhoneEdit->setText("13812345678");
        Controls(d).terminalIdEdit->setText("5081");
        d.writeSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteOk, false}}));
        const auto frames = g.radio->Frames();
        QCOMPARE(frames.size(), 5);
        // The text has 13 characters, so its length byte is 0D and the count is 0E, one more for
        // the length byte itself. With the 4 leading bytes the frame is 18 bytes long.
        QCOMPARE(Hex(frames[1]), Hex(QByteArray("W\0\x80\x0E\x0D" "10.0.0.1,8080", 18)));
        // The 11-digit number is padded with a leading zero to the field's 12 digits. Reading
        // drops leading zeros, so the dialog shows 13812345678 again.
        QCOMPARE(Hex(frames[2]), Hex(QByteArray("W\0\xA0\x0D\x0C" "013812345678", 17)));
        // The count byte is 08 although five bytes follow, unlike the two frames before, where the
        // count equals the bytes sent. The comparison pins these exact bytes.
        QCOMPARE(Hex(frames[3]), Hex(QByteArray("W\0\xB0\x08\x04" "5081", 9)));
        // One read of 64 bytes from 0x80 covers the server text, the phone at 0xA0 and the ID at
        // 0xB0, so a single reply checks all three writes.
        QCOMPARE(Hex(frames[4]), Hex(QByteArray("R\0\x80\x40", 4)));
        for (QLineEdit *field : {Controls(d).serverAddressEdit, Controls(d).serverPortEdit,
                                 Controls(d).terminalPhoneEdit, Controls(d).terminalIdEdit})
            field->clear();
        d.readSettings();
        QCOMPARE(g.texts(), (QStringList{msg::WriteOk, msg::ReadOk}));
        QCOMPARE(QStringList({Controls(d).serverAddressEdit->text(), Controls(d).serverPortEdit->text(),
                              Controls(d).terminalPhoneEdit->text(), Controls(d).terminalIdEdit->text()}),
                 (QStringList{"10.0.0.1", "8080", "13812345678", "5081"}));
    }

    void gpsWriteFailsWhenTheRadioStoresAnotherNumber()
    {
        GuiFixture g;
        RadioFaults faults;
        faults.storePhoneAs = "123400000000"; // holds "1234" somewhere, but is another number
        g.radio->SetFaults(faults);
        GpsDialog &d = g.windows->gpsDialog;
        Controls(d).serverAddressEdit->setText("a.b");
        Controls(d).serverPortEdit->setText("1");
        Controls(d).terminalPhoneEdit->setText("1234");
        Controls(d).terminalIdEdit->setText("1");
        d.writeSettings();
        QCOMPARE(g.shown, (QList<Shown>{{msg::WriteFailed, false}}));
    }

    void gpsInputs_data()
    {
        QTest::addColumn<QStringList>("fields"); // address, port, phone, ID
        QTest::addColumn<QString>("message");
        QTest::newRow("empty ID") << QStringList{"a", "1", "1", ""} << msg::FillAllFields;
        QTest::newRow("empty phone") << QStringList{"a", "1", "", "1"} << msg::FillAllFields;
        QTest::newRow("ID of 8") << QStringList{"a", "1", "1", "12345678"} << "终端ID不能超过7个字节(一个汉字占两个字节)!";
        QTest::newRow("blank in address") << QStringList{"a b", "1", "1", "1"} << "服务器地址不能含有逗号、空格或双引号!";
        QTest::newRow("comma in address") << QStringList{"a,b", "1", "1", "1"} << "服务器地址不能含有逗号、空格或双引号!";
        QTest::newRow("port of 6") << QStringList{"a", "123456", "1", "1"} << "服务器端口应为1到5位数字!";
        QTest::newRow("port 0") << QStringList{"a", "0", "1", "1"} << "服务器端口应在1~65535之间!";
        // Five digits pass the check on form, so this row reaches the range check and fails there
        // because the value is 0. The six-digit port above is stopped earlier, with the message
        // about digits.
        QTest::newRow("port 00000") << QStringList{"a", "00000", "1", "1"} << "服务器端口应在1~65535之间!";
        QTest::newRow("port 65536") << QStringList{"a", "65536", "1", "1"} << "服务器端口应在1~65535之间!";
        QTest::newRow("port 90000") << QStringList{"a", "90000", "1", "1"} << "服务器端口应在1~65535之间!";
        QTest::newRow("phone of 13") << QStringList{"a", "1", "1234567890123", "1"} << "终端手机号应为1到12位数字!";
        QTest::newRow("phone with a letter") << QStringList{"a", "1", "12a", "1"} << "终端手机号应为1到12位数字!";
        // Address and port share one field, joined by a comma: 26 + 1 + 5 = 32 bytes, one over the
        // limit, although neither part is refused by itself.
        QTest::newRow("server text of 32") << QStringList{QString(26, 'a'), "12345", "1", "1"}
                                           << "GPS服务器地址和端口不能超过31个字节(一个汉字占两个字节)!";
    }

    void gpsInputs()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        GuiFixture g;
        GpsDialog &d = g.windows->gpsDialog;
        Controls(d).serverAddressEdit->setText(fields[0]);
        Controls(d).serverPortEdit->setText(fields[1]);
        Controls(d).terminalPhoneEdit->setText(fields[2]);
        Controls(d).terminalIdEdit->setText(fields[3]);
        d.writeSettings();
        QCOMPARE(g.texts(), QStringList{message});
        QTest::qWait(100);
        QVERIFY(g.radio->Frames().isEmpty());
    }

    void gpsDecoding_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("phone"); // empty: erased
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("11 digits") << QByteArray("a,1") << QByteArray("013812345678")
                                   << QStringList{"a", "1", "13812345678", "7"};
        // Dropping the leading zeros leaves nothing, so a phone of zeros is shown as empty, just
        // like an erased one.
        QTest::newRow("all zeros") << QByteArray("a,1") << QByteArray("000000000000") << QStringList{"a", "1", "", "7"};
        QTest::newRow("erased phone") << QByteArray("a,1") << QByteArray() << QStringList{"a", "1", "", "7"};
        QTest::newRow("no comma") << QByteArray("host") << QByteArray("000000000001") << QStringList{"host", "", "1", "7"};
        // Blanks separate as commas do: the text splits into a, b and 80, the first two become
        // address and port, and 80 is not shown.
        QTest::newRow("blank in address") << QByteArray("a b,80") << QByteArray("000000000001")
                                          << QStringList{"a", "b", "1", "7"};
        QTest::newRow("only separators") << QByteArray(" , ") << QByteArray("000000000001")
                                         << QStringList{"", "", "1", "7"};
        // The phone field holds 12 digits: a longer text is not a phone number.
        QTest::newRow("13 characters") << QByteArray("a,1") << QByteArray("0138123456789")
                                       << QStringList{"a", "1", "", "7"};
        QTest::newRow("15 characters") << QByteArray("a,1") << QByteArray("123456789012345")
                                       << QStringList{"a", "1", "", "7"};
    }

    void gpsDecoding()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, phone);
        QFETCH(QStringList, shown);
        QByteArray data(64, char(0xFF));
        PutText(data, 0, server);
        // An empty phone in the row means the field keeps its FF bytes and so stays erased.
        if (!phone.isEmpty())
            PutText(data, 32, phone);
        PutText(data, 48, "7");
        const GpsSettings s = DecodeGpsSettings(Reply(0x80, data));
        QCOMPARE(QStringList({s.address, s.port, s.phone, s.id}), shown);
        // A text that does not split into address and port is never what was written.
        if (SplitDelimited(server, ',').size() < 2)
            QVERIFY(!CheckGpsSettings(Reply(0x80, data), {s.address, s.port, s.phone, s.id}));
    }

    void gpsPhoneCheckIsEquality()
    {
        QByteArray data(64, char(0xFF));
        PutText(data, 0, "a,1");
        PutText(data, 32, "013812345678");
        PutText(data, 48, "7");
        QVERIFY(CheckGpsSettings(Reply(0x80, data), {"a", "1", "13812345678", "7"}));
        QVERIFY(CheckGpsSettings(Reply(0x80, data), {"a", "1", "013812345678", "7"}));
        // These are the last ten digits of the stored number. A check by ending or by contained
        // text would accept them; equality after dropping leading zeros does not.
        QVERIFY(!CheckGpsSettings(Reply(0x80, data), {"a", "1", "3812345678", "7"}));
        PutText(data, 32, "123400000000");
        QVERIFY(!CheckGpsSettings(Reply(0x80, data), {"a", "1", "1234", "7"}));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after the
// class because a Q_OBJECT class defined in a .cpp needs its generated code compiled in the same
// file.
QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
