#pragma once
// Runs the event loop until done() holds or the time is up, looking every 20 ms; whether it holds.
// (QTest::qWaitFor hands Qt WebEngine's busy event queue whole time slices and is much slower here.)

#include <QEventLoop>
#include <QTimer>

#include <functional>

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 15000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}
