// The serial port on Windows, on the Win32 comm API (Qt has no serial port there for us): the
// device opened for overlapped I/O, a reader thread that hands what arrives to the owner's thread,
// writes waited for on the caller's thread.
#include "link/serial_link_port.h"

#include "link/win32_error.h"

#include <QMetaObject>
#include <atomic>
#include <thread>
#include <windows.h>

namespace xiema {

namespace {

// A read waits for the first byte, then returns when the line has been quiet this long: a reply
// comes in one piece (57600 bit/s is 0.17 ms a byte), and the 100 ms of silence that end a
// chunk are counted above, the same on every platform.
constexpr DWORD ReadGapMs = 1;
// A frame is at most a few hundred bytes (50 ms at 57600 bit/s); a write that takes longer than
// this has no cable behind it.
constexpr DWORD WriteTimeoutMs = 2000;
constexpr DWORD ReadBufferBytes = 4096;

// Why the device would not open. A COM port refuses a second opener with "access denied" just as
// an ACL would; opening it again asking for no access at all tells the two apart, since no ACL is
// consulted then while the port's exclusivity still holds.
PortCause ClassifyOpenFailure(const std::wstring &device, DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
        return PortCause::Missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return PortCause::Busy;
    case ERROR_ACCESS_DENIED: {
        const HANDLE probe = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return PortCause::Busy;
        ::CloseHandle(probe);
        return PortCause::PermissionDenied;
    }
    default:
        return PortCause::Other;
    }
}

} // namespace

struct SerialLink::Port::State {
    explicit State(SerialLink &o) : owner(o) {}
    SerialLink &owner;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;
    std::thread reader;
    // Cleared when this opening ends: what the reader posted before is dropped, never delivered
    // to a later opening. Read and written on the owner's thread only.
    std::shared_ptr<bool> current;

    void read(HANDLE device, HANDLE stopEvent, std::shared_ptr<bool> opening);
};

SerialLink::Port::Port(SerialLink &owner) : state_(std::make_unique<State>(owner)) {}

SerialLink::Port::~Port()
{
    close();
}

PortOpened SerialLink::Port::open(const QString &device)
{
    const std::wstring name = device.toStdWString();
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return PortRefused(ClassifyOpenFailure(name, error),
                           "cannot open " + device + ": " + QString::fromStdString(Win32ErrorText(error)));
    }
    const auto refuse = [&](const char *what, PortCause cause) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        return PortRefused(cause, QString::fromUtf8(what) + u' ' + device + ": "
                                      + QString::fromStdString(Win32ErrorText(error)));
    };
    if (::GetFileType(handle) != FILE_TYPE_CHAR) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return refuse("not a serial port:", PortCause::NotSerial);
    }
    DCB line{};
    line.DCBlength = sizeof line;
    if (!::GetCommState(handle, &line))
        return refuse("not a serial port:", PortCause::NotSerial);
    line.BaudRate = BaudRate;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    // The cable may draw its power from the modem lines.
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    if (!::SetCommState(handle, &line))
        return refuse("cannot set the line of", PortCause::NotSerial);
    // Only the gap after a byte ends a read (wine also keeps to this one, not to the "return at
    // once" forms); the reader's wait for the first byte ends when the port is closed.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = ReadGapMs;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    if (!::SetCommTimeouts(handle, &timeouts))
        return refuse("cannot set the timeouts of", PortCause::NotSerial);
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    DWORD errors = 0;
    ::ClearCommError(handle, &errors, nullptr);

    const HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop)
        return refuse("cannot watch", PortCause::Other);
    state_->handle = handle;
    state_->stop = stop;
    state_->current = std::make_shared<bool>(true);
    state_->reader = std::thread([state = state_.get(), handle, stop, opening = state_->current] {
        state->read(handle, stop, opening);
    });
    return {};
}

void SerialLink::Port::State::read(HANDLE device, HANDLE stopEvent, std::shared_ptr<bool> opening)
{
    SerialLink *target = &owner;
    const auto post = [&](auto &&call) {
        QMetaObject::invokeMethod(
            target, [target, opening, call] { if (*opening) call(*target); }, Qt::QueuedConnection);
    };
    OVERLAPPED pending{};
    pending.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending.hEvent) {
        post([](SerialLink &link) { link.lost(); });
        return;
    }
    QByteArray buffer(ReadBufferBytes, Qt::Uninitialized);
    bool failed = false;
    for (;;) {
        ::ResetEvent(pending.hEvent);
        DWORD got = 0;
        if (!::ReadFile(device, buffer.data(), ReadBufferBytes, &got, &pending)) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                failed = true;
                break;
            }
            const HANDLE waits[2] = {pending.hEvent, stopEvent};
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                ::CancelIoEx(device, &pending);
                ::GetOverlappedResult(device, &pending, &got, TRUE);
                break;
            }
            if (!::GetOverlappedResult(device, &pending, &got, FALSE)) {
                failed = true;
                break;
            }
        }
        if (::WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
            break;
        if (got > 0) {
            const QByteArray bytes(buffer.constData(), static_cast<qsizetype>(got));
            post([bytes](SerialLink &link) { link.received(bytes); });
        }
    }
    ::CloseHandle(pending.hEvent);
    // A read that fails while nobody is closing the port: the device went away.
    if (failed && ::WaitForSingleObject(stopEvent, 0) != WAIT_OBJECT_0)
        post([](SerialLink &link) { link.lost(); });
}

bool SerialLink::Port::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    OVERLAPPED pending{};
    pending.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending.hEvent)
        return false;
    DWORD written = 0;
    bool ok = ::WriteFile(state_->handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, &pending);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING)
        ok = ::GetOverlappedResult(state_->handle, &pending, &written, TRUE);
    ::CloseHandle(pending.hEvent);
    return ok && written == static_cast<DWORD>(bytes.size());
}

void SerialLink::Port::close()
{
    if (!isOpen())
        return;
    *state_->current = false;
    ::SetEvent(state_->stop);
    if (state_->reader.joinable())
        state_->reader.join();
    ::CloseHandle(state_->handle);
    ::CloseHandle(state_->stop);
    state_->handle = INVALID_HANDLE_VALUE;
    state_->stop = nullptr;
}

bool SerialLink::Port::isOpen() const
{
    return state_->handle != INVALID_HANDLE_VALUE;
}

} // namespace xiema
