#pragma once
// Window sizes taken from the screen size at creation.
#include <QSize>

class QWidget;

namespace chrome {

// The rule most dialogs share: 1024 wide on a screen at least 1024 wide (else the designed width),
// 720 high on a screen more than 720 high (else the screen height less 60).
QSize commonWindowSize(const QSize &screen, const QSize &designed);

// Give the window that outer size (frame included where the frame is known) and centre it on its screen.
void applyWindowSize(QWidget *window, const QSize &outer);
void centreOnScreen(QWidget *window);
QSize screenSize(const QWidget *window = nullptr);

} // namespace chrome
