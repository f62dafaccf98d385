/*
 * Reads a secret as the first line of a UTF-8 file, without its line end but with its blanks kept.
 */
#include "cli/secrets.h"

#include <QFile>

namespace xiema::cli {

Result<QString, QString> ReadSecretFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace xiema::cli
