/*
 * Plays a radio on a pseudo-terminal. A thread of its own runs serve, which cuts the incoming
 * bytes into frames at each silence and passes them to handleFrame; there a due swap, the faults
 * and the login state decide whether answerLogin, answerWrite or answerRead replies out of
 * memory_. mutex_ guards the memory, faults, counters and swap state shared with the callers'
 * threads; methods ending in Locked count on it being held already. It is not held while the radio
 * sleeps, writes to the port or emits a signal. Start opens the port and the thread, Stop joins
 * the thread before closing the port.
 */
#include "virtual_radio/virtual_radio.h"

#include "link/frames.h"
#include "link/private_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace xiema {

namespace {

constexpr std::uint8_t Ack = 0x06;
constexpr std::uint8_t Nak = 0x15;
// The dealer password lies here as a length byte and its text, 8 bytes up to 4Fh, which leaves
// room for 7 characters.
constexpr std::uint8_t DealerAddress = 0x48;
constexpr std::uint8_t PhoneAddress = 0xA0;
const QByteArray LoginPrefix = QByteArrayLiteral("PROM_LIN");

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

VirtualRadio::VirtualRadio(QString folder, QString name, QByteArray dealerPassword)
    : folder_(std::move(folder)), factoryPassword_(dealerPassword), name_(std::move(name)),
      memory_(MemorySize, char(0xFF))
{
    if (name_.isEmpty())
        name_ = QStringLiteral("radio-%1").arg(QCoreApplication::applicationPid());
    // The replacement must be as long as what it replaces, or memory_ would change size: 580937
    // takes 7 bytes, a length and six characters, at 48h to 4Eh.
    memory_.replace(DealerAddress, dealerPassword.size() + 1, CountedText(dealerPassword));
}

VirtualRadio::~VirtualRadio()
{
    Stop();
}

// Does nothing when already running. A failure closes both ends, so Start can be called again;
// after a pulled cable Stop has to come first, to join the thread that ended.
Result<void, QString> VirtualRadio::Start()
{
    if (running_)
        return {};
    const auto fail = [&](const QString &why) {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
        return Failure{why};
    };
    char slaveName[256] = {};
    if (::openpty(&master_, &slave_, slaveName, nullptr, nullptr) != 0)
        return fail(QStringLiteral("openpty failed"));
    // Raw line: the tool's bytes must not be echoed back or edited by the line discipline.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The tool trusts only a folder no other user can plant a port in.
    if (const Result<void, QString> folder = MakePrivateFolder(folder_); !folder)
        return fail(QStringLiteral("cannot use the folder for the port link: %1").arg(folder.why()));
    linkPath_ = QDir(folder_).absoluteFilePath(name_);
    QFile::remove(linkPath_);
    if (!QFile::link(QString::fromLocal8Bit(slaveName), linkPath_))
        return fail(QStringLiteral("cannot create %1").arg(linkPath_));
    // Set before the thread starts, as serve returns at once when it finds running_ false.
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    return {};
}

// The join comes before hangUp, so no descriptor is closed while serve still uses it. serve looks
// at the flag between polls, so an idle thread ends within about FrameGapMs. Not to be called on
// the radio's own thread, which cannot join itself.
void VirtualRadio::Stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    hangUp();
}

