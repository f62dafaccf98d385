#include "radio/radio_number.h"

namespace xiema {

namespace {

constexpr int MinLength = 6;
constexpr int MaxLength = 32;

bool AllOf(const QString &text, bool (*test)(QChar))
{
    for (const QChar c : text)
        if (!test(c))
            return false;
    return true;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHex(QChar c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'F');
}

bool IsAllowed(QChar c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'Z') || c == u'-';
}

// The Luhn sum of all 15 digits, check digit included, is a multiple of ten.
bool LuhnHolds(const QString &digits)
{
    int sum = 0;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        int d = digits[digits.size() - 1 - k].unicode() - u'0';
        if (k % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

std::optional<RadioNumber> Refused(Message *problem, const QString &zh, const QString &en)
{
    if (problem)
        *problem = {zh, en};
    return std::nullopt;
}

} // namespace

QString NormalRadioNumber(const QString &text)
{
    return text.trimmed().toUpper();
}

std::optional<RadioNumber> ParseRadioNumber(const QString &text, Message *problem)
{
    const QString number = NormalRadioNumber(text);
    if (number.isEmpty())
        return Refused(problem, QStringLiteral("没有机身号"), QStringLiteral("no radio number"));
    if (!AllOf(number, IsAllowed)) {
        // A scanner set to another keyboard layout types other characters: name the first one.
        QChar wrong;
        for (const QChar c : number)
            if (!IsAllowed(c)) {
                wrong = c;
                break;
            }
        return Refused(problem, QStringLiteral("机身号 %1 含有不允许的字符 \"%2\" (只能是数字、字母和 -)").arg(number, wrong),
                       QStringLiteral("radio number %1 holds the character \"%2\" (only digits, letters and - are allowed)")
                           .arg(number, wrong));
    }
    if (number.size() < MinLength || number.size() > MaxLength)
        return Refused(problem,
                       QStringLiteral("机身号 %1 有 %2 个字符 (应为 %3 到 %4 个)").arg(number).arg(number.size()).arg(MinLength).arg(MaxLength),
                       QStringLiteral("radio number %1 has %2 characters (it should have %3 to %4)")
                           .arg(number)
                           .arg(number.size())
                           .arg(MinLength)
                           .arg(MaxLength));
    if (number.size() == 15 && AllOf(number, IsDigit)) {
        if (!LuhnHolds(number))
            return Refused(problem, QStringLiteral("IMEI %1 的校验位不对").arg(number),
                           QStringLiteral("IMEI %1 has a wrong check digit").arg(number));
        return RadioNumber{number, RadioNumberKind::Imei};
    }
    if (number.size() == 14 && AllOf(number, IsHex))
        return RadioNumber{number, RadioNumberKind::Meid};
    if (number.size() == 8 && AllOf(number, IsHex))
        return RadioNumber{number, RadioNumberKind::Esn};
    return RadioNumber{number, RadioNumberKind::Serial};
}

QString RadioNumberKindName(RadioNumberKind kind)
{
    switch (kind) {
    case RadioNumberKind::Imei:
        return QStringLiteral("IMEI");
    case RadioNumberKind::Meid:
        return QStringLiteral("MEID");
    case RadioNumberKind::Esn:
        return QStringLiteral("ESN");
    case RadioNumberKind::Serial:
        return QStringLiteral("序列号");
    }
    return {};
}

} // namespace xiema
