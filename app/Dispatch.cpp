#include "app/Dispatch.h"

#include "dialogs/AirWaybillFlowDialog.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/LookupContext.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"

namespace app {

namespace {

template <typename Dialog>
QDialog *make(automation::Browser *browser, const dialogs::LookupContext &context)
{
    return new Dialog(browser, context);
}

// Compared in this order; the first equal value wins.
const DispatchEntry kTable[] = {
    {"TovrinMFT", make<dialogs::ManifestDialog>},
    {"TovrinStatus", make<dialogs::ClearanceStatusDialog>},
    {"TovrinVesReg", make<dialogs::VesselRegistrationDialog>},
    {"TovrinGB319", make<dialogs::AirWaybillFlowDialog>},
    {"TovrinTWCO", make<dialogs::CompanyDialog>},
};

} // namespace

const DispatchEntry *findDialog(const QString &section)
{
    for (const DispatchEntry &entry : kTable) {
        if (section == QLatin1String(entry.section))
            return &entry;
    }
    return nullptr;
}

} // namespace app
