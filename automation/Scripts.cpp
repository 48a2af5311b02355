#include "automation/Scripts.h"

namespace automation::scripts {

QString jsString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString setValueById(const QString &id, const QString &value)
{
    return QStringLiteral("document.getElementById(%1).value=%2;").arg(jsString(id), jsString(value));
}

QString checkById(const QString &id)
{
    return QStringLiteral("document.getElementById(%1).checked=true;").arg(jsString(id));
}

QString clickById(const QString &id)
{
    return QStringLiteral("document.getElementById(%1).click();").arg(jsString(id));
}

QString clickByTitle(const QString &title)
{
    // Titles are fixed texts of ours; a quote or backslash in one would be a programming error.
    Q_ASSERT(!title.contains(QLatin1Char('"')) && !title.contains(QLatin1Char('\\')) && !title.contains(QLatin1Char('\'')));
    return QStringLiteral("document.querySelector('[title=\"%1\"]').click()").arg(title);
}

QString innerTextById(const QString &id)
{
    return QStringLiteral("document.getElementById(%1).innerText;").arg(jsString(id));
}

} // namespace automation::scripts
