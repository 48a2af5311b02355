#include "automation/Platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace automation::platform {

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    // Qt WebEngine does its browser-side work (network requests, messages to the page) on this
    // thread, so a real sleep would stop the page as well. The loop runs that work while user
    // input waits until the pause is over.
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace automation::platform

namespace automation::platform {

qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace automation::platform
