#include "automation/WebEngineBrowser.h"

#include "automation/WebEngineScriptQueue.h"

#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Pages are outside code: their console output is kept for debugging only, off by default.
Q_LOGGING_CATEGORY(lcPageConsole, "tovrin.page.console", QtWarningMsg)

namespace automation {

namespace {

// The page hands its console messages to the browser instead of Qt's "js" log.
class HostPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    ~HostPage() override
    {
        // Runs before the engine answers the open scripts of a page being destroyed.
        if (onDestroying)
            onDestroying();
    }
    std::function<void(const QString &message)> onConsoleMessage;
    std::function<void()> onDestroying;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (onConsoleMessage)
            onConsoleMessage(message);
    }
};

class ShowWatcher : public QObject {
public:
    using QObject::QObject;
    std::function<void()> onShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && onShow)
            onShow();
        return QObject::eventFilter(watched, event);
    }
};

QString randomToken()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return token;
}

// The script runs as the embedder's own script, which no Content-Security-Policy of the page
// can refuse (an eval in the page would be). The block keeps let/const to the one run, as the
// eval used to, while var and functions still become globals; the try keeps a thrown error
// from the page's own error handlers; the script's completion value stays the block's.
QString scriptSource(const QString &script)
{
    return QStringLiteral("try{\n") + script + QStringLiteral("\n}catch(e){}");
}

void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: {
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            if (pair) {
                out += c;
                out += text.at(++i);
            } else if (c.unicode() < 0x20 || c.isSurrogate()) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
        }
    }
    out += QLatin1Char('"');
}

// A number as JavaScript writes it: the shortest digits that give the value back, plain up to
// 21 digits and down to 1e-6, an exponent beyond.
QString jsNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString e = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype mark = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(mark);
    digits.remove(QLatin1Char('.'));
    const int k = int(digits.size());
    const int n = e.mid(mark + 1).toInt() + 1; // the value is 0.digits × 10^n
    if (k <= n && n <= 21)
        return sign + digits + QString(n - k, QLatin1Char('0'));
    if (0 < n && n <= 21)
        return sign + digits.left(n) + QLatin1Char('.') + digits.mid(n);
    if (-6 < n && n <= 0)
        return sign + QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    const QString mantissa = k == 1 ? digits : digits.left(1) + QLatin1Char('.') + digits.mid(1);
    return sign + mantissa + QLatin1Char('e') + (n - 1 < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QString::number(std::abs(n - 1));
}

// The engine hands a script's value over as a QVariant built the way JSON.stringify walks a
// value: undefined, functions and non-finite numbers are gone (null in an array, left out of an
// object), a node is an object without properties. Written here as JSON.stringify would write
// it; what the hand-over cannot keep stays lost: an object's keys come sorted, a Date arrives as
// seconds, toJSON is not asked.
void appendJson(QString &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += value.toString();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out += jsNumber(value.toDouble());
        return;
    case QMetaType::QString:
        appendJsonString(out, value.toString());
        return;
    case QMetaType::QVariantList: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QVariant &item : value.toList()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendJson(out, item);
        }
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QVariantMap: {
        out += QLatin1Char('{');
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out += QLatin1Char(',');
            appendJsonString(out, it.key());
            out += QLatin1Char(':');
            appendJson(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        out += QLatin1String("null"); // undefined, null, a thrown error, what JSON has no form for
        return;
    }
}

QString toJson(const QVariant &value)
{
    QString out;
    appendJson(out, value);
    return out;
}

// Chromium drops a load of an address it cannot parse without any event, so such an address
// must be caught here: it needs a scheme, and the web schemes need a host.
bool isNavigable(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    static const QStringList hostSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                            QStringLiteral("ftp"), QStringLiteral("ws"), QStringLiteral("wss")};
    return !hostSchemes.contains(url.scheme().toLower()) || !url.host().isEmpty();
}

