#pragma once
// Keeps script completions exactly once and in issue order over an engine that may answer late,
// out of order across documents, or never. Every call into the page carries a request number
// that grows with each call. The page's renderer answers its requests in the order it received
// them, so an answer to request r proves that every older request still unanswered was lost with
// its document (it went to a renderer that was swapped out or died): such scripts complete with
// null at once. A late answer to one of them is ignored. A request of our own (a probe, a blocking
// evaluation) is numbered in the same sequence but no script waits for it; its answer flushes the
// older ones like any other.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace automation {

class WebEngineScriptQueue {
public:
    // A script sent to the page; returns the request number its answer will carry.
    quint64 issue();
    // A script that cannot reach a page (its renderer is gone): it completes with json once the
    // scripts before it have.
    void issueCompleted(const QString &json = QStringLiteral("null"));
    // A request number for a probe, or nothing when no script waits for an answer.
    std::optional<quint64> probe();
    // A request number for a call of our own whose answer completes no script.
    quint64 aside();

    // The page's answer to request; json is the completion value.
    void answer(quint64 request, const QString &json);
    // Every script still waiting completes with null (the renderer died).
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
