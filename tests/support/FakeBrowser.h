#pragma once
// A browser for dialog-logic tests: the browser core with its real rules (answers in issue order,
// each once, each to the call that asked; events delivered one at a time, never inside another
// handler; navigation before ready; a read answered only by its own document; the deadline), over
// an engine that records what the dialog asks of the page and lets the test answer by hand. What
// the test reports is delivered at once, unless a handler is running: then it goes out when that
// handler has returned, as in the tool.

#include "automation/Browser.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class FakeBrowser : public automation::Browser {
public:
    FakeBrowser() { setEngineReady(true); }

    QStringList navigations; // addresses loaded, in order
    QStringList scripts;     // accepted scripts, in issue order
    int completedCount = 0;
    int stops = 0;

    QWidget *view() override { return nullptr; }

    // Not ready: scripts are refused, as before the real browser's view is shown.
    void setReady(bool ready) { setEngineReady(ready); }

    // Answers of evaluateBlocking; the default answers nothing.
    std::function<std::optional<QString>(const QString &script)> evaluate;
    QStringList evaluated;

    QStringList pending() const { return scripts.mid(completedCount); }
    // Completes the oldest outstanding script with the given JSON text.
    void complete(const QString &json = QStringLiteral("null"))
    {
        if (completedCount >= scripts.size())
            qFatal("FakeBrowser: no script outstanding");
        answeredJson(m_requests.at(completedCount++), json);
        deliverNow();
    }
    void completeAll(const QString &json = QStringLiteral("null"))
    {
        while (completedCount < scripts.size())
            complete(json);
    }
    // A navigation of the page (asked for or the page's own) ends. A load that succeeded has
    // replaced the document, also when the test started no content for it.
    void finishNavigation(bool success = true, const QString &address = {}, const QString &reason = {}, int httpStatus = 0)
    {
        loadStarted(QUrl(address));
        if (success && !m_contentStarted)
            documentReplaced();
        m_contentStarted = false;
        loadFinished(success, {QUrl(address), httpStatus, reason});
        deliverNow();
    }
    void startContent()
    {
        m_contentStarted = true;
        documentCreated();
        deliverNow();
    }
    void postMessage(const QString &text)
    {
        messagePosted(text);
        deliverNow();
    }
    // The page raises a box; true when it was answered at once (and is reported), false when the
    // engine would show it.
    bool raisePageBox(PageBox kind, const QString &text)
    {
        const bool answered = pageBoxRaised(kind, text);
        deliverNow();
        return answered;
    }
    // Whatever the core has waiting goes out now (a failed navigation of a bad address, say).
    void deliver() { deliverNow(); }

protected:
    void startLoad(const QUrl &url) override { navigations << url.toString(); }
    void stopLoad() override { ++stops; }
    void runScript(const QString &script, quint64 request) override
    {
        scripts << script;
        m_requests << request;
    }
    void runBlocking(const QString &script, quint64 request) override
    {
        evaluated << script;
        if (const std::optional<QString> json = evaluate ? evaluate(script) : std::nullopt)
            answeredJson(request, *json);
    }
    // Blocking evaluations are answered within the call or never; nothing to wait for.
    void runUntil(const std::function<bool()> &, int) override {}

private:
    QList<quint64> m_requests;
    bool m_contentStarted = false;
};
