/*
 * Reads a whole number in one pass: trim both ends, take one sign, then add up digits in 64 bits.
 * wholeNumber() uses the same parser and turns its empty result into a ConversionError that quotes
 * the text untrimmed.
 */
#include "exchange/WholeNumber.h"

#include <limits>

namespace exchange {

std::optional<int> parseWholeNumber(const QString &text)
{
    // Blanks and control characters around it are no part of it.
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text.at(i).unicode() <= 32)
        ++i;
    while (end > i && text.at(end - 1).unicode() <= 32)
        --end;
    bool negative = false;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= end)
        return std::nullopt;
    qint64 value = 0;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : qint64(std::numeric_limits<int>::max());
    for (; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so value is at most 2147483648 before the next multiplication
        // and cannot overflow 64 bits, however long the text.
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

QString invalidIntegerMessage(const QString &text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }

ConversionError::ConversionError(const QString &text) : std::runtime_error(invalidIntegerMessage(text).toStdString()) {}

int wholeNumber(const QString &text)
{
    const std::optional<int> number = parseWholeNumber(text);
    if (!number)
        throw ConversionError(text);
    return *number;
}

} // namespace exchange
