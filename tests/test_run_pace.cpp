// The pace of an order: radios per hour over the last ten minutes, and the time left at it.
#include "fleet/run_pace.h"

#include <QtTest>

using namespace xiema;

namespace {
constexpr qint64 Minute = 60 * 1000;
}

class TestRunPace : public QObject {
    Q_OBJECT

private slots:
    void pace_data()
    {
        QTest::addColumn<QList<qint64>>("done"); // when each radio was done, ms after the start
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("left");
        QTest::addColumn<double>("perHour");  // < 0: no pace
        QTest::addColumn<qint64>("timeLeft"); // < 0: unknown

        QTest::newRow("nothing done") << QList<qint64>{} << 5 * Minute << 10 << -1.0 << qint64(-1);
        QTest::newRow("younger than a minute") << QList<qint64>{10000, 20000} << 50000ll << 10 << -1.0 << qint64(-1);
        // Since the start while the run is younger than the window: 3 in 3 minutes.
        QTest::newRow("young run") << QList<qint64>{Minute, 2 * Minute, 3 * Minute} << 3 * Minute << 30 << 60.0
                                   << 30 * Minute;
        // 20 in the last ten minutes of a longer run; the ones before do not count.
        QList<qint64> steady;
        for (int i = 0; i < 50; ++i)
            steady << qint64(i) * 30000 + 30000; // one every 30 s up to 25 minutes
        QTest::newRow("steady, older ones dropped") << steady << 25 * Minute << 40 << 120.0 << 20 * Minute;
        // The bench stopped for twenty minutes: no radio in the window, no pace.
        QTest::newRow("stalled") << QList<qint64>{Minute, 2 * Minute} << 30 * Minute << 5 << -1.0 << qint64(-1);
        QTest::newRow("slowing down") << QList<qint64>{Minute, 2 * Minute, 12 * Minute} << 15 * Minute << 6 << 6.0
                                      << 60 * Minute;
        QTest::newRow("none left") << QList<qint64>{} << 5 * Minute << 0 << -1.0 << qint64(0);
        QTest::newRow("a done at now counts") << QList<qint64>{10 * Minute} << 10 * Minute << 1 << 6.0 << 10 * Minute;
    }
    void pace()
    {
        QFETCH(QList<qint64>, done);
        QFETCH(qint64, now);
        QFETCH(int, left);
        QFETCH(double, perHour);
        QFETCH(qint64, timeLeft);
        RunPace pace(0);
        for (qint64 at : done)
            pace.radioDone(at);
        const auto rate = pace.radiosPerHour(now);
        QCOMPARE(rate.has_value(), perHour >= 0);
        if (rate)
            QVERIFY2(qAbs(*rate - perHour) < 1e-6, qPrintable(QString::number(*rate)));
        const auto remaining = pace.timeLeft(left, now);
        QCOMPARE(remaining.has_value(), timeLeft >= 0);
        if (remaining)
            QVERIFY2(qAbs(*remaining - timeLeft) <= 1, qPrintable(QString::number(*remaining)));
    }

    void restartForgetsTheRunBefore()
    {
        RunPace pace(0);
        pace.radioDone(Minute);
        pace.restart(10 * Minute);
        QVERIFY(!pace.radiosPerHour(12 * Minute));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        QTest::newRow("none") << qint64(0) << "不到1分" << "<1m";
        QTest::newRow("seconds") << qint64(59999) << "不到1分" << "<1m";
        QTest::newRow("one minute") << Minute << "1分" << "1m";
        QTest::newRow("rounded") << 12 * Minute + 31000 << "13分" << "13m";
        QTest::newRow("an hour") << 60 * Minute << "1小时00分" << "1h00m";
        QTest::newRow("hours") << 125 * Minute << "2小时05分" << "2h05m";
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        QCOMPARE(DurationText(ms), zh);
        QCOMPARE(DurationEnglish(ms), en);
    }
};

QTEST_APPLESS_MAIN(TestRunPace)
#include "test_run_pace.moc"
