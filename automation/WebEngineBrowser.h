#pragma once
// The real browser: the engine work over Qt WebEngine (loads, scripts, the page's events); the
// rules every browser keeps are the core's.

#include "automation/Browser.h"

#include <memory>

namespace automation {

class WebEngineBrowser : public Browser {
    Q_OBJECT
public:
    explicit WebEngineBrowser(QObject *parent = nullptr);
    ~WebEngineBrowser() override;

    QWidget *view() override;

protected:
    void startLoad(const QUrl &url) override;
    void stopLoad() override;
    void runScript(const QString &script, quint64 request) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace automation
