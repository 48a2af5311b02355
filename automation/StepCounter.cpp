#include "automation/StepCounter.h"

#include "automation/Browser.h"

#include <algorithm>
#include <limits>

namespace automation {

int StepCounter::value() const { return m_browser.tag(); }

void StepCounter::set(int value) { m_browser.setTag(value); }

void StepCounter::runStep(const QString &script) { run(script, value()); }

void StepCounter::runOther(const QString &script) { run(script, std::nullopt); }

void StepCounter::run(const QString &script, std::optional<int> step)
{
    // A dropped script never completes, so it must not take a place in the queue of notes.
    if (m_browser.executeScript(script))
        m_issued.append(step);
}

std::optional<int> StepCounter::takeCompleted()
{
    if (m_issued.isEmpty())
        return std::nullopt;
    return m_issued.takeFirst();
}

std::optional<int> StepCounter::advanceOnCompletion()
{
    const std::optional<int> step = takeCompleted();
    if (step && *step < std::numeric_limits<int>::max())
        set(std::max(value(), *step + 1));
    return step;
}

} // namespace automation
