#pragma once
// The dealer's company as the documents name it: the caption file's first line (GBK, as the main
// window reads it for its title).
#include <QString>

namespace xiema::documents {

// The first line of the file at `path`; empty when it cannot be read or holds none.
QString CaptionFirstLine(const QString &path);

} // namespace xiema::documents
