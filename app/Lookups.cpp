#include "app/Lookups.h"

#include "dialogs/AirWaybillFlowDialog.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"

#include <QStringList>

namespace app {

namespace {

using exchange::PairList;

// Two values in one: "A,B"; the second may be optional.
bool splitPair(const QString &value, bool secondNeeded, QString &first, QString &second)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() > 2)
        return false;
    first = parts.value(0).trimmed();
    second = parts.value(1).trimmed();
    return !first.isEmpty() && (!secondNeeded || !second.isEmpty());
}

// An import declaration on GB301, attended (nothing confirms by itself), so its grid stays shown.
PairList statusSample(const QString &value, QString *error)
{
    if (value.trimmed().isEmpty()) {
        *error = QStringLiteral("a declaration number, e.g. AA/14/001/00051");
        return {};
    }
    return {{QStringLiteral("SeaOrAir"), QStringLiteral("1")}, {QStringLiteral("VCode"), QString()},
            {QStringLiteral("OPMode"), QStringLiteral("0")},  {QStringLiteral("ShowOKBtn"), QStringLiteral("Y")},
            {QStringLiteral("FromWhat"), QStringLiteral("0")}, {QStringLiteral("IEType"), QStringLiteral("I")},
            {QStringLiteral("AppNo"), value.trimmed()}};
}

PairList airWaybillSample(const QString &value, QString *error)
{
    QString mawb, hawb;
    if (!splitPair(value, false, mawb, hawb)) {
        *error = QStringLiteral("MAWB or MAWB,HAWB, e.g. 297-12345675,TPE12345678");
        return {};
    }
    return {{QStringLiteral("MAWBNo"), mawb}, {QStringLiteral("HAWBNo"), hawb}};
}

PairList manifestSample(const QString &value, QString *error)
{
    QString regCode, manifest;
    if (!splitPair(value, true, regCode, manifest)) {
        *error = QStringLiteral("REGCODE,MANIFEST, e.g. KHH2401,M0025");
        return {};
    }
    return {{QStringLiteral("RegCode"), regCode},       {QStringLiteral("Manifest"), manifest},
            {QStringLiteral("SaveBtn"), QStringLiteral("Y")}, {QStringLiteral("SaveMode"), QStringLiteral("1")},
            {QStringLiteral("GetContainer"), QStringLiteral("Y")}, {QStringLiteral("AdvanceSave"), QStringLiteral("N")}};
}

// By registration code: the result cells then carry their plain ids.
PairList vesselSample(const QString &value, QString *error)
{
    if (value.trimmed().isEmpty() || value.contains(QLatin1Char(','))) {
        *error = QStringLiteral("a vessel registration code, e.g. KHH2401");
        return {};
    }
    return {{QStringLiteral("RegCode"), value.trimmed()}, {QStringLiteral("ShipNo"), QString()},
            {QStringLiteral("ShipName"), QString()},      {QStringLiteral("IMONoCBox"), QStringLiteral("N")}};
}

} // namespace

const QList<Lookup> &lookups()
{
    static const QList<Lookup> table{
        {QStringLiteral("status"), QStringLiteral("TovrinStatus"), &dialogs::ClearanceStatusDialog::pages,
         QStringLiteral("a declaration number, run on GB301"), QString(), 0, &statusSample},
        {QStringLiteral("gb319"), QStringLiteral("TovrinGB319"), &dialogs::AirWaybillFlowDialog::pages,
         QStringLiteral("MAWB or MAWB,HAWB"), QString(), 0, &airWaybillSample},
        {QStringLiteral("manifest"), QStringLiteral("TovrinMFT"), &dialogs::ManifestDialog::pages,
         QStringLiteral("REGCODE,MANIFEST"), QString(), 1, &manifestSample},
        {QStringLiteral("vessel"), QStringLiteral("TovrinVesReg"), &dialogs::VesselRegistrationDialog::pages,
         QStringLiteral("a vessel registration code"), QString(), 0, &vesselSample},
        {QStringLiteral("company"), QStringLiteral("TovrinTWCO"), &dialogs::CompanyDialog::pages, QString(),
         QStringLiteral("--sample is refused for company: its query is started by the user on the trade bureau's "
                        "page, never by the tool; check its result page by hand"),
         0, nullptr},
    };
    return table;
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

} // namespace app
