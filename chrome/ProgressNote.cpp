#include "chrome/ProgressNote.h"

namespace chrome {

namespace {
// A repaint while the thread is blocked composes the whole window (a few ms beside a web view);
// pages that come faster than this are shown together.
constexpr qint64 kRepaintEveryMs = 100;
} // namespace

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
    if (m_painted.isValid() && m_painted.elapsed() < kRepaintEveryMs && done < total)
        return;
    repaint();
    m_painted.start();
}

} // namespace chrome
