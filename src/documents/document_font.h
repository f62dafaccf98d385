#pragma once
// The font the documents are set in: one that holds Chinese, so the text is embedded with its
// glyphs and the PDF reads the same on a machine without Chinese fonts.
#include <QFont>
#include <QString>

namespace xiema::documents {

QFont DocumentFont(qreal pointSize, bool bold = false);

// Why the documents cannot be set here (no font of this machine holds Chinese); empty when they can.
QString DocumentFontProblem(QString *zh = nullptr);

} // namespace xiema::documents
