#include "exchange/IniSyntax.h"

namespace exchange::detail {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Ctrl-Z: the old end-of-file mark that some editors still leave; the private-profile functions
    // trim it like a space.
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\v' || u == u'\f' || u == u'\x1A';
}

QStringView trimProfileBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return trimProfileBlanks(a).compare(trimProfileBlanks(b), Qt::CaseInsensitive) == 0;
}

ParsedLine parseLine(QStringView text)
{
    ParsedLine line;
    const QStringView trimmed = trimProfileBlanks(text);
    if (trimmed.isEmpty())
        return line; // Blank
    if (trimmed.front() == u';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimProfileBlanks(trimmed.sliced(1, close - 1)).toString();
            return line;
        }
        // An unclosed bracket is no section header; the line is read like any other.
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) {
        line.kind = LineKind::Other;
        return line;
    }
    line.kind = LineKind::Entry;
    line.name = trimProfileBlanks(text.first(eq)).toString();
    line.valueStart = eq + 1;
    return line;
}

QString valueAsRead(QStringView raw)
{
    QStringView value = trimProfileBlanks(raw);
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.sliced(1, value.size() - 2);
    }
    if (value.size() > kMaxValueLength) {
        value = value.first(kMaxValueLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value.toString();
}

QString keyNameProblem(const QString &key)
{
    const QStringView name = trimProfileBlanks(key);
    if (name.isEmpty())
        return QStringLiteral("the key name is empty");
    if (name.front() == u'[' || name.front() == u';')
        return QStringLiteral("the key name \"%1\" begins with '%2'").arg(key, name.front());
    for (const QChar c : name) {
        if (c == u'=' || c == u'\n' || c == u'\r' || c == QChar(0))
            return QStringLiteral("the key name \"%1\" holds '=', a line break or a NUL character").arg(key);
    }
    return {};
}

QString sectionNameProblem(const QString &section)
{
    for (const QChar c : section) {
        if (c == u']' || c == u'\n' || c == u'\r' || c == QChar(0))
            return QStringLiteral("the section name \"%1\" holds ']', a line break or a NUL character")
                .arg(section);
    }
    return {};
}

} // namespace exchange::detail
