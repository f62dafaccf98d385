#pragma once
// The radio stores and compares texts as GBK bytes; every length on the wire counts those bytes.
#include <QByteArray>
#include <QString>
#include <optional>

namespace xiema {

// GBK bytes of a text, or nothing when a character has no GBK form (it must never go out as "?").
std::optional<QByteArray> ToGbk(const QString &text);

// Text of GBK bytes; bytes that are not GBK become replacement characters.
QString FromGbk(const QByteArray &bytes);

// Whether bytes the radio holds are, byte for byte, the GBK form of a typed text; no stored
// text, or a typed one GBK cannot encode, never matches.
bool SameAsTyped(const std::optional<QByteArray> &stored, const QString &typed);

// Byte length of the text in GBK, or -1 when it cannot be encoded.
qsizetype GbkLength(const QString &text);

} // namespace xiema
