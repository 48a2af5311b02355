#pragma once
// tovrin-lookup --check-pages: loads every page the chosen lookups drive, in the same engine as a
// lookup but with no window, and looks for everything the lookup relies on there (its page facts).
// With a sample it also runs the lookup's own filling and query steps and looks for the results.
// Reads no exchange file and writes none; needs the application object. With a snapshot folder it
// keeps there what each page that fell short showed.

#include "pagecheck/CheckReport.h"
#include "automation/ScaledWaits.h"
#include "exchange/Settings.h"

#include <QStringList>

namespace pagecheck {

struct Options {
    QStringList lookups; // names as in dialogs::lookups(); all of them when empty
    QString sample;      // with one lookup: run its query for this value
    exchange::Settings settings;
    QString settingsFile; // for the report; empty: the built-in defaults
    // --snapshots: the folder that keeps what each page with a missing item or a failed load
    // showed (nothing is removed there); empty: none is kept.
    QString snapshotFolder;
    QString version; // the tool's, for the snapshots' record
};

// How long items may take to appear once a page has loaded (or its query has run): found items
// end the wait at once. As long as a lookup waits for a form its page brings in late; there is no
// exchange file, so no delay factor stretches it.
constexpr int kItemWaitMs = automation::waits::kLateFormMs;

Report run(const Options &options);

} // namespace pagecheck
