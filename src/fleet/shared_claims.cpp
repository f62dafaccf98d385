#include "shared_claims.h"

namespace xiema {

SharedClaims::SharedClaims(SharedJob job) : job_(std::move(job)) {}

namespace {

QString LocalTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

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
    const ClaimAnswer answer =
        job_.store->claim(job_.name, row, job_.bench, QStringLiteral("正在 %1 上写入").arg(port), why);
    if (answer == ClaimAnswer::Held && holder) {
        HeldRow held;
        QString ignored;
        if (job_.store->state(job_.name, row, &held, &ignored) == SharedRowState::Held)
            *holder = HolderText(held);
        else
            *holder = QStringLiteral("其他工作台占用");
    }
    return answer;
}

void SharedClaims::done(const QString &row)
{
    tell({End::Done, row, {}});
}

void SharedClaims::free(const QString &row)
{
    tell({End::Free, row, {}});
}

void SharedClaims::keepHeld(const QString &row, const QString &why)
{
    tell({End::Held, row, why});
}

void SharedClaims::tell(End end)
{
    std::lock_guard lock(mutex_);
    QString ignored;
    // After an earlier end that is still waiting: the server hears them in order.
    if (!waiting_.isEmpty() || !send(end, &ignored))
        waiting_.append(std::move(end));
}

bool SharedClaims::send(const End &end, QString *why)
{
    switch (end.kind) {
    case End::Done:
        return job_.store->finish(job_.name, end.row, job_.bench, true, why);
    case End::Free:
        return job_.store->finish(job_.name, end.row, job_.bench, false, why);
    case End::Held:
        return job_.store->keepHeld(job_.name, end.row, job_.bench, end.note, why);
    }
    return false;
}

bool SharedClaims::flush(QString *why)
{
    std::lock_guard lock(mutex_);
    while (!waiting_.isEmpty()) {
        if (!send(waiting_.first(), why))
            return false;
        waiting_.removeFirst();
    }
    return true;
}

QStringList SharedClaims::unsent() const
{
    std::lock_guard lock(mutex_);
    QStringList rows;
    for (const End &end : waiting_)
        rows << end.row;
    return rows;
}

} // namespace xiema
