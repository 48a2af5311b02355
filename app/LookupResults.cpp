#include "app/LookupResults.h"

namespace app {

namespace {

struct WriteBack {
    const char *section;
    bool carriesModalResult;
};

const WriteBack kWriteBacks[] = {
    {"TovrinStatus", true}, {"TovrinGB319", false}, {"TovrinMFT", false}, {"TovrinVesReg", true}, {"TovrinTWCO", true},
};

} // namespace

bool resultsCarryModalResult(const QString &section)
{
    for (const WriteBack &entry : kWriteBacks) {
        if (section == QLatin1String(entry.section))
            return entry.carriesModalResult;
    }
    return false;
}

bool runsUnattended(const QString &section, const exchange::ExchangeFile &file)
{
    return section == QLatin1String("TovrinStatus")
           && exchange::valueOf(file.readValues(section, QStringLiteral("VCode")), QStringLiteral("VCode"))
                  == QLatin1String("Auto");
}

} // namespace app
