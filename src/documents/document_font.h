#pragma once
// The font the documents are set in: one that holds Chinese, so the text is embedded with its
// glyphs and the PDF reads the same on a machine without Chinese fonts.
#include "message/result.h"

#include <QFont>
#include <QString>

namespace xiema::documents {

QFont DocumentFont(qreal pointSize, bool bold = false);

// Whether the documents can be set here: they cannot when no font of this machine holds Chinese.
Result<void> DocumentFontReady();

} // namespace xiema::documents
