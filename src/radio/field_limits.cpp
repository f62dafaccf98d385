#include "radio/field_limits.h"

#include "link/gbk.h"

#include <QList>
#include <algorithm>

namespace xiema {

namespace {

// The first character of the text that GBK cannot carry (a pair of surrogates counts as one).
QString FirstNonGbk(const QString &text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const qsizetype width = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
        if (!ToGbk(text.mid(k, width)))
            return text.mid(k, width);
        k += width - 1;
    }
    return {};
}

Message NotGbk(const QString &text, const FieldName &field)
{
    const QString zh = QStringLiteral("%1含有无法写入对讲机的字符(只能使用GBK字符)!").arg(field.name.zh);
    const QString character = field.secret ? QString() : FirstNonGbk(text);
    if (character.isEmpty())
        return {zh,
                QStringLiteral("%1 holds a character the radio cannot take (only GBK characters)").arg(field.name.en)};
    return {zh, QStringLiteral("%1 holds \"%2\" (U+%3), which the radio cannot take (only GBK characters)")
                    .arg(field.name.en, character)
                    .arg(character.toUcs4().value(0), 4, 16, QChar(u'0'))};
}

// A character no field of the radio holds: C0 and C1 controls and DEL. A tab or a line break
// pasted with a value would be written as a byte the radio shows as nothing.
bool IsControl(QChar ch)
{
    const char16_t u = ch.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

Message HasControl(const QString &text, const FieldName &field)
{
    const auto at = std::find_if(text.begin(), text.end(), IsControl);
    if (at == text.end())
        return {};
    const QString zh = QStringLiteral("%1不能含有控制字符 (如换行、制表符)!").arg(field.name.zh);
    if (field.secret)
        return {zh, QStringLiteral("%1 holds a control character (a line break, a tab...), which no radio field takes")
                        .arg(field.name.en)};
    return {zh, QStringLiteral("%1 holds the control character U+%2, which no radio field takes")
                    .arg(field.name.en)
                    .arg(int(at->unicode()), 4, 16, QChar(u'0'))};
}

} // namespace

std::optional<QByteArray> FitText(const QString &text, const FieldName &field, int maxBytes, Message *problem)
{
    // GBK would carry a control character as it is: it is refused first.
    Message why = HasControl(text, field);
    const auto bytes = why.isEmpty() ? ToGbk(text) : std::nullopt;
    if (why.isEmpty() && !bytes)
        why = NotGbk(text, field);
    else if (why.isEmpty() && bytes->size() > maxBytes)
        why = {QStringLiteral("%1不能超过%2个字节(一个汉字占两个字节)!").arg(field.name.zh).arg(maxBytes),
               QStringLiteral("%1 is longer than %2 bytes (a Chinese character takes two)")
                   .arg(field.name.en)
                   .arg(maxBytes)};
    if (problem)
        *problem = why;
    if (!why.isEmpty())
        return std::nullopt;
    return bytes;
}

Message FitProblem(const QString &text, const FieldName &field, int maxBytes)
{
    // GBK keeps printable ASCII as one byte a character.
    if (text.size() <= maxBytes
        && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7F; }))
        return {};
    Message problem;
    FitText(text, field, maxBytes, &problem);
    return problem;
}

Message CheckDigits(const QString &text, const FieldName &field, int minDigits, int maxDigits)
{
    bool digits = text.size() >= minDigits && text.size() <= maxDigits;
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits)
        return {};
    if (minDigits == maxDigits)
        return {QStringLiteral("%1应为%2位数字!").arg(field.name.zh).arg(maxDigits),
                QStringLiteral("%1 must be %2 digits").arg(field.name.en).arg(maxDigits)};
    return {QStringLiteral("%1应为%2到%3位数字!").arg(field.name.zh).arg(minDigits).arg(maxDigits),
            QStringLiteral("%1 must be %2 to %3 digits").arg(field.name.en).arg(minDigits).arg(maxDigits)};
}

Message CheckLoginPassword(const QString &text)
{
    return FitProblem(text, {{QStringLiteral("经销商密码"), QStringLiteral("the dealer password")}, true}, 255 - 8);
}

Message CheckOctet(const QString &text, int part)
{
    // Checked for every row of a fleet: the message is made only for an octet that is wrong.
    bool digits = text.size() >= 1 && text.size() <= 3;
    int value = 0;
    // Three digits at the most are added up: a long text cannot overflow the value.
    for (qsizetype k = 0; digits && k < text.size(); ++k) {
        digits = text[k] >= u'0' && text[k] <= u'9';
        value = value * 10 + (text[k].unicode() - u'0');
    }
    if (digits && value <= 255)
        return {};
    return {QStringLiteral("IP地址第%1段应为1到3位数字,数值在0~255!").arg(part),
            QStringLiteral("part %1 of the IP address must be 1 to 3 digits, at most 255").arg(part)};
}

} // namespace xiema
