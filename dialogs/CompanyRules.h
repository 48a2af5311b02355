#pragma once
// The company lookup's rules that need no window: which cell of a row of the values table is the
// label and which the value, which row gives each key written, and whether what the table shows
// is the asked company's answer. Kept free of Qt Widgets so that they are tested by plain tables.

#include "exchange/ExchangeFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dialogs::company {

// A cell of the values table as a read delivers it.
struct Cell {
    QString json;        // its text as delivered: a JSON string, escapes left standing (null: no text)
    bool header = false; // a th cell
    int columns = 1;     // the columns it spans
};
using Row = QList<Cell>;

// The rows of a values read ([[{text, header, columns}, ...], ...], every body of the table in
// order); nothing when the answer is not that (no table: null).
std::optional<QList<Row>> rowsOf(const QString &json);

// What the rows of the table give: each written key's value, the number the table shows, what
// could not be placed, and the labels found (for a person).
struct Reading {
    exchange::PairList values; // the written keys in the order written, values as written (escapes standing)
    QString number;            // the 統一編號 row's value as a person reads it; empty when none
    QString name;              // the Chinese name's value as a person reads it; empty when none
    int rows = 0;              // the rows read (header rows not counted)
    QStringList problems;      // one line for each key that cannot be placed; empty when every key was
    bool numberPlaced = true;  // false: which row holds the number the table does not say
    bool namePlaced = true;    // false: the same for the Chinese name
    QStringList labels;        // the labels of the rows read, as a person reads them
};

// Each key from the row whose label is its own, and the label cell is the one that holds a known
// label (a th or a td, the first cell or the second), its value the cell beside it (after it where
// there is one, else before it). A row of one cell is "label：value" where it begins with a known
// label and a colon, otherwise a header, as is a row of th cells across the table that holds no
// known label; headers are not counted. A key without a row of its own is read from its designed
// place among the rows counted, unless a row with a known label stands there; beyond the last row
// it is empty. Never written, and named in problems: a key whose label stands in a row that holds
// two known labels (or whose value is a known label), or on more than one row, or whose designed
// place holds another known row.
Reading read(const QList<Row> &rows);

// Whether a reading is the asked company's answer.
enum class Verdict {
    NoRows,      // no row to read (no table, or one without rows)
    NoNumber,    // no number shown yet
    OtherNumber, // the number shown is another company's
    NoName,      // the asked company's number, but no Chinese name yet
    Refused,     // keys that cannot be placed (problems): nothing may be written
    Values,      // the asked company's values
};
// The number is compared as a person reads it (blanks and invisible characters aside). Which row
// holds the number or the Chinese name being unclear refuses at once; other problems only once the
// table shows the asked company.
Verdict judge(const Reading &reading, const QString &asked);

// The box's text for a reading refused: the keys that could not be placed and the labels found.
QString refusal(const Reading &reading);
// The box's text for a number that stayed another company's.
QString otherCompany(const QString &asked, const QString &shown);

} // namespace dialogs::company
