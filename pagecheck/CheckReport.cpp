#include "pagecheck/CheckReport.h"

#include "automation/LogLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace pagecheck {

namespace {

using automation::PageItem;

const QString kHttpNote = QStringLiteral("HTTP ok: the page loaded; Qt WebEngine names a status code only for an error.");

QString itemName(const ItemReport &report)
{
    return QStringLiteral("%1 %2").arg(report.item.label, report.item.locator());
}

QString resultWord(ItemReport::Result result)
{
    switch (result) {
    case ItemReport::Result::Found: return QStringLiteral("found");
    case ItemReport::Result::Missing: return QStringLiteral("missing");
    case ItemReport::Result::NotChecked: break;
    }
    return QStringLiteral("not checked");
}

QString resultWord(PageReport::Result result)
{
    switch (result) {
    case PageReport::Result::Loaded: return QStringLiteral("loaded");
    case PageReport::Result::Failed: return QStringLiteral("failed");
    case PageReport::Result::NotSet: return QStringLiteral("not set");
    case PageReport::Result::NotReached: break;
    }
    return QStringLiteral("not reached");
}

QString kindWord(PageItem::Kind kind)
{
    switch (kind) {
    case PageItem::Kind::Element: return QStringLiteral("element");
    case PageItem::Kind::Function: return QStringLiteral("function");
    case PageItem::Kind::Link: break;
    }
    return QStringLiteral("link");
}

QString notSetText(const PageReport &page)
{
    return QStringLiteral("not set ([Pages] %1 in settings.ini)").arg(page.role);
}

QString pageText(const PageReport &page)
{
    switch (page.result) {
    case PageReport::Result::Loaded: {
        QString text = QStringLiteral("loaded in %1 ms, HTTP ok: %2").arg(page.loadMs).arg(page.address);
        if (!page.finalAddress.isEmpty() && page.finalAddress != page.address)
            text += QStringLiteral(" -> ") + page.finalAddress;
        return text;
    }
    case PageReport::Result::Failed: {
        QString text = QStringLiteral("FAILED: %1").arg(page.error);
        if (page.loadMs >= 0)
            text += QStringLiteral(" after %1 ms").arg(page.loadMs);
        text += QStringLiteral(": ") + page.address;
        if (!page.finalAddress.isEmpty() && page.finalAddress != page.address)
            text += QStringLiteral(" -> ") + page.finalAddress;
        return text;
    }
    case PageReport::Result::NotSet:
        return notSetText(page);
    case PageReport::Result::NotReached:
        break;
    }
    return QStringLiteral("not reached: ") + page.error;
}

QString itemText(const ItemReport &report)
{
    switch (report.result) {
    case ItemReport::Result::Found: {
        // How long after the load (or the query) it appeared: a form a page brings in late shows here.
        const QString after = report.foundAfterMs >= 0 ? QStringLiteral(" (after %1 ms)").arg(report.foundAfterMs) : QString();
        return report.text ? QStringLiteral("found: %1%2").arg(report.text->simplified(), after) : QStringLiteral("found") + after;
    }
    case ItemReport::Result::Missing:
        return report.note.isEmpty() ? QStringLiteral("MISSING") : QStringLiteral("MISSING: ") + report.note;
    case ItemReport::Result::NotChecked:
        break;
    }
    return QStringLiteral("not checked (%1)").arg(report.note.isEmpty() ? QStringLiteral("after the query") : report.note);
}

QString boxText(const PageBoxReport &box)
{
    const QString answer = box.kind == QLatin1String("prompt") ? QStringLiteral("cancelled")
                           : box.kind == QLatin1String("leave") ? QStringLiteral("left the page")
                                                                : QStringLiteral("OK");
    return QStringLiteral("box answered at once (%1): %2").arg(answer, box.text.simplified());
}

QString sampleText(const SampleReport &sample)
{
    QString text;
    if (sample.ran)
        text = QStringLiteral("the lookup's own steps ran its query on %1").arg(sample.page)
               + (sample.unchecked.isEmpty() ? QString() : QStringLiteral("; ") + sample.unchecked);
    else if (!sample.problem.isEmpty())
        text = QStringLiteral("FAILED: ") + sample.problem;
    else
        text = QStringLiteral("not run: ") + sample.note;
    if (!sample.messages.isEmpty())
        text += QStringLiteral("; the lookup said: ") + sample.messages.join(QStringLiteral(" / ")).simplified();
    return text;
}

// East Asian wide and full-width ranges (Unicode's EastAsianWidth W and F).
bool isWide(char32_t c)
{
    static constexpr std::array<std::pair<char32_t, char32_t>, 17> ranges{{
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x20000, 0x3FFFD},
    }};
    return std::any_of(ranges.begin(), ranges.end(), [c](const auto &r) { return c >= r.first && c <= r.second; });
}

