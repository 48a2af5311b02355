#include "automation/Platform.h"

#include <QThread>

namespace automation::platform {

namespace {
std::function<void(int)> &sleepHook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void oleInitialize() {}

void oleUninitialize() {}

void sleepMs(int ms)
{
    if (sleepHook()) {
        sleepHook()(ms);
        return;
    }
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void setSleepHook(std::function<void(int)> hook) { sleepHook() = std::move(hook); }

} // namespace automation::platform
