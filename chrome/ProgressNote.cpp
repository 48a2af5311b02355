#include "chrome/ProgressNote.h"

namespace chrome {

ProgressNote::ProgressNote(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("ProgressNote"));
    // Always in the layout, with whatever room the buttons leave: a line that appeared only now
    // would get its place from a layout pass that cannot run while the thread is blocked.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

void ProgressNote::report(const QString &what, int done, int total)
{
    setText(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total));
    if (!isVisible())
        return;
    repaint();
}

} // namespace chrome
