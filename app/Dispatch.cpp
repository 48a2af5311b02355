#include "app/Dispatch.h"

#include "dialogs/DXGB319.h"
#include "dialogs/ReadDXStatus.h"

#include "dialogs/LookupContext.h"

#include <QDialog>

namespace app {

namespace {

const DispatchEntry kTable[] = {
    {"TovrinMFT", {}},
    {"TovrinStatus", [](automation::Browser *b, const dialogs::LookupContext &c) -> QDialog * { return new dialogs::TReadDXStatusFrm(b, c); }},
    {"TovrinVesReg", {}},
    {"TovrinGB319", [](automation::Browser *b, const dialogs::LookupContext &c) -> QDialog * { return new dialogs::TReadDXGB319Frm(b, c); }},
    {"TovrinTWCO", {}},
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
