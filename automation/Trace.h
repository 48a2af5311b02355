#pragma once
// The step trace of a run: one timestamped line per navigation, script, completion, acting tick,
// key, message box and write-back, so a portal that changed can be diagnosed from a run. A run
// always keeps its lines in memory (a failure's snapshot carries them); they go to a file only
// when a broker switches that on for support ([Trace] File= in settings.ini). The values it
// shows are the user's own.

#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace automation {

class Trace {
public:
    // Lines kept in memory only.
    Trace();
    // Also appended to path; a file that cannot be opened is left out silently (it must never stop
    // a lookup), the lines are still kept.
    explicit Trace(const QString &path);

    bool writesFile() const { return m_file.isOpen(); }
    // One line: time since start, the kind, and text cut to 200 characters on one line.
    void write(const QString &kind, const QString &text = QString());

    // The run's lines so far, oldest first, each without its line break. A long run keeps its
    // first kHeadLines and its last kTailLines; a line in between says how many were left out.
    QStringList lines() const;
    static constexpr int kHeadLines = 500;
    static constexpr int kTailLines = 5000;

    // Cut to 200 characters, line breaks shown as \n.
    static QString excerpt(const QString &text);

private:
    void start();

    QFile m_file;
    qint64 m_startMs;
    QStringList m_head;
    std::deque<QString> m_tail;
    qint64 m_leftOut = 0;
};

// Writes when there is a trace; for call sites that may have none.
inline void trace(const std::shared_ptr<Trace> &t, const QString &kind, const QString &text = QString())
{
    if (t)
        t->write(kind, text);
}

} // namespace automation
