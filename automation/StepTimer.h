#pragma once
// A message-driven timer with the semantics the dialogs are written against: an interval of 0
// never ticks (a raw QTimer would fire continuously), a new interval restarts the period of a
// running timer, and enabling a timer that already runs changes nothing. It ticks no faster than
// about every 16 ms, whatever shorter interval it is given: the filling steps expect that pace.

#include <QObject>
#include <QTimer>

namespace automation {

class StepTimer : public QObject {
    Q_OBJECT
public:
    explicit StepTimer(int interval, QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Whether ticks actually come: enabled with an interval above 0.
    bool isTicking() const { return m_timer.isActive(); }
    // One tick now, as if the interval had just run out (the next one comes an interval later).
    // For a wait that ended early because the page is ready, and for tests.
    void fire();
    // Ticks so far; a wait armed between two ticks is over once this moves.
    quint64 ticks() const { return m_ticks; }

signals:
    void timeout();

private:
    void update();
    void tick();

    QTimer m_timer;
    int m_interval;
    bool m_enabled = false;
    quint64 m_ticks = 0;
};

// interval × factor, held within what a timer can take.
int scaledInterval(int interval, int factor);

} // namespace automation
