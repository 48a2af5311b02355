#pragma once
// Modal message boxes with one OK button, and the report of an error that escaped a handler.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace automation {

enum class MessageIcon { Error, Warning };

// Modal box with the icon and a single OK button; returns once the user confirmed it.
void showMessage(QWidget *parent, MessageIcon icon, const QString &text);

// Tests replace the box with a recorder so that nothing blocks; an empty function restores the box.
using MessageHook = std::function<void(MessageIcon, const QString &)>;
void setMessageHook(MessageHook hook);

// The tool's title: the executable's file name up to its first full stop, all after the first
// character in lower case.
QString appTitle();
// The message with a full stop appended when its last character's code is above the full stop's.
QString withFullStop(const QString &message);

// Show an error that escaped an event handler; the loop carries on.
void reportError(const QString &message);
void reportError(const std::exception &error);

// Run a handler; an error that escapes it is reported instead of unwinding further.
template <typename F>
void guarded(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        reportError(error);
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
}

} // namespace automation
