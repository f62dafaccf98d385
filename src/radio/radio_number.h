#pragma once
// A radio's own number (机身号) as its label carries it and a barcode scanner types it: an IMEI,
// a MEID, an ESN or a maker's serial. Checked and kept in one form, so that a scan, a sheet's cell
// and a record's field compare as equal texts.
#include "radio/messages.h"

#include <QString>
#include <optional>

namespace xiema {

enum class RadioNumberKind {
    Imei,   // 15 digits, the last one the Luhn check digit of the others
    Meid,   // 14 hexadecimal digits
    Esn,    // 8 hexadecimal digits
    Serial, // any other text of the allowed characters
};

struct RadioNumber {
    QString text; // trimmed, upper case
    RadioNumberKind kind = RadioNumberKind::Serial;
    bool operator==(const RadioNumber &) const = default;
};

// The number a text stands for: 6 to 32 digits, letters and '-', trimmed and made upper case. A
// text of 15 digits must be an IMEI with a sound check digit; none is for an empty or unsound
// text, with `problem` saying why.
std::optional<RadioNumber> ParseRadioNumber(const QString &text, Message *problem = nullptr);

// How a kind is named to the operator: "IMEI", "MEID", "ESN", "序列号".
QString RadioNumberKindName(RadioNumberKind kind);

// The number's form for comparing and storing: trimmed, upper case, whether sound or not.
QString NormalRadioNumber(const QString &text);

} // namespace xiema
