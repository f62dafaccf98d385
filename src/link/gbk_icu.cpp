// GBK through Qt's codecs, which take it from ICU (Linux).
#include "link/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace xiema {

std::optional<QByteArray> ToGbk(const QString &text)
{
    // GBK keeps ASCII as it is: most fields need no converter, whose opening costs more than a
    // fleet's row of checks.
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return text.toLatin1();
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    // The decoder keeps a lead byte cut off at the end for more input that never comes; a NUL
    // after it makes it a replacement character, as code page 936 reads it, and is dropped again.
    QString text = decoder.decode(bytes + '\0');
    text.chop(1);
    return text;
}

} // namespace xiema
