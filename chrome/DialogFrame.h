#pragma once
// The window layout the query dialogs share: the page filling the middle and a panel of buttons and
// options along the bottom; the single-window dialogs add a shadowed title along the top and paint
// everything in their sand colour.

#include "chrome/ProgressNote.h"

#include <QColor>
#include <QFrame>
#include <QSize>
#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace chrome {

inline const QColor kDialogColour(192, 160, 100);

// The panel along the top: the title drawn twice, white one pixel to the right under blue.
class TitlePanel : public QFrame {
    Q_OBJECT
public:
    TitlePanel(const QString &title, QWidget *parent);
    QLabel *back() const { return m_back; }
    QLabel *front() const { return m_front; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_back;
    QLabel *m_front;
};

struct FrameDesign {
    QString caption;
    QString title;           // empty: no title panel
    QSize clientSize;        // the designed client area
    bool sandColour = false; // the single-window dialogs' colour on the window and every panel
    int mainBorder = 0;      // border around the page (the single-window dialogs: 5)
    QString bottomName = QStringLiteral("BottomPanel");
    int bottomHeight = 37;
    bool bottomSunken = false;
};

struct DialogFrame {
    TitlePanel *titlePanel = nullptr;
    QFrame *mainPanel = nullptr;
    QFrame *bottomPanel = nullptr;
    QHBoxLayout *bottomLeft = nullptr;  // buttons at the left edge, in order
    QHBoxLayout *bottomRight = nullptr; // buttons anchored to the right edge, left to right
    ProgressNote *progress = nullptr;   // between the two, empty unless long work is under way
};

// Lays the dialog out around the browser's view (which may be null) and sets caption, colour,
// font and the designed client size.
DialogFrame buildDialogFrame(QDialog *dialog, const FrameDesign &design, QWidget *browserView);

// The buttons, check boxes and radio buttons of the panel take the keyboard focus only by Tab: a
// click leaves it in the page, so that a Space or Return meant for the page never presses, ticks
// or confirms anything. Their Alt keys are unaffected.
void keepFocusOnPage(QWidget *panel);

// A bottom-panel button of the designed size; objectName is the control's name.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &caption, const QSize &size,
                        const QString &hint = QString());

} // namespace chrome
