#include "automation/StepRunner.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace automation {

namespace {
// Ready waits ask the page no more often than this: a look is one small script, and every wait
// ends a poll's length after the page is ready, at the most.
constexpr int kReadyPollMs = 10;
// What a step needs is looked for again after this.
constexpr int kNeedsPollMs = 100;
} // namespace

StepRunner::StepRunner(Page &page, Pace pace, const QString &timerName, int designedInterval, QObject *parent)
    : QObject(parent), m_page(page), m_pace(pace), m_timer(new StepTimer(designedInterval, this))
{
    setObjectName(QStringLiteral("Steps"));
    m_timer->setObjectName(timerName);
    connect(m_timer, &StepTimer::timeout, this, &StepRunner::onTimer);
}

void StepRunner::setSteps(QList<Step> steps)
{
    m_steps = std::move(steps);
    beginRoundAt(0);
}

void StepRunner::setCounter(const QString &stepName) { beginRoundAt(valueOf(stepName)); }

void StepRunner::startOver(const QString &stepName) { startOverAt(valueOf(stepName)); }

QString StepRunner::currentName() const
{
    const Step *step = current();
    return step ? step->name : QString();
}

void StepRunner::beginRoundAt(int value)
{
    m_page.endRound();
    m_counter = value;
    m_ranOnce.clear();
    m_needsMet = -1;
    m_needsGaveUp = false;
}

void StepRunner::setNeedsWait(int limitMs, std::function<qint64()> clock, std::function<void(const Step &)> missing)
{
    m_needsLimitMs = limitMs;
    m_clock = std::move(clock);
    m_needsMissing = std::move(missing);
    if (m_clock)
        m_loadedAt = m_clock();
}

int StepRunner::scaled(int ms) const { return scaledInterval(ms, m_pace.delayFactor); }

const Step *StepRunner::current() const
{
    return m_counter >= 0 && m_counter < m_steps.size() ? &m_steps.at(m_counter) : nullptr;
}

int StepRunner::valueOf(const QString &stepName) const
{
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).name == stepName)
            return i;
    }
    return int(m_steps.size());
}

bool StepRunner::hasPassed(const QString &stepName) const
{
    // A name no step has is never passed, wherever the counter stands.
    const int value = valueOf(stepName);
    return value < int(m_steps.size()) && m_counter > value;
}

void StepRunner::onTimer()
{
    if (m_handler)
        m_handler([this] { tick(); });
    else
        tick();
}

void StepRunner::tick()
{
    if (m_closed)
        return;
    if (m_holdWhileLoading && m_loading) {
        m_held = true;
        return;
    }
    m_held = false;
    const Step *step = current();
    if (step && step->trigger == Step::Trigger::Tick)
        run(m_counter);
}

void StepRunner::navigated()
{
    m_loading = false;
    if (m_closed)
        return;
    // A new document: what a step needs is looked for in it, within the limit from now.
    m_needsMet = -1;
    if (m_clock)
        m_loadedAt = m_clock();
    const Step *step = current();
    if (!step)
        return;
    if (step->trigger == Step::Trigger::Navigation) {
        run(m_counter);
        return;
    }
    if (!step->wait.ready.isEmpty())
        tickWhenReady(m_timer, step->wait.ready);
    if (m_held && m_timer->isTicking()) {
        // A step fell due while the page was loading; it runs now that the page is complete.
        m_held = false;
        m_timer->fire();
    }
}

void StepRunner::startOverAt(int value)
{
    beginRoundAt(value);
    const Step *step = current();
    if (!m_closed && step && step->trigger == Step::Trigger::Navigation)
        run(m_counter);
}

void StepRunner::run(int index)
{
    const Step &step = m_steps.at(index);
    if (step.once && m_ranOnce.contains(index))
        return;
    if (!step.needs.isEmpty() && m_needsMet != index) {
        if (!m_needsGaveUp)
            lookForNeeds(index);
        return;
    }
    const Step *next = index + 1 < m_steps.size() ? &m_steps.at(index + 1) : nullptr;
    if (step.last) {
        m_timer->setEnabled(false);
    } else if (next && next->wait.interval != Wait::Interval::Keep) {
        m_timer->setInterval(next->wait.interval == Wait::Interval::Scaled ? scaled(next->wait.ms) : next->wait.ms);
    }
    if (step.before)
        step.before();
    // A once step has run when its script was taken (a dropped one is never answered: it may go again).
    bool taken = true;
    if (step.script) {
        // The step as it stands now: a later table (a new round) does not change what this answer does.
        taken = m_page.step(step.script(), step.name,
                            [this, index, answered = step.answered, name = step.name](const Answer &answer) {
                                m_counter = std::max(m_counter, index + 1);
                                if (answered)
                                    answered(answer);
                                if (m_onAnswered)
                                    m_onAnswered(name);
                            });
    }
    if (step.once && taken)
        m_ranOnce.append(index);
    if (step.after)
        step.after();
    if (next && !step.last && !next->wait.ready.isEmpty())
        tickWhenReady(m_timer, next->wait.ready);
}

