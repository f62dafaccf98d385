#include "documents/document_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace xiema::documents {

namespace {

// Known fonts with Simplified Chinese first (Windows, then Debian's), then whatever this machine
// lists for the script.
QStringList Families()
{
    static const QStringList families = [] {
        QStringList known{QStringLiteral("Microsoft YaHei"),     QStringLiteral("SimSun"),
                          QStringLiteral("Noto Sans CJK SC"),    QStringLiteral("WenQuanYi Micro Hei"),
                          QStringLiteral("WenQuanYi Zen Hei"),   QStringLiteral("AR PL UMing CN")};
        const QStringList present = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        QStringList chosen;
        for (const QString &family : known)
            if (present.contains(family))
                chosen << family;
        for (const QString &family : present)
            if (!chosen.contains(family) && !family.startsWith(u'@')) // '@': Windows' vertical faces
                chosen << family;
        return chosen;
    }();
    return families;
}

} // namespace

QFont DocumentFont(qreal pointSize, bool bold)
{
    QFont font;
    const QStringList families = Families();
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Glyphs as the font has them, for print; no hinting to the screen's pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Result<void> DocumentFontReady()
{
    if (!Families().isEmpty())
        return {};
    return Fail(QStringLiteral("本机没有中文字体,无法生成文档"),
                QStringLiteral("no font on this machine holds Chinese: the documents cannot be made"));
}

} // namespace xiema::documents
