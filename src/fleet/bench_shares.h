#pragma once
// Each bench's share of a shared job: its rows done, as the server counts them. One query, asked
// on a thread of its own so that no window or status line waits on the server, and at most once
// a second however often it is asked.
#include "fleet/shared_claims.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace xiema {

class BenchShares : public QObject {
    Q_OBJECT
public:
    static constexpr int MinInterval = 1000;

    explicit BenchShares(SharedJob job, QObject *parent = nullptr);
    // Waits for a question still out.
    ~BenchShares() override;

    // Asks the server again: now, or (asked in the last second, or a question still out) once at
    // the end of that second.
    void refresh();
    // Most first, as last answered; empty until the server answered.
    QList<BenchDone> shares() const { return shares_; }
    bool answered() const { return answered_; }

signals:
    void changed();

private:
    void ask();
    void take(const std::optional<QList<BenchDone>> &shares);

    const SharedJob job_;
    QThread thread_;
    QObject *reader_; // lives on thread_
    QElapsedTimer asked_;
    QTimer later_;
    bool out_ = false;   // a question is out
    bool again_ = false; // asked meanwhile
    bool answered_ = false;
    QList<BenchDone> shares_;
};

// For the windows: "本机 12 · win-bench 8 · bench-3 5": this bench first (also with none done),
// then the others, most first.
QString BenchSharesText(const QList<BenchDone> &shares, const QString &thisBench);
// For the command line: "本机 (here) 12 · win-bench 8 · bench-3 5".
QString BenchSharesTextBoth(const QList<BenchDone> &shares, const QString &thisBench);

} // namespace xiema
