#pragma once
// How fast an order goes and when it will be done at that pace: radios done per hour over the
// last ten minutes, and the time the radios left take at it. Pure: times are handed in, in ms.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace xiema {

class RunPace {
public:
    static constexpr qint64 Window = 10 * 60 * 1000;
    // A pace from less than this would be a guess from one radio's luck.
    static constexpr qint64 ShortestSpan = 60 * 1000;

    // `startMs`: when the run began handing out radios.
    explicit RunPace(qint64 startMs = 0) : start_(startMs) {}
    void restart(qint64 startMs);
    void radioDone(qint64 atMs);

    // Radios done per hour over the last ten minutes (or since the start, when that was less);
    // nothing while the run is younger than a minute or no radio was done in the window.
    std::optional<double> radiosPerHour(qint64 nowMs) const;
    // How long `radiosLeft` take at that pace; nothing when there is no pace, zero when none is left.
    std::optional<qint64> timeLeft(int radiosLeft, qint64 nowMs) const;

private:
    qint64 start_;
    QList<qint64> done_; // in the order they came, the ones older than the window dropped
    // The window is the last ten minutes up to now, now included and its start not.
};

// "1小时05分", "12分", "不到1分"; English beside it: "1h05m", "12m", "<1m".
QString DurationText(qint64 ms);
QString DurationEnglish(qint64 ms);

} // namespace xiema
