/*
 * Gives the windows their common look: a font with fallbacks, a green background, masked password
 * fields, object names and fixed-place labels. InstallFontSubstitutes registers the families that
 * stand in for the one SongTi names, and Place and MakeLabel take their fonts from SongTi.
 */
#include "ui/form_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace xiema::ui {

void InstallFontSubstitutes()
{
    // Qt tries the substitutes in this order when the named family is not installed.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
}

QFont SongTi(int pixelHeight, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    // Pixels rather than points, so text keeps its proportion to the controls' pixel geometry.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void PaintWindowGreen(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, WindowGreen);
    window->setPalette(palette);
    // A child widget does not fill its own background unless this is set, so the palette alone
    // might not show.
    window->setAutoFillBackground(true);
}

void MaskWithStars(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // 42 is the character code of "*".
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void NameControls(std::initializer_list<std::pair<QObject *, const char *>> controls)
{
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

QLabel *MakeLabel(QWidget *parent, const QString &text, int left, int top, int width, int height, int fontHeight,
                  bool bold)
{
    auto *label = Place(new QLabel(text, parent), left, top, width, height, fontHeight);
    // Place has set the plain font; the bold one must be in before sizeHint measures the text.
    label->setFont(SongTi(fontHeight, bold));
    // A label sizes itself to its text: a wider fallback font must not cut the text off.
    label->resize(std::max(width, label->sizeHint().width()), height);
    return label;
}

} // namespace xiema::ui
