#include "ui/order_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace xiema {

namespace {
const QColor DoneColour(46, 160, 67), FailedColour(215, 58, 73), WritingColour(240, 180, 40), LeftColour(225, 228, 232);
// The pace and time left change with the clock, not only with the rows.
constexpr int RefreshInterval = 5000;
} // namespace

OrderBar::OrderBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("orderBar"));
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrderBar::setTotals(const FleetRun::Totals &totals)
{
    totals_ = totals;
    setToolTip(QStringLiteral("成功 %1 · 失败 %2 · 写入中 %3 · 待写 %4")
                   .arg(totals.done)
                   .arg(totals.failed)
                   .arg(totals.writing)
                   .arg(totals.pending));
    update();
}

QSize OrderBar::sizeHint() const
{
    return {300, 16};
}

void OrderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(area, LeftColour);
    const int all = totals_.done + totals_.failed + totals_.writing + totals_.pending;
    if (all > 0) {
        qreal left = area.left();
        const std::pair<int, QColor> parts[] = {
            {totals_.done, DoneColour}, {totals_.failed, FailedColour}, {totals_.writing, WritingColour}};
        for (const auto &[count, colour] : parts) {
            const qreal width = area.width() * count / all;
            painter.fillRect(QRectF(left, area.top(), width, area.height()), colour);
            left += width;
        }
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
    if (all > 0) {
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(100 * totals_.done / all));
    }
}

OrderProgress::OrderProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("orderProgress"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One line beside the window's totals, so the lanes below keep their room; the counts are
    // the totals' own, and the bar's tooltip.
    auto *row = new QHBoxLayout;
    bar = new OrderBar(this);
    row->addWidget(bar, 1);
    paceLabel = new QLabel(this);
    paceLabel->setObjectName(QStringLiteral("paceLabel"));
    row->addWidget(paceLabel);
    column->addLayout(row);
    sharedLabel = new QLabel(this);
    sharedLabel->setObjectName(QStringLiteral("sharedProgressLabel"));
    sharedLabel->hide();
    column->addWidget(sharedLabel);
    benchesLabel = new QLabel(this);
    benchesLabel->setObjectName(QStringLiteral("benchesLabel"));
    benchesLabel->setToolTip(QStringLiteral("共享任务中每个工作台已完成的行数 (按服务器上记录的工作台名)"));
    benchesLabel->hide();
    column->addWidget(benchesLabel);
    connect(&refresh_, &QTimer::timeout, this, &OrderProgress::showPace);
    // The other benches go on whatever this one does, before its first radio and after its last.
    connect(&sharesRefresh_, &QTimer::timeout, this, [this] {
        if (run_)
            run_->askBenchShares();
    });
    showPace();
}

void OrderProgress::showTotals(const FleetRun::Totals &totals)
{
    bar->setTotals(totals);
    if (run_ && !clock_.isValid() && totals.writing > 0) {
        clock_.start();
        pace_.restart(0);
        refresh_.start(RefreshInterval);
    }
    showPace();
}

void OrderProgress::follow(FleetRun *run)
{
    if (run_)
        disconnect(run_, nullptr, this, nullptr);
    run_ = run;
    clock_.invalidate();
    refresh_.stop();
    sharesRefresh_.stop();
    doneHere_ = 0;
    if (run) {
        connect(run, &FleetRun::resultReady, this, [this](const FleetResult &result) {
            if (!result.done)
                return;
            ++doneHere_;
            if (clock_.isValid())
                pace_.radioDone(clock_.elapsed());
            showPace();
        });
        connect(run, &FleetRun::finished, this, [this] {
            refresh_.stop();
            run_->askBenchShares();
        });
        connect(run, &FleetRun::benchSharesChanged, this, &OrderProgress::showPace);
        if (run->sharedJob()) {
            run->askBenchShares();
            sharesRefresh_.start(RefreshInterval);
        }
    }
    showPace();
}

const FleetRun::Totals &OrderProgress::totals() const
{
    return bar->totals();
}

QString OrderProgress::paceText() const
{
    return paceLabel->text();
}

QString OrderProgress::sharedText() const
{
    return sharedLabel->isHidden() ? QString() : sharedLabel->text();
}

QString OrderProgress::benchesText() const
{
    return benchesLabel->isHidden() ? QString() : benchesLabel->text();
}

void OrderProgress::showPace()
{
    const FleetRun::Totals &totals = bar->totals();
    const int left = totals.pending + totals.writing;
    const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
    const auto perHour = clock_.isValid() ? pace_.radiosPerHour(now) : std::nullopt;
    QString text = perHour ? QStringLiteral("每小时 %1 台").arg(qRound(*perHour)) : QStringLiteral("每小时 - 台");
    // "All written" only when it is true: not before a sheet has any row, not with radios failed.
    if (left == 0 && totals.failed > 0)
        text += QStringLiteral(" · 没有待写的, 失败 %1 台").arg(totals.failed);
    else if (left == 0 && totals.done > 0)
        text += QStringLiteral(" · 已全部写完");
    else if (const auto timeLeft = clock_.isValid() ? pace_.timeLeft(left, now) : std::nullopt)
        text += QStringLiteral(" · 剩余约 %1").arg(DurationText(*timeLeft));
    paceLabel->setText(text);

    const SharedJob *shared = run_ ? run_->sharedJob() : nullptr;
    sharedLabel->setVisible(shared != nullptr);
    const QList<BenchDone> shares = run_ ? run_->benchShares() : QList<BenchDone>();
    benchesLabel->setVisible(shared && !shares.isEmpty());
    if (!shared)
        return;
    benchesLabel->setText(QStringLiteral("各工作台: ") + BenchSharesText(shares, shared->bench));
    const int all = run_->rowCount();
    const int elsewhere = run_->doneElsewhere();
    const auto share = [all](int n) { return all > 0 ? 100 * n / all : 0; };
    sharedLabel->setText(QStringLiteral("共享任务 %1: 全部 %2 台, 已完成 %3 台; 本工作台 %4 台 (%5%), 其他工作台 %6 台 (%7%), "
                                        "其他工作台写入中 %8 台")
                             .arg(shared->name)
                             .arg(all)
                             .arg(totals.done)
                             .arg(doneHere_)
                             .arg(share(doneHere_))
                             .arg(elsewhere)
                             .arg(share(elsewhere))
                             .arg(run_->heldElsewhere().size()));
}

} // namespace xiema