QJsonValue orNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QJsonObject itemJson(const ItemReport &report)
{
    const PageItem &item = report.item;
    QJsonObject o;
    o.insert(QStringLiteral("item"), item.locator());
    o.insert(QStringLiteral("label"), item.label);
    o.insert(QStringLiteral("kind"), kindWord(item.kind));
    if (item.kind == PageItem::Kind::Element) {
        if (!item.id.isEmpty())
            o.insert(QStringLiteral("id"), item.id);
        if (!item.selector.isEmpty())
            o.insert(QStringLiteral("selector"), item.selector);
        if (!item.scope.isEmpty())
            o.insert(QStringLiteral("within"), item.scope);
    } else {
        o.insert(item.kind == PageItem::Kind::Link ? QStringLiteral("title") : QStringLiteral("name"), item.name);
    }
    if (!item.opens.isEmpty())
        o.insert(QStringLiteral("opens"), item.opens);
    if (item.isPager())
        o.insert(QStringLiteral("pagerFormat"), item.pagerFormat());
    o.insert(QStringLiteral("when"), item.isAfterQuery() ? QStringLiteral("afterQuery") : QStringLiteral("onLoad"));
    o.insert(QStringLiteral("result"), resultWord(report.result));
    o.insert(QStringLiteral("note"), orNull(report.note));
    if (report.text)
        o.insert(QStringLiteral("text"), *report.text);
    if (report.count)
        o.insert(QStringLiteral("count"), *report.count);
    o.insert(QStringLiteral("foundAfterMs"), report.foundAfterMs >= 0 ? QJsonValue(report.foundAfterMs) : QJsonValue());
    return o;
}

QJsonObject pageJson(const PageReport &page)
{
    QJsonObject o;
    o.insert(QStringLiteral("page"), page.name);
    o.insert(QStringLiteral("role"), orNull(page.role));
    o.insert(QStringLiteral("link"), orNull(page.linkTitle));
    o.insert(QStringLiteral("result"), resultWord(page.result));
    o.insert(QStringLiteral("address"), orNull(page.address));
    o.insert(QStringLiteral("finalAddress"), orNull(page.finalAddress));
    o.insert(QStringLiteral("httpStatus"), page.httpStatus > 0 ? QJsonValue(page.httpStatus) : QJsonValue());
    o.insert(QStringLiteral("http"), page.result == PageReport::Result::Loaded ? QJsonValue(QStringLiteral("ok"))
                                     : page.httpStatus > 0 ? QJsonValue(QString::number(page.httpStatus))
                                                           : QJsonValue());
    o.insert(QStringLiteral("loadMs"), page.loadMs >= 0 ? QJsonValue(page.loadMs) : QJsonValue());
    o.insert(QStringLiteral("error"),
             page.result == PageReport::Result::NotSet ? QJsonValue(notSetText(page)) : orNull(page.error));
    QJsonArray items;
    for (const ItemReport &item : page.items)
        items.append(itemJson(item));
    o.insert(QStringLiteral("items"), items);
    QJsonArray boxes;
    for (const PageBoxReport &box : page.boxes)
        boxes.append(QJsonObject{{QStringLiteral("kind"), box.kind}, {QStringLiteral("text"), box.text}});
    o.insert(QStringLiteral("boxes"), boxes);
    o.insert(QStringLiteral("snapshot"), orNull(page.snapshot));
    return o;
}

} // namespace

