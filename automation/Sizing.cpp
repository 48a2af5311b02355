#include "automation/Sizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace automation {

QSize commonWindowSize(const QSize &screen, const QSize &designed)
{
    const int width = screen.width() >= 1024 ? 1024 : designed.width();
    const int height = screen.height() > 720 ? 720 : screen.height() - 60;
    return {width, height};
}

QSize companyWindowSize(const QSize &screen)
{
    const int width = screen.width() > 1024 ? 1000 : screen.width() > 900 ? 900 : 780;
    const int height = screen.height() > 980 ? 980 : screen.height() > 700 ? 720 : 580;
    return {width, height};
}

QSize screenSize(const QWidget *window)
{
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

void applyWindowSize(QWidget *window, const QSize &outer)
{
    // Before the first show the frame is unknown; the client area then takes the whole size.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize((outer - frame).expandedTo(QSize(1, 1)));
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window->move(frame.topLeft());
}

} // namespace automation
