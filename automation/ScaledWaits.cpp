#include "automation/ScaledWaits.h"

#include "automation/StepTimer.h"

#include <algorithm>

namespace automation::waits {

namespace {
constexpr int kMinNavigationDeadlineMs = 60 * 1000;
constexpr int kMinRunDeadlineMs = 5 * 60 * 1000;
constexpr int kMaxRunDeadlineMs = 60 * 60 * 1000;
} // namespace

int clamped(qint64 ms) { return int(std::clamp<qint64>(ms, 0, kMaxMs)); }

int secondsMs(int seconds) { return clamped(qint64(seconds) * 1000); }

int scaled(int ms, int factor) { return scaledInterval(ms, factor); }

int navigationDeadlineMs(int seconds, int factor)
{
    return std::max(scaled(secondsMs(seconds), factor), kMinNavigationDeadlineMs);
}

int runDeadlineMs(int seconds, int factor)
{
    // The setting is held at an hour before it is scaled: a huge one changes nothing beyond that.
    const int designedMs = secondsMs(std::min(seconds, kMaxRunDeadlineMs / 1000));
    return std::clamp(scaled(designedMs, factor), kMinRunDeadlineMs, kMaxRunDeadlineMs);
}

PagedHarvest::Waits pageTurn(int designedPauseMs, int graceSeconds, int factor, bool ready)
{
    const int grace = secondsMs(graceSeconds);
    return {scaled(designedPauseMs, factor), std::max(scaled(grace, factor), grace), ready};
}

int lateFormMs(int factor) { return std::max(scaled(kLateFormMs, factor), kLateFormMs); }

int readsAgain(int seconds, int factor, int intervalMs)
{
    return intervalMs > 0 ? scaled(secondsMs(seconds), factor) / intervalMs : 0;
}

} // namespace automation::waits
