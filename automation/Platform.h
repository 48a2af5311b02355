#pragma once
// The few operating-system services the tool needs beyond Qt.
#include <functional>

namespace automation::platform {

// Per-module initialisation of the system's object services for the user-interface thread.
// Nothing needs doing on this platform; kept so that start-up and shut-down keep their order.
void oleInitialize();
void oleUninitialize();

// Blocks the calling (user-interface) thread; the page keeps working in its own processes.
void sleepMs(int ms);
// Tests replace the real pause; an empty function restores it.
void setSleepHook(std::function<void(int)> hook);

} // namespace automation::platform