QString PageReport::title() const { return role.isEmpty() ? name : QStringLiteral("%1 %2").arg(role, name); }

QString Report::firstProblem() const
{
    for (const LookupReport &lookup : lookups) {
        for (const PageReport &page : lookup.pages) {
            const QString where = QStringLiteral("%1 · %2").arg(lookup.name, page.title());
            if (page.result == PageReport::Result::Failed)
                return QStringLiteral("%1: the page failed: %2 (%3)").arg(where, page.error, page.address);
            if (page.result != PageReport::Result::Loaded)
                continue;
            for (const ItemReport &item : page.items) {
                if (item.result == ItemReport::Result::Missing)
                    return QStringLiteral("%1: %2 missing%3")
                        .arg(where, itemName(item), item.note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(item.note));
            }
        }
        if (lookup.sample && !lookup.sample->ran && !lookup.sample->problem.isEmpty())
            return QStringLiteral("%1 · --sample %2: %3").arg(lookup.name, lookup.sample->value, lookup.sample->problem);
        if (lookup.sample && lookup.sample->ran && !lookup.sample->unchecked.isEmpty())
            return QStringLiteral("%1 · --sample %2: %3; give a value with results")
                .arg(lookup.name, lookup.sample->value, lookup.sample->unchecked);
    }
    // Not a single page had an address: an OK here would say the pages fit when none was looked at.
    const bool checked = std::any_of(lookups.begin(), lookups.end(), [](const LookupReport &lookup) {
        return std::any_of(lookup.pages.begin(), lookup.pages.end(), [](const PageReport &page) {
            return page.result == PageReport::Result::Loaded || page.result == PageReport::Result::Failed;
        });
    });
    if (!checked)
        return QStringLiteral("nothing to check: no page of the chosen lookups has an address ([Pages] in settings.ini)");
    return QString();
}

int displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Control
            || category == QChar::Other_Format)
            continue;
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

