/*
 * Finds the reason for a failed write by going from the surest source to the vaguest: errno, then
 * the state of the disk, then Qt's own error. The first match is returned. errno comes in as a
 * parameter because the calls made here could change it.
 */
#include "fleet/file_failure.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace xiema {

QString FileFailure(const QFileDevice &file, int savedErrno, qint64 needed)
{
    switch (savedErrno) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("磁盘已满 (no space left on the device)");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限 (no permission to write)");
#ifdef EROFS
    case EROFS: return QStringLiteral("磁盘只读 (the disk is read-only)");
#endif
    case EIO: return QStringLiteral("磁盘读写出错 (the disk failed to read or write)");
    case EFBIG: return QStringLiteral("文件太大 (the file is too large)");
    default: break;
    }
    // Where errno says nothing (Windows), the disk's free room and Qt's kind of error still do.
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("磁盘只读 (the disk is read-only)");
    // A negative count means the free room is unknown and proves nothing. With needed 0 the limit
    // is still 1 byte, so a disk with 0 bytes free counts as full.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < qMax<qint64>(needed, 1))
        return QStringLiteral("磁盘已满 (no space left on the device)");
    if (file.error() == QFileDevice::PermissionsError)
        return QStringLiteral("没有写入权限 (no permission to write)");
    return QStringLiteral("无法写入 (cannot be written: %1)").arg(file.errorString());
}

} // namespace xiema
