#pragma once
// The one transport under every page action of the dialogs. The real one drives Qt WebEngine;
// unit tests drive the dialogs through a fake that records scripts and delivers events by hand.

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace automation {

class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    // The widget that shows the page; null for a browser without a view.
    virtual QWidget *view() = 0;

    // Navigation asked for before the browser is ready starts once it is ready. An empty or
    // invalid address fails like any failed navigation: navigationCompleted(false).
    virtual void navigate(const QString &address) = 0;

    // Runs the script in the page's top document without waiting for it. Returns false when the
    // browser is not ready yet: the script is dropped and never completes. Every accepted script
    // completes exactly once, in issue order, with its value as JSON text ("null" for no value,
    // a thrown error or a missing element).
    virtual bool executeScript(const QString &script) = 0;

    // Runs the script now, after the scripts already issued, and waits for its value (JSON text as
    // above) up to timeoutMs: nothing when it did not answer in time, the browser is not ready or
    // its renderer is gone (a late answer is dropped). Meant for a handler that must know the
    // page's state before it goes on (a grid page that has turned). While it waits no user input
    // is handled and the browser's own events are held back until the calling handler has
    // returned, so no handler runs inside another; it never completes through scriptCompleted
    // and leaves the completions of executeScript as they are.
    virtual std::optional<QString> evaluateBlocking(const QString &script, int timeoutMs) = 0;

    // A main-frame navigation (the page's own ones included) that has not completed within ms of
    // its start (a navigation asked for before the browser is ready starts when it is) counts as
    // failed: the load is stopped and navigationCompleted(false) follows once, never a second
    // completion for that load. 0 means no deadline.
    virtual void setNavigationDeadline(int ms) { m_navigationDeadline = ms; }
    int navigationDeadline() const { return m_navigationDeadline; }

    // What the navigation last reported failed was loading and why it failed, in words for a log
    // ("connection refused", "HTTP status 500", "no answer within 60 s"). Set before
    // navigationCompleted(false) is emitted; empty until a navigation has failed.
    struct NavigationError {
        QString address;
        QString reason;
    };
    const NavigationError &lastNavigationError() const { return m_lastNavigationError; }

    // The dialog's step counter; the browser itself never changes it.
    int tag() const { return m_tag; }
    void setTag(int value) { m_tag = value; }

signals:
    void scriptCompleted(const QString &json);
    // Every navigation of the main frame, the page's own ones included.
    void navigationCompleted(bool success);
    // A new document starts loading; a script issued from a handler of this runs in it.
    void contentLoading();
    // Text posted by any page in the view with window.chrome.webview.postMessage.
    void webMessageReceived(const QString &text);

protected:
    void setLastNavigationError(NavigationError error) { m_lastNavigationError = std::move(error); }

private:
    NavigationError m_lastNavigationError;
    int m_tag = 0;
    int m_navigationDeadline = 0;
};

} // namespace automation
