/*
 * Turns the bytes of a text file into a QString by trying encodings in a fixed order: a UTF-16
 * mark decides at once, then comes UTF-8, then GB18030 if there was no UTF-8 mark. A decoding
 * counts when its decoder reports no error; otherwise the text is emptied and, except for UTF-16,
 * the data is walked again line by line to find the one to blame. The byte tests for UTF-8 and for
 * unmarked UTF-16 stand apart from that path and keep no state.
 */
#include "sheets/text_decoding.h"

#include "sheets/gb18030_decoder.h"

#include <QStringDecoder>
#include <algorithm>

namespace xiema {

namespace {

bool LineDecodes(QByteArrayView line, bool gb18030)
{
    if (!gb18030) {
        QStringDecoder decoder(QStringConverter::Utf8);
        const QString ignored = decoder.decode(line);
        return !decoder.hasError();
    }
    Gb18030Decoder decoder;
    decoder.decode(line);
    decoder.finish();
    return !decoder.hasError();
}

// Decodes one line at a time up to the first that fails: only run once the whole text failed,
// so the common case pays for one decoder. A line end byte is never part of a GB18030 or UTF-8
// sequence, so splitting there cannot cut a character.
int FirstBadLine(QByteArrayView data, bool gb18030)
{
    int line = 1;
    qsizetype start = 0;
    // With <= a text that ends in a line break has one more, empty line: "ab\n" gives lines at 0
    // and 3, then start is 4 and the loop ends.
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        if (!LineDecodes(data.sliced(start, end - start), gb18030))
            return line;
        ++line;
        start = end + 1;
    }
    return 0;
}

} // namespace

bool IsUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range: no overlong form, no surrogate
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // E0 A0 80 is U+0800, the first character that needs three bytes; ED A0 would begin
            // the surrogates at U+D800. In the four-byte case F0 90 begins U+10000 and F4 90 would
            // pass U+10FFFF.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length comes first: it keeps p[1] to p[more] inside the data and refuses a sequence
        // cut off by the end.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= more; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        }
        p += more + 1;
    }
    return true;
}

std::optional<QStringConverter::Encoding> Utf16Mark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

bool LooksLikeUnmarkedUtf16(QByteArrayView bytes)
{
    const QByteArrayView first = bytes.first(std::min<qsizetype>(bytes.size(), 64) & ~qsizetype(1));
    if (first.size() < 4)
        return false;
    int zeros[2] = {0, 0};
    for (qsizetype k = 0; k < first.size(); ++k)
        zeros[k % 2] += first[k] == '\0' ? 1 : 0;
    const qsizetype half = first.size() / 2;
    // One side of the byte pairs must be zero in at least three quarters of them, the other in
    // none: 61 00 62 00 counts 0 and 2 with half 2, and 8 >= 6 holds.
    return std::max(zeros[0], zeros[1]) * 4 >= half * 3 && std::min(zeros[0], zeros[1]) == 0;
}

DecodedText DecodeText(const QByteArray &bytes)
{
    DecodedText out;
    QByteArrayView data(bytes);
    if (const auto utf16 = Utf16Mark(data)) {
        QStringDecoder decoder(*utf16, QStringDecoder::Flag::Stateless);
        out.text = decoder.decode(data.sliced(2));
        if (decoder.hasError()) {
            out.text.clear();
            // No line is searched for here: FirstBadLine splits at the byte 0A, which in UTF-16
            // can be half of another character.
            out.badLine = 1;
        }
        return out;
    }
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    if (bom)
        data = data.sliced(3);
    // Stateless makes a sequence cut off at the end of the data an error instead of keeping it for
    // a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out.text = utf8.decode(data);
    if (!utf8.hasError())
        return out;
    if (bom) {
        out.text.clear();
        out.badLine = FirstBadLine(data, false);
        return out;
    }
    out.encoding = DecodedText::Encoding::Gb18030;
    Gb18030Decoder gb;
    if (gb.isValid()) {
        out.text = gb.decode(data);
        out.text += gb.finish();
        if (!gb.hasError())
            return out;
    }
    out.text.clear();
    // Without a GB18030 decoder the first line that is not UTF-8 is the one to blame.
    out.badLine = FirstBadLine(data, gb.isValid());
    return out;
}

Message NotText()
{
    return {QStringLiteral("这一行既不是 UTF-8 也不是 GBK 文字: 请在表格软件中重新另存为 CSV"),
            QStringLiteral("this line is neither UTF-8 nor GBK text; save the file again from the spreadsheet as CSV")};
}

Message NotProfileText()
{
    return {
        QStringLiteral("这一行既不是 UTF-8 也不是 GBK 文字: 配置文件是文本文件, 请用记事本等文本编辑器以 UTF-8 保存"),
        QStringLiteral("this line is neither UTF-8 nor GBK text; a profile is a text file: save it from a text editor "
                       "(such as Notepad) as UTF-8")};
}

} // namespace xiema
