// The procedure every operation runs: checks, attempts, login, guard, messages, button.
#include "link/delay.h"
#include "link/frames.h"
#include "radio/messages.h"
#include "support/radio_fixture.h"
#include "recorder.h"
#include "radio/transaction.h"

#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// An operation whose body reads the dealer password block and succeeds on a full reply.
struct ProbeOperation {
    // Must stay declared above recorder, whose initializer takes the link.
    RadioLink link;
    Recorder recorder{link};
    QString port;
    QString password = QStringLiteral("580937");
    // Filled by default so that the input checks pass; a test clears it to make one fail while the
    // port is still given.
    QString extraField = QStringLiteral("x");
    int bodies = 0;
    bool throwInBody = false;

    // The callbacks capture this and read the fields when they are called, so a test can change
    // port, password or throwInBody up to the run. The probe must outlive the operation made from
    // it.
    Operation make()
    {
        Operation op;
        op.setButtonEnabled = [this](bool on) { recorder.events << (on ? "enable" : "disable"); };
        op.focusButton = [this] { recorder.events << "focus"; };
        op.show = recorder.sink();
        op.port = [this] { return port; };
        op.inputChecks = {[this] { return port; }, [this] { return extraField; }};
        op.inputCheckMessage = said::FillAllFields;
        op.loginPassword = [this] { return password; };
        // Counts the call before it can throw, so bodies includes a run that ended in an
        // exception. The throw comes before the send, so only the login has gone out by then.
        op.body = [this](Attempt &a) {
            ++bodies;
            if (throwInBody)
                throw std::runtime_error("unexpected");
            a.send(ReadFrame(0x48, 0x08));
            // The body waits a fixed time and then judges the reply by its length alone: 24 bytes
            // is a success, a shorter or missing answer a failure. The attempt is closed before
            // either message is reported.
            Delay(400);
            const bool ok = a.replyHasLength(24);
            a.close();
            if (ok)
                a.succeeded(said::ReadOk);
            else
                a.failed(said::ReadFailed);
            return ok;
        };
        return op;
    }

    // The whole result of the latest run, for tests that need the cause, the messages or
    // framesSent; run() returns only the outcome and overwrites this each time.
    TransactionResult last;
    Outcome run()
    {
        last = RunTransaction(link, make());
        return last.outcome;
    }
};

// Counts login attempts by the frames' prefix, since the password follows it in the same frame, as
// in PROM_LIN580937. Each match adds one because true converts to 1.
int Logins(const VirtualRadio &radio)
{
    int n = 0;
    for (const QByteArray &f : radio.Frames())
        n += f.startsWith("PROM_LIN");
    return n;
}

} // namespace

class TransactionTest : public QObject {
    Q_OBJECT

private slots:
    void loginAcceptedRunsTheBody()
    {
        RadioFixture f;
        ProbeOperation op;
        op.port = f.port();
        QCOMPARE(op.run(), Outcome::Success);
        QCOMPARE(op.bodies, 1);
        // The order matters as much as the content: the button stays disabled until the message
        // has been shown, and focus returns only once it is enabled again.
        QCOMPARE(op.recorder.events, (QStringList{"disable", "show:" + msg::ReadOk, "enable", "focus"}));
        QCOMPARE(f.radio->Frames().first(), QByteArray("PROM_LIN580937"));
        QVERIFY(!op.link.Serial().IsOpen());
    }

