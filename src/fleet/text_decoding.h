#pragma once
// Text files as a Chinese Windows PC saves them: a spreadsheet's "CSV UTF-8" and Notepad write UTF-8
// (with a BOM), while the plain "CSV" of Excel and WPS writes GBK without any mark.
#include <QByteArray>
#include <QString>

namespace xiema {

struct DecodedText {
    enum class Encoding { Utf8, Gb18030 };
    QString text;       // without the BOM
    Encoding encoding = Encoding::Utf8;
    int badLine = 0;    // 1-based line of the first byte that is neither UTF-8 nor GB18030; 0 when none
};

// A BOM says UTF-8; without one, text that is valid UTF-8 is UTF-8, anything else is read as
// GB18030 (which holds GBK). Never a guess that loses characters: bytes that fit neither are a
// bad line, and `text` is then empty.
DecodedText DecodeText(const QByteArray &bytes);

// Whether the bytes are UTF-8 through and through (no BOM expected: it is valid UTF-8 anyway).
bool IsUtf8(QByteArrayView bytes);

// The problem of a bad line, in both languages, for a file's own message.
QString NotTextZh();
QString NotTextEn();

} // namespace xiema
