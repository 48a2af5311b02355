#include "automation/AnswerWatch.h"

#include <algorithm>

namespace automation {

AnswerWatch::AnswerWatch(const QString &shownBefore, int unchangedMs, int apartMs)
    : m_before(shownBefore), m_unchangedMs(std::max(unchangedMs, 0)), m_settling(apartMs)
{
}

AnswerWatch::Verdict AnswerWatch::look(const Look &look, qint64 now)
{
    if (look.covered || look.coveredMeanwhile) {
        // What shows between two covers is not the answer yet: the looks start over.
        m_wasCovered = true;
        m_settling.reset();
        m_sameSince.reset();
        m_lastShown.reset();
        return {false, true, m_settling.apartMs()};
    }
    const bool changed = !m_lastShown || *m_lastShown != look.shown;
    m_lastShown = look.shown;
    // Once covered, a look counts only when a second one about 100 ms later agrees with it.
    const bool settled = m_settling.settledWith(look.shown, now);
    if (m_wasCovered && !settled)
        return {false, false, std::max(m_settling.nextLookInMs(now), 1)};
    if (look.shown != m_before)
        return {true, false, 0};
    // Just what stood before: the answer only once it has stood for the designed wait.
    if (changed || !m_sameSince)
        m_sameSince = now;
    const qint64 stood = now - *m_sameSince;
    if (stood >= m_unchangedMs)
        return {true, false, 0};
    return {false, false, int(std::max<qint64>(m_unchangedMs - stood, 1))};
}

} // namespace automation
