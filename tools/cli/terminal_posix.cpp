// The operator's terminal on Linux: a terminal without echo for passwords, the input descriptor
// watched by the event loop, and SIGINT/SIGTERM through a pipe into the event loop.
#include "cli/secrets.h"
#include "cli/terminal.h"

#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace xiema::cli {

namespace {

// A line as the operator typed it: a terminal or a pipe from Windows may end it with "\r".
QString LineText(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

// Ctrl-C and SIGTERM end the batch the way the end of input does: through the event loop, so
// that the radios in progress finish and are reported.
int stopPipe[2] = {-1, -1};

// A signal handler may call very little; write() is allowed, so it only leaves a byte that wakes
// the event loop, where the real work is done.
void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &byte, 1);
}

// Holds the pipe, the two handlers and the notifier together. The pipe is global because a handler
// gets no object, so only one of these may live at a time.
class StopSignals {
public:
    StopSignals()
    {
        // Without a pipe the handlers are not installed and `notifier_` stays null, which the
        // destructor and State test for. The write end is made non-blocking so that a full pipe
        // cannot hang the handler.
        if (::pipe(stopPipe) != 0)
            return;
        ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        notifier_ = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    }
    ~StopSignals()
    {
        if (!notifier_)
            return;
        // The old handlers come back before the pipe is closed, so that no signal writes to a
        // closed descriptor.
        notifier_.reset();
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
        stopPipe[0] = stopPipe[1] = -1;
    }
    QSocketNotifier *notifier() const { return notifier_.get(); }
    void drain() const
    {
        // Takes up to 16 bytes at once, so a few quick presses of Ctrl-C become one stop.
        char buffer[16];
        [[maybe_unused]] const auto n = ::read(stopPipe[0], buffer, sizeof buffer);
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

void WriteErrorLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void PrepareConsole() {}

void PrepareDocumentPlatform()
{
    // An operator's own choice of platform stands.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int EndProcess(int code)
{
    return code;
}

QString EndOfInputKeys()
{
    return QStringLiteral("Ctrl-D");
}

int OutputColumns()
{
    if (!::isatty(STDOUT_FILENO))
        return 0;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80; // a terminal that does not say: the narrowest common one
    return size.ws_col;
}

bool InputIsTerminal(int fd)
{
    return ::isatty(fd);
}

std::optional<QString> PromptWithoutEcho(const QString &question)
{
    // Piped input is never taken as a password.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    QTextStream err(stderr);
    err << question << ": " << Qt::flush;
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    QTextStream in(stdin);
    const QString line = in.readLine();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    err << '\n' << Qt::flush;
    // A null line is the end of input; an empty line is an answer and is returned as one.
    if (line.isNull())
        return std::nullopt;
    return line;
}

struct OperatorInput::State {
    State(OperatorInput &input, int descriptor) : owner(input), fd(descriptor), notifier(descriptor, QSocketNotifier::Read)
    {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] { readSome(); });
        if (stop.notifier())
            QObject::connect(stop.notifier(), &QSocketNotifier::activated, [this] {
                stop.drain();
                emit owner.stopAsked();
            });
    }

    void readSome()
    {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            notifier.setEnabled(false);
            if (!partial.isEmpty())
                emit owner.lineEntered(LineText(partial)); // a last line without its line end still counts
            partial.clear();
            emit owner.inputEnded();
            return;
        }
        partial.append(buffer, n);
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            const QString line = LineText(partial.first(end));
            partial.remove(0, end + 1);
            emit owner.lineEntered(line);
        }
    }

    OperatorInput &owner;
    StopSignals stop;
    int fd;
    QSocketNotifier notifier;
    QByteArray partial;
};

OperatorInput::OperatorInput(int fd) : state_(std::make_unique<State>(*this, fd)) {}

OperatorInput::~OperatorInput() = default;

} // namespace xiema::cli
