#pragma once
// The invisible main window: on its first activation it dispatches the one lookup of this run.
#include <QWidget>

namespace app {

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);

    // The whole dispatch; runs once, however often the window is activated.
    void FormActivate();

private:
    void dispatch();
    bool m_dispatched = false;
};

} // namespace app
