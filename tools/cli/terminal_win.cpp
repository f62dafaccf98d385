// The operator's terminal on Windows: the console in UTF-8, a password read from the console with
// its echo off, a batch's input read by a thread of its own (a console or a pipe cannot be watched
// by the event loop there), and Ctrl-C through the console's control handler.
#include "cli/secrets.h"
#include "cli/terminal.h"

#include <QObject>
#include <QTextStream>
#include <atomic>
#include <cstdio>
#include <io.h>
#include <mutex>
#include <thread>
#include <windows.h>

namespace xiema::cli {

namespace {

HANDLE InputHandle(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A line from the console, without its line end; nothing at the end of input (Ctrl-Z, Enter).
std::optional<QString> ReadConsoleLine(HANDLE console)
{
    QString line;
    for (;;) {
        wchar_t buffer[256];
        DWORD got = 0;
        if (!::ReadConsoleW(console, buffer, 256, &got, nullptr))
            return std::nullopt;
        if (got == 0) {
            // Ctrl-C interrupts a read with nothing read; the control handler deals with it.
            if (::GetLastError() == ERROR_OPERATION_ABORTED)
                continue;
            return std::nullopt;
        }
        line += QString::fromWCharArray(buffer, static_cast<qsizetype>(got));
        if (line.endsWith(u'\n'))
            break;
    }
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    if (line.startsWith(QChar(0x1A)))
        return std::nullopt;
    return line;
}

// What the reader thread and the console's control handler hand to the event loop: a signal of
// `target`, emitted on its thread; `target` is cleared (under the lock) before it goes.
struct Relay {
    using Signal = void (OperatorInput::*)();
    std::mutex mutex;
    OperatorInput *target = nullptr;

    void postLine(const QString &line)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [input = target, line] { emit input->lineEntered(line); }, Qt::QueuedConnection);
    }

    void post(Signal which)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        // Posted with the target as the context: what is still queued when it goes is dropped.
        QMetaObject::invokeMethod(
            target, [input = target, which] { emit (input->*which)(); }, Qt::QueuedConnection);
    }
};

std::mutex relaysMutex;
std::shared_ptr<Relay> stopRelay; // the batch that Ctrl-C stops now

BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    std::shared_ptr<Relay> relay;
    {
        std::lock_guard lock(relaysMutex);
        relay = stopRelay;
    }
    if (!relay)
        return FALSE;
    relay->post(&OperatorInput::stopAsked);
    return TRUE;
}

void ReadLines(HANDLE input, std::shared_ptr<Relay> relay)
{
    if (IsConsole(input)) {
        while (const std::optional<QString> line = ReadConsoleLine(input))
            relay->postLine(line->trimmed());
        relay->post(&OperatorInput::inputEnded);
        return;
    }
    QByteArray partial;
    for (;;) {
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(input, buffer, sizeof buffer, &got, nullptr) || got == 0)
            break;
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                relay->postLine(QString::fromUtf8(partial).trimmed());
                partial.clear();
            } else {
                partial.append(buffer[i]);
            }
        }
    }
    if (!partial.isEmpty())
        relay->postLine(QString::fromUtf8(partial).trimmed()); // a last line without its line end still counts
    relay->post(&OperatorInput::inputEnded);
}

} // namespace

void PrepareConsole()
{
    // The command line prints UTF-8, as on Linux; a console shows it only in code page 65001.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

void WriteErrorLine(const QString &line)
{
    // The main thread's stream may hold bytes not yet written: they go first.
    std::fflush(stderr);
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    const QString text = line + u'\n';
    if (IsConsole(handle)) {
        DWORD written = 0;
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), static_cast<DWORD>(text.size()),
                        &written, nullptr);
        return;
    }
    // Redirected (a file, a pipe): UTF-8, like every other line, never the system's code page.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void PrepareDocumentPlatform() {}

int EndProcess(int code)
{
    // Under wine the exit that follows main hangs for good in libstdc++'s DLL detach whenever the
    // records were opened (Qt SQL on its own thread): every result is in the records and the
    // report and on the screen by now, so the process ends here, skipping the DLLs' detach.
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    return code;
}

QString EndOfInputKeys()
{
    return QStringLiteral("Ctrl-Z, Enter");
}

int OutputColumns()
{
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)
        || !::GetConsoleScreenBufferInfo(console, &info))
        return 0;
    // The line is redrawn with the terminal's own erase: consoles before Windows 10 get lines instead.
    if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        && !::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool InputIsTerminal(int fd)
{
    return IsConsole(InputHandle(fd));
}

std::optional<QString> PromptWithoutEcho(const QString &question)
{
    const HANDLE console = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &saved))
        return std::nullopt;
    QTextStream err(stderr);
    err << question << ": " << Qt::flush;
    ::SetConsoleMode(console, (saved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    const std::optional<QString> line = ReadConsoleLine(console);
    ::SetConsoleMode(console, saved);
    err << '\n' << Qt::flush;
    return line;
}

struct OperatorInput::State {
    std::shared_ptr<Relay> relay = std::make_shared<Relay>();
};

OperatorInput::OperatorInput(int fd) : state_(std::make_unique<State>())
{
    state_->relay->target = this;
    {
        std::lock_guard lock(relaysMutex);
        stopRelay = state_->relay;
    }
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    // The thread may sit in a read until the process ends: it is left to it, and what it
    // reports after this object is gone goes nowhere.
    std::thread(ReadLines, InputHandle(fd), state_->relay).detach();
}

OperatorInput::~OperatorInput()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    {
        std::lock_guard lock(relaysMutex);
        if (stopRelay == state_->relay)
            stopRelay.reset();
    }
    std::lock_guard lock(state_->relay->mutex);
    state_->relay->target = nullptr;
}

} // namespace xiema::cli
