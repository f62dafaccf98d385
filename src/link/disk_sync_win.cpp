// Windows: the file's buffers are flushed to the disk; a folder's entries need no separate step.
#include "link/disk_sync.h"

#include <io.h>

namespace xiema {

bool SyncFileToDisk(QFile &file)
{
    return file.flush() && ::_commit(file.handle()) == 0;
}

void SyncFolderToDisk(const QString &filePath)
{
    Q_UNUSED(filePath);
}

} // namespace xiema
