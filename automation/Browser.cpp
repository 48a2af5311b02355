#include "automation/Browser.h"

#include "automation/ScriptValue.h"
#include "automation/ScriptQueue.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <vector>

namespace automation {

namespace {

// An engine may drop a load of an address it cannot parse without any event, so such an address
// is caught here: it needs a scheme, and the web schemes need a host.
bool isNavigable(const QString &address)
{
    if (address.trimmed().isEmpty())
        return false;
    const QUrl url(address);
    if (!url.isValid() || url.isRelative())
        return false;
    static const QStringList hostSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                            QStringLiteral("ws"), QStringLiteral("wss")};
    return !hostSchemes.contains(url.scheme().toLower()) || !url.host().isEmpty();
}

} // namespace

struct Browser::Core {
    Browser *q = nullptr;
    bool ready = false;
    bool everReady = false;
    bool rendererGone = false;
    std::optional<QString> pendingNavigation;
    ScriptQueue queue;

    // Events wait here and go out from a posted event of their own: never inside the engine's
    // callbacks (where a nested event loop would not run the engine's work), and never while a
    // handler of an earlier one still runs (events do not overlap, even when a handler pauses).
    std::deque<std::function<void()>> outbox;
    bool deliveryPosted = false;
    bool delivering = false;

    // Blocking evaluations under way (they may nest): events wait in the outbox until the last
    // one is over.
    struct Wait {
        quint64 request = 0;
        bool over = false;
        std::optional<QString> json;
    };
    std::vector<Wait *> waits;
    // The event loops of the waits; each looks again whether its wait is over when woken.
    std::vector<QEventLoop *> loops;
    void wake()
    {
        for (QEventLoop *loop : loops)
            loop->quit();
    }

    // The main frame's load under way: the engine reports one end for each start, and a load
    // asked for while one is under way joins it (no start of its own). A load past the deadline
    // has been reported failed already; its end, when it comes, is not reported again.
    int navigationDeadline = 0;
    QTimer deadline;
    bool loadOpen = false;
    bool loadTimedOut = false;
    QUrl requested;        // the address last asked for
    LoadOutcome lastLoad;  // of the completion being delivered
    void complete(bool success, const LoadOutcome &outcome);

    bool answerPageBoxes = false;
    Looked lookListener;

    // Handlers may delete the browser while it delivers.
    std::shared_ptr<char> life = std::make_shared<char>();

    void post(std::function<void()> event);
    void scheduleDelivery();
    void deliver();
    void collectAnswers();
    void startNavigation(const QString &address);
    void startClock();
    void onDeadline();
};

void Browser::Core::post(std::function<void()> event)
{
    outbox.push_back(std::move(event));
    scheduleDelivery();
}

