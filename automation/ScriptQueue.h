#pragma once
// Keeps script completions exactly once and in issue order over an engine that may answer late,
// out of order across documents, or never. Every call into the page carries a request number that
// grows with each call; answers are released in issue order. Which unanswered scripts are lost is
// the engine's knowledge (a renderer answers in the order it received, so an answer proves older
// unanswered requests lost): it says so with loseBefore. A late answer to a lost script is ignored.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace automation {

class ScriptQueue {
public:
    // A script sent to the page; returns the request number its answer will carry.
    quint64 issue();
    // A script that cannot reach a page (its renderer is gone): it completes with json once the
    // scripts before it have.
    void issueCompleted(const QString &json = QStringLiteral("null"));
    // A request number for a call whose answer completes no script.
    quint64 aside();

    // The page's answer to request; json is the completion value.
    void answer(quint64 request, const QString &json);
    // Every script issued before request and still waiting completes with null.
    void loseBefore(quint64 request);
    // Every script still waiting completes with null.
    void abandonAll();

    // The next completion in issue order, when it is known; removes it.
    std::optional<QString> takeCompleted();

    // Scripts still waiting for the page.
    int waiting() const;

private:
    struct Entry {
        quint64 request = 0;
        bool done = false;
        QString json;
    };
    std::deque<Entry> m_entries;
    quint64 m_next = 1;
};

} // namespace automation
