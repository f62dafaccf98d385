// GBK on Windows, where Qt has no ICU: the system's code page 936.
#include "link/gbk.h"

#include <windows.h>

namespace xiema {

namespace {

constexpr UINT Gbk = 936;

// One character from the bytes at `at`: its UTF-16 form and how many bytes it took, or nothing
// when the bytes there are no GBK character.
std::optional<QString> DecodeOne(const QByteArray &bytes, qsizetype at, int *taken)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int length = (lead >= 0x81 && lead <= 0xFE && at + 1 < bytes.size()) ? 2 : 1;
    wchar_t wide[2];
    const int made = ::MultiByteToWideChar(Gbk, MB_ERR_INVALID_CHARS, bytes.constData() + at, length, wide, 2);
    if (made <= 0)
        return std::nullopt;
    *taken = length;
    return QString::fromWCharArray(wide, made);
}

} // namespace

std::optional<QByteArray> ToGbk(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    // Half a surrogate pair has no code in any code page; never let the system guess one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = static_cast<int>(text.size());
    // No best-fit: a character GBK lacks must fail, never turn into a look-alike or "?".
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(Gbk, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    usedDefault = FALSE;
    if (::WideCharToMultiByte(Gbk, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr, &usedDefault)
            != size
        || usedDefault)
        return std::nullopt;
    return bytes;
}

QString FromGbk(const QByteArray &bytes)
{
    // Decoded a character at a time so that a byte that is no GBK becomes one replacement
    // character and the rest still reads.
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            text.append(QChar(byte));
            ++at;
            continue;
        }
        // Code page 936 reads FFh (erased memory) as a private-use character; wine's table lacks
        // it. Read the same on every system.
        if (byte == 0xFF) {
            text.append(QChar(0xF8F5));
            ++at;
            continue;
        }
        int taken = 0;
        if (const auto character = DecodeOne(bytes, at, &taken)) {
            text.append(*character);
            at += taken;
        } else {
            text.append(QChar::ReplacementCharacter);
            ++at;
        }
    }
    return text;
}

} // namespace xiema
