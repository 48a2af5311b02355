#pragma once
// What start-up must know of a lookup's write-back before its dialog runs, by section.

#include "exchange/IniTools.h"

#include <QString>

namespace app {

// Whether the lookup's results carry ModalResult: those of the status, vessel and company lookups
// do; the air waybill lookup writes nothing, the manifest its values without ModalResult.
bool resultsCarryModalResult(const QString &section);

// Whether nobody watches the run: the status lookup in run mode Auto (VCode), as its dialog decides.
bool runsUnattended(const QString &section, const exchange::ExchangeFile &file);

} // namespace app
