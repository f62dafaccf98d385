// xiema-radio: a virtual radio on a pseudo-terminal, for trying the tool without hardware.
#include "virtual_radio/virtual_radio.h"

#include "configuration/read_configuration.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// OnSignal writes to end 1 and the notifier in main reads end 0; it is global because a signal
// handler gets nothing but the signal's number.
int signalPipe[2];

// Does nothing but one write, which POSIX allows inside a signal handler; locking, timers and Qt
// calls must wait for the event loop, which reads the number back as a byte.
void OnSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] const ssize_t sent = ::write(signalPipe[1], &c, 1);
}

// Values are read in base 16, so "48" is 48h, 72 in decimal; an address given twice counts once.
std::set<std::uint8_t> Addresses(const QStringList &values)
{
    std::set<std::uint8_t> out;
    for (const QString &v : values)
        out.insert(std::uint8_t(v.toUInt(nullptr, 16)));
    return out;
}

// The command line: where the port and the memory go, and the faults the radio is to have.
struct Options {
    QCommandLineOption dir{"dir", "Folder for the port link (default: xiema's virtual port folder).", "folder"};
    QCommandLineOption name{"name", "Name of the port link (default: radio-PID).", "name"};
    QCommandLineOption memory{"memory", "Memory file (hex text): loaded at start if present, saved after every write.",
                              "file"};
    QCommandLineOption log{"log", "Append every received frame to this file (login passwords masked).", "file"};
    QCommandLineOption password{"password-file",
                                "File whose first line is the radio's dealer password (default 580937).", "file"};
    QCommandLineOption erased{"erased", "Start with an erased memory (all FFh but the dealer password)."};
    QCommandLineOption silent{"silent", "Answer nothing."};
    QCommandLineOption refuse{"refuse-logins", "Refuse the first N logins (all: every login).", "N"};
    QCommandLineOption doubleAck{"double-ack", "Answer logins and writes with 06h twice."};
    QCommandLineOption split{"split", "Send read replies in two pieces with a pause."};
    QCommandLineOption late{"late", "Answer this many milliseconds late.", "ms"};
    QCommandLineOption ignore{"ignore-write", "Acknowledge writes at this hex address but keep the old bytes.", "addr"};
    QCommandLineOption refuseWrite{"refuse-write", "Refuse writes at this hex address.", "addr"};
    QCommandLineOption garbage{"garbage", "Send junk bytes in front of every answer."};
    QCommandLineOption hangUp{"hang-up-after", "Pull the cable after N frames.", "N"};
    QCommandLineOption hang{"hang-at-write", "Take the first write, then answer nothing but a refusal to each login."};
    QCommandLineOption busy{"busy-after-reply",
                            "Ignore every frame for this many milliseconds after each reply (a radio still "
                            "committing what it took).",
                            "ms"};
    QCommandLineOption swapOff{"swap-off",
                               "On SIGUSR1 the radio is swapped: taken off the cable (the port stays) for "
                               "this many milliseconds, then an erased one is put on (default 1000).",
                               "ms", "1000"};
    QCommandLineOption swapAfter{"swap-after",
                                 "Swap the radio once, right after answering its Nth frame: off the cable for "
                                 "--swap-off milliseconds, then an erased one is put on.",
                                 "N"};

    // In the order --help lists them.
    QList<QCommandLineOption> all() const
    {
        return {swapAfter, dir,  name,   memory,      log,     password, erased, silent, refuse, doubleAck,
                split,     late, ignore, refuseWrite, garbage, hangUp,   hang,   busy,   swapOff};
    }
};

// The radio's dealer password: 580937, or the first line of --password-file; nothing when that
// file cannot be read.
std::optional<QByteArray> DealerPassword(const QCommandLineParser &parser, const Options &o)
{
    if (!parser.isSet(o.password))
        return QByteArrayLiteral("580937");
    QFile file(parser.value(o.password));
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "xiema-radio: cannot read " << file.fileName() << '\n';
        return std::nullopt;
    }
    return file.readLine().trimmed();
}

xiema::RadioFaults Faults(const QCommandLineParser &parser, const Options &o)
{
    xiema::RadioFaults faults;
    faults.silent = parser.isSet(o.silent);
    // "all" becomes -1, which answerLogin takes as refusing every login; a number N refuses the
    // first N and then checks passwords again.
    if (parser.isSet(o.refuse))
        faults.refuseLogins = parser.value(o.refuse) == "all" ? -1 : parser.value(o.refuse).toInt();
    faults.doubleAck = parser.isSet(o.doubleAck);
    faults.splitReplies = parser.isSet(o.split);
    faults.lateMs = parser.value(o.late).toInt();
    faults.ignoreWriteAt = Addresses(parser.values(o.ignore));
    faults.refuseWriteAt = Addresses(parser.values(o.refuseWrite));
    faults.garbage = parser.isSet(o.garbage);
    // Tested because 0 is a real setting: it pulls the cable at the first frame, while 3 lets
    // three frames through and pulls it at the fourth.
    if (parser.isSet(o.hangUp))
        faults.hangUpAfterFrames = parser.value(o.hangUp).toInt();
    faults.hangsAtFirstWrite = parser.isSet(o.hang);
    faults.busyAfterReplyMs = parser.value(o.busy).toInt();
    return faults;
}

