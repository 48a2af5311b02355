#include "automation/Labels.h"

namespace automation::labels {

namespace {

// What never makes a label another one: blanks of any width and invisible format characters
// (U+00AD, U+200B, U+FEFF and their kind).
bool isIgnored(QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; }

bool isColon(QChar c) { return c == QLatin1Char(':') || c == QChar(0xFF1A); }

// NFKC first: full-width letters, digits and colons become their plain forms, and a compatibility
// blank becomes a blank that is then removed.
QString withoutBlanks(const QString &text)
{
    const QString normal = text.normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(normal.size());
    for (const QChar c : normal) {
        if (!isIgnored(c))
            out += c;
    }
    return out;
}

} // namespace

QString comparable(const QString &label)
{
    QString out = withoutBlanks(label);
    if (!out.isEmpty() && isColon(out.back()))
        out.chop(1);
    return out;
}

QString comparableValue(const QString &value) { return withoutBlanks(value).toCaseFolded(); }

bool sameValue(const QString &shown, const QString &asked) { return comparableValue(shown) == comparableValue(asked); }

bool isOneOf(const QString &label, const QStringList &known)
{
    const QString mine = comparable(label);
    if (mine.isEmpty())
        return false;
    for (const QString &k : known) {
        if (comparable(k) == mine)
            return true;
    }
    return false;
}

std::optional<Labelled> leadingLabel(const QString &text, const QStringList &known)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isColon(text.at(i)))
            continue;
        // Only the first colon splits: a value may hold colons of its own (a time, an address).
        const QString label = text.left(i);
        if (!isOneOf(label, known))
            return std::nullopt;
        return Labelled{label, text.mid(i + 1)};
    }
    return std::nullopt;
}

} // namespace automation::labels
