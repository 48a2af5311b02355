#include "exchange/RawLines.h"

#include "exchange/IniSyntax.h"

#include <cstring>

namespace exchange::detail {

namespace {

char16_t unitAt(const QByteArray &data, qsizetype offset, UnitLayout layout)
{
    const auto b0 = static_cast<unsigned char>(data.at(offset));
    if (layout.size == 1)
        return b0;
    const auto b1 = static_cast<unsigned char>(data.at(offset + 1));
    return layout.bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
}

} // namespace

QList<RawLine> splitLines(const QByteArray &data, qsizetype from, UnitLayout layout)
{
    QList<RawLine> lines;
    const qsizetype size = data.size();
    const int unit = layout.size;
    qsizetype lineStart = from;
    qsizetype pos = from;
    while (pos < size) {
        qsizetype lf = -1;
        if (unit == 1) {
            const void *hit = std::memchr(data.constData() + pos, '\n', size_t(size - pos));
            if (hit)
                lf = static_cast<const char *>(hit) - data.constData();
        } else {
            for (qsizetype p = pos; p + unit <= size; p += unit) {
                if (unitAt(data, p, layout) == u'\n') {
                    lf = p;
                    break;
                }
            }
        }
        if (lf < 0)
            break;
        qsizetype textEnd = lf;
        if (lf - unit >= lineStart && unitAt(data, lf - unit, layout) == u'\r')
            textEnd = lf - unit;
        lines.append({lineStart, textEnd - lineStart, lf + unit - textEnd});
        lineStart = pos = lf + unit;
    }
    if (lineStart < size)
        lines.append({lineStart, size - lineStart, 0});
    return lines;
}

char16_t firstNonBlankUnit(const QByteArray &data, const RawLine &line, UnitLayout layout)
{
    const qsizetype end = line.start + line.length;
    for (qsizetype p = line.start; p + layout.size <= end; p += layout.size) {
        const char16_t u = unitAt(data, p, layout);
        if (!isBlank(QChar(u)))
            return u;
    }
    return 0;
}

bool prefersCrLf(const QList<RawLine> &lines, UnitLayout layout)
{
    qsizetype crlf = 0;
    qsizetype lf = 0;
    for (const RawLine &line : lines) {
        if (line.eolLength == 2 * layout.size)
            ++crlf;
        else if (line.eolLength == layout.size)
            ++lf;
    }
    return crlf >= lf;
}

} // namespace exchange::detail
