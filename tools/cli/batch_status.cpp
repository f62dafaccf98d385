#include "cli/batch_status.h"

#include "cli/cli_internal.h"
#include "fleet/fleet_run.h"

namespace xiema::cli {

namespace {
// Often enough that the time left counts down; seldom enough to cost nothing.
constexpr int TerminalInterval = 1000;
constexpr int SharesPipeInterval = 5000;
const char EraseLine[] = "\r\x1b[K";
} // namespace

int DisplayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 && c.unicode() < 0xFFEF && !c.isLowSurrogate() ? 2 : 1;
    return width;
}

BatchStatus::BatchStatus(Context &c, FleetRun &run, int columns) : c_(c), run_(run), columns_(columns)
{
    clock_.start();
    pace_.restart(0);
    connect(&run, &FleetRun::resultReady, this, [this](const FleetResult &result) {
        if (result.done) {
            pace_.radioDone(clock_.elapsed());
            ++doneHere_;
        }
    });
    connect(&timer_, &QTimer::timeout, this, &BatchStatus::update);
    // Each bench's count is asked on a beat of its own, not per row: with a terminal's line, and
    // often enough that a pipe's line every 30 s has it fresh.
    connect(&sharesTimer_, &QTimer::timeout, &run, &FleetRun::askBenchShares);
    if (run.sharedJob()) {
        run.askBenchShares();
        sharesTimer_.start(columns_ > 0 ? TerminalInterval : SharesPipeInterval);
    }
    if (columns_ > 0) {
        connect(&run, &FleetRun::rowChanged, this, &BatchStatus::update);
        timer_.start(TerminalInterval);
    } else {
        timer_.start(PipeInterval);
    }
}

BatchStatus::~BatchStatus()
{
    hide();
}

QString BatchStatus::text(int columns) const
{
    const FleetRun::Totals totals = run_.totals();
    const int left = totals.pending + totals.writing;
    const qint64 now = clock_.elapsed();
    const auto perHour = pace_.radiosPerHour(now);
    const auto timeLeft = pace_.timeLeft(left, now);
    const QString rate = perHour ? QString::number(qRound(*perHour)) : QStringLiteral("-");
    QString both = QStringLiteral("%1/%2 完成 (done) · %3 待写 (left)").arg(totals.done).arg(run_.rowCount()).arg(left);
    QString zh = QStringLiteral("%1/%2 完成 · %3 待写").arg(totals.done).arg(run_.rowCount()).arg(left);
    // A shared job's counts are the whole job's; this bench's share beside them.
    if (run_.sharedJob()) {
        both += QStringLiteral(" · 本工作台 (this bench) %1").arg(doneHere_);
        zh += QStringLiteral(" · 本工作台 %1").arg(doneHere_);
        // The whole job's rows by bench, as the server counts them, once it answered.
        if (const QList<BenchDone> shares = run_.benchShares(); !shares.isEmpty()) {
            both += QStringLiteral(" · 各工作台 (benches) ") + BenchSharesTextBoth(shares, run_.sharedJob()->bench);
            zh += QStringLiteral(" · 各工作台 ") + BenchSharesText(shares, run_.sharedJob()->bench);
        }
    }
    if (totals.failed > 0) {
        both += QStringLiteral(" · %1 失败 (failed)").arg(totals.failed);
        zh += QStringLiteral(" · %1 失败").arg(totals.failed);
    }
    both += QStringLiteral(" · %1 台/小时 (per hour)").arg(rate);
    zh += QStringLiteral(" · %1 台/小时").arg(rate);
    if (timeLeft) {
        both += QStringLiteral(" · 剩余 (time left) %1").arg(DurationEnglish(*timeLeft));
        zh += QStringLiteral(" · 剩余 %1").arg(DurationText(*timeLeft));
    }
    if (columns <= 0 || DisplayWidth(both) < columns)
        return both;
    return zh;
}

void BatchStatus::hide()
{
    if (!shown_)
        return;
    c_.io.out << EraseLine;
    c_.io.out.flush();
    shown_ = false;
}

void BatchStatus::show()
{
    if (columns_ <= 0)
        return;
    // The line must not wrap: a carriage return goes back only to the start of its last row.
    QString line = text(columns_);
    while (DisplayWidth(line) >= columns_ && !line.isEmpty())
        line.chop(1);
    c_.io.out << EraseLine << line;
    c_.io.out.flush();
    shown_ = true;
}

void BatchStatus::update()
{
    if (columns_ > 0) {
        show();
        return;
    }
    c_.io.out << QStringLiteral("进度 (progress): ") << text(0) << '\n';
    c_.io.out.flush();
}

} // namespace xiema::cli
