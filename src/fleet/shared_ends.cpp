/*
 * Writes how rows ended as JSON lines on the disk and tells them to the shared server one at a
 * time. TellKeptEnds reads the file with all(), sends this bench's ends through SendEnd until one
 * fails, and has remove() drop those the server heard. remove() reads the file anew instead of
 * using that earlier list, so an end appended while the server was being told stays.
 */
#include "fleet/shared_ends.h"

#include "records/record_keeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace xiema {

namespace {

constexpr int LockWaitMs = 10000;

// These words are the file's format: all() maps them back and takes a word it does not know for
// Held, so renaming one would change the meaning of ends already on the disk.
const char *KindName(SharedEnd::Kind kind)
{
    switch (kind) {
    case SharedEnd::Done:
        return "done";
    case SharedEnd::Free:
        return "free";
    case SharedEnd::Held:
        return "held";
    }
    return "held";
}

// Compact JSON escapes a line break inside a note, so one end is one line and all() can read line
// by line.
QByteArray Line(const SharedEnd &end)
{
    return QJsonDocument(QJsonObject{{"kind", QLatin1String(KindName(end.kind))},
                                     {"job", end.job},
                                     {"row", end.row},
                                     {"bench", end.bench},
                                     {"note", end.note},
                                     {"at", end.at.toString(Qt::ISODateWithMs)}})
               .toJson(QJsonDocument::Compact)
           + '\n';
}

// The milliseconds written by Line() matter here: the time tells two ends of the same row apart,
// and a told end has to match its line as read back.
bool Same(const SharedEnd &a, const SharedEnd &b)
{
    return a.kind == b.kind && a.job == b.job && a.row == b.row && a.bench == b.bench && a.at == b.at;
}

} // namespace

SharedEndsFile::SharedEndsFile(QString path) : path_(std::move(path)) {}

Result<void, QString> SharedEndsFile::append(const SharedEnd &end)
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.tryLock(LockWaitMs);
    QFile file(path_);
    // The flush belongs to the test because write() may only fill a buffer: a full disk is then
    // reported here.
    if (!file.open(QIODevice::Append) || file.write(Line(end)) < 0 || !file.flush())
        return Failure{file.errorString()};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

QList<SharedEnd> SharedEndsFile::all() const
{
    QList<SharedEnd> ends;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return ends;
    while (!file.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        if (o.isEmpty())
            continue; // a line cut short by a crash
        SharedEnd end;
        const QString kind = o.value("kind").toString();
        end.kind = kind == u"done" ? SharedEnd::Done : kind == u"free" ? SharedEnd::Free : SharedEnd::Held;
        end.job = o.value("job").toString();
        end.row = o.value("row").toString();
        end.bench = o.value("bench").toString();
        end.note = o.value("note").toString();
        end.at = QDateTime::fromString(o.value("at").toString(), Qt::ISODateWithMs);
        ends << end;
    }
    return ends;
}

Result<void, QString> SharedEndsFile::remove(const QList<SharedEnd> &told)
{
    if (told.isEmpty())
        return {};
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.tryLock(LockWaitMs);
    QByteArray kept;
    // all() takes no lock of its own, so it can be called while this one is held.
    for (const SharedEnd &end : all())
        if (std::none_of(told.begin(), told.end(), [&](const SharedEnd &t) { return Same(t, end); }))
            kept += Line(end);
    if (kept.isEmpty()) {
        if (QFile::remove(path_) || !QFile::exists(path_))
            return {};
        return Failure{QStringLiteral("cannot remove %1").arg(path_)};
    }
    // The new content replaces the file only at commit(), so a crash midway leaves the old lines.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(kept) < 0 || !file.commit())
        return Failure{file.errorString()};
    return {};
}

Result<void, QString> SendEnd(SharedJobStore &store, const SharedEnd &end)
{
    QString why;
    bool heard = false;
    switch (end.kind) {
    case SharedEnd::Done: heard = store.finish(end.job, end.row, end.bench, true, &why); break;
    case SharedEnd::Free: heard = store.finish(end.job, end.row, end.bench, false, &why); break;
    case SharedEnd::Held: heard = store.keepHeld(end.job, end.row, end.bench, end.note, &why); break;
    }
    if (!heard)
        return Failure{why};
    return {};
}

Result<void, QString> TellKeptEnds(SharedJobStore &store, const QString &bench, const QString &endsFile)
{
    SharedEndsFile file(endsFile);
    QList<SharedEnd> told;
    Result<void, QString> all;
    for (const SharedEnd &end : file.all()) {
        if (end.bench != bench)
            continue;
        all = SendEnd(store, end);
        // Ends after a failed one are not tried, which keeps their order for the next time; those
        // heard before it still leave the file.
        if (!all)
            break;
        told << end;
    }
    (void)file.remove(told);
    return all;
}

} // namespace xiema
