#include "field_limits.h"

#include "gbk.h"

#include <algorithm>

namespace xiema {

std::optional<QByteArray> FitText(const QString &text, const QString &fieldName, int maxBytes, QString *problem)
{
    const auto bytes = ToGbk(text);
    QString why;
    if (!bytes)
        why = QStringLiteral("%1含有无法写入对讲机的字符(只能使用GBK字符)!").arg(fieldName);
    else if (bytes->size() > maxBytes)
        why = QStringLiteral("%1不能超过%2个字节(一个汉字占两个字节)!").arg(fieldName).arg(maxBytes);
    if (problem)
        *problem = why;
    if (!why.isEmpty())
        return std::nullopt;
    return bytes;
}

QString FitProblem(const QString &text, const QString &fieldName, int maxBytes)
{
    // GBK keeps ASCII as one byte a character.
    if (text.size() <= maxBytes && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return {};
    QString problem;
    FitText(text, fieldName, maxBytes, &problem);
    return problem;
}

QString CheckDigits(const QString &text, const QString &fieldName, int minDigits, int maxDigits)
{
    bool digits = text.size() >= minDigits && text.size() <= maxDigits;
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits)
        return {};
    if (minDigits == maxDigits)
        return QStringLiteral("%1应为%2位数字!").arg(fieldName).arg(maxDigits);
    return QStringLiteral("%1应为%2到%3位数字!").arg(fieldName).arg(minDigits).arg(maxDigits);
}

QString CheckLoginPassword(const QString &text)
{
    return FitProblem(text, QStringLiteral("经销商密码"), 255 - 8);
}

QString CheckOctet(const QString &text, int part)
{
    // Checked for every row of a fleet: the message is made only for an octet that is wrong.
    bool digits = text.size() >= 1 && text.size() <= 3;
    int value = 0;
    for (const QChar c : text) {
        digits = digits && c >= u'0' && c <= u'9';
        value = value * 10 + (c.unicode() - u'0');
    }
    if (digits && value <= 255)
        return {};
    return QStringLiteral("%1应为1到3位数字,数值在0~255!").arg(QStringLiteral("IP地址第%1段").arg(part));
}

} // namespace xiema
