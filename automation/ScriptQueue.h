#pragma once
// Keeps script answers exactly once and in issue order over an engine that may answer late, out of
// order across documents, or never. Every call into the page carries a request number that grows
// with each call; answers are released in issue order, each with the call it answers. Which
// unanswered scripts are lost is the engine's knowledge (a renderer answers in the order it
// received, so an answer proves older unanswered requests lost): it says so with loseBefore. A
// late answer to a lost script is ignored.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>

namespace automation {

// What a call wants done with its script's value (JSON text).
struct ScriptCall {
    std::function<void(const QString &json, bool documentGone)> answer;
    // Only the document it was sent to can answer it: once that document has been replaced, its
    // answer (the loss of the old document) is no value and is dropped.
    bool documentBound = false;
};

class ScriptQueue {
public:
    // A script sent to the page; returns the request number its answer will carry.
    quint64 issue(ScriptCall call = {});
    // A script that cannot reach a page (no page yet, or its renderer is gone): it is answered with
    // null once the scripts before it have been; a document-bound one as gone.
    void issueCompleted(ScriptCall call = {});
    // A request number for a call whose answer completes no script.
    quint64 aside();

    // The page's answer to request; json is the value.
    void answer(quint64 request, const QString &json);
    // Every script issued before request and still waiting is answered with null.
    void loseBefore(quint64 request);
    // Every script still waiting is answered with null.
    void abandonAll();
    // The page's document has been replaced: what the old one did not answer yet it never will.
    void replaceDocument() { ++m_document; }

    struct Answered {
        QString json;
        ScriptCall call;
        bool documentGone = false; // a document-bound call answered after its document was replaced
    };
    // The next answer in issue order, when it is known; removes it.
    std::optional<Answered> takeAnswered();

    // Scripts still waiting for the page.
    int waiting() const;

private:
    struct Entry {
        quint64 request = 0;
        bool done = false;
        QString json;
        ScriptCall call;
        quint64 document = 0; // the document it was sent to
        bool documentGone = false;
    };
    void settle(Entry &entry, const QString &json);
    std::deque<Entry> m_entries;
    quint64 m_next = 1;
    quint64 m_document = 0;
};

} // namespace automation
