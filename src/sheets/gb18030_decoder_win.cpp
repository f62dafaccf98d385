// GB18030 on Windows, where Qt has no ICU: the system's code page 54936. Wine (8.0) has no such
// code page; there the GBK code page 936 reads what a spreadsheet's plain "CSV" holds, and a
// four-byte GB18030 character is an error.
#include "sheets/gb18030_decoder.h"

#include <QByteArray>
#include <climits>
#include <optional>
#include <windows.h>

namespace xiema {

namespace {

constexpr UINT Gb18030CodePage = 54936;
constexpr UINT GbkCodePage = 936;

UINT CodePage()
{
    static const UINT page = ::IsValidCodePage(Gb18030CodePage) ? Gb18030CodePage : GbkCodePage;
    return page;
}

// 80h and FFh begin no character (Linux's codec refuses them too), though code page 936 reads 80h
// as the euro sign and FFh as a private-use character.
bool LeadBytesValid(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            ++at;
        } else if (lead == 0x80 || lead == 0xFF) {
            return false;
        } else {
            const bool fourBytes = at + 1 < bytes.size() && bytes[at + 1] >= '0' && bytes[at + 1] <= '9';
            at += fourBytes ? 4 : 2;
        }
    }
    return true;
}

// Whole characters only; nothing when any bytes are no character of the code page.
std::optional<QString> Convert(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > INT_MAX || !LeadBytesValid(bytes))
        return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    const int size = ::MultiByteToWideChar(CodePage(), MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString text(size, Qt::Uninitialized);
    if (::MultiByteToWideChar(CodePage(), MB_ERR_INVALID_CHARS, bytes.data(), length,
                              reinterpret_cast<wchar_t *>(text.data()), size) != size)
        return std::nullopt;
    return text;
}

} // namespace

struct Gb18030Decoder::State {
    QByteArray waiting; // since the last line end: a character may be cut anywhere after it
    bool error = false;
};

Gb18030Decoder::Gb18030Decoder() : state_(std::make_unique<State>()) {}
Gb18030Decoder::~Gb18030Decoder() = default;

bool Gb18030Decoder::isValid() const
{
    return ::IsValidCodePage(CodePage()) != 0;
}

QString Gb18030Decoder::decode(QByteArrayView piece)
{
    if (state_->error)
        return QString();
    // A line end is no part of any GB18030 character, so the text up to the last one is whole.
    state_->waiting.append(piece);
    const qsizetype lineEnd = state_->waiting.lastIndexOf('\n');
    if (lineEnd < 0)
        return QString();
    const auto text = Convert(QByteArrayView(state_->waiting).first(lineEnd + 1));
    state_->waiting.remove(0, lineEnd + 1);
    if (!text) {
        state_->error = true;
        return QString();
    }
    return *text;
}

QString Gb18030Decoder::finish()
{
    if (state_->error)
        return QString();
    const auto text = Convert(state_->waiting);
    state_->waiting.clear();
    if (!text) {
        state_->error = true;
        return QString();
    }
    return *text;
}

bool Gb18030Decoder::hasError() const
{
    return state_->error || !isValid();
}

} // namespace xiema
