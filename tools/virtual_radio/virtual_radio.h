#pragma once
// A radio on a pseudo-terminal: it keeps a 256-byte parameter memory, answers logins, writes and
// reads as a real radio does, and can misbehave on request. Tests, the run command and the
// benchmark drive the tool against it.
#include "message/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace xiema {

struct RadioFaults {
    bool silent = false;                      // answers nothing at all
    int refuseLogins = 0;                     // refuses the first N logins; -1 refuses every login
    bool doubleAck = false;                   // answers a login or write with 06h twice in one chunk
    bool splitReplies = false;                // sends a read reply in two pieces with a pause between
    int lateMs = 0;                           // answers this long after the frame
    std::set<std::uint8_t> ignoreWriteAt;     // acknowledges a write there but keeps the old bytes
    std::set<std::uint8_t> refuseWriteAt;     // refuses a write there
    std::set<std::uint8_t> unansweredWriteAt; // stores a write there but does not answer it
    bool garbage = false;                     // sends junk bytes in front of every answer
    bool silentAfterLogin = false;            // answers logins only
    bool silentReads = false;                 // does not answer reads
    int unansweredReads = 0;                  // does not answer the first N reads
    int hangUpAfterFrames = -1;               // the cable is pulled after this many frames
    bool hangsAtFirstWrite = false;           // takes the first write, then answers nothing but a
                                              // refusal to each login (hung mid-write)
    QByteArray storePhoneAs;                  // stores these 12 digits whatever phone is written
    int busyAfterReplyMs = 0;                 // ignores every frame for this long after each reply
                                              // (it is still committing what it took)
};

// A swap a test times to the frame: the radio on the cable is taken off and the next one put on.
struct RadioSwap {
    // Which frame: the Nth from now (1 is the next), or the first of a kind (and address, when
    // one is given) from now.
    enum class Kind { Nth, Login, Write, Read };
    Kind kind = Kind::Nth;
    int nth = 1;
    int address = -1;
    // When, for that frame: it reaches no radio (taken off as it arrives), it is taken in but
    // not answered, or it is answered first.
    enum class Moment { Lost, Unanswered, Answered };
    Moment moment = Moment::Answered;
    // Off the cable this long before the next radio is on: what arrives meanwhile reaches no radio.
    int offMs = 0;
    // The next radio's memory; an erased radio with the factory dealer password when empty.
    QByteArray next;
};

class VirtualRadio : public QObject {
    Q_OBJECT
public:
    static constexpr int MemorySize = 256;
    // How long the line must stay quiet to end a frame: frames have no delimiters.
    static constexpr int FrameGapMs = 20;

    // The dealer password is stored in the memory; an erased memory accepts it as the factory one.
    explicit VirtualRadio(QString folder, QString name = QString(),
                          QByteArray dealerPassword = QByteArrayLiteral("580937"));
    ~VirtualRadio() override;

    // Creates the pseudo-terminal and its link in the folder, and starts answering.
    Result<void, QString> Start();
    // Stops answering and removes the port, as a pulled USB adapter would.
    void Stop();
    bool Running() const { return running_; }
    QString PortPath() const { return linkPath_; }

    QByteArray Memory() const;
    void SetMemory(const QByteArray &memory);
    // All FFh, as a radio fresh from the factory, with the dealer password kept.
    void Erase();
    void SetFaults(const RadioFaults &faults);
    RadioFaults Faults() const;
    // The radio swapped on a cable that stays plugged in: TakeOff() takes it off (the port stays,
    // nothing answers and nothing is taken in), PutOn() puts a fresh radio on: erased, its frames
    // cleared, with the same faults.
    void TakeOff();
    void PutOn();
    bool OnCable() const { return onCable_; }
    // A swap at a frame the test chooses (one at a time: a new one replaces one not yet done).
    void SwapAt(const RadioSwap &swap);
    int SwapsDone() const;
    // The memories of the radios taken off by PutOn() and SwapAt(), in order.
    QList<QByteArray> TakenOff() const;

    // Frames received, in order (login passwords included: tests compare bytes).
    QList<QByteArray> Frames() const;
    void ClearFrames();

    Result<void, QString> LoadMemory(const QString &path);
    bool SaveMemory(const QString &path) const;

signals:
    // Emitted on the radio's own thread (not a Qt one): receivers connect directly.
    // Every frame, with the login password masked.
    void logged(const QString &line);
    // After every accepted write.
    void wrote();

private:
    void serve();
    void handleFrame(const QByteArray &frame);
    // What the radio made of a frame as it came in, with the faults it had then.
    struct Heard {
        RadioFaults faults;
        int framesSoFar = 0;
        // Hung at its first write: it answers nothing more but a refused login.
        bool hung = false;
        // Still busy after its last answer: the frame is dropped.
        bool busy = false;
    };
    // The radio swapped as the frame arrives (taken off, or gone before it answers) is true; a
    // swap due once it has answered is left in `swapping`.
    bool swappedBeforeAnswer(const QByteArray &frame, std::optional<RadioSwap> &swapping);
    Heard hear(const QByteArray &frame);
    void answerLogin(const QByteArray &frame, const RadioFaults &f, const QByteArray &ack);
    void answerWrite(const QByteArray &frame, const RadioFaults &f, const QByteArray &ack);
    void answerRead(const QByteArray &frame, const RadioFaults &f);
    // Puts data into the memory from address on, as much as fits; with mutex_ held.
    void storeLocked(std::uint8_t address, const QByteArray &data);
    void answer(const QByteArray &bytes);
    void hangUp();
    // With the mutex held: the radio on the cable goes, the next one comes, logged out.
    void swapLocked(const QByteArray &next);
    bool swapMatchesLocked(const QByteArray &frame) const;
    QString describe(const QByteArray &frame) const;

    QString folder_;
    QByteArray factoryPassword_;
    QString name_;
    QString linkPath_;
    int master_ = -1;
    int slave_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> onCable_{true};
    mutable std::mutex mutex_;
    QByteArray memory_;
    RadioFaults faults_;
    QList<QByteArray> frames_;
    int loginsSeen_ = 0;
    int readsSeen_ = 0;
    int writesSeen_ = 0;
    // A radio put on (PutOn(), a swap) takes writes and reads only after it accepted a login; the
    // one on the cable at the start counts as logged in already.
    bool loggedIn_ = true;
    std::optional<RadioSwap> swap_;
    int framesSinceSwapSet_ = 0;
    int swapsDone_ = 0;
    QList<QByteArray> takenOff_;
    std::chrono::steady_clock::time_point offUntil_{};
    std::chrono::steady_clock::time_point lastReply_;
};

} // namespace xiema
