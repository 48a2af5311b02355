#pragma once
// Which manifest the query page shows, against the one this Save is for. The page may still hold
// an earlier manifest's values when Save is pressed (a site that keeps its last answer, or a query
// that has not answered yet): they are written only when its numbers are the asked ones.

#include <QString>

#include <optional>

namespace dialogs::manifest {

// A manifest's numbers as asked for or as the result shows them (texts as the page shows them,
// escapes decoded); a bill number left empty is not part of the query.
struct Numbers {
    QString vslRegNo;
    QString mftNo;
    QString mawb;
    QString hawb;
};

// Two numbers compared as the database compares them: without blanks, letter case, full-width
// forms and hyphens ("txg 2403" is "TXG-2403").
bool sameNumber(const QString &shown, const QString &asked);

// The numbers this Save must find: the caller's vessel and manifest numbers, and where the caller
// gave none, those the page's form held when its query ran; the bill numbers only from the form,
// where its query named them. Nothing of the form when no query of the page has been seen.
Numbers askedNumbers(const QString &callerRegCode, const QString &callerManifest, const std::optional<Numbers> &queried);

// Whether the result shows the asked manifest: both its numbers asked and shown, and each bill
// number that was asked.
bool showsAskedManifest(const Numbers &asked, const Numbers &shown);

// What the box says when it does not: the asked numbers and those the page shows.
QString notShownMessage(const Numbers &asked, const Numbers &shown);

} // namespace dialogs::manifest
