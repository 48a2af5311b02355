#pragma once
// The few operating-system services the tool needs beyond Qt.

namespace automation::platform {

// Per-module initialisation of the system's object services for the user-interface thread.
// Nothing needs doing on this platform; kept so that start-up and shut-down keep their order.
void oleInitialize();
void oleUninitialize();

// Pauses the user-interface thread: no user input is handled until it is over, and the browser
// holds back its events while the handler that pauses runs, while the page keeps working (the
// engine does part of a page's work on this thread).
void sleepMs(int ms);

} // namespace automation::platform
