#pragma once
// A line in the bottom panel that says how far a long piece of work has got ("讀取貨櫃 350/1000").
// The work blocks the user-interface thread between its designed pauses, so a change is painted
// and handed to the window system at once instead of at the next turn of the event loop (at most
// ten times a second, and always the last).

#include <QElapsedTimer>
#include <QLabel>

namespace chrome {

class ProgressNote : public QLabel {
    Q_OBJECT
public:
    explicit ProgressNote(QWidget *parent = nullptr);

    // what, then done/total; painted now, unless the last paint is less than 100 ms old.
    void report(const QString &what, int done, int total);
    // clear() empties it again, painted at the next turn of the event loop.

private:
    QElapsedTimer m_painted;
};

} // namespace chrome
