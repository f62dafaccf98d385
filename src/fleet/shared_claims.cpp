/*
 * Claims rows of a shared job for this bench and tells the server how each claim ended. A claim
 * first sends the ends still waiting, then looks among the rows known to be done or held
 * elsewhere, and asks the server last. Ends go out at once when nothing waits; otherwise they
 * queue in memory and in the ends file. One mutex guards that queue, another the known and carried
 * rows, and the two are not held together.
 */
#include "fleet/shared_claims.h"

namespace xiema {

// The fallback reads job_, since `job` has been moved from by then; job_ must therefore be
// declared before endsFile_ in the class.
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

// WritingPort and BeingWritten recognise a claim by this wording, so a change here must be matched
// in their texts.
QString ClaimNote(const QString &port)
{
    return QStringLiteral("正在 %1 上写入").arg(port);
}

} // namespace

QString WritingPort(const QString &note)
{
    const QString before = ClaimNote({}).section(u' ', 0, 0) + u' ';
    const QString after = QStringLiteral(" 上写入");
    // The size test also turns away a note with an empty port. For "正在 COM3 上写入", 11 characters, 3
    // go before and 4 after, which leaves mid(3, 4) = "COM3".
    if (!note.startsWith(before) || !note.endsWith(after) || note.size() <= before.size() + after.size())
        return {};
    return note.mid(before.size(), note.size() - before.size() - after.size());
}

bool BeingWritten(const HeldRow &holder)
{
    // A claim 119 seconds old still counts as being written, one of 120 does not, even if its note
    // is unchanged.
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
    // Ends still waiting must reach the server before a new claim; if one cannot, the row is not
    // asked for at all.
    if (const auto told = flush(); !told) {
        if (why)
            *why = told.why();
        return ClaimAnswer::Unreachable;
    }
    if (const auto known = knownElsewhere(row)) {
        if (known->answer == ClaimAnswer::Held && holder)
            *holder = HolderText(known->holder);
        return known->answer;
    }
    HeldRow held;
    bool carried = false;
    {
        std::lock_guard lock(elsewhereMutex_);
        carried = carried_.contains(row);
    }
    const ClaimAnswer answer = carried ? job_.store->reclaim(job_.name, row, job_.bench, ClaimNote(port), &held, why)
                                       : job_.store->claim(job_.name, row, job_.bench, ClaimNote(port), &held, why);
    // The mark outlives an Unreachable answer, so the next try uses reclaim again.
    if (carried && answer != ClaimAnswer::Unreachable) {
        std::lock_guard lock(elsewhereMutex_);
        carried_.remove(row);
    }
    if (answer == ClaimAnswer::Held && holder)
        *holder = held.bench.isEmpty() ? QStringLiteral("其他工作台占用") : HolderText(held);
    if (answer == ClaimAnswer::Done || answer == ClaimAnswer::Held) {
        // Other benches went on meanwhile: the rows they finished or took since the last read are
        // passed by without asking.
        std::lock_guard lock(elsewhereMutex_);
        // A row held under this bench's own name is not remembered, so its next claim asks the
        // server again.
        if (answer == ClaimAnswer::Done || held.bench != job_.bench)
            elsewhere_.insert(row, {answer, held});
        if (!elsewhereReadClock_.isValid() || elsewhereReadClock_.hasExpired(1000))
            readElsewhere();
    }
    return answer;
}

void SharedClaims::carryOver(const QString &row)
{
    std::lock_guard lock(elsewhereMutex_);
    carried_.insert(row);
}

void SharedClaims::forgetHeld(const QString &row)
{
    std::lock_guard lock(elsewhereMutex_);
    // A row known as Done stays known; one known as Held is dropped, so that the next claim can
    // ask the server about it.
    if (const auto found = elsewhere_.constFind(row); found != elsewhere_.constEnd() && found->answer == ClaimAnswer::Held)
        elsewhere_.erase(found);
}

std::optional<SharedClaims::Known> SharedClaims::knownElsewhere(const QString &row)
{
    std::lock_guard lock(elsewhereMutex_);
    if (!elsewhereRead_)
        readElsewhere();
    const auto found = elsewhere_.constFind(row);
    return found == elsewhere_.constEnd() ? std::nullopt : std::optional(*found);
}

// The caller holds elsewhereMutex_; this takes no lock itself.
void SharedClaims::readElsewhere()
{
    // A row's time is its statement's start on the server; one committed a little after a read
    // began may carry a time before it, so each read goes back a margin over the statement limit.
    constexpr qint64 MarginSeconds = 30;
    QString ignored;
    // With latest_ at 10:00:40 the read starts from 10:00:10. Rows read twice just replace their
    // entry.
    const auto rows = job_.store->rows(
        job_.name, latest_.isValid() ? latest_.addSecs(-MarginSeconds) : QDateTime(), &ignored);
    if (!rows)
        return; // asked again at the next claim; meanwhile each row is claimed on its own
    for (const SharedRow &shared : *rows) {
        // This bench's own held rows are asked for: their claims are its to settle.
        if (shared.state == SharedRowState::Done)
            elsewhere_.insert(shared.holder.row, {ClaimAnswer::Done, shared.holder});
        else if (shared.holder.bench != job_.bench)
            elsewhere_.insert(shared.holder.row, {ClaimAnswer::Held, shared.holder});
        if (!latest_.isValid() || shared.holder.since > latest_)
            latest_ = shared.holder.since;
    }
    // Set after a successful read, so a failed first one is tried again by knownElsewhere.
    elsewhereRead_ = true;
    elsewhereReadClock_.start();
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
    // Held through the sending as well, so no other end can slip between the test for an empty
    // queue and the append.
    std::lock_guard lock(mutex_);
    // After an earlier end that is still waiting: the server hears them in order.
    if (waiting_.isEmpty() && SendEnd(*job_.store, end))
        return;
    waiting_.append(end);
    (void)endsFile_.append(end);
}

Result<void, QString> SharedClaims::flush()
{
    std::lock_guard lock(mutex_);
    QList<SharedEnd> told;
    Result<void, QString> all;
    // Stops at the first failure to keep the order: if the second of three fails, the first leaves
    // the queue and the file, and the other two wait for the next flush. An empty queue counts as
    // success.
    while (!waiting_.isEmpty()) {
        all = SendEnd(*job_.store, waiting_.first());
        if (!all)
            break;
        told << waiting_.takeFirst();
    }
    (void)endsFile_.remove(told);
    return all;
}

// A row with two ends waiting is listed twice.
QStringList SharedClaims::unsent() const
{
    std::lock_guard lock(mutex_);
    QStringList rows;
    for (const SharedEnd &end : waiting_)
        rows << end.row;
    return rows;
}

} // namespace xiema
