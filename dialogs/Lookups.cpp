#include "dialogs/Lookup.h"

#include "dialogs/AirWaybillFlowDialog.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"

#include <QStringList>

namespace dialogs {

const QList<Lookup> &lookups()
{
    static const QList<Lookup> all{ClearanceStatusDialog::lookup(), AirWaybillFlowDialog::lookup(),
                                   ManifestDialog::lookup(), VesselRegistrationDialog::lookup(),
                                   CompanyDialog::lookup()};
    return all;
}

// The values are all different, so the order of comparison decides nothing.
const Lookup *lookupForSection(const QString &section)
{
    for (const Lookup &lookup : lookups()) {
        if (section == lookup.section)
            return &lookup;
    }
    return nullptr;
}

const Lookup *findLookup(const QString &name)
{
    for (const Lookup &lookup : lookups()) {
        if (name.compare(lookup.name, Qt::CaseInsensitive) == 0 || name.compare(lookup.section, Qt::CaseInsensitive) == 0)
            return &lookup;
    }
    return nullptr;
}

QString lookupNames()
{
    QStringList names;
    for (const Lookup &lookup : lookups())
        names << lookup.name;
    return names.join(QStringLiteral(", "));
}

bool runsUnattended(const Lookup &lookup, const exchange::ExchangeFile &file, const QString &platform)
{
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    return lookup.endsByItself && lookup.endsByItself(file);
}

QMap<QString, QString> pageDefaults()
{
    QMap<QString, QString> pages;
    for (const Lookup &lookup : lookups()) {
        for (const automation::PageFacts &page : lookup.pages()) {
            if (!page.role.isEmpty())
                pages.insert(page.role, page.defaultAddress);
        }
    }
    return pages;
}

} // namespace dialogs
