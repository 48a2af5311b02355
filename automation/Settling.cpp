#include "automation/Settling.h"

#include <algorithm>

namespace automation {

bool Settling::settledWith(const QString &look, qint64 now)
{
    if (!m_first || m_first->seen != look) {
        m_first = Look{look, now};
        return false;
    }
    return now - m_first->at >= m_apartMs - slackMs();
}

int Settling::nextLookInMs(qint64 now) const
{
    if (!m_first)
        return 0;
    return int(std::clamp<qint64>(m_first->at + m_apartMs - now, 0, m_apartMs));
}

} // namespace automation
