#pragma once
// The order at a glance in the fleet window: one bar of done, failed, being written and left; the
// radios per hour over the last ten minutes and the time left at that pace; in a shared job the
// whole job and this bench's share of it, and each bench's rows done as the server counts them.
#include "fleet/fleet_run.h"
#include "fleet/run_pace.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace xiema {

// The bar: four parts side by side, each as wide as its share of the order.
class OrderBar : public QWidget {
    Q_OBJECT
public:
    explicit OrderBar(QWidget *parent = nullptr);
    void setTotals(const FleetRun::Totals &totals);
    const FleetRun::Totals &totals() const { return totals_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FleetRun::Totals totals_;
};

class OrderProgress : public QWidget {
    Q_OBJECT
public:
    explicit OrderProgress(QWidget *parent = nullptr);

    // The order's rows as they stand (before a run, as the report left them).
    void showTotals(const FleetRun::Totals &totals);
    // A run's radios as they end: its pace, and in a shared job this bench's share.
    void follow(FleetRun *run);

    const FleetRun::Totals &totals() const;
    // The pace's line as shown: "每小时 36 台 · 剩余约 7小时55分".
    QString paceText() const;
    // A shared job's line: the whole job and this bench; empty when the run is this bench's alone.
    QString sharedText() const;
    // Each bench's rows done in a shared job: "各工作台: 本机 12 · win-bench 8"; empty until the
    // server answered, and when the run is this bench's alone.
    QString benchesText() const;

private:
    void showPace();

    OrderBar *bar;
    QLabel *paceLabel, *sharedLabel, *benchesLabel;
    QPointer<FleetRun> run_;
    RunPace pace_;
    QElapsedTimer clock_; // from the first radio this run started
    QTimer refresh_;
    QTimer sharesRefresh_; // each bench's count, asked of the server while a shared run is followed
    int doneHere_ = 0;
};

} // namespace xiema
