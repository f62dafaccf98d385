/*
 * Builds the frames sent to the radio as raw bytes and decodes its replies from hex text, the form
 * ReplyHex gives them. Decoder offsets count from the first data byte; ReplyIndex turns them into
 * character positions, and HexByteAt checks bounds and digits for both decoders. CountedText and
 * MakeBlock answer an overlong text with an empty array, the decoders a malformed reply with no
 * value, so a caller must check before using either. SplitDelimited stands apart and works on raw
 * bytes.
 */
#include "link/frames.h"

namespace xiema {

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The byte whose two digits start at index `at` of the reply text, or -1.
int HexByteAt(const QString &text, qsizetype at)
{
    if (at < 0 || at + 2 > text.size())
        return -1;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

// Index in the reply text of the data byte at `offset`: 4 leading bytes come first.
qsizetype ReplyIndex(int offset)
{
    return 8 + 2 * qsizetype(offset);
}

bool IsBlank(unsigned char b) { return b >= 0x01 && b <= 0x20; }

} // namespace

QByteArray CountedText(const QByteArray &text)
{
    // An empty result means refusal: an empty text still gives one byte, 00h.
    if (text.size() > 255)
        return {};
    QByteArray out;
    out.append(char(text.size()));
    out.append(text);
    return out;
}

QByteArray MakeBlock(const QByteArray &text)
{
    constexpr int blockSize = 16;
    // With at most 15 bytes the fill count below cannot go negative: "abc" gives 03h, three bytes
    // and 12 of FFh, while 15 bytes leave no fill.
    if (text.size() > blockSize - 1)
        return {};
    QByteArray out = CountedText(text);
    out.append(QByteArray(blockSize - out.size(), char(0xFF)));
    return out;
}

QByteArray LoginFrame(const QByteArray &dealerPassword)
{
    return QByteArray("PROM_LIN") + dealerPassword;
}

QByteArray WriteFrame(std::uint8_t address, std::uint8_t count, const QByteArray &data)
{
    QByteArray out;
    // The zero goes in as a single char; as a string literal it would end at once and add nothing.
    out.append('W').append('\0').append(char(address)).append(char(count)).append(data);
    return out;
}

QByteArray ReadFrame(std::uint8_t address, std::uint8_t count)
{
    QByteArray out;
    out.append('R').append('\0').append(char(address)).append(char(count));
    return out;
}

std::optional<QByteArray> DecodeField(const QString &replyText, int offset, int size, int longest)
{
    if (offset < 0 || size < 1)
        return std::nullopt;
    const qsizetype start = ReplyIndex(offset);
    // The whole field must be present, not just its text. An 8-byte field at offset 56 starts at 8
    // + 112 = 120 and needs 136 characters, just what a 64-byte read returns.
    if (start + 2 * qsizetype(size) > replyText.size())
        return std::nullopt;
    const int length = HexByteAt(replyText, start);
    // The length byte takes one of the field's bytes, hence size - 1; a field filled with FFh
    // reads as length 255 and is refused unless the field is longer than that.
    if (length < 1 || length > longest || length > size - 1)
        return std::nullopt;
    QByteArray text;
    text.reserve(length);
    for (int k = 1; k <= length; ++k) {
        const int b = HexByteAt(replyText, start + 2 * k);
        if (b < 0)
            return std::nullopt;
        text.append(char(b));
    }
    return text;
}

std::optional<std::uint8_t> DecodeByte(const QString &replyText, int offset)
{
    if (offset < 0)
        return std::nullopt;
    const int b = HexByteAt(replyText, ReplyIndex(offset));
    if (b < 0)
        return std::nullopt;
    return std::uint8_t(b);
}

QList<QByteArray> SplitDelimited(const QByteArray &text, char delimiter)
{
    // The text ends at its first NUL, so what follows it is never split.
    qsizetype end = text.indexOf('\0');
    if (end < 0)
        end = text.size();
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    qsizetype p = 0;
    const auto skipBlanks = [&] {
        while (p < end && IsBlank(at(p)))
            ++p;
    };

    QList<QByteArray> items;
    skipBlanks();
    while (p < end) {
        QByteArray item;
        if (at(p) == '"') {
            ++p;
            // An unclosed quote takes the rest of the text as the item.
            while (p < end) {
                if (at(p) == '"') {
                    if (p + 1 < end && at(p + 1) == '"') {
                        item.append('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.append(text[p]);
                ++p;
            }
        } else {
            while (p < end && at(p) > 0x20 && text[p] != delimiter) {
                item.append(text[p]);
                ++p;
            }
        }
        items.append(item);
        skipBlanks();
        if (p < end && text[p] == delimiter) {
            // A delimiter as the very last character adds an empty item: "a," gives "a" and "",
            // and "a,,b" gets its empty middle item from the loop itself.
            if (p == end - 1)
                items.append(QByteArray());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString ReplyHex(const QByteArray &chunk)
{
    return QString::fromLatin1(chunk.toHex().toUpper());
}

} // namespace xiema
