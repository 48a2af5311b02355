#include "automation/WebEngineBrowser.h"

#include "automation/Scripts.h"
#include "automation/WebEngineScriptQueue.h"

#include <QEvent>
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

#include <deque>
#include <functional>
#include <memory>
#include <optional>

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

// The script text runs as global code of the top document (an indirect eval, so `var` makes a
// global), and its completion value becomes JSON inside the page: the engine hands values back
// as QVariant, which would lose what JSON.stringify shows (12 vs 12.0, text vs number). Undefined,
// a thrown error and values JSON cannot encode all give null.
QString wrapScript(const QString &script)
{
    return QStringLiteral("(function(){try{var v=(0,eval)(%1);if(v===undefined)return 'null';"
                          "var j=JSON.stringify(v);return typeof j==='string'?j:'null';}"
                          "catch(e){return 'null';}})()")
        .arg(scripts::jsString(script));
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
    // Engine callbacks can come after this object is gone (the page outlives it in a dialog, and
    // a page being destroyed answers its open scripts); they hold this weakly.
    std::shared_ptr<char> life = std::make_shared<char>();

    void installScripts();
    void becomeReady();
    void startNavigation(const QString &address);
    void run(const QString &source, quint64 request);
    void probe();
    void post(std::function<void()> event);
    void deliver();
    void collectCompletions();
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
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
        post([this] { emit q->navigationCompleted(false); });
        return;
    }
    page->load(url);
}

void WebEngineBrowser::Impl::run(const QString &source, quint64 request)
{
    std::weak_ptr<char> alive = life;
    page->runJavaScript(source, QWebEngineScript::MainWorld, [this, alive, request](const QVariant &value) {
        if (alive.expired())
            return;
        queue.answer(request, value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("null"));
        collectCompletions();
    });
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
    if (deliveryPosted)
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
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        rendererGone = false; // a new load brings up a renderer again
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        probe();
        post([this] { emit q->navigationCompleted(true); });
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        probe();
        post([this] { emit q->navigationCompleted(false); });
        return;
    }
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
    };
    connect(d->page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { d->onLoadingChanged(info); });
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this] { d->onRendererGone(); });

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
    d->run(wrapScript(script), d->queue.issue());
    return true;
}

std::optional<QString> WebEngineBrowser::evaluateBlocking(const QString &, int)
{
    return std::nullopt; // not yet: the page state cannot be asked for synchronously
}

} // namespace automation
