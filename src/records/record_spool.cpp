#include "records/record_spool.h"

#include "link/disk_sync.h"
#include "radio/private_file.h"
#include "records/record_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>

namespace xiema {

namespace {

// Appending and merging hold it. A holder that died leaves it stale: at once on this machine (its
// process is gone), after a few seconds when it was another machine's (a shared home folder). A
// live holder's lock is never taken from it, however long a merge lasts: the holder keeps a native
// lock on the file (an open handle on Windows), and a stale lock is removed only under that lock.
class SpoolLock {
public:
    explicit SpoolLock(const QString &spool) : lock_(spool + QStringLiteral(".lock"))
    {
        lock_.setStaleLockTime(10000);
        held_ = lock_.tryLock(15000);
    }
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

QList<RadioRecord> ReadSpool(const QString &path)
{
    QList<RadioRecord> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject() && doc.object().contains(QStringLiteral("uid")))
            records << RecordFromJson(doc.object());
    }
    return records;
}

bool EndsInFragment(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

} // namespace

RecordSpool::RecordSpool(QString path) : path_(std::move(path)) {}

Result<void, QString> RecordSpool::append(const RadioRecord &record)
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    SpoolLock lock(path_);
    if (!lock.held())
        return Failure{QStringLiteral("the spool %1 is locked by another program").arg(path_)};
    // A write cut short (a full disk) may have left part of a line: the record starts on a line of
    // its own, or it would join the fragment into one line that no merge can read.
    const bool afterFragment = EndsInFragment(path_);
    QFile file(path_);
    const bool fresh = !file.exists();
    // Unbuffered: what write() took is in the file, and resize() can take it back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Failure{file.errorString()};
    if (fresh && !RestrictToOwner(file)) {
        file.close();
        file.remove();
        return Failure{QStringLiteral("cannot make %1 private").arg(path_)};
    }
    const QByteArray line = (afterFragment ? QByteArray("\n") : QByteArray())
                            + QJsonDocument(RecordJson(record)).toJson(QJsonDocument::Compact) + '\n';
    const qint64 before = file.size();
    if (file.write(line) != line.size() || !SyncFileToDisk(file)) {
        const QString why = file.errorString();
        // What did reach the file goes, so that the next record does not follow a fragment.
        file.resize(before);
        return Failure{why};
    }
    if (fresh)
        SyncFolderToDisk(path_);
    return {};
}

int RecordSpool::waiting() const
{
    return int(ReadSpool(path_).size());
}

bool RecordSpool::empty() const
{
    return !QFileInfo::exists(path_);
}

Result<void, QString> RecordSpool::mergeInto(RecordStore &store)
{
    if (empty())
        return {};
    SpoolLock lock(path_);
    if (!lock.held())
        return Failure{QStringLiteral("the spool %1 is locked by another program").arg(path_)};
    // Whatever dies between the adds and the removal, every line stays, and its uid keeps it from
    // being stored twice by the next merge.
    for (RadioRecord &record : ReadSpool(path_)) {
        if (auto added = store.add(record); !added)
            return added;
    }
    if (!QFile::remove(path_) && QFileInfo::exists(path_))
        return Failure{QStringLiteral("cannot remove %1").arg(path_)};
    SyncFolderToDisk(path_);
    return {};
}

} // namespace xiema
