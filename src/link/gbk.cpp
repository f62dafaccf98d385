#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace xiema {

std::optional<QByteArray> ToGbk(const QString &text)
{
    // One encoder per thread: opening the codec by name costs more than encoding a field, and a
    // plan check encodes every row's fields. An error stays with an encoder (resetting one closes
    // its codec), so after a text with an error the next text gets a new one.
    thread_local QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        encoder = QStringEncoder("GBK");
        return std::nullopt;
    }
    return bytes;
}

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool SameAsTyped(const std::optional<QByteArray> &stored, const QString &typed)
{
    const auto bytes = ToGbk(typed);
    return stored && bytes && *stored == *bytes;
}

qsizetype GbkLength(const QString &text)
{
    const auto bytes = ToGbk(text);
    return bytes ? bytes->size() : -1;
}

} // namespace xiema
