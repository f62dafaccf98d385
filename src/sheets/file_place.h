#pragma once
// A place in a file as the operator finds it in an editor.
#include <QString>

namespace xiema {

// "file:line:column"; line or column 0 leaves it out.
QString FilePlace(const QString &file, int line, int column);

} // namespace xiema
