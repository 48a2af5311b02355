#include "exchange/IniDocument.h"

#include "exchange/IniSyntax.h"

namespace exchange::detail {

IniDocument::IniDocument(QByteArray data, const QByteArray &ansiName)
    : m_data(std::move(data)), m_codec(TextCodec::forContents(m_data, ansiName))
{
    if ((m_data.size() - m_codec.bomLength()) % m_codec.layout().size != 0) {
        m_strayByte = m_data.right(1);
        m_data.chop(1);
    }
}

QList<RawLine> IniDocument::lines() const
{
    return splitLines(m_data, m_codec.bomLength(), m_codec.layout());
}

QString IniDocument::lineText(const RawLine &line) const
{
    return m_codec.decode(QByteArrayView(m_data).sliced(line.start, line.length));
}

IniDocument::SectionSpan IniDocument::findSection(const QList<RawLine> &lines, const QString &section) const
{
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only a line whose first non-blank character is '[' can open a section; decode just those.
        if (firstNonBlankUnit(m_data, lines.at(i), m_codec.layout()) != u'[')
            continue;
        const ParsedLine parsed = parseLine(lineText(lines.at(i)));
        if (parsed.kind != LineKind::Section)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(parsed.name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

QList<IniEntry> IniDocument::sectionEntries(const QString &section) const
{
    QList<IniEntry> entries;
    const QList<RawLine> all = lines();
    const SectionSpan span = findSection(all, section);
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        if (firstNonBlankUnit(m_data, all.at(i), m_codec.layout()) == 0)
            continue;
        const QString text = lineText(all.at(i));
        const ParsedLine parsed = parseLine(text);
        if (parsed.kind == LineKind::Entry)
            entries.append({parsed.name, valueAsRead(QStringView(text).sliced(parsed.valueStart))});
    }
    return entries;
}

QString IniDocument::unrepresentable(const QString &what, const QString &text) const
{
    const QString bad = m_codec.firstUnrepresentable(text);
    if (bad.isEmpty())
        return QStringLiteral("%1 cannot be represented in the file's character set %2").arg(what, m_codec.name());
    const char32_t code = bad.size() == 2 ? QChar::surrogateToUcs4(bad.at(0), bad.at(1)) : bad.at(0).unicode();
    return QStringLiteral("%1 holds \"%2\" (U+%3), which the file's character set %4 cannot represent")
        .arg(what, bad, QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'), m_codec.name());
}

void IniDocument::terminateLastLine(const RawLine &last, const QByteArray &eol)
{
    if (last.eolLength == 0)
        m_data.append(eol);
}

QString IniDocument::valueProblem(const QString &key, const QString &value) const
{
    const QString valueWhat = QStringLiteral("the value of \"%1\"").arg(trimProfileBlanks(key));
    if (value.contains(u'\n') || value.contains(u'\r'))
        return valueWhat + QStringLiteral(" holds a line break (CR or LF), which a one-line INI value cannot store");
    if (value.contains(QChar(0)))
        return valueWhat + QStringLiteral(" holds a NUL character, which an INI value cannot store");
    if (!m_codec.unusableReason().isEmpty())
        return {};
    if (!m_codec.encode(value))
        return unrepresentable(valueWhat, value);
    return {};
}

QString IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    if (const QString why = m_codec.unusableReason(); !why.isEmpty())
        return why;
    if (const QString why = sectionNameProblem(section); !why.isEmpty())
        return why;
    if (const QString why = keyNameProblem(key); !why.isEmpty())
        return why;
    const QString name = trimProfileBlanks(key).toString();
    if (const QString why = valueProblem(name, value); !why.isEmpty())
        return why;
    const std::optional<QByteArray> valueBytes = m_codec.encode(value);
    if (!valueBytes)
        return unrepresentable(QStringLiteral("the value of \"%1\"").arg(name), value);
    const std::optional<QByteArray> keyBytes = m_codec.encode(name + u'=');
    if (!keyBytes)
        return unrepresentable(QStringLiteral("the key name \"%1\"").arg(name), name);

    const QList<RawLine> all = lines();
    const UnitLayout layout = m_codec.layout();
    const QByteArray eol = *m_codec.encode(prefersCrLf(all, layout) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    const SectionSpan span = findSection(all, section);

    if (span.header < 0) {
        const QString header = u'[' + trimProfileBlanks(section).toString() + u']';
        const std::optional<QByteArray> headerBytes = m_codec.encode(header);
        if (!headerBytes)
            return unrepresentable(QStringLiteral("the section name \"%1\"").arg(section), section);
        if (!all.isEmpty()) {
            terminateLastLine(all.last(), eol);
            if (firstNonBlankUnit(m_data, all.last(), layout) != 0)
                m_data.append(eol); // a blank line between the last section and the new one
        }
        m_data.append(*headerBytes + eol + *keyBytes + *valueBytes + eol);
        return {};
    }

    qsizetype anchor = span.header; // the line after which a new entry goes
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const RawLine &line = all.at(i);
        if (firstNonBlankUnit(m_data, line, layout) == 0)
            continue;
        const QString text = lineText(line);
        const ParsedLine parsed = parseLine(text);
        if (parsed.kind == LineKind::Entry && sameName(parsed.name, name)) {
            // Keep the line's own spelling of the key and the blanks around '='; replace the rest.
            qsizetype keep = parsed.valueStart;
            while (keep < text.size() && (text.at(keep) == u' ' || text.at(keep) == u'\t'))
                ++keep;
            const std::optional<QByteArray> prefix = m_codec.encode(text.first(keep));
            m_data.replace(line.start, line.length, (prefix ? *prefix : *keyBytes) + *valueBytes);
            return {};
        }
        // Trailing blank lines and comments stay after the section's entries.
        if (parsed.kind == LineKind::Entry || parsed.kind == LineKind::Other)
            anchor = i;
    }
    const RawLine &after = all.at(anchor);
    terminateLastLine(after, eol); // only when `after` is the file's last line
    const qsizetype at = after.eolLength != 0 ? after.end() : m_data.size();
    m_data.insert(at, *keyBytes + *valueBytes + eol);
    return {};
}

} // namespace exchange::detail
