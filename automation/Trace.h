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
    // One line: time since start, the kind, and text cut to 200 characters on one line (see
    // excerpt). In the file a line also carries the run's process id ("[4711] ") as soon as the
    // file holds lines of another run: one written before this run opened it, or one that
    // another run appends meanwhile, so that runs sharing a file can be told apart.
    void write(const QString &kind, const QString &text = QString());
    static constexpr int kCut = 200;
    // A script of ours, traced whole (up to kWholeScript characters) so that support, and the
    // bench's floor, can read back what was sent: see scriptLine.
    void writeScript(const QString &kind, const QString &script);
    static constexpr int kWholeScript = 8000;
    // A script on one line that reads back to the very script: its backslashes doubled, then
    // escaped as every line is ("\n" a line break, "\\" a backslash of the script).
    static QString scriptLine(const QString &script);

    // The run's lines so far, oldest first, each without its line break. A long run keeps its
    // first kHeadLines and its last kTailLines; a line in between says how many were left out.
    QStringList lines() const;
    static constexpr int kHeadLines = 500;
    static constexpr int kTailLines = 5000;

    // Cut to 200 characters ("…" where it was cut), on one line with its control characters
    // escaped (automation::logLine): nothing a page wrote can end the line or act on a terminal.
    static QString excerpt(const QString &text, int limit = kCut);

private:
    void start();
    // One line of text already cut and escaped.
    void writeLine(const QString &kind, const QString &escaped);
    // Whether a line of another run has come into the file since our last write.
    bool othersWrote() const;

    QFile m_file;
    qint64 m_startMs;
    QStringList m_head;
    std::deque<QString> m_tail;
    qint64 m_leftOut = 0;
    bool m_shared = false; // the file holds another run's lines: ours carry the process id
    qint64 m_end = 0;      // the file's size after our last write
};

// Writes when there is a trace; for call sites that may have none.
inline void trace(const std::shared_ptr<Trace> &t, const QString &kind, const QString &text = QString())
{
    if (t)
        t->write(kind, text);
}

} // namespace automation
