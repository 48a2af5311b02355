#pragma once
// The step trace a broker can switch on for support ([Trace] File= in settings.ini): one
// timestamped line per navigation, script, completion, acting tick, key, message box and
// write-back, so a portal that changed can be diagnosed from a run. Off unless asked for; the
// values it shows are the user's own.

#include <QFile>
#include <QString>

#include <memory>

namespace automation {

class Trace {
public:
    // Appends to path; a trace that cannot be opened is silently off (it must never stop a lookup).
    explicit Trace(const QString &path);

    bool isOn() const { return m_file.isOpen(); }
    // One line: time since start, the kind, and text cut to 200 characters on one line.
    void write(const QString &kind, const QString &text = QString());

    // Cut to 200 characters, line breaks shown as \n.
    static QString excerpt(const QString &text);

private:
    QFile m_file;
    qint64 m_startMs;
};

// Writes when there is a trace; for call sites that may have none.
inline void trace(const std::shared_ptr<Trace> &t, const QString &kind, const QString &text = QString())
{
    if (t && t->isOn())
        t->write(kind, text);
}

} // namespace automation