void Browser::Core::scheduleDelivery()
{
    if (deliveryPosted || outbox.empty())
        return;
    deliveryPosted = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            deliveryPosted = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void Browser::Core::deliver()
{
    if (delivering)
        return; // the running delivery takes what came meanwhile
    if (!waits.empty())
        return; // the blocking evaluation schedules it again when it is over
    delivering = true;
    // A handler may issue scripts, pause, open a dialog or delete the browser.
    QPointer<Browser> self(q);
    std::weak_ptr<char> alive = life;
    while (!outbox.empty()) {
        const std::function<void()> event = std::move(outbox.front());
        outbox.pop_front();
        event();
        if (!self || alive.expired())
            return;
    }
    delivering = false;
}

void Browser::Core::collectAnswers()
{
    while (auto answered = queue.takeAnswered()) {
        ScriptCall &call = answered->call;
        if (!call.answer)
            continue;
        // The document it was sent to is gone: what came back is its loss, not a value, and the
        // read says so.
        post([answer = std::move(call.answer), json = std::move(answered->json), gone = answered->documentGone] {
            answer(json, gone);
        });
    }
}

void Browser::Core::complete(bool success, const LoadOutcome &outcome)
{
    post([this, success, outcome] {
        lastLoad = outcome;
        emit q->navigationCompleted(success);
    });
}

void Browser::Core::startNavigation(const QString &address)
{
    requested = QUrl(address);
    if (!isNavigable(address)) {
        // Fails like a navigation the engine refused: later, never within the call.
        complete(false, {requested, 0, address.trimmed().isEmpty() ? QStringLiteral("no address")
                                                                    : QStringLiteral("not a valid address")});
        return;
    }
    q->startLoad(QUrl(address));
    if (loadOpen)
        startClock(); // it joins the load under way, whose start has been reported already
}

// The clock runs from the load's reported start (or from the request that joined it), so a load
// asked for before the browser was ready is timed from when it really starts.
void Browser::Core::startClock()
{
    if (navigationDeadline > 0 && !loadTimedOut)
        deadline.start(navigationDeadline);
    else
        deadline.stop();
}

// The engine reports the stop later (never before a following load starts); that end is the
// timed-out load's and is not reported again.
void Browser::Core::onDeadline()
{
    if (!loadOpen || loadTimedOut)
        return;
    loadTimedOut = true;
    q->stopLoad();
    const QString limit = navigationDeadline % 1000 == 0 ? QStringLiteral("%1 s").arg(navigationDeadline / 1000)
                                                         : QStringLiteral("%1 ms").arg(navigationDeadline);
    complete(false, {requested, 0, QStringLiteral("no answer within ") + limit});
}

Browser::Browser(QObject *parent) : QObject(parent), d(std::make_unique<Core>())
{
    d->q = this;
    d->deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a load would fail before its deadline.
    d->deadline.setTimerType(Qt::PreciseTimer);
    connect(&d->deadline, &QTimer::timeout, this, [this] { d->onDeadline(); });
}

Browser::~Browser()
{
    d->life.reset();
    for (Core::Wait *wait : d->waits)
        wait->over = true; // a handler run during a blocking evaluation deleted us
    d->wake();
}

bool Browser::isReady() const { return d->ready; }

void Browser::navigate(const QString &address)
{
    if (!d->ready) {
        d->pendingNavigation = address;
        return;
    }
    d->startNavigation(address);
}

bool Browser::evaluate(const QString &script, Then then, Reach reach)
{
    ScriptCall call;
    call.documentBound = reach == Reach::Document;
    if (then) {
        call.answer = [then = std::move(then)](const QString &json, bool gone) {
            then(gone ? Answer::documentGone() : Answer::value(json));
        };
    }
    if (!d->ready) {
        // A read still ends: there was no document to answer it.
        if (call.documentBound) {
            d->queue.issueCompleted(std::move(call));
            d->collectAnswers();
        }
        return false;
    }
    if (d->rendererGone) {
        d->queue.issueCompleted(std::move(call));
        d->collectAnswers();
        return true;
    }
    runScript(script, d->queue.issue(std::move(call)));
    return true;
}

// The script goes out in the same sequence as evaluate's, so the page answers the scripts
// issued before it first; their completions, and every other event, wait in the outbox.
std::optional<QString> Browser::evaluateBlocking(const QString &script, int timeoutMs)
{
    if (!d->ready || d->rendererGone || timeoutMs <= 0)
        return std::nullopt;
    Core::Wait wait;
    wait.request = d->queue.aside();
    d->waits.push_back(&wait);
    QPointer<Browser> self(this);
    runBlocking(script, wait.request);
    if (self && !wait.over)
        runUntil([&wait] { return wait.over; }, timeoutMs);
    if (self) {
        d->waits.erase(std::remove(d->waits.begin(), d->waits.end(), &wait), d->waits.end());
        if (d->waits.empty())
            d->scheduleDelivery(); // from the event loop, once the caller's handler is over
        if (d->lookListener)
            d->lookListener(script, wait.json);
    }
    return wait.json;
}

void Browser::setLookListener(Looked listener) { d->lookListener = std::move(listener); }

void Browser::runUntil(const std::function<bool()> &over, int timeoutMs)
{
    QPointer<Browser> self(this);
    QElapsedTimer clock;
    clock.start();
    while (self && !over()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return;
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(int(left));
        d->loops.push_back(&loop);
        // Started from a handler of a posted event, a nested loop does not look at what was
        // posted before it began until something new is posted; the engine's own wake-up may be
        // among it, and the answers would sit out the time (a failure's snapshot taken while a
        // harvest's reads are still coming). The loop looks at once.
        loop.wakeUp();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (self)
            d->loops.erase(std::remove(d->loops.begin(), d->loops.end(), &loop), d->loops.end());
    }
}

void Browser::setNavigationDeadline(int ms)
{
    d->navigationDeadline = ms;
    if (d->loadOpen)
        d->startClock();
}

int Browser::navigationDeadline() const { return d->navigationDeadline; }

LoadOutcome Browser::lastLoad() const { return d->lastLoad; }

// ---- Engine reports ----------------------------------------------------------------------------

void Browser::setEngineReady(bool isReady)
{
    if (!isReady) {
        // The page is gone: nothing more is delivered and scripts are refused.
        d->ready = false;
        d->pendingNavigation.reset();
        d->deadline.stop();
        for (Core::Wait *wait : d->waits)
            wait->over = true;
        d->wake();
        return;
    }
    if (d->ready)
        return;
    d->ready = true;
    if (d->everReady)
        return;
    d->everReady = true;
    if (d->pendingNavigation) {
        const QString address = *d->pendingNavigation;
        d->pendingNavigation.reset();
        d->startNavigation(address);
    }
    emit ready();
}

void Browser::answered(quint64 request, const QVariant &value) { answeredJson(request, scriptValueJson(value)); }

void Browser::answeredJson(quint64 request, const QString &json)
{
    d->queue.answer(request, json);
    for (Core::Wait *wait : d->waits) {
        if (!wait->over && wait->request == request) {
            wait->over = true;
            wait->json = json;
        }
    }
    d->wake();
    d->collectAnswers();
}

void Browser::lostBefore(quint64 request)
{
    d->queue.loseBefore(request);
    // Like a script's, a blocking evaluation's request is lost once a later one is answered.
    for (Core::Wait *wait : d->waits) {
        if (!wait->over && wait->request < request)
            wait->over = true;
    }
    d->wake();
    d->collectAnswers();
}

void Browser::rendererGone()
{
    d->rendererGone = true;
    // Its document died with it: the reads sent to it are gone, steps and looks get null.
    d->queue.replaceDocument();
    d->queue.abandonAll();
    for (Core::Wait *wait : d->waits)
        wait->over = true;
    d->wake();
    d->collectAnswers();
}

quint64 Browser::requestAside() { return d->queue.aside(); }

int Browser::scriptsWaiting() const { return d->queue.waiting(); }

void Browser::loadStarted(const QUrl &url)
{
    if (!url.isEmpty())
        d->requested = url; // the page's own navigations too
    d->rendererGone = false; // a new load brings up a renderer again
    d->loadOpen = true;
    d->loadTimedOut = false;
    d->startClock();
}

void Browser::loadFinished(bool success, const LoadOutcome &outcome)
{
    d->loadOpen = false;
    d->deadline.stop();
    if (d->loadTimedOut) {
        d->loadTimedOut = false; // reported when its time ran out
        return;
    }
    LoadOutcome ended = outcome;
    if (ended.url.isEmpty())
        ended.url = d->requested;
    if (!success && ended.error.isEmpty())
        ended.error = QStringLiteral("the load failed");
    d->complete(success, ended);
}

void Browser::documentCreated()
{
    documentReplaced();
    d->post([this] { emit contentLoading(); });
}

void Browser::documentReplaced() { d->queue.replaceDocument(); }

void Browser::messagePosted(const QString &text)
{
    d->post([this, text] { emit webMessageReceived(text); });
}

void Browser::deliverNow() { d->deliver(); }

// ---- Page boxes --------------------------------------------------------------------------------

void Browser::setAnswerPageBoxes(bool answer) { d->answerPageBoxes = answer; }

bool Browser::answersPageBoxes() const { return d->answerPageBoxes; }

// The engine asks within its own callback, while the page waits for the answer: the report goes
// out from the event loop like every other event.
bool Browser::pageBoxRaised(PageBox kind, const QString &text)
{
    if (!d->answerPageBoxes)
        return false;
    d->post([this, kind, text] { emit pageBox(kind, text); });
    return true;
}

QString pageBoxName(Browser::PageBox kind)
{
    switch (kind) {
    case Browser::PageBox::Alert: return QStringLiteral("alert");
    case Browser::PageBox::Confirm: return QStringLiteral("confirm");
    case Browser::PageBox::Prompt: return QStringLiteral("prompt");
    case Browser::PageBox::Leave: break;
    }
    return QStringLiteral("leave");
}

} // namespace automation
