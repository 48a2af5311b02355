#include "automation/Scripts.h"

#include <QFile>
#include <QHash>

namespace automation::scripts {

namespace {

// A fixed text of ours inside a literal of the given quote: one that could end the literal would
// be a programming error.
QString fixedLiteral(const QString &text, QChar quote)
{
    Q_ASSERT(!text.contains(quote) && !text.contains(QLatin1Char('\\')));
    return quote + text + quote;
}

} // namespace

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

QString element(const PageItem &item)
{
    if (item.kind == PageItem::Kind::Link)
        return QStringLiteral("document.querySelector(%1)")
            .arg(fixedLiteral(QStringLiteral("[title=\"%1\"]").arg(item.name), QLatin1Char('\'')));
    if (!item.id.isEmpty())
        return QStringLiteral("document.getElementById(%1)").arg(jsString(item.id));
    const QString base = item.scope.isEmpty() ? QStringLiteral("document")
                                              : QStringLiteral("document.getElementById(%1)").arg(jsString(item.scope));
    return QStringLiteral("%1.querySelector(%2)").arg(base, fixedLiteral(item.selector, item.quote));
}

QString setValue(const PageItem &item, const QString &value)
{
    return QStringLiteral("%1.value=%2;").arg(element(item), jsString(value));
}

QString check(const PageItem &item) { return element(item) + QStringLiteral(".checked=true;"); }

QString click(const PageItem &item) { return element(item) + QStringLiteral(".click()"); }

QString innerText(const PageItem &item) { return element(item) + QStringLiteral(".innerText;"); }

QString call(const PageItem &item)
{
    Q_ASSERT(item.kind == PageItem::Kind::Function);
    return item.name + QStringLiteral("();");
}

QString call(const PageItem &item, const QString &argument)
{
    Q_ASSERT(item.kind == PageItem::Kind::Function);
    return QStringLiteral("%1(%2);").arg(item.name, jsString(argument));
}

QString exists(const PageItem &item)
{
    if (item.kind == PageItem::Kind::Function)
        return QStringLiteral("typeof %1==='function'").arg(item.name);
    return QStringLiteral("!!") + element(item);
}

QString loadedWith(const PageItem &item)
{
    return QStringLiteral("document.readyState==='complete'&&") + exists(item);
}

QString resource(const QString &name)
{
    static QHash<QString, QString> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.cend())
        return *found;
    QFile file(QStringLiteral(":/scripts/%1.js").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no script resource %s", qPrintable(name));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().trimmed().startsWith(QLatin1String("//")))
        lines.removeFirst();
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    loaded.insert(name, text);
    return text;
}

QString invoke(const QString &name, const QStringList &arguments)
{
    return QStringLiteral("(%1)(%2)").arg(resource(name), arguments.join(QLatin1Char(',')));
}

QString finder(const PageItem &item) { return QStringLiteral("function(){return %1;}").arg(element(item)); }

QString finders(const QList<std::pair<QString, PageItem>> &named)
{
    QStringList members;
    for (const auto &[name, item] : named)
        members << jsString(name) + QLatin1Char(':') + finder(item);
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString checker(const PageItem &item) { return QStringLiteral("function(){return %1;}").arg(exists(item)); }

QString finderOfAll(const PageItem &item)
{
    Q_ASSERT(item.kind == PageItem::Kind::Element && item.id.isEmpty());
    const QString base = item.scope.isEmpty() ? QStringLiteral("document")
                                              : QStringLiteral("document.getElementById(%1)").arg(jsString(item.scope));
    return QStringLiteral("function(){return %1.querySelectorAll(%2);}").arg(base, fixedLiteral(item.selector, item.quote));
}

} // namespace automation::scripts
