#pragma once
// The few operating-system services the tool needs beyond Qt.

#include <QtGlobal>

namespace automation::platform {

// Pauses the user-interface thread: no user input is handled until it is over, and the browser
// holds back its events while the handler that pauses runs, while the page keeps working (the
// engine does part of a page's work on this thread).
void sleepMs(int ms);

// A steady clock in milliseconds, for how long something has taken (never set back).
qint64 steadyMs();

} // namespace automation::platform
