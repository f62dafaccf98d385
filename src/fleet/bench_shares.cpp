/*
 * Holds the server's last count of rows per bench and renews it without blocking the caller.
 * refresh() asks now, starts later_, or sets again_; ask() posts the query to reader_ on thread_;
 * take() gets the answer back on this object's own thread. The flags and shares_ are touched only
 * there, so they need no lock. The text functions format a list of shares for display.
 */
#include "fleet/bench_shares.h"

namespace xiema {

BenchShares::BenchShares(SharedJob job, QObject *parent) : QObject(parent), job_(std::move(job)), reader_(new QObject)
{
    thread_.setObjectName(QStringLiteral("bench shares"));
    reader_->moveToThread(&thread_);
    // reader_ has no parent, since an object with one cannot be moved to another thread; the
    // thread's end deletes it.
    connect(&thread_, &QThread::finished, reader_, &QObject::deleteLater);
    thread_.start();
    later_.setSingleShot(true);
    connect(&later_, &QTimer::timeout, this, &BenchShares::refresh);
}

BenchShares::~BenchShares()
{
    thread_.quit();
    thread_.wait();
}

void BenchShares::refresh()
{
    if (!job_.active())
        return;
    if (out_) {
        again_ = true;
        return;
    }
    // Asked 300 ms ago, the timer gets 701 ms: hasExpired needs more than MinInterval to have
    // passed, hence the + 1. A timer already running serves further calls too.
    if (asked_.isValid() && !asked_.hasExpired(MinInterval)) {
        if (!later_.isActive())
            later_.start(int(MinInterval - asked_.elapsed()) + 1);
        return;
    }
    ask();
}

void BenchShares::ask()
{
    out_ = true;
    asked_.start();
    const std::shared_ptr<SharedJobStore> store = job_.store;
    const QString name = job_.name;
    // The answer comes back queued: this object is there until the thread has ended.
    QMetaObject::invokeMethod(reader_, [this, store, name] {
        QString ignored;
        const auto shares = store->doneByBench(name, &ignored);
        QMetaObject::invokeMethod(this, [this, shares] { take(shares); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void BenchShares::take(const std::optional<QList<BenchDone>> &shares)
{
    out_ = false;
    // The server away: the last answer stands, and the next ask tries again.
    if (shares && (!answered_ || *shares != shares_)) {
        // The first answer counts as a change even when it is empty, so listeners learn that the
        // server has answered.
        shares_ = *shares;
        answered_ = true;
        emit changed();
    }
    // This goes through refresh() and not ask(), so the interval still holds.
    if (again_) {
        again_ = false;
        refresh();
    }
}

namespace {

QString SharesText(const QList<BenchDone> &shares, const QString &thisBench, const QString &here)
{
    int mine = 0;
    QStringList others;
    for (const BenchDone &share : shares) {
        if (share.bench == thisBench)
            mine = share.rows;
        else
            others << QStringLiteral("%1 %2").arg(share.bench).arg(share.rows);
    }
    others.prepend(QStringLiteral("%1 %2").arg(here).arg(mine));
    return others.join(QStringLiteral(" · "));
}

} // namespace

QString BenchSharesText(const QList<BenchDone> &shares, const QString &thisBench)
{
    return SharesText(shares, thisBench, QStringLiteral("本机"));
}

QString BenchSharesTextBoth(const QList<BenchDone> &shares, const QString &thisBench)
{
    return SharesText(shares, thisBench, QStringLiteral("本机 (here)"));
}

} // namespace xiema