// Why a load failed, in words for a log.
QString failureReason(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
        return QStringLiteral("stopped");
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return QStringLiteral("HTTP status %1").arg(info.errorCode());
    // The network errors a caller's log most needs to tell apart, by their number in the engine.
    switch (info.errorCode()) {
    case -102: return QStringLiteral("connection refused");
    case -105: return QStringLiteral("host not found");
    case -100: return QStringLiteral("connection closed");
    case -101: return QStringLiteral("connection reset");
    case -324: return QStringLiteral("empty answer");
    case -7:
    case -118: return QStringLiteral("timed out");
    default: break;
    }
    const QString text = info.errorString().trimmed();
    return text.isEmpty() ? QStringLiteral("error %1").arg(info.errorCode())
                          : QStringLiteral("%1 (%2)").arg(text).arg(info.errorCode());
}

} // namespace

struct WebEngineBrowser::Impl {
    WebEngineBrowser *q = nullptr;
    QPointer<QWebEngineView> view;
    QPointer<HostPage> page;
    ShowWatcher *watcher = nullptr;
    bool ready = false;
    bool readyQueued = false;
    bool rendererGone = false;
    std::optional<QString> pendingNavigation;
    // The main frame's document-creation signal comes from an isolated world, which the page
    // can neither see nor call: its token cannot be faked. The message shim lives in the page's
    // own world, so its token is no secret; it only tells messages from other console output.
    const QString loadToken = randomToken();
    const QString messageToken = randomToken();
    WebEngineScriptQueue queue;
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
        QEventLoop *loop = nullptr;
        void finish(std::optional<QString> value = std::nullopt)
        {
            over = true;
            json = std::move(value);
            if (loop)
                loop->quit();
        }
    };
    std::vector<Wait *> waits;
    // The main frame's load under way: the engine reports one end for each start, and a load
    // asked for while one is under way joins it (no start of its own). A load past the deadline
    // has been reported failed already; its end, when it comes, is not reported again.
    QTimer deadline;
    QString loadAddress; // of the load under way, for the reason of a failure
    bool loadOpen = false;
    bool loadTimedOut = false;
    // Engine callbacks can come after this object is gone (the page outlives it in a dialog, and
    // a page being destroyed answers its open scripts); they hold this weakly.
    std::shared_ptr<char> life = std::make_shared<char>();

    void installScripts();
    void becomeReady();
    void startNavigation(const QString &address);
    void run(const QString &source, quint64 request);
    void probe();
    void post(std::function<void()> event);
    void scheduleDelivery();
    void deliver();
    void answer(quint64 request, const QVariant &value);
    void startClock();
    void onDeadline();
    void collectCompletions();
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    // Reports a failed navigation (later, from the outbox) with what it was loading and why.
    void postFailure(const QString &address, const QString &reason);
    void onConsoleMessage(const QString &message);
    void onRendererGone();
};

void WebEngineBrowser::Impl::installScripts()
{
    QWebEngineScript created;
    created.setName(QStringLiteral("tovrin-document-created"));
    created.setInjectionPoint(QWebEngineScript::DocumentCreation);
    created.setWorldId(QWebEngineScript::ApplicationWorld);
    created.setRunsOnSubFrames(false);
    created.setSourceCode(QStringLiteral("console.log('%1');").arg(loadToken));
    page->scripts().insert(created);

    // window.chrome.webview.postMessage(text) in every frame; other values arrive as JSON.
    QWebEngineScript shim;
    shim.setName(QStringLiteral("tovrin-web-message"));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(true);
    shim.setSourceCode(QStringLiteral(
        "(function(){var send=console.log.bind(console),tag='%1';"
        "var c=window.chrome;if(!c||typeof c!=='object'){c={};window.chrome=c;}"
        "c.webview={postMessage:function(m){send(tag+(typeof m==='string'?m:String(JSON.stringify(m))));}};"
        "})();")
                           .arg(messageToken));
    page->scripts().insert(shim);
}

void WebEngineBrowser::Impl::becomeReady()
{
    readyQueued = false;
    if (ready || !page)
        return;
    ready = true;
    if (pendingNavigation) {
        const QString address = *pendingNavigation;
        pendingNavigation.reset();
        startNavigation(address);
    }
    emit q->ready();
}

void WebEngineBrowser::Impl::startNavigation(const QString &address)
{
    const QUrl url(address);
    if (address.trimmed().isEmpty() || !isNavigable(url)) {
        // Fails like a navigation the engine refused: later, never within the call.
        postFailure(address, address.trimmed().isEmpty() ? QStringLiteral("no address") : QStringLiteral("not a valid address"));
        return;
    }
    loadAddress = url.toString();
    page->load(url);
    if (loadOpen)
        startClock(); // it joins the load under way, whose start has been reported already
}

