#include "app/DelayFactor.h"

#include <QRegularExpression>

#include <cfenv>
#include <cmath>
#include <limits>

namespace app {

qint32 delayFactorFrom(const QString &text, QChar decimalPoint)
{
    const QString trimmed = text.trimmed();
    const QString sep = QRegularExpression::escape(QString(decimalPoint));
    const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(sep));
    double value = -1;
    if (number.match(trimmed).hasMatch()) {
        QString plain = trimmed;
        plain.replace(decimalPoint, QLatin1Char('.'));
        bool ok = false;
        value = plain.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            value = -1;
    }
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    if (rounded < 0)
        return 1;
    // Beyond what the waits can use; held at the largest factor instead of wrapping round.
    if (rounded > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(rounded);
}

} // namespace app
