#pragma once
// The window layout the query dialogs share: a shadowed title along the top, the page filling the
// middle, a panel of buttons along the bottom, all in the dialogs' sand colour.

#include <QColor>
#include <QFrame>
#include <QSize>
#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace automation {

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

struct DialogFrame {
    TitlePanel *titlePanel = nullptr;
    QFrame *mainPanel = nullptr;
    QFrame *bottomPanel = nullptr;
    QHBoxLayout *bottomLeft = nullptr;  // buttons at the left edge, in order
    QHBoxLayout *bottomRight = nullptr; // buttons anchored to the right edge, left to right
};

// Lays the dialog out around the browser's view (which may be null) and sets caption, colour,
// font and the designed client size.
DialogFrame buildDialogFrame(QDialog *dialog, const QString &caption, const QString &title, QWidget *browserView,
                             const QSize &designedClientSize);

// A bottom-panel button of the designed size; objectName is the control's name.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &caption, int width,
                        const QString &hint = QString());

} // namespace automation
