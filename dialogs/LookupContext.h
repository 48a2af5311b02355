#pragma once
// What one run hands to its dialog: the exchange file, the settings, the delay factor and the
// services that differ between the real tool and a test. Nothing of it is process-wide.

#include "chrome/Messages.h"
#include "automation/Platform.h"
#include "automation/Trace.h"
#include "exchange/ExchangeFile.h"
#include "exchange/Settings.h"
#include "snapshots/Snapshot.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace dialogs {

struct LookupContext {
    exchange::ExchangeFile exchange;
    exchange::Settings settings = exchange::Settings::defaults();
    // Stretches the dialogs' waits; 0 or more.
    qint32 delayFactor = 1;
    // Nobody watches this run: boxes close by themselves, the run has a deadline, and the page's
    // own boxes are answered at once.
    bool unattended = false;
    // The run's message boxes.
    std::shared_ptr<chrome::Messages> messages = std::make_shared<chrome::Messages>();
    // A blocking pause of the user-interface thread.
    std::function<void(int ms)> pause = automation::platform::sleepMs;
    // A steady clock in milliseconds (tests move it by hand).
    std::function<qint64()> clock = automation::platform::steadyMs;
    // The run's trace: its lines are kept in memory, and go to a file when settings.ini asks for
    // one. None given: the dialog keeps its own in memory.
    std::shared_ptr<automation::Trace> trace;
    // Where a failure keeps what the page showed (off when its folder is empty), and the tool's
    // version for its record.
    snapshots::Place snapshots;
};

} // namespace dialogs
