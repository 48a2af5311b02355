#include "automation/StepCounter.h"

#include "automation/Browser.h"

#include <algorithm>
#include <limits>

namespace automation {

int StepCounter::value() const { return m_browser.tag(); }

void StepCounter::set(int value) { m_browser.setTag(value); }

void StepCounter::runStep(const QString &script) { run(script, {value(), 0}); }

void StepCounter::runOther(const QString &script, int kind) { run(script, {std::nullopt, kind}); }

void StepCounter::run(const QString &script, Note note)
{
    // A dropped script never completes, so it must not take a place in the queue of notes.
    if (m_browser.executeScript(script))
        m_issued.append(note);
}

std::optional<int> StepCounter::takeCompleted(int *kind)
{
    const Note note = m_issued.isEmpty() ? Note{} : m_issued.takeFirst();
    if (kind)
        *kind = note.kind;
    return note.step;
}

std::optional<int> StepCounter::advanceOnCompletion(int *kind)
{
    const std::optional<int> step = takeCompleted(kind);
    if (step && *step < std::numeric_limits<int>::max())
        set(std::max(value(), *step + 1));
    return step;
}

} // namespace automation
