#pragma once
// Labels and column headers as a person reads them. A page may write a label with blanks of any
// width, an invisible format character (a zero-width space, a soft hyphen, a byte-order mark), a
// trailing colon, or in full-width forms: none of that makes it another label. The company
// lookup's row labels and the status lookup's column headers are compared this one way. A value a
// page shows is compared with the one asked for the same way, and without letter case.

#include <QString>
#include <QStringList>

#include <optional>

namespace automation::labels {

// The label as compared: NFKC-normalised, every blank and every format character (Unicode
// category Cf) removed, and one trailing colon (half- or full-width) dropped.
QString comparable(const QString &label);

// Whether the label is one of the known ones, each compared as above.
bool isOneOf(const QString &label, const QStringList &known);

// A value as compared (a code, a ship's name, a voyage): NFKC-normalised, every blank and format
// character removed, letter case folded. A colon is part of a value and stays.
QString comparableValue(const QString &value);
// Whether a value the page shows is the one asked for, both compared as above.
bool sameValue(const QString &shown, const QString &asked);

// Where a text begins with one of the known labels followed by a colon (half- or full-width):
// the label as the page wrote it and the text after that first colon. Nothing otherwise.
struct Labelled {
    QString label;
    QString value;
};
std::optional<Labelled> leadingLabel(const QString &text, const QStringList &known);

} // namespace automation::labels