QString tableText(const Report &report)
{
    using Row = std::array<QString, 5>;
    QList<Row> rows{{QStringLiteral("LOOKUP"), QStringLiteral("PAGE"), QStringLiteral("ITEM"), QStringLiteral("LABEL"),
                     QStringLiteral("RESULT")}};
    int loaded = 0, failed = 0, notSet = 0, found = 0, missing = 0, notChecked = 0;
    for (const LookupReport &lookup : report.lookups) {
        for (const PageReport &page : lookup.pages) {
            rows.append({lookup.name, page.title(), QStringLiteral("(page)"), QString(), pageText(page)});
            for (const PageBoxReport &box : page.boxes)
                rows.append({lookup.name, page.title(), QStringLiteral("(%1)").arg(box.kind), QString(), boxText(box)});
            loaded += page.result == PageReport::Result::Loaded;
            failed += page.result == PageReport::Result::Failed;
            notSet += page.result == PageReport::Result::NotSet;
            // A page that did not load is checked no further.
            if (page.result == PageReport::Result::Loaded) {
                for (const ItemReport &item : page.items) {
                    rows.append({lookup.name, page.title(), item.item.locator(), item.item.label, itemText(item)});
                    found += item.result == ItemReport::Result::Found;
                    missing += item.result == ItemReport::Result::Missing;
                    notChecked += item.result == ItemReport::Result::NotChecked;
                }
            }
            if (!page.snapshot.isEmpty())
                rows.append({lookup.name, page.title(), QStringLiteral("(snapshot)"), QString(), page.snapshot});
        }
        if (lookup.sample)
            rows.append({lookup.name, QStringLiteral("--sample"), lookup.sample->value, QString(), sampleText(*lookup.sample)});
        if (lookup.sample && !lookup.sample->snapshot.isEmpty())
            rows.append({lookup.name, QStringLiteral("--sample"), QStringLiteral("(snapshot)"), QString(), lookup.sample->snapshot});
    }

    // Texts of the pages (a box, a pager, an error) stay on their line and never act on a terminal.
    for (Row &row : rows) {
        for (QString &cell : row)
            cell = automation::logLine(cell);
    }
    std::array<int, 5> widths{};
    for (const Row &row : rows) {
        for (int i = 0; i < 4; ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    QString out;
    out += QStringLiteral("Settings: %1; navigation deadline %2 s; items waited for up to %3 s.\n\n")
               .arg(report.settingsFile.isEmpty() ? QStringLiteral("built-in defaults") : report.settingsFile)
               .arg(report.navigationDeadlineMs / 1000.0)
               .arg(report.itemWaitMs / 1000.0);
    for (const Row &row : rows) {
        QString line;
        for (int i = 0; i < 4; ++i)
            line += row[i] + QString(widths[i] - displayWidth(row[i]) + 2, QLatin1Char(' '));
        line += row[4];
        out += line + QLatin1Char('\n');
    }
    out += QStringLiteral("\n%1 pages loaded, %2 failed, %3 not set; %4 items found, %5 missing, %6 not checked.\n")
               .arg(loaded)
               .arg(failed)
               .arg(notSet)
               .arg(found)
               .arg(missing)
               .arg(notChecked);
    if (loaded > 0)
        out += kHttpNote + QLatin1Char('\n');
    const QString problem = report.firstProblem();
    out += problem.isEmpty() ? QStringLiteral("OK: every checked item was found.\n")
                             : QStringLiteral("FIRST PROBLEM: %1\n").arg(automation::logLine(problem));
    return out;
}

QByteArray reportJson(const Report &report)
{
    QJsonObject o;
    o.insert(QStringLiteral("settings"), orNull(report.settingsFile));
    o.insert(QStringLiteral("navigationDeadlineMs"), report.navigationDeadlineMs);
    o.insert(QStringLiteral("itemWaitMs"), report.itemWaitMs);
    const QString problem = report.firstProblem();
    o.insert(QStringLiteral("ok"), problem.isEmpty());
    o.insert(QStringLiteral("exitCode"), report.exitCode());
    o.insert(QStringLiteral("problem"), orNull(problem));
    o.insert(QStringLiteral("httpNote"), kHttpNote);
    QJsonArray lookups;
    for (const LookupReport &lookup : report.lookups) {
        QJsonObject l;
        l.insert(QStringLiteral("lookup"), lookup.name);
        l.insert(QStringLiteral("section"), lookup.section);
        QJsonArray pages;
        for (const PageReport &page : lookup.pages)
            pages.append(pageJson(page));
        l.insert(QStringLiteral("pages"), pages);
        if (lookup.sample) {
            QJsonObject s;
            s.insert(QStringLiteral("value"), lookup.sample->value);
            s.insert(QStringLiteral("page"), lookup.sample->page);
            s.insert(QStringLiteral("ran"), lookup.sample->ran);
            s.insert(QStringLiteral("problem"), orNull(lookup.sample->problem));
            s.insert(QStringLiteral("note"), orNull(lookup.sample->note));
            s.insert(QStringLiteral("unchecked"), orNull(lookup.sample->unchecked));
            s.insert(QStringLiteral("messages"), QJsonArray::fromStringList(lookup.sample->messages));
            s.insert(QStringLiteral("snapshot"), orNull(lookup.sample->snapshot));
            l.insert(QStringLiteral("sample"), s);
        } else {
            l.insert(QStringLiteral("sample"), QJsonValue());
        }
        lookups.append(l);
    }
    o.insert(QStringLiteral("lookups"), lookups);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace pagecheck
