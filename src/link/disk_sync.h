#pragma once
// Getting what was written onto the disk itself, so that a crash or a pulled plug right after
// cannot take it back.
#include <QFile>
#include <QString>

namespace xiema {

// Flushes the file and waits until the disk holds its bytes.
bool SyncFileToDisk(QFile &file);
// A new file is only safe once its folder's entry for it is on the disk too.
void SyncFolderToDisk(const QString &filePath);

} // namespace xiema