void VirtualRadio::hangUp()
{
    if (!linkPath_.isEmpty())
        QFile::remove(linkPath_);
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

QByteArray VirtualRadio::Memory() const
{
    std::lock_guard lock(mutex_);
    return memory_;
}

void VirtualRadio::SetMemory(const QByteArray &memory)
{
    std::lock_guard lock(mutex_);
    memory_ = memory.left(MemorySize);
    memory_.append(QByteArray(MemorySize - memory_.size(), char(0xFF)));
}

void VirtualRadio::Erase()
{
    std::lock_guard lock(mutex_);
    // The 8 bytes are the length and text of the password in use, so the login stays the same;
    // swapLocked can go back to factoryPassword_ instead.
    const QByteArray dealer = memory_.mid(DealerAddress, 8);
    memory_.fill(char(0xFF));
    memory_.replace(DealerAddress, 8, dealer);
}

void VirtualRadio::SetFaults(const RadioFaults &faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
    // The counters start again, so refuseLogins of 2 means the next two logins. frames_ is left
    // alone, and hangUpAfterFrames goes on counting from its last clearing.
    loginsSeen_ = 0;
    readsSeen_ = 0;
    writesSeen_ = 0;
}

RadioFaults VirtualRadio::Faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

void VirtualRadio::TakeOff()
{
    onCable_ = false;
}

// Locks piece by piece, since Erase, SetFaults and ClearFrames take mutex_ themselves. onCable_
// comes last, so bytes arriving before the new radio is ready are dropped.
void VirtualRadio::PutOn()
{
    {
        std::lock_guard lock(mutex_);
        takenOff_.append(memory_);
    }
    Erase();
    SetFaults(Faults());
    ClearFrames();
    {
        std::lock_guard lock(mutex_);
        loggedIn_ = false;
    }
    onCable_ = true;
}

void VirtualRadio::SwapAt(const RadioSwap &swap)
{
    std::lock_guard lock(mutex_);
    swap_ = swap;
    framesSinceSwapSet_ = 0;
}

int VirtualRadio::SwapsDone() const
{
    std::lock_guard lock(mutex_);
    return swapsDone_;
}

QList<QByteArray> VirtualRadio::TakenOff() const
{
    std::lock_guard lock(mutex_);
    return takenOff_;
}

bool VirtualRadio::swapMatchesLocked(const QByteArray &frame) const
{
    if (!swap_)
        return false;
    // A frame is the letter, 00h, the address and a count; a write has its data from byte 4 on. So
    // R 00h 48h 08h asks for 8 bytes at 48h.
    const bool write = frame.size() >= 4 && frame[0] == 'W' && frame[1] == '\0';
    const bool read = frame.size() == 4 && frame[0] == 'R' && frame[1] == '\0';
    const bool at = swap_->address < 0 || ((write || read) && std::uint8_t(frame[2]) == swap_->address);
    switch (swap_->kind) {
    case RadioSwap::Kind::Nth: return framesSinceSwapSet_ == swap_->nth;
    case RadioSwap::Kind::Login: return frame.startsWith(LoginPrefix);
    case RadioSwap::Kind::Write: return write && at;
    case RadioSwap::Kind::Read: return read && at;
    }
    return false;
}

void VirtualRadio::swapLocked(const QByteArray &next)
{
    takenOff_.append(memory_);
    if (next.isEmpty()) {
        memory_.fill(char(0xFF));
        memory_.replace(DealerAddress, factoryPassword_.size() + 1, CountedText(factoryPassword_));
    } else {
        memory_ = next.left(MemorySize);
        memory_.append(QByteArray(MemorySize - memory_.size(), char(0xFF)));
    }
    loggedIn_ = false;
    loginsSeen_ = readsSeen_ = writesSeen_ = 0;
    frames_.clear();
    ++swapsDone_;
}

QList<QByteArray> VirtualRadio::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

void VirtualRadio::ClearFrames()
{
    std::lock_guard lock(mutex_);
    frames_.clear();
}

Result<void, QString> VirtualRadio::LoadMemory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    // Only hex digits count, so the spaces and line ends SaveMemory writes are skipped. A wrong
    // size returns before SetMemory and leaves the memory as it was.
    QByteArray hex;
    for (const char c : file.readAll()) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.append(c);
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.size() != MemorySize)
        return Failure{QStringLiteral("%1 holds %2 bytes, not %3").arg(path).arg(bytes.size()).arg(MemorySize)};
    SetMemory(bytes);
    return {};
}

