// The serial component, port list and wait, against a virtual radio on a pseudo-terminal.
#include "link/serial_link.h"
#include "link/serial_link_posix.h"
#include "link/delay.h"
#include "link/frames.h"
#include "link/port_holders.h"
#include "link/ports.h"
#include "support/radio_fixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xiema;
using namespace xiema::test;

// Drives SerialLink, the port list and Delay over a pseudo-terminal on which a virtual radio
// answers. A typical test builds a RadioFixture, sets the radio's faults, points DeviceName at the
// fixture's port, opens it and calls Delay, which runs the event loop so that chunkReceived can
// deliver. The port source is shared between tests, so it is reset before each one. PortCause is
// made a metatype so that it can be a column of test data.
Q_DECLARE_METATYPE(xiema::PortCause)

namespace {

// Adds user and system time of the whole process, so a busy loop shows up while sleeping costs
// almost nothing. For example, 1 s and 500000 us of user time plus 250000 us of system time give
// 1.75.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class LinkTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so a source set by a test that failed halfway
    // does not reach the next one.
    void init() { ResetPortSource(); }

    void receivesAChunkAsHex()
    {
        RadioFixture f;
        SerialLink comm;
        QStringList chunks;
        connect(&comm, &SerialLink::chunkReceived, this, [&](const QByteArray &c) { chunks << ReplyHex(c); });
        comm.DeviceName = f.port();
        QVERIFY(comm.OpenPort());
        QVERIFY(comm.IsOpen());
        QVERIFY(comm.SendBytes(LoginFrame("580937")));
        Delay(500);
        QCOMPARE(chunks, QStringList{"06"});
        comm.SendBytes(ReadFrame(0x48, 0x08));
        Delay(500);
        QCOMPARE(chunks.size(), 2);
        // The reply repeats the frame's 00h, address 48h and count 08h after 52h, then carries 8
        // bytes: length 06h, the six digits of 580937 and one FFh.
        QCOMPARE(chunks[1], QString("5200480806353830393337FF"));
        comm.ClosePort();
        QVERIFY(!comm.IsOpen());
    }

    void aReplyInTwoPiecesGivesTwoChunks()
    {
        RadioFixture f;
        RadioFaults faults;
        faults.splitReplies = true;
        f.radio->SetFaults(faults);
        SerialLink comm;
        QStringList chunks;
        connect(&comm, &SerialLink::chunkReceived, this, [&](const QByteArray &c) { chunks << ReplyHex(c); });
        comm.DeviceName = f.port();
        QVERIFY(comm.OpenPort());
        comm.SendBytes(ReadFrame(0x48, 0x08));
        Delay(700);
        // The link passes on what arrived and does not join pieces: six bytes, then the other six.
        // Whoever listens has to put a reply together.
        QCOMPARE(chunks, (QStringList{"520048080635", "3830393337FF"}));
    }

    void doubleAckIsOneChunk()
    {
        RadioFixture f;
        RadioFaults faults;
        faults.doubleAck = true;
        f.radio->SetFaults(faults);
        SerialLink comm;
        QStringList chunks;
        connect(&comm, &SerialLink::chunkReceived, this, [&](const QByteArray &c) { chunks << ReplyHex(c); });
        comm.DeviceName = f.port();
        QVERIFY(comm.OpenPort());
        comm.SendBytes(LoginFrame("580937"));
        Delay(400);
        // Two acknowledgements sent close together arrive as one chunk of two bytes, so a listener
        // cannot count on one chunk for each acknowledgement.
        QCOMPARE(chunks, QStringList{"0606"});
    }

