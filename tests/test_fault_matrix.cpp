// Every fault of the virtual radio against every operation: the message shown, no success where
// the radio does not hold what was written, the port closed and free again, no hang.
#include "radio/plain_views.h"
#include "link/serial_link.h"
#include "radio/messages.h"
#include "support/radio_fixture.h"
#include "recorder.h"

#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

enum class Kind { Write, DealerChange, Read };

// One operation of the tool, set up with its fields, and how to tell that its success is true.
struct OperationCase {
    QString name;
    Kind kind;
    int attempts;
    std::function<Outcome(RadioLink &, Session &, MessageSink, VirtualRadio &)> run;
};

QByteArray Counted(const QByteArray &text)
{
    return char(text.size()) + text;
}

// A radio with settings in every field, for the reads to find.
QByteArray Filled()
{
    return MemoryImage().main("1.2.3.4", "acc", "pw", true).dealer().apn("cmnet", "apw").gps("h", "8080", "13800001111", "42");
}

OperationCase MainWrite(bool newDealer)
{
    return {newDealer ? "main write, new dealer password" : "main write", Kind::Write, 3,
            [newDealer](RadioLink &link, Session &s, MessageSink show, VirtualRadio &radio) {
                PlainMainView v(s);
                v.fields.ip = {"10", "0", "0", "9"};
                v.fields.account = "fleet7";
                v.fields.password = "secret";
                v.fields.phoneOn = true;
                v.fields.setNewDealerPassword = newDealer;
                v.fields.newDealerPassword = "Nw1234";
                const Outcome o = RunTransaction(link, MainWriteOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const QByteArray m = radio.Memory();
                const bool holds = m.mid(0x10, 9) == Counted("10.0.0.9") && m.mid(0x20, 7) == Counted("fleet7")
                                   && m[0x40] == 1
                                   && (!newDealer || m.mid(0x48, 7) == Counted("Nw1234"));
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o; // a false success
            }};
}

OperationCase MainRead()
{
    return {"main read", Kind::Read, 3, [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &) {
                PlainMainView v(s);
                const Outcome o = RunTransaction(link, MainReadOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const bool holds = v.read.ip[3] == "4" && v.read.account == "acc" && v.read.phoneOn == true;
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

OperationCase DealerChange()
{
    return {"dealer password change", Kind::DealerChange, 1,
            [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &radio) {
                PlainDealerView v(s);
                v.change = {"580937", "Zz9"};
                const Outcome o = RunTransaction(link, DealerPasswordOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const bool holds = radio.Memory().mid(0x48, 4) == Counted("Zz9");
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

OperationCase ApnWrite()
{
    return {"APN write", Kind::Write, 3, [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &radio) {
                PlainApnView v(s);
                v.fields = {"internet.fleet", "apnpw"};
                const Outcome o = RunTransaction(link, ApnWriteOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const QByteArray m = radio.Memory();
                const bool holds = m.mid(0x50, 15) == Counted("internet.fleet") && m.mid(0x70, 6) == Counted("apnpw");
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

OperationCase ApnRead()
{
    return {"APN read", Kind::Read, 3, [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &) {
                PlainApnView v(s);
                const Outcome o = RunTransaction(link, ApnReadOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const bool holds = v.fields.name == "cmnet" && v.fields.password == "apw";
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

OperationCase GpsWrite()
{
    return {"GPS write", Kind::Write, 3, [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &radio) {
                PlainGpsView v(s);
                v.fields = {"gps.fleet", "9000", "13911112222", "77"};
                const Outcome o = RunTransaction(link, GpsWriteOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const QByteArray m = radio.Memory();
                const bool holds = m.mid(0x80, 15) == Counted("gps.fleet,9000")
                                   && m.mid(0xA0, 13) == Counted("013911112222") && m.mid(0xB0, 3) == Counted("77");
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

OperationCase GpsRead()
{
    return {"GPS read", Kind::Read, 3, [](RadioLink &link, Session &s, MessageSink show, VirtualRadio &) {
                PlainGpsView v(s);
                const Outcome o = RunTransaction(link, GpsReadOperation(v, {nullptr, nullptr, show, nullptr})).outcome;
                const bool holds = v.fields.address == "h" && v.fields.port == "8080"
                                   && v.fields.phone == "13800001111" && v.fields.id == "42";
                return (o == Outcome::Success && !holds) ? Outcome::InputInvalid : o;
            }};
}

struct Fault {
    QString name;
    RadioFaults faults;
    // The message each kind of operation ends with; empty: any of its messages, as long as it is true.
    QString write, dealer, read;
    // Operations for which the fault ends otherwise, by operation name.
    QMap<QString, QString> except;
};

QList<Fault> Faults()
{
    const std::set<std::uint8_t> all{0x10, 0x48, 0x50, 0x70, 0x80, 0xA0, 0xB0};
    QList<Fault> faults;
    const auto add = [&](const QString &name, auto configure, QString write, QString dealer, QString read) {
        RadioFaults f;
        configure(f);
        faults.append({name, f, write, dealer, read, {}});
    };
    add("none", [](RadioFaults &) {}, msg::WriteOk, msg::ChangeOk, msg::ReadOk);
    add("silent", [](RadioFaults &f) { f.silent = true; }, msg::LoginRefused, msg::LoginRefused, msg::LoginRefused);
    add("refuses logins", [](RadioFaults &f) { f.refuseLogins = -1; }, msg::LoginRefused, msg::LoginRefused,
        msg::LoginRefused);
    add("06h twice", [](RadioFaults &f) { f.doubleAck = true; }, msg::LoginRefused, msg::LoginRefused,
        msg::LoginRefused);
    add("replies in two pieces", [](RadioFaults &f) { f.splitReplies = true; }, msg::WriteFailed, msg::ChangeFailed,
        msg::ReadFailed);
    // The new dealer password was acknowledged: the retries log in with it, and fail only at the read-back.
    add("answers late", [](RadioFaults &f) { f.lateMs = 700; }, "", "", "");
    add("ignores writes", [&](RadioFaults &f) { f.ignoreWriteAt = all; }, msg::WriteFailed, msg::ChangeFailed,
        msg::ReadOk);
    add("refuses writes", [&](RadioFaults &f) { f.refuseWriteAt = all; }, msg::WriteFailed, msg::ChangeFailed,
        msg::ReadOk);
    add("leaves writes unanswered", [&](RadioFaults &f) { f.unansweredWriteAt = all; }, "", "", msg::ReadOk);
    add("garbage before replies", [](RadioFaults &f) { f.garbage = true; }, msg::LoginRefused, msg::LoginRefused,
        msg::LoginRefused);
    add("silent after the login", [](RadioFaults &f) { f.silentAfterLogin = true; }, msg::WriteFailed,
        msg::ChangeFailed, msg::ReadFailed);
    // A pulled cable is told as such, once, whatever failed after it.
    add("cable pulled after the login", [](RadioFaults &f) { f.hangUpAfterFrames = 1; }, msg::DeviceLost,
        msg::DeviceLost, msg::DeviceLost);
    // A read has gone through by its third frame.
    add("cable pulled at the third frame", [](RadioFaults &f) { f.hangUpAfterFrames = 2; }, msg::DeviceLost,
        msg::DeviceLost, msg::ReadOk);
    // Acknowledges at once, then drops what comes while it commits: the fixed waits leave it time.
    add("needs time after each reply", [](RadioFaults &f) { f.busyAfterReplyMs = 250; }, msg::WriteOk,
        msg::ChangeOk, msg::ReadOk);
    return faults;
}

// The longest an attempt of any operation waits, with room for a busy machine.
constexpr int LongestAttemptMs = 2600;

// Every fault on the fixed waits, and again on the reply waits.
void AddRows(const OperationCase &op)
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("replyWaits");
    for (const bool replyWaits : {false, true}) {
        for (const Fault &f : Faults())
            QTest::newRow(qPrintable(f.name + (replyWaits ? ", reply waits" : ""))) << op.name << f.name << replyWaits;
    }
}



} // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT

    void runRow(const OperationCase &op)
    {
        QFETCH(QString, fault);
        QFETCH(bool, replyWaits);
        Fault f;
        for (const Fault &candidate : Faults())
            if (candidate.name == fault)
                f = candidate;
        RadioFixture fixture;
        fixture.radio->SetMemory(Filled());
        fixture.radio->SetFaults(f.faults);
        RadioLink link;
        link.SetWaits(replyWaits ? WaitMode::Reply : WaitMode::Fixed);
        Recorder recorder(link);
        Session session{fixture.port(), "580937"};
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = op.run(link, session, recorder.sink(), *fixture.radio);
        const qint64 elapsed = clock.elapsed();

        QVERIFY2(outcome != Outcome::InputInvalid, "success reported, but the radio does not hold what was written");
        QCOMPARE(recorder.shown.size(), 1);
        QString expected = f.except.value(
            op.name, op.kind == Kind::Write ? f.write : op.kind == Kind::Read ? f.read : f.dealer);
        // A radio that answers nothing but logins may have taken the new dealer password: the
        // attempts alternate the two passwords, and the one made again after the reply waits
        // ends the run on the other, a refused login. Both are failures.
        if (replyWaits && op.name == "main write, new dealer password" && f.name == "silent after the login")
            expected = msg::LoginRefused;
        if (!expected.isEmpty())
            QCOMPARE(recorder.shown[0].text, expected);
        QVERIFY(!link.Serial().IsOpen());
        // On the reply waits an attempt that fails is made once more on the fixed waits.
        const int attempts = op.attempts + (replyWaits ? 1 : 0);
        QVERIFY2(elapsed < attempts * LongestAttemptMs + 2000, qPrintable(QString::number(elapsed)));
        if (fixture.radio->Running()) {
            SerialLink again;
            again.DeviceName = fixture.port();
            QVERIFY(again.OpenPort()); // free at once
            QVERIFY(again.IsOpen());
        }
        // Faults whose frames do not hang on timing (a late or split answer may fall in either wait).
        const QStringList steady{"none", "silent", "refuses logins", "ignores writes", "refuses writes",
                                 "needs time after each reply"};
        if (replyWaits && steady.contains(f.name))
            compareWithFixedWaits(op, f, fixture.radio->Frames());
    }

    // The reply waits send the frames the fixed waits send, in the same order; an attempt made
    // again on the fixed waits aside (the frames before it are the start of an attempt).
    void compareWithFixedWaits(const OperationCase &op, const Fault &f, QList<QByteArray> replyFrames)
    {
        RadioFixture fixture;
        fixture.radio->SetMemory(Filled());
        fixture.radio->SetFaults(f.faults);
        RadioLink link;
        Recorder recorder(link);
        Session session{fixture.port(), "580937"};
        op.run(link, session, recorder.sink(), *fixture.radio);
        // A login is a login whichever dealer password it carries: the radio may have taken the
        // new one in the attempt before.
        const auto logins = [](QList<QByteArray> frames) {
            for (QByteArray &frame : frames)
                if (frame.startsWith("PROM_LIN"))
                    frame = "PROM_LIN";
            return frames;
        };
        const QList<QByteArray> fixed = logins(fixture.radio->Frames());
        replyFrames = logins(replyFrames);
        if (replyFrames == fixed)
            return;
        const auto tailStart = replyFrames.size() - fixed.size();
        const QString counts = QStringLiteral("%1 frames on the reply waits, %2 on the fixed waits")
                                   .arg(replyFrames.size())
                                   .arg(fixed.size());
        QVERIFY2(tailStart > 0 && replyFrames.mid(tailStart) == fixed, qPrintable(counts));
        // Before them, attempts that each start as the fixed waits' first attempt does.
        QList<QByteArray> attempt;
        for (qsizetype k = 0; k <= tailStart; ++k) {
            if (k == tailStart || (k > 0 && replyFrames[k] == "PROM_LIN")) {
                QVERIFY2(!attempt.isEmpty() && fixed.mid(0, attempt.size()) == attempt, qPrintable(counts));
                attempt.clear();
            }
            if (k < tailStart)
                attempt << replyFrames[k];
        }
    }

private slots:
    void mainWrite_data() { AddRows(MainWrite(false)); }
    void mainWrite() { runRow(MainWrite(false)); }
    void mainWriteWithNewDealerPassword_data() { AddRows(MainWrite(true)); }
    void mainWriteWithNewDealerPassword() { runRow(MainWrite(true)); }
    void mainRead_data() { AddRows(MainRead()); }
    void mainRead() { runRow(MainRead()); }
    void dealerChange_data() { AddRows(DealerChange()); }
    void dealerChange() { runRow(DealerChange()); }
    void apnWrite_data() { AddRows(ApnWrite()); }
    void apnWrite() { runRow(ApnWrite()); }
    void apnRead_data() { AddRows(ApnRead()); }
    void apnRead() { runRow(ApnRead()); }
    void gpsWrite_data() { AddRows(GpsWrite()); }
    void gpsWrite() { runRow(GpsWrite()); }
    void gpsRead_data() { AddRows(GpsRead()); }
    void gpsRead() { runRow(GpsRead()); }
};

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "test_fault_matrix.moc"
