#pragma once
// The real browser: Qt WebEngine behind the operations and guarantees the dialogs rely on.

#include "automation/Browser.h"

#include <memory>

namespace automation {

class WebEngineBrowser : public Browser {
    Q_OBJECT
public:
    explicit WebEngineBrowser(QObject *parent = nullptr);
    ~WebEngineBrowser() override;

    QWidget *view() override;
    void navigate(const QString &address) override;
    bool executeScript(const QString &script) override;
    std::optional<QString> evaluateBlocking(const QString &script, int timeoutMs) override;
    void setNavigationDeadline(int ms) override;

    // Ready once the view has been shown and the page can take scripts.
    bool isReady() const;

signals:
    void ready();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace automation
