#pragma once
// The one transport under every page action of the dialogs, and the rules it keeps whatever engine
// carries it: navigation asked for before the browser is ready, one answer per script in issue
// order, each to the code that made the call, a deadline for navigations, and events delivered one
// at a time, never inside another handler. An engine (Qt WebEngine in the tool, a fake in the dialog tests) derives from it and
// does only the engine's work: load, stop, run a script, and report what happened.

#include "automation/Answer.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QVariant;
class QWidget;

namespace automation {

// How a main-frame navigation ended, as far as the engine tells.
struct LoadOutcome {
    QUrl url;           // the document's address, after any redirects; the one asked for when none came
    int httpStatus = 0; // an HTTP error status (4xx, 5xx); 0 when the engine gives none (it names no success status)
    QString error;      // why it failed, in words for a log ("connection refused", "HTTP status 500",
                        // "no answer within 60 s"); empty for a load that succeeded
};

class Browser : public QObject {
    Q_OBJECT
public:
    // A box the page raises: alert(), confirm(), prompt(), or its question before it is left
    // (beforeunload).
    enum class PageBox { Alert, Confirm, Prompt, Leave };
    Q_ENUM(PageBox)

    explicit Browser(QObject *parent = nullptr);
    ~Browser() override;

    // The widget that shows the page; null for a browser without a view.
    virtual QWidget *view() = 0;

    // Ready once the engine can take scripts (the real one: once its view has been shown).
    bool isReady() const;

    // Navigation asked for before the browser is ready starts once it is ready. An empty or
    // invalid address fails like any failed navigation: navigationCompleted(false), later.
    void navigate(const QString &address);

    // What a call wants done with its script's answer.
    using Then = std::function<void(const Answer &answer)>;
    // Who can answer a script: any document the page shows by the time it is answered (a step whose
    // own query loads a new page is answered, as null, after that page), or only the document it was
    // sent to (a read).
    enum class Reach { Page, Document };

    // Runs the script in the page's top document without waiting for it. Every answer goes to then
    // (when given), exactly once, in issue order with every other: from the event loop, never
    // inside another handler, and never after the browser is gone.
    // - A read (Reach::Document) always ends: with its document's value, or as gone
    //   (Answer::isGone) once that document has been replaced or its renderer has died, or when
    //   there was no page to send it to (the browser is not ready; evaluate then returns false and
    //   the answer still comes, later).
    // - A step or a look (Reach::Page) is answered by whatever document answers it, null when the
    //   renderer died; one the browser refuses (not ready) is dropped: evaluate returns false and no
    //   answer comes.
    bool evaluate(const QString &script, Then then = {}, Reach reach = Reach::Page);

    // Runs the script now, after the scripts already issued, and waits for its value (JSON text as
    // above) up to timeoutMs: nothing when it did not answer in time, the browser is not ready or
    // its renderer is gone (a late answer is dropped). Meant for a handler that must know the
    // page's state before it goes on (a grid page that has turned). While it waits no user input
    // is handled and events are held back until the calling handler has returned; the answers of
    // the scripts issued before it keep their order and go out afterwards.
    std::optional<QString> evaluateBlocking(const QString &script, int timeoutMs);
    // Told of each blocking evaluation as it returns, with its script and what it answered (none:
    // no answer in time), so that the trace shows what such a look saw. Called within
    // evaluateBlocking, not as an event: it must only take note.
    using Looked = std::function<void(const QString &script, const std::optional<QString> &json)>;
    void setLookListener(Looked listener);

    // A main-frame navigation (the page's own ones included) that has not completed within ms of
    // its start counts as failed: the load is stopped and navigationCompleted(false) follows once,
    // never a second completion for that load. 0 means no deadline.
    void setNavigationDeadline(int ms);
    int navigationDeadline() const;

    // How the navigation whose navigationCompleted is being (or was last) delivered ended.
    LoadOutcome lastLoad() const;

    // On: the page's boxes are never shown; each is answered at once as OK answers it (a prompt is
    // cancelled: it gets no text, the page leaves when it asks) and reported by pageBox. Off (the
    // default): the engine shows them to the user, and they are not reported.
    void setAnswerPageBoxes(bool answer);
    bool answersPageBoxes() const;

signals:
    void ready();
    // Every navigation of the main frame, the page's own ones included.
    void navigationCompleted(bool success);
    // A new document starts loading; a script issued from a handler of this runs in it.
    void contentLoading();
    // Text posted by any page in the view with window.chrome.webview.postMessage.
    void webMessageReceived(const QString &text);
    // A box the page raised and that was answered at once (setAnswerPageBoxes), with its text.
    void pageBox(automation::Browser::PageBox kind, const QString &text);

protected:
    // ---- The engine's work, asked for by the core -------------------------------------------
    virtual void startLoad(const QUrl &url) = 0;
    virtual void stopLoad() = 0;
    // Sends the script to the page. Its value comes back through answered() with the same
    // request number, later or within the call, or never when its document went away.
    virtual void runScript(const QString &script, quint64 request) = 0;
    // The same for a blocking evaluation's script (by default the same way).
    virtual void runBlocking(const QString &script, quint64 request) { runScript(script, request); }
    // Lets the engine work on this thread, user input held back, until over() or timeoutMs.
    virtual void runUntil(const std::function<bool()> &over, int timeoutMs);

    // ---- What the engine reports ------------------------------------------------------------
    // Scripts can run from now on (false: no more, the page is gone). The first time, a
    // navigation asked for earlier starts and ready() is emitted.
    void setEngineReady(bool ready);
    // A script's value, as the engine hands it over (written as JSON.stringify writes it), or
    // already as JSON text.
    void answered(quint64 request, const QVariant &value);
    void answeredJson(quint64 request, const QString &json);
    // Scripts issued before request that are still unanswered went to a document that is gone:
    // they complete with null.
    void lostBefore(quint64 request);
    // The renderer died: every waiting script completes with null, and so does every script
    // issued until a load starts a renderer again.
    void rendererGone();
    // A request number that no script waits for (a probe of the engine's own).
    quint64 requestAside();
    int scriptsWaiting() const;
    // A load of the main frame starts (url: what it loads, when the engine knows) or ends.
    void loadStarted(const QUrl &url = QUrl());
    void loadFinished(bool success, const LoadOutcome &outcome = {});
    // A new document of the main frame exists (a script issued from a contentLoading handler runs
    // in it). documentReplaced says only that the old one is gone, for an engine that reports no
    // document of its own.
    void documentCreated();
    void documentReplaced();
    void messagePosted(const QString &text);
    // The page raises a box (the engine waits for its answer): true when it is to be answered at
    // once without showing it (then it is reported), false when the engine shows it.
    bool pageBoxRaised(PageBox kind, const QString &text);
    // Delivers what is waiting now, unless a delivery or a blocking evaluation is under way (then
    // it goes out when that is over). The core posts its own delivery; an engine without an
    // event loop of its own may call this.
    void deliverNow();

private:
    struct Core;
    std::unique_ptr<Core> d;
};

// "alert", "confirm", "prompt", "leave": for reports and the trace.
QString pageBoxName(Browser::PageBox kind);

} // namespace automation
