#pragma once
// What each radio field can carry, checked before anything is sent: a pasted text skips the key
// rules, and a frame built from it would not be what the radio expects.
#include "radio/messages.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace xiema {

// A field as its messages name it. A secret field's English never names what it holds.
struct FieldName {
    Message name;
    bool secret = false;
};

// The text's GBK bytes when they fit in maxBytes; otherwise `problem` says why, naming the field
// (and, in English, the first character GBK cannot carry, unless the field is secret).
std::optional<QByteArray> FitText(const QString &text, const FieldName &field, int maxBytes,
                                  Message *problem = nullptr);

// Why the text does not fit in maxBytes, as FitText says it; empty when it fits. Checked for every
// row of a fleet: an ASCII text is measured without being converted.
Message FitProblem(const QString &text, const FieldName &field, int maxBytes);

// A problem message when the text is not minDigits..maxDigits ASCII digits; empty when it is.
Message CheckDigits(const QString &text, const FieldName &field, int minDigits, int maxDigits);

// A problem message when the dealer password cannot be sent in a login frame.
Message CheckLoginPassword(const QString &text);

// A problem message when the text is not an IP address part (1 to 3 digits, at most 255).
Message CheckOctet(const QString &text, int part);

} // namespace xiema