bool VirtualRadio::SaveMemory(const QString &path) const
{
    const QByteArray memory = Memory();
    QByteArray text;
    for (int row = 0; row < MemorySize; row += 16)
        text += memory.mid(row, 16).toHex(' ').toUpper() + '\n';
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

void VirtualRadio::serve()
{
    QByteArray frame;
    while (running_) {
        pollfd pfd{master_, POLLIN, 0};
        // No end mark is looked for: a frame is over when nothing comes for FrameGapMs and poll
        // returns 0. A frame sent in pieces with shorter gaps is gathered into one.
        const int ready = ::poll(&pfd, 1, FrameGapMs);
        if (ready > 0 && (pfd.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                // Off the cable, the bytes reach no radio.
                bool off = false;
                {
                    std::lock_guard lock(mutex_);
                    off = std::chrono::steady_clock::now() < offUntil_;
                }
                if (onCable_ && !off)
                    frame.append(buffer, n);
                continue;
            }
        }
        if (ready > 0 && !(pfd.revents & POLLIN))
            SleepMs(FrameGapMs); // POLLHUP while no one has the port open
        if (!frame.isEmpty() && ready == 0) {
            handleFrame(frame);
            frame.clear();
        }
    }
}

QString VirtualRadio::describe(const QByteArray &frame) const
{
    if (frame.startsWith(LoginPrefix))
        return QStringLiteral("login PROM_LIN%1").arg(QString(frame.size() - LoginPrefix.size(), u'*'));
    QStringList bytes;
    for (const char c : frame)
        bytes << QStringLiteral("%1").arg(std::uint8_t(c), 2, 16, QLatin1Char('0')).toUpper();
    // A write's data that lands on a password (account, dealer, APN) is masked like the login's.
    if (frame.size() > 4 && frame[0] == 'W' && frame[1] == '\0') {
        const int address = std::uint8_t(frame[2]);
        for (qsizetype k = 4; k < frame.size(); ++k) {
            // Data starts at byte 4: in a write to 40h, byte 12 lands on 48h and is the first one
            // masked.
            const int at = address + int(k) - 4;
            if ((at >= 0x30 && at < 0x40) || (at >= 0x48 && at < 0x50) || (at >= 0x70 && at < 0x80))
                bytes[k] = QStringLiteral("**");
        }
    }
    return bytes.join(u' ');
}

// Every reply goes through here, which is what makes the reply faults hold for all of them.
// Callers must not hold mutex_: it is locked here, and the sleeps would block other threads.
void VirtualRadio::answer(const QByteArray &bytes)
{
    RadioFaults f = Faults();
    if (f.silent)
        return;
    if (f.lateMs > 0)
        SleepMs(f.lateMs);
    QByteArray out = bytes;
    if (f.garbage)
        out.prepend(QByteArrayLiteral("\xA5\x5A\x00\xFF"));
    // A 12-byte reply goes out as 6 and 6 bytes; a single 06h stays whole unless garbage has
    // lengthened it.
    if (f.splitReplies && out.size() > 1) {
        const auto half = out.size() / 2;
        [[maybe_unused]] const ssize_t first = ::write(master_, out.constData(), size_t(half));
        SleepMs(250);
        out.remove(0, half);
    }
    // A tool that has closed its end misses the answer, as it would miss a real radio's.
    [[maybe_unused]] const ssize_t sent = ::write(master_, out.constData(), size_t(out.size()));
    std::lock_guard lock(mutex_);
    lastReply_ = std::chrono::steady_clock::now();
}

void VirtualRadio::handleFrame(const QByteArray &frame)
{
    // The swap due at this frame, and when.
    std::optional<RadioSwap> swapping;
    if (swappedBeforeAnswer(frame, swapping))
        return;
    // Runs on every return below, so the swap follows the answer, or the place where it would have
    // come.
    const auto swapAfterAnswer = qScopeGuard([&] {
        if (!swapping)
            return;
        std::lock_guard lock(mutex_);
        offUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(swapping->offMs);
        swapLocked(swapping->next);
    });
    const Heard heard = hear(frame);
    const RadioFaults &f = heard.faults;
    emit logged(heard.busy ? describe(frame) + QStringLiteral(" (busy: dropped)") : describe(frame));
    if (heard.busy)
        return;
    // With 3, frames one to three are handled and the fourth pulls the cable. This is the radio's
    // thread, so it calls hangUp and not Stop, which would join itself; the cleared flag ends
    // serve.
    if (f.hangUpAfterFrames >= 0 && heard.framesSoFar > f.hangUpAfterFrames) {
        // The cable is pulled: the port vanishes under the tool.
        running_ = false;
        hangUp();
        return;
    }
    const QByteArray ack = f.doubleAck ? QByteArray(2, char(Ack)) : QByteArray(1, char(Ack));

    if (heard.hung) {
        if (frame.startsWith(LoginPrefix))
            answer(QByteArray(1, char(Nak)));
        return;
    }
    if (frame.startsWith(LoginPrefix)) {
        answerLogin(frame, f, ack);
        return;
    }
    if (f.silentAfterLogin)
        return;
    bool loggedIn = false;
    {
        std::lock_guard lock(mutex_);
        loggedIn = loggedIn_;
    }
    const bool write = frame.size() >= 4 && frame[0] == 'W' && frame[1] == '\0';
    const bool read = frame.size() == 4 && frame[0] == 'R' && frame[1] == '\0';
    // A radio that has not accepted a login (one put on a moment ago) takes no write and no read.
    if ((write || read) && !loggedIn) {
        answer(QByteArray(1, char(Nak)));
        return;
    }
    if (write)
        answerWrite(frame, f, ack);
    else if (read)
        answerRead(frame, f);
    // Anything else is not a frame the radio knows: it stays quiet.
}

// True means the frame is used up. swapping is also filled for a swap after the answer, which
// handleFrame then carries out; clearing swap_ makes it happen once.
bool VirtualRadio::swappedBeforeAnswer(const QByteArray &frame, std::optional<RadioSwap> &swapping)
{
    std::lock_guard lock(mutex_);
    if (swap_) {
        ++framesSinceSwapSet_;
        if (swapMatchesLocked(frame)) {
            swapping = swap_;
            swap_.reset();
        }
    }
    if (swapping && swapping->moment == RadioSwap::Moment::Lost) {
        // Taken off as the frame arrived: it reaches neither radio.
        offUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(swapping->offMs);
        swapLocked(swapping->next);
        return true;
    }
    if (swapping && swapping->moment == RadioSwap::Moment::Unanswered) {
        // Taken in, then the radio is gone before it answers.
        if (frame.size() >= 4 && frame[0] == 'W' && frame[1] == '\0' && loggedIn_)
            storeLocked(std::uint8_t(frame[2]), frame.mid(4));
        offUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(swapping->offMs);
        // This must follow the store: it puts memory_ in takenOff_, which then includes the last
        // write.
        swapLocked(swapping->next);
        return true;
    }
    return false;
}

VirtualRadio::Heard VirtualRadio::hear(const QByteArray &frame)
{
    std::lock_guard lock(mutex_);
    Heard heard;
    frames_.append(frame);
    heard.framesSoFar = int(frames_.size());
    heard.faults = faults_;
    const RadioFaults &f = heard.faults;
    // Still committing what it took: the frame is heard and dropped.
    if (f.busyAfterReplyMs > 0
        && std::chrono::steady_clock::now() - lastReply_ < std::chrono::milliseconds(f.busyAfterReplyMs))
        heard.busy = true;
    const bool write = !heard.busy && frame.size() >= 4 && frame[0] == 'W' && frame[1] == '\0';
    if (write)
        ++writesSeen_;
    // Stays true for all later frames, until SetFaults or a swap sets writesSeen_ back to 0.
    heard.hung = f.hangsAtFirstWrite && writesSeen_ > 0;
    // The write it hangs at is kept, unanswered.
    if (heard.hung && write && writesSeen_ == 1)
        storeLocked(std::uint8_t(frame[2]), frame.mid(4));
    return heard;
}

void VirtualRadio::storeLocked(std::uint8_t address, const QByteArray &data)
{
    // Data running past the end is cut, not wrapped: both lengths are limited to room, so memory_
    // keeps its size.
    const int room = MemorySize - address;
    memory_.replace(address, std::min(int(data.size()), room), data.left(room));
}

void VirtualRadio::answerLogin(const QByteArray &frame, const RadioFaults &f, const QByteArray &ack)
{
    const QByteArray password = frame.mid(LoginPrefix.size());
    bool accept = false;
    {
        std::lock_guard lock(mutex_);
        ++loginsSeen_;
        // The password is read from memory at every login, so a written one holds from the next
        // login on. An erased length byte is 255, outside 1 to 7, and brings back
        // factoryPassword_.
        const int length = static_cast<unsigned char>(memory_[DealerAddress]);
        const QByteArray expected
            = length >= 1 && length <= 7 ? memory_.mid(DealerAddress + 1, length) : factoryPassword_;
        // loginsSeen_ is already raised: refuseLogins of 2 refuses logins 1 and 2 and checks the
        // third; a negative number refuses them all.
        const bool refused = f.refuseLogins < 0 || loginsSeen_ <= f.refuseLogins;
        accept = !refused && !expected.isEmpty() && password == expected;
        loggedIn_ = accept;
    }
    answer(accept ? ack : QByteArray(1, char(Nak)));
}

void VirtualRadio::answerWrite(const QByteArray &frame, const RadioFaults &f, const QByteArray &ack)
{
    const auto address = std::uint8_t(frame[2]);
    QByteArray data = frame.mid(4);
    if (f.refuseWriteAt.count(address)) {
        answer(QByteArray(1, char(Nak)));
        return;
    }
    if (address == PhoneAddress && !f.storePhoneAs.isEmpty())
        data = QByteArray(1, char(12)) + f.storePhoneAs.left(12);
    // A write ignored here is still acknowledged below; only reading it back shows the old bytes.
    if (!f.ignoreWriteAt.count(address)) {
        std::lock_guard lock(mutex_);
        storeLocked(address, data);
    }
    // Emitted before the acknowledgement and with mutex_ free, so a direct slot can call
    // SaveMemory, which locks it.
    emit wrote();
    if (!f.unansweredWriteAt.count(address))
        answer(ack);
}

void VirtualRadio::answerRead(const QByteArray &frame, const RadioFaults &f)
{
    int readsSoFar = 0;
    {
        std::lock_guard lock(mutex_);
        readsSoFar = ++readsSeen_;
    }
    if (f.silentReads || readsSoFar <= f.unansweredReads)
        return;
    const auto address = std::uint8_t(frame[2]);
    const auto count = std::uint8_t(frame[3]);
    QByteArray reply = frame; // the 4 leading bytes echo the request
    {
        std::lock_guard lock(mutex_);
        // Past the end of memory the reply is filled with FFh, so it holds 4 bytes plus the count
        // asked for: 20 for a count of 16.
        QByteArray data = memory_.mid(address, count);
        data.append(QByteArray(count - data.size(), char(0xFF)));
        reply += data;
    }
    answer(reply);
}

} // namespace xiema
