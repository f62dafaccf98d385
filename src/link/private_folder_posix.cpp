/*
 * Judges a folder by its own lstat entry, so a symbolic link is refused even when it leads to a
 * private directory, and creates a missing folder before judging it the same way.
 */
#include "link/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace xiema {

Result<void, QString> PrivateFolder(const QString &path)
{
    const auto refuse = [](const QString &reason) { return Failure{reason}; };
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return refuse(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid));
    // One group or other bit is enough to refuse: 0750 leaves 050 under the mask and is reported
    // as 750, while 0700 leaves 0 and passes.
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("%1 is open to other users (mode %2)")
                          .arg(path)
                          .arg(info.st_mode & 0777, 3, 8, QChar(u'0')));
    return {};
}

Result<void, QString> MakePrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (!folder.exists() && !folder.isSymLink()) {
        QDir().mkpath(folder.absolutePath());
        // Closed from the start: a folder that was open for a moment could already hold a link.
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    }
    // The result of mkdir is not looked at: if it failed, or another user made the path first,
    // this check refuses.
    return PrivateFolder(path);
}

bool OwnedByUser(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
}

} // namespace xiema
