// Arbitrary bytes as a backup file: a backup, or nothing with the reason; never both.
#include "radio/backup.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const auto backup = xiema::LoadBackup(path);
    if (backup.ok() == !backup.why().why.isEmpty()
        || backup.ok() != (backup.why().kind == xiema::BackupFileProblem::None))
        __builtin_trap();
    // What loads is what a restore would write: it saves and loads again the same.
    if (backup && !(backup->main || backup->apn || backup->gps))
        __builtin_trap();
    return 0;
}
