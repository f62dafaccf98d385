#pragma once
// The GBK cases every platform's codec must meet alike (ICU on Linux, code page 936 on Windows):
// what the radio receives for a typed text, what may never reach it, and how its bytes read.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace xiema::gbk_cases {

struct Encoding {
    const char *name;
    QString text;
    std::optional<QByteArray> bytes; // nothing: the text must be refused
};

struct Decoding {
    const char *name;
    QByteArray bytes;
    QString text;
};

inline std::vector<Encoding> Encodings()
{
    using B = QByteArray;
    return {
        {"empty", QString(), B()},
        {"ASCII", QStringLiteral("acc001 ,.-_"), B("acc001 ,.-_")},
        {"two hanzi", QStringLiteral("中国"), B("\xD6\xD0\xB9\xFA")},
        {"caption words", QStringLiteral("写码"), B("\xD0\xB4\xC2\xEB")},
        {"dealer password", QStringLiteral("经销商密码"), B("\xBE\xAD\xCF\xFA\xC9\xCC\xC3\xDC\xC2\xEB")},
        {"hanzi between ASCII", QStringLiteral("北京,80"), B("\xB1\xB1\xBE\xA9,80")},
        {"middle dot", QStringLiteral("\u00B7"), B("\xA1\xA4")},
        {"em dash", QStringLiteral("\u2014"), B("\xA1\xAA")},
        {"pinyin vowels", QStringLiteral("\u00E9\u0101"), B("\xA8\xA6\xA8\xA1")},
        {"ideographic zero", QStringLiteral("\u3007"), B("\xA9\x96")},
        {"full-width comma", QStringLiteral("\uFF0C"), B("\xA3\xAC")},
        {"Greek", QStringLiteral("\u03A9"), B("\xA6\xB8")},
        {"full-width yen", QStringLiteral("\uFFE5"), B("\xA3\xA4")},
        {"euro sign, the one byte 80h", QStringLiteral("\u20AC"), B("\x80")},
        // A character GBK lacks must stop the operation: never a look-alike, never "?".
        {"emoji", QString::fromUtf8("a\xF0\x9F\x98\x80"), std::nullopt},
        {"y with diaeresis", QStringLiteral("\u00FF"), std::nullopt},
        {"A with diaeresis", QStringLiteral("\u00C4"), std::nullopt},
        {"won sign", QStringLiteral("\u20A9"), std::nullopt},
        {"half a surrogate pair", QString(QChar(0xD800)) + QStringLiteral("a"), std::nullopt},
        {"a question mark is itself", QStringLiteral("?"), B("?")},
    };
}

inline std::vector<Decoding> Decodings()
{
    using B = QByteArray;
    const QChar bad = QChar::ReplacementCharacter;
    return {
        {"ASCII", B("cmnet"), QStringLiteral("cmnet")},
        {"two hanzi", B("\xD6\xD0\xB9\xFA"), QStringLiteral("中国")},
        {"hanzi between ASCII", B("a\xB1\xB1" "b"), QStringLiteral("a北b")},
        // Code page 936 reads FFh as a private-use character, not as an error.
        {"erased memory", B("\xFF\xFF"), QString(2, QChar(0xF8F5))},
        {"a lead byte at the end", B("ab\xD6"), QStringLiteral("ab") + bad},
        {"a lead byte before a space", B("\x81 x"), QString(bad) + QStringLiteral(" x")},
    };
}

} // namespace xiema::gbk_cases
