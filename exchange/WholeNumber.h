#pragma once
// Whole numbers as the caller's exchange file and the pages write them: blanks and control
// characters around, an optional sign, decimal digits, within 32 bits. The one rule for a number
// key of the exchange file and for a count a page shows.

#include <QString>

#include <optional>
#include <stdexcept>

namespace exchange {

// The number; nothing for empty text or anything else.
std::optional<int> parseWholeNumber(const QString &text);
// "'abc' is not a valid integer value"
QString invalidIntegerMessage(const QString &text);

// A text that is no whole number; what() is the message above, UTF-8.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text);
};
// The whole number, or ConversionError.
int wholeNumber(const QString &text);

} // namespace exchange
