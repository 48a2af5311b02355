#pragma once
// Keeps a dialog's steps in order although completions carry no mark of their script.
// Each accepted script is noted with the step that issued it; since completions come in issue
// order, the front note names the step a completion belongs to. A completion raises the counter
// to at most one past its own step, so a step issued twice never carries the counter past the
// next step, and the counter never goes back by itself.

#include <QList>
#include <optional>

namespace automation {

class Browser;

class StepCounter {
public:
    explicit StepCounter(Browser &browser) : m_browser(browser) {}

    int value() const;
    void set(int value);

    // Issue a script for the step the counter names now.
    void runStep(const QString &script);
    // Issue a script that no step waits for (reads, page turns, listeners).
    void runOther(const QString &script);

    // Call once for every completion, in the completion handler. Returns the step whose script
    // completed, or nothing for other scripts.
    std::optional<int> takeCompleted();
    // takeCompleted() plus the advance: the counter becomes at least that step + 1.
    std::optional<int> advanceOnCompletion();

    int outstanding() const { return m_issued.size(); }

private:
    void run(const QString &script, std::optional<int> step);

    Browser &m_browser;
    QList<std::optional<int>> m_issued;
};

} // namespace automation
