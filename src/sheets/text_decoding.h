#pragma once
// Text files as a Chinese Windows PC saves them: a spreadsheet's "CSV UTF-8" and Notepad write UTF-8
// (with a BOM), while the plain "CSV" of Excel and WPS writes GBK without any mark.
#include "message/message.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <optional>

namespace xiema {

struct DecodedText {
    enum class Encoding { Utf8, Gb18030 };
    QString text;       // without the BOM
    Encoding encoding = Encoding::Utf8;
    int badLine = 0;    // 1-based line of the first byte that is neither UTF-8 nor GB18030; 0 when none
};

// A BOM says UTF-8 (or UTF-16); without one, text that is valid UTF-8 is UTF-8, anything else is read as
// GB18030 (which holds GBK). Never a guess that loses characters: bytes that fit neither are a
// bad line, and `text` is then empty.
DecodedText DecodeText(const QByteArray &bytes);

// Whether the bytes are UTF-8 through and through (no BOM expected: it is valid UTF-8 anyway).
bool IsUtf8(QByteArrayView bytes);

// The problem of a bad line, for a file's own message.
Message NotText();
// The same for a profile, which an editor saves, not a spreadsheet.
Message NotProfileText();

// The encoding a byte order mark of UTF-16 names (Excel's "Unicode text", Notepad's "Unicode"),
// or nothing.
std::optional<QStringConverter::Encoding> Utf16Mark(QByteArrayView bytes);
// Whether the bytes look like UTF-16 written without its mark: every other byte of the first ones
// is zero, as ASCII text in UTF-16 is.
bool LooksLikeUnmarkedUtf16(QByteArrayView bytes);

} // namespace xiema
