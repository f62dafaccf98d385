#include "link/delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace xiema {

void Delay(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The default coarse timer ends a 2000 ms wait about 100 ms late.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::AllEvents);
}

} // namespace xiema
