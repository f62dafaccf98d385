#include "ui/window_text.h"

#include <QRegularExpression>

namespace xiema::ui {

QString ChineseOnly(const QString &text)
{
    // English here is a sentence: it starts in lower case, has two words or more, and holds no
    // Chinese and no digits; one word is a name, and digits are a port, a time or a holder's
    // number, which the operator needs.
    static const QRegularExpression english(QStringLiteral(
        "\\s*\\((?=[a-z][^()]*[A-Za-z][ '][A-Za-z])[^()0-9\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]*\\)"));
    return QString(text).remove(english);
}

} // namespace xiema::ui
