#pragma once
// The INI rules on one decoded line, after the Windows private-profile conventions:
// "[name]" opens a section, "key=value" is an entry, names match without regard to letter case
// and the blanks around them, values are read trimmed, unquoted and cut to 2047 characters.

#include <QString>
#include <QStringView>

namespace exchange::detail {

// Longest value a read returns, in UTF-16 code units.
constexpr qsizetype kMaxValueLength = 2047;

enum class LineKind {
    Blank,   // nothing but blanks
    Comment, // first non-blank character ';'
    Section, // '[' name ']'
    Entry,   // key '=' value
    Other,   // any other text (kept, never matched)
};

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    QString name;            // section name or key, without the blanks around it
    qsizetype valueStart = -1; // Entry: index just after the first '='
};

ParsedLine parseLine(QStringView text);

// Space, tab, the other ASCII blanks (CR, VT, FF) and Ctrl-Z (1A).
bool isBlank(QChar c);
QStringView trimProfileBlanks(QStringView text);

// Names as the private-profile functions compare them: blanks around ignored, letter case ignored.
bool sameName(QStringView a, QStringView b);

// The value of an entry as read: the raw text after '=' without blanks around it, without one pair
// of double or single quotes around the whole, cut to kMaxValueLength (never leaving half a
// surrogate pair at the cut).
QString valueAsRead(QStringView raw);

// Why a name cannot be written as a key or a section, or empty text when it can.
QString keyNameProblem(const QString &key);
QString sectionNameProblem(const QString &section);

} // namespace exchange::detail
