#include "automation/WebEngineBrowser.h"

#include "automation/Scripts.h"

#include <QCoreApplication>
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

#include <functional>
#include <memory>

// Pages are outside code: their console output is kept for debugging only, off by default.
Q_LOGGING_CATEGORY(lcPageConsole, "tovrin.page.console", QtWarningMsg)

namespace automation {

namespace {

// The page hands its console messages to the browser instead of Qt's "js" log, and its boxes
// to the browser's rule for them.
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
    // A box the page raises: true when it is answered at once, false to show it as the engine does.
    std::function<bool(Browser::PageBox kind, const QString &text)> onBox;

protected:
    void javaScriptAlert(const QUrl &origin, const QString &text) override
    {
        if (!answered(Browser::PageBox::Alert, text))
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    // The engine asks its question before a page is left (beforeunload) through this too, with
    // its own fixed text: the page's text never reaches it.
    bool javaScriptConfirm(const QUrl &origin, const QString &text) override
    {
        const Browser::PageBox kind = text == leavePageText() ? Browser::PageBox::Leave : Browser::PageBox::Confirm;
        return answered(kind, text) || QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &text, const QString &defaultValue, QString *result) override
    {
        if (answered(Browser::PageBox::Prompt, text))
            return false; // cancelled: prompt() gives null
        return QWebEnginePage::javaScriptPrompt(origin, text, defaultValue, result);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (onConsoleMessage)
            onConsoleMessage(message);
    }

private:
    bool answered(Browser::PageBox kind, const QString &text) { return onBox && onBox(kind, text); }
    static QString leavePageText()
    {
        return QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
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

// The engine names an HTTP status only when it is an error; a load that succeeded carries none.
LoadOutcome outcomeOf(const QWebEngineLoadingInfo &info)
{
    LoadOutcome outcome;
    outcome.url = info.url();
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return outcome;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        outcome.httpStatus = info.errorCode();
    outcome.error = failureReason(info);
    return outcome;
}

} // namespace

struct WebEngineBrowser::Impl {
    QPointer<QWebEngineView> view;
    QPointer<HostPage> page;
    ShowWatcher *watcher = nullptr;
    bool readyQueued = false;
    // The main frame's document-creation signal comes from an isolated world, which the page
    // can neither see nor call: its token cannot be faked. The message shim lives in the page's
    // own world, so its token is no secret; it only tells messages from other console output.
    const QString loadToken = randomToken();
    const QString messageToken = randomToken();
    // Engine callbacks can come after this object is gone (the page outlives it in a dialog, and
    // a page being destroyed answers its open scripts); they hold this weakly.
    std::shared_ptr<char> life = std::make_shared<char>();

    void installScripts();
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
    shim.setSourceCode(scripts::invoke(QStringLiteral("webMessage"), {scripts::jsString(messageToken)}) + QLatin1Char(';'));
    page->scripts().insert(shim);
}

WebEngineBrowser::WebEngineBrowser(QObject *parent) : Browser(parent), d(std::make_unique<Impl>())
{
    d->view = new QWebEngineView;
    d->page = new HostPage(d->view);
    d->installScripts();
    d->view->setPage(d->page);

    // The page answers its requests in the order it received them: after a new document or a
    // finished load, a request of our own proves, when answered, that older ones were lost.
    const auto probe = [this] {
        if (d->page && scriptsWaiting() > 0)
            runScript(QStringLiteral("0"), requestAside());
    };
    d->page->onConsoleMessage = [this, probe](const QString &message) {
        if (message == d->loadToken) {
            probe();
            documentCreated();
        } else if (message.startsWith(d->messageToken)) {
            messagePosted(message.mid(d->messageToken.size()));
        } else {
            qCDebug(lcPageConsole).noquote() << message;
        }
    };
    // The view, and the page with it, may go first (with the dialog that holds it): from then on
    // nothing more is delivered and scripts are refused.
    d->page->onBox = [this](PageBox kind, const QString &text) { return pageBoxRaised(kind, text); };
    d->page->onDestroying = [this] {
        d->life.reset();
        setEngineReady(false);
    };
    // A navigation ends as the dialogs expect: success when the document loaded, failure when the
    // connection failed (refused, dropped, no such host), when the server answered with an HTTP
    // error status (4xx/5xx, even though its page is shown), or when the load was stopped or
    // superseded. Same-document navigations (fragment, pushState) complete nothing.
    connect(d->page, &QWebEnginePage::loadingChanged, this, [this, probe](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            loadStarted(info.url());
            return;
        }
        probe();
        loadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, outcomeOf(info));
    });
    // A dead renderer answers nothing.
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererGone(); });

    // Ready once the view has been shown: the engine is not set up before, and readiness comes
    // later, never within the call that shows the view.
    d->watcher = new ShowWatcher(this);
    d->watcher->onShow = [this] {
        if (isReady() || d->readyQueued || !d->page)
            return;
        d->readyQueued = true;
        QTimer::singleShot(0, this, [this] {
            d->readyQueued = false;
            if (d->page)
                setEngineReady(true);
        });
    };
    d->view->installEventFilter(d->watcher);
}

WebEngineBrowser::~WebEngineBrowser()
{
    d->life.reset();
    if (d->page) {
        d->page->onConsoleMessage = nullptr;
        d->page->onDestroying = nullptr;
        d->page->onBox = nullptr;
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

void WebEngineBrowser::startLoad(const QUrl &url)
{
    if (d->page)
        d->page->load(url);
}

void WebEngineBrowser::stopLoad()
{
    if (d->page)
        d->page->triggerAction(QWebEnginePage::Stop);
}

void WebEngineBrowser::runScript(const QString &script, quint64 request)
{
    if (!d->page)
        return;
    std::weak_ptr<char> alive = d->life;
    d->page->runJavaScript(scriptSource(script), QWebEngineScript::MainWorld,
                           [this, alive, request](const QVariant &value) {
                               if (alive.expired())
                                   return;
                               // An answer proves every older request still unanswered lost.
                               lostBefore(request);
                               answered(request, value);
                           });
}

} // namespace automation
