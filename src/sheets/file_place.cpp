/*
 * Joins a path, in native separators, with its position.
 */
#include "sheets/file_place.h"

#include <QDir>

namespace xiema {

QString FilePlace(const QString &file, int line, int column)
{
    QString where = QDir::toNativeSeparators(file);
    if (line > 0)
        where += QStringLiteral(":%1").arg(line);
    // A column means nothing without its line: 0 and 3 give the bare path.
    if (line > 0 && column > 0)
        where += QStringLiteral(":%1").arg(column);
    return where;
}

} // namespace xiema
