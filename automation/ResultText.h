#pragma once
// What the dialogs make of texts: a script's JSON result, whole numbers from the exchange file or
// a page, cells of a table row. A text result is used as the page delivered it: quotes dropped,
// JSON escapes left standing, so a tab between cells arrives as the two characters backslash, t.

#include "exchange/WholeNumber.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace automation::text {

// The cell separator of a row result: a tab as JSON text carries it.
inline const QString kCellSeparator = QStringLiteral("\\t");

// The text of a completion's JSON: its first and last character dropped, escapes left standing.
QString unquote(const QString &json);

// Leading and trailing spaces and control characters (code 32 and below) removed.
QString trimSpacesAndControls(const QString &text);

// Whole numbers read as the exchange file's are: one rule for a key and for a count a page shows.
using exchange::ConversionError;
using exchange::invalidIntegerMessage;
using exchange::parseWholeNumber;
using exchange::wholeNumber;

// A count as a page writes one: decimal digits, half- or full-width, either plain or grouped by
// thousands with commas (half- or full-width: "1,002", "１，００２"), an optional sign, blanks around.
// Beyond what 64 bits hold it is held at their largest value. Nothing for any other text.
std::optional<qint64> countValue(const QString &text);

// Positions count from 1. The first occurrence of what at or after from; 0 when there is none or
// from is 0 or less.
int find(const QString &text, const QString &what, int from = 1);
// Characters x to y inclusive; empty when the range is empty or reversed.
QString range(const QString &text, int x, int y);

// The row count a grid's pager shows ("1 - 10 共 25 條"; JSON text as delivered): the text from
// the first character after the first "共" up to the first unit word ("筆", "條"), read as a count
// (countValue: "共 1,002 筆" is 1002).
struct PagerCount {
    enum class Status {
        NoCount,    // no "共": no count shown (no grid, no rows, or not yet)
        Count,      // count holds it
        Unreadable, // no unit word after it, or no whole number between
        OutOfRange, // negative, or more than the grid can hold
    };
    Status status = Status::NoCount;
    int count = 0;
    bool ok() const { return status == Status::Count; }
};
PagerCount pagerCount(const QString &json, const QString &unit, int max);

// The range a pager shows before its count ("11 - 20 共 25 筆", "1-10　共 73 條", numbers read as
// countValue reads them; JSON text as delivered): nothing when it shows none.
struct PagerRange {
    qint64 from = 0;
    qint64 to = 0;
};
std::optional<PagerRange> pagerRange(const QString &pagerJson);

// Rows a page of the grid holds, from the range its pager shows ("1 - 10 共 25 筆" gives 10; JSON
// text as delivered): the rows of a full page, or of the first page when it is the only one. When
// the pager shows no such range (none at all, or only the last page of several), the designed
// size. total is the row count the pager shows.
int rowsPerPage(const QString &pagerJson, int total, int designed);

// The text of a JSON string value as the page showed it, its escapes decoded (for comparing it
// with a value asked for, or naming it to a person; what is written keeps the escapes). Nothing
// for null, a number or a text that is no JSON string.
std::optional<QString> decodedString(const QString &json);

// The cells of a row result (JSON text with or without its quotes already dropped), split at the
// separator, escapes left standing.
QStringList splitCells(const QString &row);

// The items of a JSON array as they stand in its text, in order: a string keeps its quotes and its
// escapes, so an item reads as the same script's value would on its own. Nothing when the text is
// no well-formed array (null, a string, a truncated or unbalanced text).
std::optional<QStringList> arrayItems(const QString &json);
// The fields of a JSON object by their names, each as it stands in the text (as arrayItems keeps
// an item). Nothing when the text is no well-formed object.
std::optional<QHash<QString, QString>> objectFields(const QString &json);

} // namespace automation::text
