/*
 * Turns the times at which radios were finished into an hourly rate, the time left at that rate,
 * and short texts for it. Times must come in rising order, since trimming stops at the first one
 * still inside the window.
 */
#include "fleet/run_pace.h"

#include <algorithm>

namespace xiema {

void RunPace::restart(qint64 startMs)
{
    start_ = startMs;
    done_.clear();
}

void RunPace::radioDone(qint64 atMs)
{
    done_.append(atMs);
    // Kept only as far back as the window, so a day's run holds ten minutes of times.
    while (!done_.isEmpty() && done_.first() < atMs - Window)
        done_.removeFirst();
}

std::optional<double> RunPace::radiosPerHour(qint64 nowMs) const
{
    // Three minutes into a run with 6 radios done, the span is 180,000 ms and the pace 6 *
    // 3,600,000 / 180,000 = 120 an hour; 30 radios left then take 900,000 ms, or 15 minutes.
    const qint64 span = std::min(Window, nowMs - start_);
    if (span < ShortestSpan)
        return std::nullopt;
    const auto inWindow = std::count_if(done_.cbegin(), done_.cend(),
                                        [&](qint64 at) { return at > nowMs - span && at <= nowMs; });
    // A pace of zero would make timeLeft divide by zero.
    if (inWindow == 0)
        return std::nullopt;
    return double(inWindow) * 3600.0 * 1000.0 / double(span);
}

std::optional<qint64> RunPace::timeLeft(int radiosLeft, qint64 nowMs) const
{
    if (radiosLeft <= 0)
        return 0;
    const auto perHour = radiosPerHour(nowMs);
    if (!perHour)
        return std::nullopt;
    return qint64(double(radiosLeft) / *perHour * 3600.0 * 1000.0 + 0.5);
}

namespace {
// To the nearest minute; under one, none.
qint64 Minutes(qint64 ms)
{
    // Adding half a minute rounds: 90,000 ms gives 2, and 3,599,999 ms gives 60, shown as one hour
    // and 00 minutes.
    return ms < 60000 ? 0 : (ms + 30000) / 60000;
}
} // namespace

QString DurationText(qint64 ms)
{
    const qint64 minutes = Minutes(ms);
    if (minutes < 1)
        return QStringLiteral("不到1分");
    if (minutes < 60)
        return QStringLiteral("%1分").arg(minutes);
    return QStringLiteral("%1小时%2分").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString DurationEnglish(qint64 ms)
{
    const qint64 minutes = Minutes(ms);
    if (minutes < 1)
        return QStringLiteral("<1m");
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h%2m").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

} // namespace xiema
