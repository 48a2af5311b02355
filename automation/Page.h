#pragma once
// A dialog's calls into its page. Every script's answer goes to the code that made the call, as a
// continuation given with it; the browser keeps them in issue order and delivers them one at a
// time from the event loop. Calls belong to a round: a round ends when the dialog's steps start
// over, when the user starts a new query, or when the dialog closes, and the answers of a round
// that is over are dropped. A read is answered only by the document it was sent to; a step's
// answer reaches its step whatever page shows by then (a query that loads a new page is answered,
// as null, after it).

#include "automation/Browser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace automation {

// One script's value, as JSON text.
struct Answer {
    QString json;

    // The script found nothing: a missing element, a thrown error, no value (null in any case,
    // blanks around it allowed).
    bool isNull() const;
    // The text of a string value: the first and last character dropped, escapes left standing.
    QString text() const;
};

class Page {
public:
    using Then = std::function<void(const Answer &)>;
    using ThenAll = std::function<void(const QList<Answer> &)>;
    // Told of every script issued ("script") and every answer that comes back ("completion", or
    // "dropped" for one whose round is over): what the call is for and the script or its value.
    using Listener = std::function<void(const QString &event, const QString &label, const QString &text)>;

    explicit Page(Browser &browser);
    Browser &browser() const { return m_browser; }

    // Each returns false when the browser dropped the script (it is not ready): no answer comes.
    // A step's script; label names it in the trace ("step 1").
    bool step(const QString &script, const QString &label, Then then);
    // A read of the document shown now; with Reach::Page, of whatever document answers it (a look
    // that must learn that the page went while it looked: it is then answered null).
    bool read(const QString &script, Then then, Browser::Reach reach = Browser::Reach::Document);
    // Reads issued back to back; their answers reach then together, in issue order, once the last
    // has come. Nothing is issued for an empty list.
    bool readAll(const QStringList &scripts, ThenAll then);
    // A script whose value nobody needs: a click, a listener.
    bool run(const QString &script);
    // A look at the page's state whose answer comes back whatever the round or the document (the
    // ready waits keep their own account).
    bool ask(const QString &script, Then then);

    // The round under way is over: its answers are dropped from now on.
    void endRound();
    // No answer reaches anybody any more: the dialog has closed.
    void close();
    bool isClosed() const { return m_closed; }

    // Scripts accepted so far.
    quint64 issued() const { return m_issued; }
    void setListener(Listener listener) { m_listener = std::move(listener); }

private:
    enum class Bound { Round, Always };
    bool call(const QString &script, const QString &label, Browser::Reach reach, Bound bound, Then then);

    Browser &m_browser;
    // Answers may come while this is torn down with its dialog; they hold these weakly.
    std::shared_ptr<char> m_life = std::make_shared<char>();
    std::shared_ptr<char> m_round = std::make_shared<char>();
    bool m_closed = false;
    quint64 m_issued = 0;
    Listener m_listener;
};

} // namespace automation
