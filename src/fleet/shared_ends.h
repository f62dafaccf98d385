#pragma once
// How a shared job's rows ended on this bench, kept on the disk while the server has not heard
// it: a bench killed (or given up) before the server was back leaves them here, and its next
// command that reaches the server (a batch, `xiema-cli jobs`) tells them first. Without it the
// server would keep calling the row held, and an operator told to release it would have the row
// written onto a second radio. One JSON object a line, the user's own file; a lock file beside it
// keeps two programs of the bench from losing each other's lines.
#include "message/result.h"
#include "shared_store/shared_job.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace xiema {

struct SharedEnd {
    enum Kind { Done, Free, Held } kind = Done;
    QString job;
    QString row;
    QString bench;
    QString note;
    QDateTime at; // when the bench knew it (UTC)
};

class SharedEndsFile {
public:
    explicit SharedEndsFile(QString path);
    QString path() const { return path_; }

    Result<void, QString> append(const SharedEnd &end);
    QList<SharedEnd> all() const;
    // Removes the ends given (the server heard them); the others stay.
    Result<void, QString> remove(const QList<SharedEnd> &told);

private:
    QString path_;
};

// Tells the server the ends the file at endsFile holds (all jobs, this bench's), oldest first; the
// told ones leave the file. Why, when the server could not hear them all.
Result<void, QString> TellKeptEnds(SharedJobStore &store, const QString &bench, const QString &endsFile);

// Sends one end to the server.
Result<void, QString> SendEnd(SharedJobStore &store, const SharedEnd &end);

} // namespace xiema
