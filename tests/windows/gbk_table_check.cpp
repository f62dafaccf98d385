// The GBK table on the Windows codec (code page 936), run under wine by the Windows smoke suite:
// the same cases as the Linux test of Qt's codec. Prints each failing case; exit 1 when any fails.
#include "link/gbk.h"
#include "gbk_cases.h"

#include <QStringList>
#include <QTextStream>

using namespace xiema;

namespace {

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString Codes(const QString &text)
{
    QStringList codes;
    for (const QChar c : text)
        codes << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return codes.join(u' ');
}

} // namespace

int main()
{
    QTextStream out(stdout);
    int failures = 0;
    int cases = 0;
    for (const auto &c : gbk_cases::Encodings()) {
        ++cases;
        const auto encoded = ToGbk(c.text);
        const bool ok = encoded.has_value() == c.bytes.has_value() && (!encoded || *encoded == *c.bytes)
                        && GbkLength(c.text) == (c.bytes ? c.bytes->size() : -1)
                        && (!c.bytes || FromGbk(*c.bytes) == c.text);
        if (!ok) {
            ++failures;
            out << "FAIL encode " << c.name << ": got " << (encoded ? Hex(*encoded) : QStringLiteral("refused"))
                << ", want " << (c.bytes ? Hex(*c.bytes) : QStringLiteral("refused")) << '\n';
        }
    }
    for (const auto &c : gbk_cases::Decodings()) {
        ++cases;
        const QString text = FromGbk(c.bytes);
        if (text != c.text) {
            ++failures;
            out << "FAIL decode " << c.name << ": got " << Codes(text) << ", want " << Codes(c.text) << '\n';
        }
    }
    out << cases - failures << " of " << cases << " GBK cases pass\n";
    return failures == 0 ? 0 : 1;
}
