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
    // Issue a script that no step waits for (reads, page turns, listeners); kind is the caller's
    // own mark for it, handed back with its completion.
    void runOther(const QString &script, int kind = 0);

    // Call once for every completion, in the completion handler. Returns the step whose script
    // completed, or nothing for other scripts (whose kind then goes to *kind).
    std::optional<int> takeCompleted(int *kind = nullptr);
    // takeCompleted() plus the advance: the counter becomes at least that step + 1.
    std::optional<int> advanceOnCompletion(int *kind = nullptr);

    int outstanding() const { return m_issued.size(); }

private:
    struct Note {
        std::optional<int> step;
        int kind = 0;
    };
    void run(const QString &script, Note note);

    Browser &m_browser;
    QList<Note> m_issued;
};

} // namespace automation
