#pragma once
// Modal message boxes with one OK button, and the report of an error that escaped a handler.
// One Messages object serves a run; tests give it a recorder instead of the screen.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace chrome {

// Question: a box that asks (ask()); its recorder sees it with this icon.
enum class MessageIcon { Error, Warning, Question };

class Messages {
public:
    using Recorder = std::function<void(MessageIcon, const QString &)>;
    // The answer to a question (true: yes).
    using Asker = std::function<bool(const QString &)>;

    // Real boxes on the screen.
    Messages() = default;
    // Every box goes to the recorder instead, every question to the asker (none: answered no);
    // nothing blocks.
    explicit Messages(Recorder recorder, Asker asker = {}) : m_recorder(std::move(recorder)), m_asker(std::move(asker)) {}

    // Modal box with the icon and a single OK button; returns once it is confirmed.
    void show(QWidget *parent, MessageIcon icon, const QString &text) const;

    // A question before something that cannot be undone: two buttons, yes and no, with no the
    // default (a stray Return or Space keeps what is under way, and so do Escape and the close
    // box). The box goes away, answered no, when a dialog parent closes meanwhile. Unattended it
    // is answered no when it closes by itself. True for yes.
    bool ask(QWidget *parent, const QString &question, const QString &yes, const QString &no) const;

    // Show an error that escaped an event handler (full-stop rule, error icon); the loop carries on.
    void reportError(const QString &message) const;
    void reportError(const std::exception &error) const;

    // Run a handler; an error that escapes it is reported instead of unwinding further.
    template <typename F>
    void guarded(F &&handler) const
    {
        try {
            handler();
        } catch (const std::exception &error) {
            reportError(error);
        } catch (...) {
            reportError(QStringLiteral("Unknown error"));
        }
    }

    // Nobody watches the run: every box closes by itself after ms, as if OK was pressed, and its
    // text also goes to stderr (one line, as note writes it). 0 turns that off.
    void setAutoClose(int ms) { m_autoCloseMs = ms; }
    int autoClose() const { return m_autoCloseMs; }

    // One line on stderr for whoever runs the tool, never a box: what an unattended run could not
    // show anybody. Always one line: every control character of the text, its line breaks
    // included, is written as an escape (automation::logLine), so that a page's text inside it can
    // neither act on a terminal nor start a line that passes for one of ours.
    void note(const QString &text) const;

    // Called with every text shown (the support trace listens here).
    void setListener(std::function<void(const QString &)> listener) { m_listener = std::move(listener); }

private:
    Recorder m_recorder;
    Asker m_asker;
    std::function<void(const QString &)> m_listener;
    int m_autoCloseMs = 0;
};

// The tool's title: the executable's file name up to its first full stop, all after the first
// character in lower case.
QString appTitle();
// The message with a full stop appended when its last character's code is above the full stop's.
QString withFullStop(const QString &message);

// A failure's words for the person at the box: what went wrong, then what they can do about it
// ("無預期結果" and "請重試" give the designed "無預期結果，請重試"; after a full stop, an
// exclamation mark or a line break no comma is put in). No hint: the text alone.
QString withHint(const QString &what, const QString &hint);
// A page that did not load, in the user's words: "網頁載入失敗（HTTP 503）", or the engine's reason
// ("網頁載入失敗（無法連線）"; one we have no words for as the engine gives it).
QString loadFailedText(int httpStatus, const QString &reason);
// The box's line for a snapshot: that one was kept for support, and its folder's name.
QString snapshotKeptLine(const QString &name);

} // namespace chrome