void WebEngineBrowser::Impl::run(const QString &source, quint64 request)
{
    std::weak_ptr<char> alive = life;
    page->runJavaScript(source, QWebEngineScript::MainWorld, [this, alive, request](const QVariant &value) {
        if (!alive.expired())
            answer(request, value);
    });
}

void WebEngineBrowser::Impl::answer(quint64 request, const QVariant &value)
{
    const QString json = toJson(value);
    queue.answer(request, json);
    // Like a script's, a blocking evaluation's request is lost once a later one is answered.
    for (Wait *wait : waits) {
        if (wait->over || wait->request > request)
            continue;
        if (wait->request == request)
            wait->finish(json);
        else
            wait->finish();
    }
    collectCompletions();
}

// Scripts sent to a document that has since been replaced may never be answered: after a new
// document or a finished load, a request of our own proves, when answered, that older ones
// were lost.
void WebEngineBrowser::Impl::probe()
{
    if (rendererGone || !page)
        return;
    if (const auto request = queue.probe())
        run(QStringLiteral("0"), *request);
}

void WebEngineBrowser::Impl::post(std::function<void()> event)
{
    outbox.push_back(std::move(event));
    scheduleDelivery();
}

void WebEngineBrowser::Impl::scheduleDelivery()
{
    if (deliveryPosted || outbox.empty())
        return;
    deliveryPosted = true;
    QMetaObject::invokeMethod(
        q, [this] {
            deliveryPosted = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void WebEngineBrowser::Impl::deliver()
{
    if (delivering || !life)
        return; // the running delivery takes what came meanwhile
    if (!waits.empty())
        return; // the blocking evaluation schedules it again when it is over
    delivering = true;
    // A handler may issue scripts, pause, open a dialog or delete the browser.
    QPointer<WebEngineBrowser> self(q);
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

void WebEngineBrowser::Impl::collectCompletions()
{
    while (auto json = queue.takeCompleted())
        post([this, json = std::move(*json)] { emit q->scriptCompleted(json); });
}

// A navigation ends as WebView2's would: success when the document loaded, failure when the
// connection failed (refused, dropped, no such host), when the server answered with an HTTP
// error status (4xx/5xx, even though its page is shown), or when the load was stopped or
// superseded. Same-document navigations (fragment, pushState) complete nothing.
void WebEngineBrowser::Impl::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        rendererGone = false; // a new load brings up a renderer again
        loadOpen = true;
        loadAddress = info.url().toString();
        loadTimedOut = false;
        startClock();
        return;
    }
    loadOpen = false;
    deadline.stop();
    probe();
    if (loadTimedOut) {
        loadTimedOut = false; // reported when its time ran out
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
        post([this] { emit q->navigationCompleted(true); });
    else
        postFailure(info.url().toString(), failureReason(info));
}

void WebEngineBrowser::Impl::postFailure(const QString &address, const QString &reason)
{
    post([this, error = NavigationError{address, reason}] {
        q->setLastNavigationError(error);
        emit q->navigationCompleted(false);
    });
}

// The clock runs from the load's reported start (or from the request that joined it), so a
// load asked for before the browser was ready is timed from when it really starts.
void WebEngineBrowser::Impl::startClock()
{
    if (q->navigationDeadline() > 0 && !loadTimedOut)
        deadline.start(q->navigationDeadline());
    else
        deadline.stop();
}

// The engine reports the stop later (never before a following load starts); that end is the
// timed-out load's and is not reported again.
void WebEngineBrowser::Impl::onDeadline()
{
    if (!loadOpen || loadTimedOut || !page)
        return;
    loadTimedOut = true;
    page->triggerAction(QWebEnginePage::Stop);
    postFailure(loadAddress, QStringLiteral("no answer within %1 s").arg((q->navigationDeadline() + 999) / 1000));
}

void WebEngineBrowser::Impl::onConsoleMessage(const QString &message)
{
    if (message == loadToken) {
        probe();
        post([this] { emit q->contentLoading(); });
    } else if (message.startsWith(messageToken)) {
        post([this, text = message.mid(messageToken.size())] { emit q->webMessageReceived(text); });
    } else {
        qCDebug(lcPageConsole).noquote() << message;
    }
}

// A dead renderer answers nothing: its scripts complete with null, and so does every script
// until a new load starts one again.
void WebEngineBrowser::Impl::onRendererGone()
{
    rendererGone = true;
    queue.abandonAll();
    for (Wait *wait : waits)
        wait->finish();
    collectCompletions();
}

WebEngineBrowser::WebEngineBrowser(QObject *parent)
    : Browser(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->view = new QWebEngineView;
    d->page = new HostPage(d->view);
    d->installScripts();
    d->view->setPage(d->page);

    d->page->onConsoleMessage = [this](const QString &message) { d->onConsoleMessage(message); };
    // The view, and the page with it, may go first (with the dialog that holds it): from then on
    // nothing more is delivered and scripts are refused.
    d->page->onDestroying = [this] {
        d->life.reset();
        d->ready = false;
        d->pendingNavigation.reset();
        d->deadline.stop();
        for (Impl::Wait *wait : d->waits)
            wait->finish();
    };
    connect(d->page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { d->onLoadingChanged(info); });
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this] { d->onRendererGone(); });
    d->deadline.setSingleShot(true);
    connect(&d->deadline, &QTimer::timeout, this, [this] { d->onDeadline(); });

    // Ready once the view has been shown: like WebView2's creation, it completes later, never
    // within the call that shows the view.
    d->watcher = new ShowWatcher(this);
    d->watcher->onShow = [this] {
        if (d->ready || d->readyQueued)
            return;
        d->readyQueued = true;
        QTimer::singleShot(0, this, [this] { d->becomeReady(); });
    };
    d->view->installEventFilter(d->watcher);
}

WebEngineBrowser::~WebEngineBrowser()
{
    d->life.reset();
    for (Impl::Wait *wait : d->waits)
        wait->finish(); // a handler run during a blocking evaluation deleted us
    if (d->page) {
        d->page->onConsoleMessage = nullptr;
        d->page->onDestroying = nullptr;
        disconnect(d->page, nullptr, this, nullptr);
    }
    if (d->view) {
        d->view->removeEventFilter(d->watcher);
        // A dialog that took the view into its layout owns it; otherwise it is ours.
        if (!d->view->parent())
            delete d->view;
    }
}

QWidget *WebEngineBrowser::view() { return d->view; }

bool WebEngineBrowser::isReady() const { return d->ready; }

void WebEngineBrowser::navigate(const QString &address)
{
    if (!d->ready) {
        d->pendingNavigation = address;
        return;
    }
    d->startNavigation(address);
}

bool WebEngineBrowser::executeScript(const QString &script)
{
    if (!d->ready || !d->page)
        return false;
    if (d->rendererGone) {
        d->queue.issueCompleted();
        d->collectCompletions();
        return true;
    }
    d->run(scriptSource(script), d->queue.issue());
    return true;
}

// The script goes out in the same sequence as executeScript's, so the renderer answers the
// scripts issued before it first; their completions, and every other event, wait in the outbox.
// The wait runs the engine's work on this thread, as a pause does, with user input held back.
std::optional<QString> WebEngineBrowser::evaluateBlocking(const QString &script, int timeoutMs)
{
    if (!d->ready || !d->page || d->rendererGone || timeoutMs <= 0)
        return std::nullopt;
    Impl::Wait wait;
    wait.request = d->queue.aside();
    d->waits.push_back(&wait);
    d->run(scriptSource(script), wait.request);

    QPointer<WebEngineBrowser> self(this);
    if (!wait.over) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        wait.loop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        wait.loop = nullptr;
    }
    if (self) {
        d->waits.erase(std::remove(d->waits.begin(), d->waits.end(), &wait), d->waits.end());
        if (d->waits.empty())
            d->scheduleDelivery(); // from the event loop, once the caller's handler is over
    }
    return wait.json;
}

void WebEngineBrowser::setNavigationDeadline(int ms)
{
    Browser::setNavigationDeadline(ms);
    if (d->loadOpen)
        d->startClock();
}

} // namespace automation
