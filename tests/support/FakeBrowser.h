#pragma once
// A browser for dialog-logic tests: records what the dialog asks of the page and lets the test
// deliver completions, navigations, content loading and web messages by hand.

#include "automation/Browser.h"

#include <QStringList>

#include <functional>
#include <optional>

class FakeBrowser : public automation::Browser {
public:
    bool ready = true;
    QStringList navigations;
    QStringList scripts;  // accepted scripts, in issue order
    QStringList dropped;  // scripts issued while not ready
    int completedCount = 0;

    QWidget *view() override { return nullptr; }
    void navigate(const QString &address) override { navigations << address; }
    bool executeScript(const QString &script) override
    {
        if (!ready) {
            dropped << script;
            return false;
        }
        scripts << script;
        return true;
    }

    // Answers of evaluateBlocking; the default answers nothing.
    std::function<std::optional<QString>(const QString &script)> evaluate;
    QStringList evaluated;
    std::optional<QString> evaluateBlocking(const QString &script, int) override
    {
        evaluated << script;
        return evaluate ? evaluate(script) : std::nullopt;
    }

    QStringList pending() const { return scripts.mid(completedCount); }
    // Completes the oldest outstanding script with the given JSON text.
    void complete(const QString &json = QStringLiteral("null"))
    {
        if (completedCount >= scripts.size())
            qFatal("FakeBrowser: no script outstanding");
        ++completedCount;
        emit scriptCompleted(json);
    }
    void completeAll(const QString &json = QStringLiteral("null"))
    {
        while (completedCount < scripts.size())
            complete(json);
    }
    // A failure may say what was loading and why, as the real browser does.
    void finishNavigation(bool success = true, const QString &address = {}, const QString &reason = {})
    {
        if (!success)
            setLastNavigationError({address, reason});
        emit navigationCompleted(success);
    }
    void startContent() { emit contentLoading(); }
    void postMessage(const QString &text) { emit webMessageReceived(text); }
};