    void loginRefusals_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("doubleAck");
        QTest::addColumn<int>("logins");
        QTest::addColumn<QStringList>("texts");
        // Two refusals leave the third attempt to succeed, and the refused ones show no message of
        // their own.
        QTest::newRow("refused twice, then accepted") << 2 << false << 3 << QStringList{msg::ReadOk};
        QTest::newRow("refused three times") << -1 << false << 3 << QStringList{msg::LoginRefused};
        // Zero refusals here, so the doubled acknowledgement is the only thing that can turn the
        // login down.
        QTest::newRow("06h twice is a refusal") << 0 << true << 3 << QStringList{msg::LoginRefused};
    }

    void loginRefusals()
    {
        QFETCH(int, refusals);
        QFETCH(bool, doubleAck);
        QFETCH(int, logins);
        QFETCH(QStringList, texts);
        RadioFixture f;
        RadioFaults faults;
        faults.refuseLogins = refusals;
        faults.doubleAck = doubleAck;
        f.radio->SetFaults(faults);
        ProbeOperation op;
        op.port = f.port();
        op.run();
        QCOMPARE(Logins(*f.radio), logins);
        QCOMPARE(op.recorder.texts(), texts);
        QCOMPARE(op.recorder.events.last(), QString("focus"));
        QVERIFY(!op.link.Serial().IsOpen());
    }

    void noRadioLeavesTheReplyEmpty()
    {
        RadioFixture f;
        RadioFaults faults;
        faults.silent = true;
        f.radio->SetFaults(faults);
        ProbeOperation op;
        op.port = f.port();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(op.run(), Outcome::LoginRefused);
        // Three attempts of 100 + 500 ms, and nothing waits beyond them.
        QVERIFY2(clock.elapsed() >= 1800 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(op.link.ReplyText().isEmpty());
        // The false is the recorded port state: the refusal is shown after the port has been
        // closed.
        QCOMPARE(op.recorder.shown, (QList<Shown>{{msg::LoginRefused, false}}));
        QCOMPARE(op.bodies, 0);
    }

    void aBusyPortFailsOnceWithoutRetrying()
    {
        RadioFixture f;
        SerialLink holder;
        holder.DeviceName = f.port();
        // Holding the port through a separate link makes the probe's own open fail. The single
        // message and the holder still being open show that the failed run neither repeated itself
        // nor disturbed the other user.
        QVERIFY(holder.OpenPort());
        ProbeOperation op;
        op.port = f.port();
        QCOMPARE(op.run(), Outcome::PortUnavailable);
        QCOMPARE(op.recorder.texts(), QStringList{msg::PortInUse});
        QVERIFY(holder.IsOpen());
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void anEmptyInputSendsNothing_data()
    {
        QTest::addColumn<bool>("emptyPort");
        QTest::newRow("port") << true;
        QTest::newRow("field") << false;
    }

    void anEmptyInputSendsNothing()
    {
        QFETCH(bool, emptyPort);
        RadioFixture f;
        ProbeOperation op;
        op.port = emptyPort ? QString() : f.port();
        // Cleared in both rows, so the port row has two empty inputs and must still show just one
        // message.
        op.extraField.clear();
        QCOMPARE(op.run(), Outcome::InputMissing);
        QCOMPARE(op.recorder.events,
                 (QStringList{"disable", "show:" + msg::FillAllFields, "enable", "focus"}));
        // Gives a frame sent by mistake time to reach the radio; checking at once could pass too
        // early.
        Delay(200);
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void aFailedValidationSendsNothing()
    {
        RadioFixture f;
        ProbeOperation op;
        op.port = f.port();
        Operation o = op.make();
        // The inputs are all filled, so the run gets past the input checks to this one. The
        // recorder is expected to hold the first of the two texts, the Chinese one.
        o.validate = [] { return Message{QStringLiteral("太长"), QStringLiteral("too long")}; };
        QCOMPARE(RunTransaction(op.link, o).outcome, Outcome::InputInvalid);
        QCOMPARE(op.recorder.texts(), QStringList{"太长"});
        Delay(200);
        QVERIFY(f.radio->Frames().isEmpty());
    }

    void aFaultOfTheProgramIsToldAsSuchWithThePortClosed()
    {
        RadioFixture f;
        ProbeOperation op;
        op.port = f.port();
        op.throwInBody = true;
        QCOMPARE(op.run(), Outcome::InternalError);
        // Not "the port is in use": the operator would look for another program that is not there.
        QCOMPARE(op.recorder.shown.size(), 1);
        QVERIFY(op.recorder.shown[0].text.startsWith(msg::InternalError));
        QVERIFY(!op.recorder.shown[0].portOpen);
        QCOMPARE(op.last.messages.size(), 1);
        QCOMPARE(op.last.messages[0].kind, MessageKind::Internal);
        QCOMPARE(op.last.cause, PortCause::None);
        QVERIFY(!op.link.Serial().IsOpen());
        QCOMPARE(op.bodies, 1);
        // The same probe and link run again, to show that the exception left nothing behind that
        // blocks the next operation.
        op.throwInBody = false;
        op.recorder.shown.clear();
        QCOMPARE(op.run(), Outcome::Success);
    }

    // A fleet gives a row back to the next radio only when nothing reached this one.
    void theResultSaysWhetherAnyFrameWentOut()
    {
        RadioFixture f;
        ProbeOperation op;
        // A path inside the fixture's own directory that nothing creates, so the open fails before
        // a login can be sent. The second run on the same probe then has to turn framesSent true.
        op.port = f.dir.filePath("no-such-port");
        QCOMPARE(op.run(), Outcome::PortUnavailable);
        QVERIFY(!op.last.framesSent);
        op.port = f.port();
        QCOMPARE(op.run(), Outcome::Success);
        QVERIFY(op.last.framesSent);
    }

    void aPulledCableEndsInAMessage()
    {
        RadioFixture f;
        RadioFaults faults;
        faults.hangUpAfterFrames = 1; // the login is answered, the read is not
        f.radio->SetFaults(faults);
        ProbeOperation op;
        op.port = f.port();
        // The login succeeds and the body starts, yet the outcome is that of the port: the body's
        // ReadFailed for the missing 24 bytes must not appear beside the DeviceLost message.
        QCOMPARE(op.run(), Outcome::PortUnavailable);
        QVERIFY(op.link.DeviceLost());
        // Told once, as what it is, whatever failed after it.
        QCOMPARE(op.recorder.texts(), QStringList{msg::DeviceLost});
        QCOMPARE(op.last.cause, PortCause::Lost);
        QCOMPARE(op.last.messages.size(), 1);
        QVERIFY(op.last.endedAtPort());
        QVERIFY(!op.link.Serial().IsOpen());
    }

    void aSecondOperationDuringAWaitFindsThePortBusy()
    {
        RadioFixture f;
        ProbeOperation first;
        first.port = f.port();
        ProbeOperation second;
        second.port = f.port();
        // Both windows share one link, as the dialogs share the main window's.
        Operation secondOp = second.make();
        secondOp.show = first.recorder.sink();
        // Starts as Success, a value the test does not expect, so a timer that never fired fails
        // the comparison below.
        Outcome secondOutcome = Outcome::Success;
        // The first body alone waits 400 ms, so a timer due at 300 ms falls inside the first run,
        // provided its waits keep the event loop going. The second run then nests within the first
        // and ends before it, which is why PortInUse comes ahead of ReadOk.
        QTimer::singleShot(300, [&] { secondOutcome = RunTransaction(first.link, secondOp).outcome; });
        QCOMPARE(first.run(), Outcome::Success);
        QCOMPARE(secondOutcome, Outcome::PortUnavailable);
        QCOMPARE(first.recorder.texts(), (QStringList{msg::PortInUse, msg::ReadOk}));
    }
};

// A QCoreApplication is enough for the timers and needs no display. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TransactionTest)
#include "test_transaction.moc"
