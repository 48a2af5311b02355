#include "chrome/Sizing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace chrome {

namespace {

// What the window system adds around the client area; null until the frame is known.
QSize frameOf(const QWidget *window) { return window->frameGeometry().size() - window->geometry().size(); }

const QScreen *screenOf(const QWidget *window)
{
    return window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// Before the first show the window frame is unknown, so the first size is given to the client area;
// once the window system reports its frame (right after the first show), the window is brought to
// the outer size it was meant to have and centred again.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget *window, const QSize &outer) : QObject(window), m_outer(outer)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        if (!window->isVisible() || frameOf(window).isNull())
            return false;
        window->removeEventFilter(this);
        window->resize((m_outer - frameOf(window)).expandedTo(QSize(1, 1)));
        centreOnScreen(window);
        deleteLater();
        return false;
    }

private:
    QSize m_outer;
};

} // namespace

QSize commonWindowSize(const QSize &screen, const QSize &designed)
{
    const int width = screen.width() >= 1024 ? 1024 : designed.width();
    const int height = screen.height() > 720 ? 720 : screen.height() - 60;
    return {width, height};
}

QSize screenSize(const QWidget *window)
{
    const QScreen *screen = screenOf(window);
    return screen ? screen->size() : QSize(1024, 768);
}

void applyWindowSize(QWidget *window, const QSize &outer)
{
    const QSize frame = frameOf(window);
    window->resize((outer - frame).expandedTo(QSize(1, 1)));
    if (frame.isNull() && window->isWindow())
        new OuterSizeKeeper(window, outer);
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window->move(frame.topLeft());
}

} // namespace chrome
