#pragma once
// The procedure every radio operation runs: check the inputs, then up to N attempts of
// open, log in, the operation's own body, close; every outcome reaches the operator as a message.
#include "radio/messages.h"
#include "radio/radio_link.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace xiema {

using FieldText = std::function<QString()>;
// Shows a message and returns when the operator has dismissed it.
using MessageSink = std::function<void(const QString &)>;

enum class Outcome {
    Success,
    InputMissing,    // a required field was empty
    InputInvalid,    // a field cannot be carried by its radio field
    PortUnavailable, // the port could not be opened
    LoginRefused,
    Failed,        // not acknowledged, wrong reply, or the read-back differed
    InternalError, // a fault of this program, not of the radio or the port
};

// What a message told the operator.
enum class MessageKind { Input, Success, Failure, Port, Internal };

struct ShownMessage {
    Message message; // as the operator saw it, without the port's cause line
    MessageKind kind = MessageKind::Failure;
};

// How an operation ended, as data: the windows, the command line, backups and fleets each tell it
// their own way, and none of them needs to read the texts to know what happened.
struct TransactionResult {
    Outcome outcome = Outcome::Failed;
    // Why the port could not be used, when it could not (also a cable pulled mid-operation).
    PortCause cause = PortCause::None;
    QList<ShownMessage> messages;
    // Some frame went out on the port: the radio may have taken part of what the operation writes.
    bool framesSent = false;
    // The radio acknowledged a login in some attempt, so the operation's own frames went out then,
    // whatever the later attempts and the outcome say (a login refused on a retry, say).
    bool loggedIn = false;

    bool ok() const { return outcome == Outcome::Success; }
    // The message the operation ended with; empty when it showed none.
    Message lastMessage() const { return messages.isEmpty() ? Message() : messages.last().message; }
    bool endedAtPort() const { return !messages.isEmpty() && messages.last().kind == MessageKind::Port; }
};

// What a body sees of the attempt it runs in.
struct Attempt {
    RadioLink &link;
    const std::function<void(const Message &, MessageKind)> &report;
    bool last;

    void send(const QByteArray &frame) { link.Serial().SendBytes(frame); }
    // The wait after a write frame, and after a read frame of `count` bytes.
    void waitForAcknowledgement(int fixedMs) { link.WaitForAcknowledgement(fixedMs); }
    void waitForRead(int fixedMs, std::uint8_t count) { link.WaitForRead(fixedMs, count); }
    void close() { link.Serial().ClosePort(); }
    bool acknowledged() const { return link.Acknowledged(); }
    int chunksReceived() const { return link.ChunksReceived(); }
    bool replyHasLength(int characters) const { return link.ReplyText().size() == characters; }
    void succeeded(const Message &successMessage) const { report(successMessage, MessageKind::Success); }
    // Shows the failure message when this is the last attempt.
    void failed(const Message &failureMessage) const
    {
        if (last)
            report(failureMessage, MessageKind::Failure);
    }
    // Ends the operation with this failure, whatever attempts are left: another attempt would
    // not be made on the radio this one began with.
    void failedForGood(const Message &failureMessage)
    {
        noMoreAttempts = true;
        report(failureMessage, MessageKind::Failure);
    }
    bool noMoreAttempts = false;
};

struct Operation {
    // The button that starts it: disabled while it runs.
    std::function<void(bool enabled)> setButtonEnabled;
    // Given the focus at the end (main window buttons only); may be empty.
    std::function<void()> focusButton;
    bool disableBeforeChecks = true;
    FieldText port;
    // Each must hold at least one character; a field listed as empty is skipped.
    std::vector<FieldText> inputChecks;
    Message inputCheckMessage;
    // Checks that every field fits its radio field; returns the message for the first that does not.
    std::function<Message()> validate;
    int attempts = 3;
    FieldText loginPassword;
    std::function<void()> preparation;
    std::function<void()> attemptStart;
    int waitAfterOpenMs = 100;
    int waitAfterLoginMs = 500;
    // Runs on the radio of the operation before it (a fleet radio's next part): a radio that did
    // not keep up with the reply waits there keeps the fixed waits here.
    bool sameRadio = false;
    std::function<void()> refusalExtra;
    // After every refused login, the last one's message shown first.
    std::function<void()> loginRefused;
    // Runs with the port open and the login accepted; closes the port and shows its own messages.
    std::function<bool(Attempt &)> body;
    // May be empty: the result keeps every message anyway.
    MessageSink show;
    // When set, the line naming a port's cause is shown under a port's message (the windows).
    std::function<Message(PortCause)> causeLine;
    // Once per run that passed its input checks: right before the message that tells the outcome
    // is shown (or at the end, when none is), with the result as it stands then. The records keep
    // the outcome here, so it is on the disk before the operator learns it.
    std::function<void(const TransactionResult &)> outcomeReached;
};

struct InputProblem {
    Outcome outcome; // InputMissing or InputInvalid
    Message message;
};

// The operation's input checks, as RunTransaction makes them before anything is sent: every
// required field filled, then every field fits. Nothing when the inputs pass.
std::optional<InputProblem> CheckInputs(const Operation &op);

// Runs the operation to its end on the calling thread (a window's, or a fleet lane's).
TransactionResult RunTransaction(RadioLink &link, const Operation &op);

} // namespace xiema
