#pragma once
// What one run hands to its dialog: the exchange file, the settings, the delay factor and the
// services that differ between the real tool and a test. Nothing of it is process-wide.

#include "automation/Messages.h"
#include "automation/Platform.h"
#include "automation/Trace.h"
#include "exchange/IniTools.h"
#include "exchange/Settings.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace dialogs {

struct LookupContext {
    exchange::ExchangeFile exchange;
    exchange::Settings settings = exchange::Settings::defaults();
    // Stretches the dialogs' waits; 0 or more.
    qint32 delayFactor = 1;
    // The run's message boxes.
    std::shared_ptr<automation::Messages> messages = std::make_shared<automation::Messages>();
    // A blocking pause of the user-interface thread.
    std::function<void(int ms)> pause = automation::platform::sleepMs;
    // The support trace, when settings.ini asks for one.
    std::shared_ptr<automation::Trace> trace;
};

} // namespace dialogs
