#include "automation/GridColumns.h"

#include "automation/Labels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace automation::grid {

std::optional<QList<HeaderCell>> headerCells(const QString &json)
{
    if (json.trimmed() == QLatin1String("null"))
        return QList<HeaderCell>{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QList<HeaderCell> cells;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject cell = item.toObject();
        HeaderCell read;
        for (const auto &[name, into] : {std::pair{QStringLiteral("field"), &read.field},
                                         std::pair{QStringLiteral("title"), &read.title},
                                         std::pair{QStringLiteral("text"), &read.text}}) {
            const QJsonValue part = cell.value(name);
            if (!part.isString() && !part.isNull() && !part.isUndefined())
                return std::nullopt;
            *into = part.toString();
        }
        cells.append(read);
    }
    return cells;
}

bool carries(const HeaderCell &cell, const QStringList &names)
{
    return labels::isOneOf(cell.field, names) || labels::isOneOf(cell.title, names) || labels::isOneOf(cell.text, names);
}

QString shownName(const HeaderCell &cell)
{
    for (const QString &name : {cell.text, cell.title, cell.field}) {
        if (!name.simplified().isEmpty())
            return name.simplified();
    }
    return {};
}

QList<Placement> placeColumns(const QList<HeaderCell> &headers, const QList<Column> &columns)
{
    // For each column, the cells that carry its names.
    QList<QList<int>> named;
    bool anyKnown = false;
    for (const Column &column : columns) {
        QList<int> cells;
        for (int i = 0; i < headers.size(); ++i) {
            if (carries(headers.at(i), column.names))
                cells.append(i);
        }
        anyKnown = anyKnown || !cells.isEmpty();
        named.append(cells);
    }
    QList<Placement> out;
    for (int c = 0; c < columns.size(); ++c) {
        Placement p;
        const QList<int> &cells = named.at(c);
        if (!anyKnown) {
            p.cell = columns.at(c).designedCell;
        } else if (cells.size() > 1) {
            p.how = Placement::How::Ambiguous;
            p.cells = cells;
        } else if (cells.size() == 1) {
            // A cell named for two columns says nothing of either.
            bool shared = false;
            for (int other = 0; other < columns.size(); ++other)
                shared = shared || (other != c && named.at(other).contains(cells.first()));
            p.how = shared ? Placement::How::Ambiguous : Placement::How::Named;
            p.cell = shared ? -1 : cells.first();
            if (shared)
                p.cells = cells;
        } else {
            const int designed = columns.at(c).designedCell;
            bool taken = false;
            for (int other = 0; other < columns.size(); ++other)
                taken = taken || named.at(other).contains(designed);
            p.how = taken ? Placement::How::CellTaken : Placement::How::Designed;
            p.cell = designed;
            if (taken)
                p.shown = shownName(headers.at(designed));
        }
        out.append(p);
    }
    return out;
}

} // namespace automation::grid
