#include "automation/PageFacts.h"

#include <QRegularExpression>
#include <QStringList>

namespace automation {

PageItem PageItem::byId(const QString &id, const QString &label)
{
    PageItem item;
    item.id = id;
    item.label = label;
    return item;
}

PageItem PageItem::bySelector(const QString &selector, const QString &label)
{
    PageItem item;
    item.selector = selector;
    item.label = label;
    return item;
}

PageItem PageItem::function(const QString &name, const QString &label)
{
    PageItem item;
    item.kind = Kind::Function;
    item.name = name;
    item.label = label;
    return item;
}

PageItem PageItem::link(const QString &title, const QString &label, const QString &opens)
{
    PageItem item;
    item.kind = Kind::Link;
    item.name = title;
    item.label = label;
    item.opens = opens;
    return item;
}

PageItem PageItem::column(const QString &label, const QStringList &names, int designedCell)
{
    PageItem item = bySelector(QStringLiteral("thead th"), label);
    item.columnNames = names;
    item.designedCell = designedCell;
    return item;
}

PageItem PageItem::within(const QString &scopeId) const
{
    PageItem item = *this;
    item.scope = scopeId;
    return item;
}

PageItem PageItem::quotedWith(QChar q) const
{
    PageItem item = *this;
    item.quote = q;
    return item;
}

PageItem PageItem::afterQuery() const
{
    PageItem item = *this;
    item.when = When::AfterQuery;
    return item;
}

PageItem PageItem::pager(const QString &unitWord) const
{
    PageItem item = *this;
    item.unit = unitWord;
    return item;
}

PageItem PageItem::onlyWithRows() const
{
    PageItem item = *this;
    item.withRows = true;
    return item;
}

PageItem PageItem::showsWhenNothingFound(const QString &words) const
{
    PageItem item = afterQuery();
    item.nothingFoundWords = words;
    return item;
}

QString PageItem::pagerFormat() const
{
    return isPager() ? QStringLiteral("共 N %1").arg(unit) : QString();
}

QString PageItem::elementName() const
{
    if (kind != Kind::Element)
        return name;
    if (!id.isEmpty())
        return id;
    static const QRegularExpression idInSelector(QStringLiteral("(?:^#|\\[id=\")([A-Za-z0-9_-]+)"));
    const QRegularExpressionMatch m = idInSelector.match(selector);
    return m.hasMatch() ? m.captured(1) : selector;
}

QString PageItem::locator() const
{
    switch (kind) {
    case Kind::Function:
        return name + QStringLiteral("()");
    case Kind::Link:
        return QStringLiteral("[title=\"%1\"]").arg(name);
    case Kind::Element:
        break;
    }
    QString where;
    if (!id.isEmpty())
        where = QLatin1Char('#') + id;
    else
        where = scope.isEmpty() ? selector : QStringLiteral("#%1 %2").arg(scope, selector);
    if (isColumn())
        return QStringLiteral("%1 %2").arg(where, columnNames.join(QLatin1Char('|')));
    return tellsNothingFound() ? QStringLiteral("%1 \"%2\"").arg(where, nothingFoundWords) : where;
}

QString PageItem::labelled() const { return QStringLiteral("%1（%2）").arg(label, elementName()); }

QString missingValuesMessage(const QList<PageItem> &missing)
{
    QStringList lines;
    for (const PageItem &item : missing)
        lines << item.labelled();
    return QStringLiteral("查詢結果頁面上找不到下列資料，未存檔：\n%1\n").arg(lines.join(QLatin1Char('\n')));
}

} // namespace automation
