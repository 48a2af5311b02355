#pragma once
// The dialogs' waits in milliseconds, each from its designed time or its [Timing] setting and the
// run's delay factor, held within what a timer takes (0 to INT_MAX ms) however large either is:
// none may overflow into a short or negative wait.

#include "automation/PagedHarvest.h"

#include <QtGlobal>

#include <limits>

namespace automation::waits {

// The longest interval a timer takes.
constexpr int kMaxMs = std::numeric_limits<int>::max();
// A page's form may come this long after the page has loaded (a menu page that brings the
// function's form into its document), at a delay factor of 1.
constexpr int kLateFormMs = 10000;

// ms held within 0 .. kMaxMs.
int clamped(qint64 ms);
// seconds as milliseconds, held there.
int secondsMs(int seconds);
// ms × factor, held there (the delay factor of a run; 0 takes the wait away).
int scaled(int ms, int factor);

// A page that never answers fails after [Timing] NavigationDeadline × factor, never sooner than a
// minute.
int navigationDeadlineMs(int seconds, int factor);
// An unattended run ends after [Timing] RunDeadline × factor, within five minutes and an hour.
int runDeadlineMs(int seconds, int factor);
// A grid's page turn: the designed pause × factor, and [Timing] PageTurnGrace × factor but never
// below its unscaled length (a factor of 0 takes the pause away, not the page's time to turn).
PagedHarvest::Waits pageTurn(int designedPauseMs, int graceSeconds, int factor, bool ready);
// How long after its load a page's form is waited for: kLateFormMs × factor, never less than kLateFormMs.
int lateFormMs(int factor);
// How often a result that shows no count yet is read again, one read every intervalMs, within
// [Timing] PagerRetry × factor.
int readsAgain(int seconds, int factor, int intervalMs);

} // namespace automation::waits
