#include "fleet/shared_claims.h"

namespace xiema {

SharedClaims::SharedClaims(SharedJob job, QString endsFile)
    : job_(std::move(job)), endsFile_(endsFile.isEmpty() ? job_.endsFile : endsFile)
{
}

namespace {

QString LocalTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

namespace {

QString ClaimNote(const QString &port)
{
    return QStringLiteral("正在 %1 上写入").arg(port);
}

} // namespace

bool BeingWritten(const HeldRow &holder)
{
    constexpr qint64 WriteSeconds = 120;
    return holder.note.startsWith(ClaimNote({}).section(u' ', 0, 0) + u' ') && holder.note.endsWith(QStringLiteral(" 上写入"))
           && holder.since.isValid() && holder.since.secsTo(QDateTime::currentDateTimeUtc()) < WriteSeconds;
}

QString HolderText(const HeldRow &holder)
{
    QString text = QStringLiteral("%1 占用").arg(holder.bench);
    if (!holder.note.isEmpty())
        text += QStringLiteral(" (%1)").arg(holder.note);
    if (holder.since.isValid())
        text += QStringLiteral(", %1 起").arg(LocalTime(holder.since));
    return text;
}

QString HolderTextInEnglish(const HeldRow &holder)
{
    QString text = QStringLiteral("held by %1").arg(holder.bench);
    if (!holder.note.isEmpty())
        text += QStringLiteral(" (%1)").arg(holder.note);
    if (holder.since.isValid())
        text += QStringLiteral(" since %1").arg(LocalTime(holder.since));
    return text;
}

ClaimAnswer SharedClaims::claim(const QString &row, const QString &port, QString *holder, QString *why)
{
    if (!flush(why))
        return ClaimAnswer::Unreachable;
    if (knownDone(row))
        return ClaimAnswer::Done;
    HeldRow held;
    const ClaimAnswer answer =
        job_.store->claim(job_.name, row, job_.bench, ClaimNote(port), &held, why);
    if (answer == ClaimAnswer::Held && holder)
        *holder = held.bench.isEmpty() ? QStringLiteral("其他工作台占用") : HolderText(held);
    if (answer == ClaimAnswer::Done) {
        // Other benches went on meanwhile: the rows they finished since the last read are passed
        // by without asking.
        std::lock_guard lock(doneMutex_);
        done_.insert(row);
        if (!doneReadClock_.isValid() || doneReadClock_.hasExpired(1000))
            readDone();
    }
    return answer;
}

bool SharedClaims::knownDone(const QString &row)
{
    std::lock_guard lock(doneMutex_);
    if (!doneRead_)
        readDone();
    return done_.contains(row);
}

void SharedClaims::readDone()
{
    // A row's time is its statement's start on the server; one committed a little after a read
    // began may carry a time before it, so each read goes back a margin over the statement limit.
    constexpr qint64 MarginSeconds = 30;
    QString ignored;
    const auto rows = job_.store->rows(
        job_.name, doneLatest_.isValid() ? doneLatest_.addSecs(-MarginSeconds) : QDateTime(), &ignored);
    if (!rows)
        return; // asked again at the next claim; meanwhile each row is claimed on its own
    for (const SharedRow &shared : *rows) {
        if (shared.state == SharedRowState::Done)
            done_.insert(shared.holder.row);
        if (!doneLatest_.isValid() || shared.holder.since > doneLatest_)
            doneLatest_ = shared.holder.since;
    }
    doneRead_ = true;
    doneReadClock_.start();
}

void SharedClaims::done(const QString &row)
{
    tell(SharedEnd::Done, row, {});
}

void SharedClaims::free(const QString &row)
{
    tell(SharedEnd::Free, row, {});
}

void SharedClaims::keepHeld(const QString &row, const QString &why)
{
    tell(SharedEnd::Held, row, why);
}

void SharedClaims::tell(SharedEnd::Kind kind, const QString &row, const QString &note)
{
    const SharedEnd end{kind, job_.name, row, job_.bench, note, QDateTime::currentDateTimeUtc()};
    std::lock_guard lock(mutex_);
    QString ignored;
    // After an earlier end that is still waiting: the server hears them in order.
    if (waiting_.isEmpty() && SendEnd(*job_.store, end, &ignored))
        return;
    waiting_.append(end);
    endsFile_.append(end, &ignored);
}

bool SharedClaims::flush(QString *why)
{
    std::lock_guard lock(mutex_);
    QList<SharedEnd> told;
    bool all = true;
    while (!waiting_.isEmpty()) {
        if (!SendEnd(*job_.store, waiting_.first(), why)) {
            all = false;
            break;
        }
        told << waiting_.takeFirst();
    }
    QString ignored;
    endsFile_.remove(told, &ignored);
    return all;
}

QStringList SharedClaims::unsent() const
{
    std::lock_guard lock(mutex_);
    QStringList rows;
    for (const SharedEnd &end : waiting_)
        rows << end.row;
    return rows;
}

} // namespace xiema
