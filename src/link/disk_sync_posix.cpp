/*
 * Empties Qt's own buffer first, since fsync covers only bytes the system already holds; syncing
 * the folder is best effort and reports nothing.
 */
#include "link/disk_sync.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace xiema {

bool SyncFileToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

void SyncFolderToDisk(const QString &filePath)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace xiema
