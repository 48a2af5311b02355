#pragma once
// A dialog's calls into its page. Every script's answer goes to the code that made the call, as a
// continuation given with it; the browser keeps them in issue order and delivers them one at a
// time from the event loop. Every read carries the name of what it reads, and a batch of reads
// answers as one set of answers by those names. Every read ends: with its value, or as gone
// when its document went first, so nobody keeps account of what is still out.
//
// Calls belong to a round: a round ends when the dialog's steps start over, when the user starts
// a new query, or when the dialog closes, and the answers of a round that is over are dropped. A
// read is answered only by the document it was sent to; a step's answer reaches its step whatever
// page shows by then (a query that loads a new page is answered, as null, after it).

#include "automation/Answer.h"
#include "automation/Browser.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace automation {

// One read: what it reads (a key, a page item, "row 12") and its script.
struct Read {
    QString name;
    QString script;
};
using Reads = QList<Read>;

// The answers of a batch of reads, by the names of the reads.
class Answers {
public:
    // The answer of the read of that name; a name the batch did not read is a programming error.
    const Answer &operator[](const QString &name) const;
    bool contains(const QString &name) const { return m_byName.contains(name); }
    // The reads' names, in the order they were issued.
    const QStringList &names() const { return m_names; }
    // Some read's document went before it answered: the batch is no reading of one page.
    bool anyGone() const;

private:
    friend class Page;
    QHash<QString, Answer> m_byName;
    QStringList m_names;
};

// A call whose answer is still to come. Pending until its answer has been handed over, its round
// has ended or the page has closed; a default one is never pending.
class Request {
public:
    bool isPending() const { return m_state && !m_state->settled && !m_round.expired(); }

private:
    friend class Page;
    struct State {
        bool settled = false;
    };
    std::shared_ptr<State> m_state;
    std::weak_ptr<char> m_round;
};

class Page {
public:
    using Then = std::function<void(const Answer &)>;
    using ThenAll = std::function<void(const Answers &)>;
    // Told of every script issued ("script") and every answer that comes back ("completion",
    // "gone" for a read whose document went first, "dropped" for one whose round is over): what
    // the call is ("fill declNo", "read RegCode", "click", "poll") and the script or its value.
    using Listener = std::function<void(const QString &event, const QString &label, const QString &text)>;

    explicit Page(Browser &browser);
    Browser &browser() const { return m_browser; }

    // A step's script, named as the step is. False when the browser dropped it (it is not ready):
    // no answer comes.
    bool step(const QString &script, const QString &name, Then then);
    // A read of the document shown now. It always ends: with the value, or as gone. With
    // Reach::Page it is answered by whatever document answers it (a look that must learn of the
    // page shown by then, not of the one it was sent to).
    Request read(const QString &name, const QString &script, Then then, Browser::Reach reach = Browser::Reach::Document);
    // Reads issued back to back, each by its own name (names differ within a batch); their answers
    // reach then together, by name, once the last has come. For an empty list then runs at once.
    Request readAll(const Reads &reads, ThenAll then);
    // A script whose value nobody needs: a click, a listener.
    bool run(const QString &script);
    // A look at the page's state whose answer comes back whatever the round or the document (the
    // ready waits keep their own account). False when the browser dropped it: no answer comes.
    bool ask(const QString &script, Then then);

    // The round under way is over: its answers are dropped from now on.
    void endRound();
    // No answer reaches anybody any more: the dialog has closed.
    void close();
    bool isClosed() const { return m_closed; }

    // Scripts sent to the page so far.
    quint64 issued() const { return m_issued; }
    void setListener(Listener listener) { m_listener = std::move(listener); }

private:
    enum class Bound { Round, Always };
    bool call(const QString &script, const QString &label, Browser::Reach reach, Bound bound, Then then);
    Request request() const;

    Browser &m_browser;
    // Answers may come while this is torn down with its dialog; they hold these weakly.
    std::shared_ptr<char> m_life = std::make_shared<char>();
    std::shared_ptr<char> m_round = std::make_shared<char>();
    bool m_closed = false;
    quint64 m_issued = 0;
    Listener m_listener;
};

} // namespace automation
