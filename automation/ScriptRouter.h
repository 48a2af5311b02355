#pragma once
// Ties every completion to the script that asked for it, although completions carry no mark of
// their script: each accepted script is noted with what it is for, and since completions come in
// issue order, the front note names the completion. The dialog says per script whether it is a
// filling step, a read of one of its kinds, a click whose result is ignored, or a poll of the
// page's state; steps, reads and polls can then never be taken for one another.
//
// The step counter is kept here, where completions arrive. Only a step's completion moves it, and
// only to one past that step: a step issued twice never carries the counter past the next step,
// and the counter never goes back by itself. Steps that start over (setCounter) leave the earlier
// round's completions without effect on the counter.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace automation {

class Browser;

enum class ScriptPurpose { Step, Read, Click, Poll };

struct Completion {
    ScriptPurpose purpose = ScriptPurpose::Click;
    int step = 0;  // Step: the counter value that issued it
    int kind = 0;  // Read: the dialog's own kind of read
    QString json;  // the script's value as JSON text

    bool isStep(int value) const { return purpose == ScriptPurpose::Step && step == value; }
    bool isRead(int readKind) const { return purpose == ScriptPurpose::Read && kind == readKind; }
    // The script found nothing: a missing element, a thrown error, no value (null in any case,
    // blanks around it allowed).
    bool isNull() const;
};

class ScriptRouter {
public:
    using PollAnswer = std::function<void(const QString &json)>;

    explicit ScriptRouter(Browser &browser) : m_browser(browser) {}
    Browser &browser() const { return m_browser; }

    int counter() const;
    // Sets the counter and starts a new round of steps.
    void setCounter(int value);

    // Each returns false when the browser dropped the script (not ready): it never completes.
    bool runStep(const QString &script);
    bool runRead(const QString &script, int kind);
    bool runClick(const QString &script);
    // The answer goes to the callback only, never to the dialog.
    bool runPoll(const QString &script, PollAnswer answer);

    // Call once for every completion, before any dialog code looks at it. Moves the counter for a
    // step, hands a poll's answer to its callback (and returns nothing), otherwise returns the
    // completion with what its script was for.
    std::optional<Completion> take(const QString &json);

    int outstanding() const { return int(m_notes.size()); }
    // Scripts accepted so far.
    quint64 issued() const { return m_issued; }
    // Called with every script accepted ("script") and every completion taken ("completion"):
    // what the script is for, and the script's text or the completion's JSON.
    using Listener = std::function<void(const QString &event, const QString &purpose, const QString &text)>;
    void setListener(Listener listener) { m_listener = std::move(listener); }
    static QString describe(ScriptPurpose purpose, int stepOrKind);
    // Outstanding scripts of one purpose (and, for reads, of one kind; -1: any kind).
    int outstanding(ScriptPurpose purpose, int kind = -1) const;

private:
    struct Note {
        ScriptPurpose purpose;
        int step = 0;
        int kind = 0;
        quint64 round = 0;
        PollAnswer answer;
    };
    bool run(const QString &script, Note note);

    Browser &m_browser;
    QList<Note> m_notes;
    int m_counter = 0;
    quint64 m_round = 0;
    quint64 m_issued = 0;
    Listener m_listener;
};

} // namespace automation