void StepRunner::lookForNeeds(int index)
{
    if (m_needsAsking || m_closed)
        return;
    if (!m_needsPoll) {
        m_needsPoll = new QTimer(this);
        m_needsPoll->setSingleShot(true);
        m_needsPoll->setInterval(kNeedsPollMs);
        connect(m_needsPoll, &QTimer::timeout, this, [this] {
            if (const Step *step = current(); step && !step->needs.isEmpty() && m_needsMet != m_counter)
                lookForNeeds(m_counter);
        });
    }
    m_needsPoll->stop();
    // A look the browser dropped (not ready) is never answered: the poll asks again.
    m_needsAsking = m_page.ask(m_steps.at(index).needs, [this, index](const Answer &answer) {
        m_needsAsking = false;
        if (m_closed || m_counter != index || m_needsMet == index)
            return;
        if (answer.json == QLatin1String("true")) {
            m_needsMet = index;
            run(index);
            return;
        }
        if (m_clock && m_needsLimitMs > 0 && m_clock() - m_loadedAt >= m_needsLimitMs) {
            const Step step = m_steps.at(index);
            m_needsGaveUp = true; // for this round: a later tick or load runs nothing
            stop();
            if (m_needsMissing)
                m_needsMissing(step);
            return;
        }
        m_needsPoll->start();
    });
    if (!m_needsAsking)
        m_needsPoll->start();
}

void StepRunner::stop()
{
    m_timer->setEnabled(false);
    m_held = false;
}

void StepRunner::close()
{
    m_closed = true;
    m_timer->setEnabled(false);
    m_readyWaits.clear();
    if (m_readyPoll)
        m_readyPoll->stop();
    if (m_needsPoll)
        m_needsPoll->stop();
}

void StepRunner::tickWhenReady(StepTimer *timer, const QString &probe)
{
    if (!m_pace.readyWaits || m_closed)
        return;
    m_readyWaits.erase(std::remove_if(m_readyWaits.begin(), m_readyWaits.end(),
                                      [timer](const ReadyWait &w) { return w.timer == timer; }),
                       m_readyWaits.end());
    m_readyWaits.append({timer, probe, timer->ticks(), false});
    if (!m_readyPoll) {
        m_readyPoll = new QTimer(this);
        m_readyPoll->setInterval(kReadyPollMs);
        connect(m_readyPoll, &QTimer::timeout, this, &StepRunner::pollReadyWaits);
    }
    if (!m_readyPoll->isActive()) {
        m_readyPoll->start();
        pollReadyWaits(); // the first look at once; the next ones at the poll interval
    }
}

void StepRunner::pollReadyWaits()
{
    // A wait is over when its timer has ticked (by itself or because the page was ready) or stopped.
    m_readyWaits.erase(std::remove_if(m_readyWaits.begin(), m_readyWaits.end(),
                                      [](const ReadyWait &w) {
                                          return !w.timer || !w.timer->isTicking() || w.timer->ticks() != w.armedAt;
                                      }),
                       m_readyWaits.end());
    if (m_readyWaits.isEmpty() || m_closed) {
        m_readyPoll->stop();
        return;
    }
    for (ReadyWait &wait : m_readyWaits) {
        if (wait.asking)
            continue;
        QPointer<StepTimer> timer = wait.timer;
        const quint64 armedAt = wait.armedAt;
        // A look the browser dropped is never answered: the next poll asks again.
        wait.asking = m_page.ask(wait.probe, [this, timer, armedAt](const Answer &answer) {
            const auto it = std::find_if(m_readyWaits.begin(), m_readyWaits.end(), [&](const ReadyWait &w) {
                return w.timer == timer && w.armedAt == armedAt;
            });
            if (it == m_readyWaits.end())
                return;
            it->asking = false;
            if (answer.json != QLatin1String("true") || !timer || !timer->isTicking() || timer->ticks() != armedAt)
                return;
            m_readyWaits.erase(it);
            timer->fire();
        });
    }
}

} // namespace automation
