#include "radio/shipped_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace xiema {

QStringList ShippedFileCandidates(const QString &relative)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return {bin.filePath(relative), QDir::cleanPath(bin.filePath(QStringLiteral("../share/xiema/") + relative))};
}

QString ShippedFile(const QString &relative)
{
    const QStringList candidates = ShippedFileCandidates(relative);
    for (const QString &file : candidates) {
        if (QFileInfo::exists(file))
            return file;
    }
    // The list has two entries, so first() is valid, but the path returned may not exist.
    return candidates.first();
}

} // namespace xiema
