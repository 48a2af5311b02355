#pragma once
// The invisible main window ("FormMain"): once the event loop runs it dispatches the one lookup of
// this run, then ends the application.
#include "app/CommandLine.h"

#include <QWidget>

#include <memory>

namespace chrome {
class Messages;
}

namespace app {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // files: where this run's exchange file and settings file lie; messages: the run's message
    // boxes, shared with the application's error report.
    MainWindow(RunFiles files, std::shared_ptr<chrome::Messages> messages, QWidget *parent = nullptr);

    // The whole dispatch; runs once, however often it is asked for.
    void dispatchOnce();

private:
    void dispatch();
    const RunFiles m_files;
    std::shared_ptr<chrome::Messages> m_messages;
    bool m_dispatched = false;
};

} // namespace app
