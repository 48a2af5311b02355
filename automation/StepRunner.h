#pragma once
// Runs a dialog's filling as a step table: for each step what it waits for, what it does, what its
// answer does, and whether the filling ends with it. The runner owns the step counter, the step
// timer (it drives the ticks itself) and the ready waits:
// - a tick (or, for a step that a navigation starts, a completed navigation) runs the step that
//   the counter names; a counter that names no step does nothing;
// - only a step's own answer moves the counter, one past that step, so a step issued twice is
//   harmless, none is skipped, and none runs again once a later one has;
// - a step sets the timer to the wait of the step after it before it acts; the last step stops
//   the timer;
// - a step marked once (one that starts the page's query) runs once per round, also while its
//   answer is still out: a query that loads a new page must not be sent again from that page;
// - setSteps, setCounter and startOver begin a new round: the answers of the old round move nothing;
// - outside the runner a step is known by its name only (the trace says "completion fill declNo",
//   "TimerLoad at query"); the counter is the runner's own;
// - with ready waits, a wait ends as soon as the page shows what the step after it needs (its
//   probe), at the latest when its time is up;
// - optionally, ticks are held while a new document loads and run once its navigation completes;
// - a step that needs something of its page (a form the page brings in after its load) runs once
//   the page shows it, looked for within a limit from the last completed navigation; a page that
//   never shows it is reported once and the round's filling is over.

#include "automation/Page.h"
#include "automation/StepTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace automation {

// What a step waits for: the interval of the timer before it and, with ready waits, the probe (a
// script yielding true once the page is ready for the step) that may end it early.
struct Wait {
    enum class Interval { Keep, Fixed, Scaled };
    Interval interval = Interval::Keep; // Keep: the timer's interval stays as it is
    int ms = 0;                         // Fixed as given; Scaled by the delay factor
    QString ready;

    static Wait keep() { return {}; }
    static Wait fixed(int ms) { return {Interval::Fixed, ms, {}}; }
    static Wait scaled(int ms) { return {Interval::Scaled, ms, {}}; }
    Wait orWhenReady(const QString &probe) const
    {
        Wait w = *this;
        w.ready = probe;
        return w;
    }
};

// The name of the step that starts the page's query: the page check's --sample stops a lookup
// once it has been answered.
inline const QString kQueryStep = QStringLiteral("query");

struct Step {
    enum class Trigger { Tick, Navigation };
    QString name;                                   // for the trace: what the step does
    Wait wait;                                      // before this step
    std::function<QString()> script;                // the step's script, whose answer moves the counter; may be empty
    std::function<void()> before;                   // runs before the script is issued
    std::function<void()> after;                    // runs after it
    std::function<void(const Answer &)> answered;   // runs with its answer, once the counter has moved
    bool last = false;                              // the timer stops with this step
    Trigger trigger = Trigger::Tick;
    bool once = false;                              // runs once per round (it starts the page's query)
    // A probe (a script yielding true) of what the step needs in the page before it can run; when
    // its tick or navigation comes and the page does not show it yet, it is looked for again
    // until it does or the needs wait is over. Empty: the step runs when it falls due.
    QString needs;
};

class StepRunner : public QObject {
    Q_OBJECT
public:
    struct Pace {
        int delayFactor = 1;
        bool readyWaits = false;
    };
    // How a tick reaches the steps: the dialog reports an error the step raises and stops ticks
    // once it has closed. By default the tick runs as it is.
    using Handler = std::function<void(const std::function<void()> &tick)>;

    // The timer is the runner's own, disabled, with its designed interval and the dialog's name for it.
    StepRunner(Page &page, Pace pace, const QString &timerName, int designedInterval, QObject *parent = nullptr);

    Page &page() { return m_page; }
    StepTimer &timer() { return *m_timer; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // The table, its names all different; a new round starts at its first step.
    void setSteps(QList<Step> steps);
    // Starts a new round at the step of that name (past the table, where no step runs, for a name
    // no step has).
    void setCounter(const QString &stepName);
    // The name of the step the counter names now; empty past the table.
    QString currentName() const;
    int scaled(int ms) const;

    // A tick of the step timer: runs the tick step the counter names.
    void tick();
    // A navigation has completed: runs the navigation step the counter names; for a tick step
    // with a probe, its ready wait starts over (the page it looks at is new), and a tick held
    // while the document loaded runs now.
    void navigated();
    // Starts a new round at the step of that name on the page shown now: a step that a navigation
    // runs runs at once, as it would had that page just completed its navigation.
    void startOver(const QString &stepName);
    // The step the counter names, if any.
    const Step *current() const;
    // The counter has moved past the step of that name: its script has been answered.
    bool hasPassed(const QString &stepName) const;
    // Called with the name of each step whose answer has come, after the step's own handling (the
    // page check stops a lookup once its query has been answered).
    void setOnAnswered(std::function<void(const QString &stepName)> observer) { m_onAnswered = std::move(observer); }

    // How long after the last completed navigation a step's needs may take to show, the clock that
    // says so, and what happens when they never do (the filling has stopped by then).
    void setNeedsWait(int limitMs, std::function<qint64()> clock, std::function<void(const Step &)> missing);

    // Ticks that fall due while a new document loads wait for its navigation to complete.
    void setHoldWhileLoading(bool on) { m_holdWhileLoading = on; }
    void documentLoading() { m_loading = true; }
    // The filling is over for good: the timer stops and a held tick is dropped.
    void stop();

    // With ready waits: the timer's next tick comes as soon as the probe says so, at the latest
    // when it runs out. One wait per timer; it ends with that tick. Without ready waits: nothing.
    void tickWhenReady(StepTimer *timer, const QString &probe);
    // No more steps, waits, polls or ticks: the dialog has closed (or the page check stopped it).
    void close();
    bool isClosed() const { return m_closed; }

private:
    // The counter value that names the step of that name; one past the table for none.
    int valueOf(const QString &stepName) const;
    void beginRoundAt(int index);
    void startOverAt(int index);
    void run(int index);
    // The step at index needs something of the page: asks whether it is there, and runs the step
    // once it is (if the counter still names it).
    void lookForNeeds(int index);
    void onTimer();
    void pollReadyWaits();

    Page &m_page;
    Pace m_pace;
    StepTimer *m_timer;
    Handler m_handler;
    QList<Step> m_steps;
    int m_counter = 0; // the index of the step that runs next
    QList<int> m_ranOnce; // the once steps that have run in this round
    std::function<void(const QString &)> m_onAnswered;
    bool m_holdWhileLoading = false;
    bool m_loading = false;
    bool m_held = false;
    bool m_closed = false;

    struct ReadyWait {
        QPointer<StepTimer> timer;
        QString probe;
        quint64 armedAt = 0;
        bool asking = false;
    };
    QList<ReadyWait> m_readyWaits;
    QTimer *m_readyPoll = nullptr;

    // Needs: met for the step at this index on the document shown now (-1: none), a look out.
    int m_needsLimitMs = 0;
    std::function<qint64()> m_clock;
    std::function<void(const Step &)> m_needsMissing;
    qint64 m_loadedAt = 0;
    int m_needsMet = -1;
    bool m_needsAsking = false;
    bool m_needsGaveUp = false; // they never showed: the round's filling is over
    QTimer *m_needsPoll = nullptr;
};

} // namespace automation
