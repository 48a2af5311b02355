#pragma once
// The five lookups as the page check knows them: the name a person gives on the command line,
// the exchange section, the pages the lookup drives (its page facts) and how --sample runs it.

#include "automation/PageFacts.h"
#include "exchange/IniTools.h"

#include <QList>
#include <QString>

namespace app {

struct Lookup {
    QString name;    // as the README's table names it: "status"
    QString section; // "TovrinStatus"
    QList<automation::PageFacts> (*pages)();
    // --sample: what the value is ("a declaration number"); empty when the lookup refuses it.
    QString sampleForm;
    // Why --sample is refused, when it is.
    QString sampleRefusal;
    // The page (index into pages()) the sample's results show on.
    int samplePage = 0;
    // The lookup's parameters (its own section) that make its dialog query the sample; empty and
    // an error text when the value does not fit.
    exchange::PairList (*sampleParameters)(const QString &value, QString *error) = nullptr;
};

// In the README's order: status, gb319, manifest, vessel, company.
const QList<Lookup> &lookups();
// By name or section name, letter case ignored; null when none is called so.
const Lookup *findLookup(const QString &name);
// "status, gb319, manifest, vessel, company"
QString lookupNames();

} // namespace app
