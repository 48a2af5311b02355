#pragma once
#include <QChar>
#include <QString>

namespace app {

// DelayTime text to the whole-number delay factor: decimal number with the given separator
// (exponent allowed), nearest whole number with halves to even, 1 for no number or a negative.
qint32 delayFactorFrom(const QString &text, QChar decimalPoint);

} // namespace app
