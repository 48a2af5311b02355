#pragma once
// The invisible main window: on its first activation it dispatches the one lookup of this run.
#include "app/CommandLine.h"

#include <QWidget>

namespace app {

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // files: where this run's exchange file and settings file lie.
    explicit TFormMain(RunFiles files, QWidget *parent = nullptr);

    // The whole dispatch; runs once, however often the window is activated.
    void FormActivate();

private:
    void dispatch();
    const RunFiles m_files;
    bool m_dispatched = false;
};

} // namespace app
