#pragma once
// What one run hands to its dialog: the exchange file, the settings, the delay factor and the
// services that differ between the real tool and a test. Nothing of it is process-wide.

#include "exchange/IniTools.h"
#include "exchange/Settings.h"

#include <QtGlobal>

namespace dialogs {

struct LookupContext {
    exchange::ExchangeFile exchange;
    exchange::Settings settings = exchange::Settings::defaults();
    // Stretches the dialogs' waits; 0 or more.
    qint32 delayFactor = 1;
};

} // namespace dialogs
