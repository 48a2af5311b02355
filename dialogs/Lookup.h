#pragma once
// A lookup as the rest of the tool knows it, declared once in its dialog's module: the name a
// person gives it, its section, how its dialog is made, the pages it drives (their settings roles,
// default addresses and page facts) and how the page check's --sample runs it. The dispatch, the
// settings and the page check take everything from here.

#include "automation/PageFacts.h"
#include "exchange/ExchangeFile.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace automation {
class Browser;
}

namespace dialogs {

class LookupDialog;
struct LookupContext;

struct Lookup {
    QString name;    // as a person names it (--check-pages --lookup): "status"
    QString section; // its Section value in [System], and the section of its keys: "TovrinStatus"
    // A new dialog on the browser, which it takes.
    std::function<LookupDialog *(automation::Browser *, const LookupContext &)> create;
    // What it relies on in each page it drives; a page with a role is one settings.ini addresses.
    std::function<QList<automation::PageFacts>()> pages;
    // Whether its results carry ModalResult (a run that cannot look the page up writes 2 there).
    bool carriesModalResult = false;
    // Whether the caller's parameters have the lookup end by itself with nobody to confirm (the
    // status lookup in run mode Auto with its OK button hidden); none: it always waits for a user.
    std::function<bool(const exchange::ExchangeFile &)> endsByItself;

    // The page check's --sample: running the lookup's own query for a value.
    struct Sample {
        QString form;    // what the value is ("a declaration number, run on GB301")
        QString refusal; // why --sample is refused, when it is
        QString page;    // the name of the page (of pages()) the results show on; empty: the first
        // The lookup's parameters that make its dialog query the value; empty and an error text when
        // the value does not fit.
        std::function<exchange::PairList(const QString &value, QString *error)> parameters;
    } sample;
};

// Lookup::create for a dialog class.
template <typename Dialog>
LookupDialog *makeDialog(automation::Browser *browser, const LookupContext &context)
{
    return new Dialog(browser, context);
}

// Every lookup, in the order the README lists them: status, gb319, manifest, vessel, company.
const QList<Lookup> &lookups();
// The lookup whose section the Section value names, compared exactly; null for none.
const Lookup *lookupForSection(const QString &section);
// By name or section name, letter case ignored; null when none is called so.
const Lookup *findLookup(const QString &name);
// "status, gb319, manifest, vessel, company"
QString lookupNames();
// Whether nobody watches a run of the lookup on the Qt platform of that name: none when there is
// no display to show it (offscreen, minimal), or when the caller's parameters have it end by itself.
bool runsUnattended(const Lookup &lookup, const exchange::ExchangeFile &file, const QString &platform);
// Every page role of every lookup with its default address: the [Pages] keys of settings.ini.
QMap<QString, QString> pageDefaults();

} // namespace dialogs