// The memory file's contents when it exists, else an erased memory when asked for; false after
// saying why the file could not be loaded.
bool StartMemory(xiema::VirtualRadio &radio, const QString &memoryFile, bool erased)
{
    // An existing file wins over --erased. A file that does not exist yet is no error: main saves
    // after every write, and the first one creates it.
    if (!memoryFile.isEmpty() && QFile::exists(memoryFile)) {
        if (const auto loaded = radio.LoadMemory(memoryFile); !loaded) {
            QTextStream(stderr) << "xiema-radio: " << loaded.why() << '\n';
            return false;
        }
    } else if (erased) {
        radio.Erase();
    }
    return true;
}

// Every frame heard on stderr, and appended to logFile when one is given.
void LogFrames(xiema::VirtualRadio &radio, const QString &logFile)
{
    // Without a context object the slot runs directly on the radio's own thread, which emits
    // logged. The file is opened and closed for each line, so what was logged can be read while
    // the radio runs.
    QObject::connect(&radio, &xiema::VirtualRadio::logged, [logFile](const QString &line) {
        QFile file(logFile);
        if (!logFile.isEmpty() && file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
        QTextStream(stderr) << "xiema-radio: " << line << '\n';
    });
}

} // namespace

// Sets the radio up completely, starts it, then waits in the event loop for signals. Returns 2
// when the password or memory file cannot be used, 1 when the port or the signal channel cannot be
// made.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema-radio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(XIEMA_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A virtual CDMA push-to-talk radio on a pseudo-terminal. Its port appears in xiema's port list\n"
                       "while it runs. Stop it with Ctrl+C."));
    parser.addHelpOption();
    parser.addVersionOption();
    const Options o;
    parser.addOptions(o.all());
    parser.process(app);

    const std::optional<QByteArray> password = DealerPassword(parser, o);
    if (!password)
        return 2;
    const QString dir = parser.isSet(o.dir) ? parser.value(o.dir) : xiema::ReadPortListing().virtualFolder;
    xiema::VirtualRadio radio(dir, parser.value(o.name), *password);

    const QString memoryFile = parser.value(o.memory);
    if (!StartMemory(radio, memoryFile, parser.isSet(o.erased)))
        return 2;

    radio.SetFaults(Faults(parser, o));

    if (parser.isSet(o.swapAfter)) {
        xiema::RadioSwap swap;
        // At least 1, since the count is already 1 at the first frame after SwapAt and a swap at 0
        // would never come; text that is no number also ends up as 1.
        swap.nth = std::max(1, parser.value(o.swapAfter).toInt());
        swap.offMs = std::max(0, parser.value(o.swapOff).toInt());
        radio.SwapAt(swap);
    }
    LogFrames(radio, parser.value(o.log));
    // Like the log, this runs on the radio's thread, and answerWrite emits wrote before it
    // acknowledges: the save comes before the tool sees its acknowledgement.
    if (!memoryFile.isEmpty())
        QObject::connect(&radio, &xiema::VirtualRadio::wrote, [&radio, memoryFile] { radio.SaveMemory(memoryFile); });

    // Start comes last because its thread may answer at once: memory, faults, log and saving must
    // be in place by then.
    if (const auto started = radio.Start(); !started) {
        QTextStream(stderr) << "xiema-radio: " << started.why() << '\n';
        return 1;
    }
    // The path is printed only once the link exists, and endl flushes it, so a program reading
    // this output can open the port at once.
    QTextStream(stdout) << radio.PortPath() << Qt::endl;

    // Ctrl+C or a kill removes the port link on the way out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    // Installed after socketpair has filled signalPipe, as OnSignal writes to it.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnSignal);
    const int swapOffMs = std::max(0, parser.value(o.swapOff).toInt());
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // One byte is one signal. SIGUSR1 swaps the radio and keeps the loop running; anything else, a
    // failed read included, quits.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(signalPipe[0], &c, 1) == 1 && c == char(SIGUSR1)) {
            // The operator takes this radio off the cable and puts the next one on.
            radio.TakeOff();
            QTextStream(stderr) << "xiema-radio: radio taken off the cable\n";
            // The pause is a timer, not a sleep, so Ctrl+C still works while no radio is on the
            // cable. The captured locals of main outlive the timer, which fires only inside
            // app.exec.
            QTimer::singleShot(swapOffMs, &app, [&] {
                radio.PutOn();
                // PutOn changes the memory without emitting wrote, so the file must be saved here
                // to match the new radio.
                if (!memoryFile.isEmpty())
                    radio.SaveMemory(memoryFile);
                QTextStream(stderr) << "xiema-radio: an erased radio put on the cable\n";
            });
            return;
        }
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    radio.Stop();
    return rc;
}