    void openFailuresRaise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PortCause>("cause");
        QTest::newRow("missing device") << "/nonexistent/ttyX9" << PortCause::Missing;
        QTest::newRow("empty name") << "" << PortCause::Missing;
        // This name and folder below are placeholders; the test replaces them with paths in its
        // own temporary directory, which does not exist yet when the table is built.
        QTest::newRow("a plain file") << "regular-file" << PortCause::NotSerial;
        QTest::newRow("a folder") << "folder" << PortCause::NotSerial;
        QTest::newRow("a device that is no terminal") << "/dev/null" << PortCause::NotSerial;
    }

    // Every failure raises, with the cause the operator's remedy depends on.
    void openFailuresRaise()
    {
        QFETCH(QString, name);
        QFETCH(PortCause, cause);
        // Lives until the end of the test, so the file or folder is still there at the second
        // attempt.
        QTemporaryDir dir;
        if (name == "regular-file") {
            name = dir.filePath("plain");
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (name == "folder")
            name = dir.path();
        SerialLink comm;
        comm.DeviceName = name;
        // Twice: a failed open leaves nothing behind that the next one would take for a holder.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const PortOpened opened = comm.OpenPort();
            QVERIFY2(!opened, "opened");
            QCOMPARE(opened.why().cause, cause);
            QVERIFY(!comm.IsOpen());
        }
    }

    void aPortIsOpenedByOneHolderOnly_data()
    {
        QTest::addColumn<bool>("fleetLane");
        QTest::newRow("held by the main window") << false;
        QTest::newRow("held by a fleet lane") << true;
    }

    void aPortIsOpenedByOneHolderOnly()
    {
        QFETCH(bool, fleetLane);
        RadioFixture f;
        SerialLink first;
        SerialLink second;
        first.DeviceName = second.DeviceName = f.port();
        first.FleetLane = fleetLane;
        QVERIFY(first.OpenPort());
        // Opening a link that is already open fails as well, and the check further down shows that
        // its port stays open.
        QVERIFY(!first.OpenPort());
        const PortOpened twice = second.OpenPort();
        QVERIFY2(!twice, "opened twice");
        // The holder is this program, not another one: its remedy is here.
        QCOMPARE(twice.why().cause, fleetLane ? PortCause::HeldByFleetWindow : PortCause::HeldHere);
        QVERIFY(first.IsOpen());
        first.ClosePort();
        QVERIFY(second.OpenPort()); // free again at once after closing
        QVERIFY(second.IsOpen());
    }

    // ModemManager probing a cable just plugged in holds its port: the busy cause names it, as
    // found in /proc, and only while it holds the port.
    void aBusyPortNamesModemManagerWhenItHoldsThePort()
    {
        RadioFixture f;
        QTemporaryDir bin;
        // The kernel names a process after the file it was started from.
        const QString modemManager = bin.filePath(ModemManager);
        QVERIFY(QFile::link(QStandardPaths::findExecutable("sleep"), modemManager));
        QCOMPARE(ClassifyOpenFailure(f.port(), QSerialPort::PermissionError), PortCause::Busy);

        QProcess holder;
        // The shell opens the port as descriptor 3 for reading and writing, then exec replaces it
        // with the linked sleep, which inherits the descriptor. In the command $0 is the link and
        // $1 the port.
        holder.start("sh", {"-c", "exec \"$0\" 60 3<>\"$1\"", modemManager, f.port()});
        QVERIFY(holder.waitForStarted());
        // waitForStarted returns when the shell runs, which can be before exec has given the
        // process its new name, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(PortHolders(f.port()).contains(ModemManager), 5000);
        QCOMPARE(ClassifyOpenFailure(f.port(), QSerialPort::PermissionError), PortCause::HeldByModemManager);
        QVERIFY(PortHolders("/nonexistent/ttyX9").isEmpty());

        holder.kill();
        // Waiting for the end makes sure the process has let go of its descriptors before the port
        // is looked at again.
        QVERIFY(holder.waitForFinished());
        QVERIFY(!PortHolders(f.port()).contains(ModemManager));
        QCOMPARE(ClassifyOpenFailure(f.port(), QSerialPort::PermissionError), PortCause::Busy);
    }

    void aPulledCableClosesThePortWithoutACpuStorm()
    {
        RadioFixture f;
        SerialLink comm;
        int lost = 0;
        connect(&comm, &SerialLink::deviceLost, this, [&] { ++lost; });
        comm.DeviceName = f.port();
        QVERIFY(comm.OpenPort());
        const double cpuBefore = CpuSeconds();
        // Once the other end is gone, the descriptor keeps reporting that it is ready. A link that
        // stayed open would be woken again and again, which the CPU limit of 0.5 s within the 1 s
        // wait would reveal.
        f.radio->Stop();
        Delay(1000);
        QVERIFY(!comm.IsOpen());
        QCOMPARE(lost, 1);
        QVERIFY2(CpuSeconds() - cpuBefore < 0.5, "the lost device kept the CPU busy");
        QVERIFY(!comm.OpenPort());
    }

    void portsAreSortedCaseInsensitively()
    {
        // Ignoring case puts com1 first, where a plain byte order would put it last. The order is
        // still by text, not by number, so COM10 comes before COM2.
        SetPortSource([] { return std::optional<QStringList>({"COM2", "COM10", "com1", "COM3"}); });
        QStringList list{"old"};
        ListSerialPorts(list);
        QCOMPARE(list, (QStringList{"com1", "COM10", "COM2", "COM3"}));
    }

    void unreadablePortNamesLeaveTheListAlone()
    {
        // An optional without a value means the names could not be read. That differs from an
        // empty list, which would say there are no ports.
        SetPortSource([] { return std::optional<QStringList>(); });
        QStringList list{"COM7"};
        ListSerialPorts(list);
        QCOMPARE(list, QStringList{"COM7"});
    }

    void aVirtualRadioIsListedWhileItRuns()
    {
        auto f = std::make_unique<RadioFixture>();
        QStringList list;
        ListSerialPorts(list);
        // Listed by name, and opened by its path.
        QCOMPARE(list, QStringList{f->portName()});
        QCOMPARE(PortDevice(f->portName()), f->port());
        // The watcher starts from the list just taken, so the radio already running is no change
        // and only its disappearance is counted.
        PortWatcher watcher(list);
        int changes = 0;
        connect(&watcher, &PortWatcher::changed, this, [&] { ++changes; });
        f->radio->Stop();
        QTRY_COMPARE_WITH_TIMEOUT(changes, 1, 3000);
        ListSerialPorts(list);
        QVERIFY(list.isEmpty());
    }

    // A port another user planted would receive the dealer password: only this user's own links
    // in a folder closed to others are listed or opened.
    void onlyThisUsersPrivateFolderIsTrusted_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("listed");
        QTest::newRow("own folder, own link") << "none" << true;
        QTest::newRow("folder open to others") << "chmod 0777" << false;
        QTest::newRow("folder readable by the group") << "chmod 0750" << false;
        QTest::newRow("another user's folder") << "chown folder" << false;
        QTest::newRow("another user's link") << "chown link" << false;
    }

    void onlyThisUsersPrivateFolderIsTrusted()
    {
        QFETCH(QString, change);
        QFETCH(bool, listed);
        RadioFixture f;
        const QByteArray folder = QFile::encodeName(f.dir.path());
        const QByteArray link = QFile::encodeName(f.port());
        if (change.startsWith("chown") && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        constexpr uid_t nobody = 65534;
        if (change == "chmod 0777")
            QCOMPARE(::chmod(folder, 0777), 0);
        if (change == "chmod 0750")
            QCOMPARE(::chmod(folder, 0750), 0);
        if (change == "chown folder")
            QCOMPARE(::chown(folder, nobody, nobody), 0);
        // lchown changes the owner of the link itself; chown would follow it to the terminal.
        if (change == "chown link")
            QCOMPARE(::lchown(link, nobody, nobody), 0);
        // The changes to the folder must each produce this warning, since an expected message that
        // never comes fails the test. A link owned by another user is left out without one.
        if (change.endsWith("folder") || change.startsWith("chmod"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("virtual radios in .* are ignored"));
        QStringList ports;
        ListSerialPorts(ports);
        QCOMPARE(ports, listed ? QStringList{f.portName()} : QStringList());
        // Lookup by name follows the same rule as the list: a port that is not listed does not
        // resolve to its path either.
        QCOMPARE(PortDevice(f.portName()) == f.port(), listed);
        // Told once, not at every look.
        ListSerialPorts(ports);
    }

    void theVirtualRadioMakesItsFolderClosedToOthers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("xiema-radio");
        {
            VirtualRadio radio(folder, "radio");
            QVERIFY(radio.Start());
            // Masking out the owner's bits leaves those of the group and of others, and none may
            // be set. Qt reports the owner's rights a second time as the current user's, so both
            // sets are masked.
            QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     QFileDevice::Permissions());
        }
        // A folder others can write into is refused, not used.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        // The folder now grants everything to everyone, so Start has to return the reason instead
        // of placing its link there.
        VirtualRadio radio(folder, "radio");
        const auto started = radio.Start();
        QVERIFY(!started);
        const QString why = started.why();
        QVERIFY2(why.contains("open to other users"), qPrintable(why));
    }

    void windowsDeviceNames_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM9") << "COM9" << "COM9";
        // Windows opens COM1 to COM9 by their plain names, but from COM10 on a port needs the
        // device prefix.
        QTest::newRow("COM10") << "COM10" << "\\\\.\\COM10";
        QTest::newRow("COM100") << "COM100" << "\\\\.\\COM100";
        QTest::newRow("empty") << "" << "";
    }

    void windowsDeviceNames()
    {
        QFETCH(QString, box);
        QFETCH(QString, device);
        QCOMPARE(WindowsDeviceName(box), device);
    }

    void delaySleepsAndDispatches()
    {
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        // Even a wait of 0 ms has to process pending events, or the zero timer would not have
        // fired yet.
        Delay(0);
        QVERIFY(fired);
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = CpuSeconds();
        Delay(500);
        const auto elapsed = clock.elapsed();
        // The lower limit allows 1 ms for timer rounding; the upper one leaves room for a busy
        // machine.
        QVERIFY2(elapsed >= 499 && elapsed < 900, qPrintable(QString::number(elapsed)));
        QVERIFY2(CpuSeconds() - cpuBefore < 0.1, "Delay spins");
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "test_link.moc"
