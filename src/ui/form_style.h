#pragma once
// The look every window shares: the "宋体" font, the green background, controls at fixed places.
#include <QColor>
#include <QFont>
#include <QString>
#include <initializer_list>
#include <utility>

class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace xiema::ui {

inline const QColor WindowGreen(91, 246, 60);

// Makes "宋体" fall back to a CJK font this machine has.
void InstallFontSubstitutes();
QFont SongTi(int pixelHeight, bool bold = false);
void PaintWindowGreen(QWidget *window);
// A password field: every character shown as "*".
void MaskWithStars(QLineEdit *field);

// Puts a control at its place with its font; returns it for chaining.
template <class W> W *Place(W *control, int left, int top, int width, int height, int fontHeight)
{
    control->setGeometry(left, top, width, height);
    control->setFont(SongTi(fontHeight));
    return control;
}

// Names each control after what it is: tests and the benchmark find a control by its name, never
// by the member that holds it.
void NameControls(std::initializer_list<std::pair<QObject *, const char *>> controls);

QLabel *MakeLabel(QWidget *parent, const QString &text, int left, int top, int width, int height, int fontHeight,
                  bool bold = false);

} // namespace xiema::ui
