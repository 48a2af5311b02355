#include "automation/StepTimer.h"

#include <algorithm>
#include <limits>

namespace automation {

StepTimer::StepTimer(int interval, QObject *parent)
    : QObject(parent), m_interval(std::max(0, interval))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StepTimer::tick);
}

void StepTimer::setInterval(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_interval)
        return;
    m_interval = ms;
    update();
}

void StepTimer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    update();
}

void StepTimer::fire()
{
    if (m_timer.isActive())
        m_timer.start();
    tick();
}

void StepTimer::tick()
{
    ++m_ticks;
    emit timeout();
}

void StepTimer::update()
{
    // The filling steps expect a tick no faster than about every 16 ms; ticking every millisecond
    // would repeat each step (a page query among them) many times over.
    constexpr int kResolutionMs = 16;
    if (m_enabled && m_interval > 0)
        m_timer.start(std::max(m_interval, kResolutionMs));
    else
        m_timer.stop();
}

int scaledInterval(int interval, int factor)
{
    const qint64 product = qint64(interval) * qint64(factor);
    return int(std::clamp<qint64>(product, 0, std::numeric_limits<int>::max()));
}

} // namespace automation
