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
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2];

void OnSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] const ssize_t sent = ::write(signalPipe[1], &c, 1);
}

std::set<std::uint8_t> Addresses(const QStringList &values)
{
    std::set<std::uint8_t> out;
    for (const QString &v : values)
        out.insert(std::uint8_t(v.toUInt(nullptr, 16)));
    return out;
}

} // namespace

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
    const QCommandLineOption dirOpt("dir", "Folder for the port link (default: xiema's virtual port folder).",
                                    "folder");
    const QCommandLineOption nameOpt("name", "Name of the port link (default: radio-PID).", "name");
    const QCommandLineOption memoryOpt(
        "memory", "Memory file (hex text): loaded at start if present, saved after every write.", "file");
    const QCommandLineOption logOpt("log", "Append every received frame to this file (login passwords masked).",
                                    "file");
    const QCommandLineOption passwordOpt(
        "password-file", "File whose first line is the radio's dealer password (default 580937).", "file");
    const QCommandLineOption erasedOpt("erased", "Start with an erased memory (all FFh but the dealer password).");
    const QCommandLineOption silentOpt("silent", "Answer nothing.");
    const QCommandLineOption refuseOpt("refuse-logins", "Refuse the first N logins (all: every login).", "N");
    const QCommandLineOption doubleAckOpt("double-ack", "Answer logins and writes with 06h twice.");
    const QCommandLineOption splitOpt("split", "Send read replies in two pieces with a pause.");
    const QCommandLineOption lateOpt("late", "Answer this many milliseconds late.", "ms");
    const QCommandLineOption ignoreOpt("ignore-write", "Acknowledge writes at this hex address but keep the old bytes.",
                                       "addr");
    const QCommandLineOption refuseWriteOpt("refuse-write", "Refuse writes at this hex address.", "addr");
    const QCommandLineOption garbageOpt("garbage", "Send junk bytes in front of every answer.");
    const QCommandLineOption hangUpOpt("hang-up-after", "Pull the cable after N frames.", "N");
    const QCommandLineOption hangOpt("hang-at-write",
                                     "Take the first write, then answer nothing but a refusal to each login.");
    const QCommandLineOption busyOpt("busy-after-reply",
                                     "Ignore every frame for this many milliseconds after each reply (a radio still "
                                     "committing what it took).",
                                     "ms");
    const QCommandLineOption swapOffOpt("swap-off",
                                        "On SIGUSR1 the radio is swapped: taken off the cable (the port stays) for "
                                        "this many milliseconds, then an erased one is put on (default 1000).",
                                        "ms", "1000");
    const QCommandLineOption swapAfterOpt("swap-after",
                                          "Swap the radio once, right after answering its Nth frame: off the cable for "
                                          "--swap-off milliseconds, then an erased one is put on.",
                                          "N");
    parser.addOptions({swapAfterOpt, dirOpt, nameOpt, memoryOpt, logOpt, passwordOpt, erasedOpt, silentOpt, refuseOpt, doubleAckOpt,
                       splitOpt, lateOpt, ignoreOpt, refuseWriteOpt, garbageOpt, hangUpOpt, hangOpt, busyOpt,
                       swapOffOpt});
    parser.process(app);

    QByteArray password = QByteArrayLiteral("580937");
    if (parser.isSet(passwordOpt)) {
        QFile file(parser.value(passwordOpt));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "xiema-radio: cannot read " << file.fileName() << '\n';
            return 2;
        }
        password = file.readLine().trimmed();
    }
    const QString dir = parser.isSet(dirOpt) ? parser.value(dirOpt) : xiema::ReadPortListing().virtualFolder;
    xiema::VirtualRadio radio(dir, parser.value(nameOpt), password);

    const QString memoryFile = parser.value(memoryOpt);
    if (!memoryFile.isEmpty() && QFile::exists(memoryFile)) {
        QString error;
        if (!radio.LoadMemory(memoryFile, &error)) {
            QTextStream(stderr) << "xiema-radio: " << error << '\n';
            return 2;
        }
    } else if (parser.isSet(erasedOpt)) {
        radio.Erase();
    }

    xiema::RadioFaults faults;
    faults.silent = parser.isSet(silentOpt);
    if (parser.isSet(refuseOpt))
        faults.refuseLogins = parser.value(refuseOpt) == "all" ? -1 : parser.value(refuseOpt).toInt();
    faults.doubleAck = parser.isSet(doubleAckOpt);
    faults.splitReplies = parser.isSet(splitOpt);
    faults.lateMs = parser.value(lateOpt).toInt();
    faults.ignoreWriteAt = Addresses(parser.values(ignoreOpt));
    faults.refuseWriteAt = Addresses(parser.values(refuseWriteOpt));
    faults.garbage = parser.isSet(garbageOpt);
    if (parser.isSet(hangUpOpt))
        faults.hangUpAfterFrames = parser.value(hangUpOpt).toInt();
    faults.hangsAtFirstWrite = parser.isSet(hangOpt);
    faults.busyAfterReplyMs = parser.value(busyOpt).toInt();
    radio.SetFaults(faults);

    if (parser.isSet(swapAfterOpt)) {
        xiema::RadioSwap swap;
        swap.nth = std::max(1, parser.value(swapAfterOpt).toInt());
        swap.offMs = std::max(0, parser.value(swapOffOpt).toInt());
        radio.SwapAt(swap);
    }
    const QString logFile = parser.value(logOpt);
    QObject::connect(&radio, &xiema::VirtualRadio::logged, [logFile](const QString &line) {
        QFile file(logFile);
        if (!logFile.isEmpty() && file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
        QTextStream(stderr) << "xiema-radio: " << line << '\n';
    });
    if (!memoryFile.isEmpty())
        QObject::connect(&radio, &xiema::VirtualRadio::wrote, [&radio, memoryFile] { radio.SaveMemory(memoryFile); });

    QString error;
    if (!radio.Start(&error)) {
        QTextStream(stderr) << "xiema-radio: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << radio.PortPath() << Qt::endl;

    // Ctrl+C or a kill removes the port link on the way out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnSignal);
    const int swapOffMs = std::max(0, parser.value(swapOffOpt).toInt());
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(signalPipe[0], &c, 1) == 1 && c == char(SIGUSR1)) {
            // The operator takes this radio off the cable and puts the next one on.
            radio.TakeOff();
            QTextStream(stderr) << "xiema-radio: radio taken off the cable\n";
            QTimer::singleShot(swapOffMs, &app, [&] {
                radio.PutOn();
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
