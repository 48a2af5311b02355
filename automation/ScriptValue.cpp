#include "automation/ScriptValue.h"

#include <QLocale>
#include <QVariant>

#include <cmath>

namespace automation {

namespace {

void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: {
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            if (pair) {
                out += c;
                out += text.at(++i);
            } else if (c.unicode() < 0x20 || c.isSurrogate()) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
        }
    }
    out += QLatin1Char('"');
}

// A number as JavaScript writes it: the shortest digits that give the value back, plain up to
// 21 digits and down to 1e-6, an exponent beyond.
QString jsNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString e = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype mark = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(mark);
    digits.remove(QLatin1Char('.'));
    const int k = int(digits.size());
    const int n = e.mid(mark + 1).toInt() + 1; // the value is 0.digits × 10^n
    if (k <= n && n <= 21)
        return sign + digits + QString(n - k, QLatin1Char('0'));
    if (0 < n && n <= 21)
        return sign + digits.left(n) + QLatin1Char('.') + digits.mid(n);
    if (-6 < n && n <= 0)
        return sign + QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    const QString mantissa = k == 1 ? digits : digits.left(1) + QLatin1Char('.') + digits.mid(1);
    return sign + mantissa + QLatin1Char('e') + (n - 1 < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QString::number(std::abs(n - 1));
}

// The engine hands a script's value over as a QVariant built the way JSON.stringify walks a
// value: undefined, functions and non-finite numbers are gone (null in an array, left out of an
// object), a node is an object without properties. Written here as JSON.stringify would write
// it; what the hand-over cannot keep stays lost: an object's keys come sorted, a Date arrives as
// seconds, toJSON is not asked.
void appendJson(QString &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += value.toString();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out += jsNumber(value.toDouble());
        return;
    case QMetaType::QString:
        appendJsonString(out, value.toString());
        return;
    case QMetaType::QVariantList: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QVariant &item : value.toList()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendJson(out, item);
        }
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QVariantMap: {
        out += QLatin1Char('{');
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out += QLatin1Char(',');
            appendJsonString(out, it.key());
            out += QLatin1Char(':');
            appendJson(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        out += QLatin1String("null"); // undefined, null, a thrown error, what JSON has no form for
        return;
    }
}

} // namespace

QString scriptValueJson(const QVariant &value)
{
    QString out;
    appendJson(out, value);
    return out;
}

} // namespace automation
