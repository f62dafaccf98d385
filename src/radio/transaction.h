#pragma once
// The procedure every radio operation runs: check the inputs, then up to N attempts of
// open, log in, the operation's own body, close; every outcome reaches the operator as a message.
#include "radio_link.h"

#include <QByteArray>
#include <QString>
#include <functional>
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
    Failed, // not acknowledged, wrong reply, or the read-back differed
};

// What a body sees of the attempt it runs in.
struct Attempt {
    RadioLink &link;
    const MessageSink &show;
    bool last;

    void send(const QByteArray &frame) { link.Serial.SendBytes(frame); }
    void close() { link.Serial.ClosePort(); }
    bool acknowledged() const { return link.Acknowledged(); }
    int chunksReceived() const { return link.ChunksReceived; }
    bool replyHasLength(int characters) const { return link.ReplyText.size() == characters; }
    // Shows the failure message when this is the last attempt.
    void failed(const QString &failureMessage) const
    {
        if (last)
            show(failureMessage);
    }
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
    QString inputCheckMessage;
    // Checks that every field fits its radio field; returns the message for the first that does not.
    std::function<QString()> validate;
    int attempts = 3;
    FieldText loginPassword;
    std::function<void()> preparation;
    std::function<void()> attemptStart;
    int waitAfterOpenMs = 100;
    int waitAfterLoginMs = 500;
    std::function<void()> refusalExtra;
    // After every refused login, the last one's message shown first.
    std::function<void()> loginRefused;
    // Runs with the port open and the login accepted; closes the port and shows its own messages.
    std::function<bool(Attempt &)> body;
    MessageSink show;
};

// Runs the operation to its end on the calling (UI) thread.
Outcome RunTransaction(RadioLink &link, const Operation &op);

} // namespace xiema
