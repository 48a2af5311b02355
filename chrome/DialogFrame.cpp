#include "chrome/DialogFrame.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace chrome {

namespace {

QFont dialogFont()
{
    // The dialogs were drawn in Fixedsys, a Windows bitmap font; any monospaced face stands in for it.
    QFont font;
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("Noto Sans Mono CJK TC"),
                      QStringLiteral("Noto Sans CJK TC"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(16);
    return font;
}

// The buttons' captions end in their Alt letter, "取回資料(O)": in a monospaced face a narrow O reads
// as the digit 0. A proportional face draws O round and wide and 0 narrow.
QFont buttonFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    return font;
}

QFont titleFont()
{
    // 標楷體 (DFKai-SB) on Windows; on Debian its counterpart, the Kai face of fonts-arphic-ukai,
    // which the package depends on. The Ming and Sans faces only where neither is installed.
    QFont font;
    font.setFamilies({QStringLiteral("標楷體"), QStringLiteral("DFKai-SB"), QStringLiteral("AR PL UKai TW"),
                      QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
    font.setPixelSize(27);
    return font;
}

void paint(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kDialogColour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFrame *panel(QWidget *parent, const QString &name, QFrame::Shadow shadow, bool sand)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | shadow);
    if (sand)
        paint(frame);
    return frame;
}

QLabel *titleLabel(QWidget *parent, const QString &name, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(titleFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    return label;
}

} // namespace

TitlePanel::TitlePanel(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TitlePanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    paint(this);
    setFixedHeight(40);
    m_back = titleLabel(this, QStringLiteral("TitleBLB"), title, Qt::white);
    m_front = titleLabel(this, QStringLiteral("TitleFLB"), title, Qt::blue);
}

void TitlePanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int left = (width() - m_front->width()) / 2;
    const int top = (height() - m_front->height()) / 2;
    m_back->move(left + 1, top);
    m_front->move(left, top);
}

DialogFrame buildDialogFrame(QDialog *dialog, const FrameDesign &design, QWidget *browserView)
{
    dialog->setWindowTitle(design.caption);
    dialog->setFont(dialogFont());
    if (design.sandColour)
        paint(dialog);
    // An ordinary sizeable frame with a title bar and its close button.
    dialog->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinMaxButtonsHint);
    dialog->setSizeGripEnabled(false);
    dialog->resize(design.clientSize);

    DialogFrame frame;
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    if (!design.title.isEmpty()) {
        frame.titlePanel = new TitlePanel(design.title, dialog);
        outer->addWidget(frame.titlePanel);
    }

    frame.mainPanel = panel(dialog, QStringLiteral("MainPanel"), design.mainBorder ? QFrame::Sunken : QFrame::Plain,
                            design.sandColour);
    if (!design.mainBorder)
        frame.mainPanel->setFrameStyle(QFrame::NoFrame);
    auto *mainLayout = new QVBoxLayout(frame.mainPanel);
    mainLayout->setContentsMargins(design.mainBorder, design.mainBorder, design.mainBorder, design.mainBorder);
    if (browserView)
        mainLayout->addWidget(browserView);
    outer->addWidget(frame.mainPanel, 1);

    frame.bottomPanel = panel(dialog, design.bottomName, design.bottomSunken ? QFrame::Sunken : QFrame::Raised,
                              design.sandColour);
    frame.bottomPanel->setFixedHeight(design.bottomHeight);
    auto *bottom = new QHBoxLayout(frame.bottomPanel);
    bottom->setContentsMargins(8, 5, 8, 5);
    frame.bottomLeft = new QHBoxLayout;
    frame.bottomRight = new QHBoxLayout;
    frame.progress = new ProgressNote(frame.bottomPanel);
    bottom->addLayout(frame.bottomLeft);
    // The room between the two groups; the progress line of long work fills it.
    bottom->addWidget(frame.progress, 1);
    bottom->addLayout(frame.bottomRight);
    outer->addWidget(frame.bottomPanel);
    return frame;
}

void keepFocusOnPage(QWidget *panel)
{
    // A click leaves the keyboard focus where the user works; Tab still reaches every control.
    for (QAbstractButton *control : panel->findChildren<QAbstractButton *>())
        control->setFocusPolicy(Qt::TabFocus);
}

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &caption, const QSize &size,
                        const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setFixedSize(size);
    button->setFont(buttonFont());
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

} // namespace chrome
