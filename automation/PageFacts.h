#pragma once
// What a lookup relies on in the pages it drives, declared once as data: element ids and
// selectors, page functions, link titles and the pager's wording, each with the label a broker
// sees on the page and whether it is there once the page has loaded (the form) or only after the
// query (the results). The dialogs build their scripts from these declarations, and the page
// check (tovrin-lookup --check-pages) looks for the same items, so a site that changed is named
// by what it no longer has.

#include <QList>
#include <QString>

namespace automation {

struct PageItem {
    enum class Kind {
        Element,  // found by id, or by a CSS selector (within another element's id when given)
        Function, // a function of the page, called by name
        Link,     // a link found by its exact title
    };
    enum class When { OnLoad, AfterQuery };

    Kind kind = Kind::Element;
    QString id;       // Element by id
    QString selector; // Element by CSS selector
    QString scope;    // the id of the element the selector is looked up in; empty: the document
    QChar quote = QLatin1Char('\''); // the quote around the selector in a script
    QString name;     // Function: its name; Link: its title
    QString label;    // in the words of the page
    When when = When::OnLoad;
    QString unit;     // a pager: the word after its count ("共 25 條")
    QString opens;    // a link: the page it opens (a PageFacts name)
    // After the query, there only when the page's pager counts rows; an element with rows (a
    // table body) must then hold at least one.
    bool withRows = false;
    // After the query, words the element shows only when the query found nothing ("查無資料"):
    // the page's own answer that there is no result, as opposed to a result that lost its items.
    QString nothingFoundWords;
    // A grid column: the names its header cell may carry (Kendo's data-field or data-title, or its
    // text), compared as labels are, and the cell (from 0) it is in by design: where no header
    // cell names it, a row's cell there is read.
    QStringList columnNames;
    int designedCell = -1;

    static PageItem byId(const QString &id, const QString &label);
    static PageItem bySelector(const QString &selector, const QString &label);
    static PageItem function(const QString &name, const QString &label);
    static PageItem link(const QString &title, const QString &label, const QString &opens = QString());
    // A column of a grid, found among its header cells ("thead th") by the names one of them carries; by
    // design in that cell of a row.
    static PageItem column(const QString &label, const QStringList &names, int designedCell);

    PageItem within(const QString &scopeId) const;
    PageItem quotedWith(QChar q) const;
    PageItem afterQuery() const;
    PageItem pager(const QString &unitWord) const;
    PageItem onlyWithRows() const;
    PageItem showsWhenNothingFound(const QString &words) const;

    bool isAfterQuery() const { return when == When::AfterQuery; }
    bool isPager() const { return !unit.isEmpty(); }
    bool tellsNothingFound() const { return !nothingFoundWords.isEmpty(); }
    bool isColumn() const { return !columnNames.isEmpty(); }
    // The pager's text as the lookup reads it: "共 N 條".
    QString pagerFormat() const;
    // The element's id (also out of a selector "#id" or "[id=\"id\"]"), else its selector, name or title.
    QString elementName() const;
    // How the item is named in a report: "#declNo", "#queryResult span[…]", "doQuery()", "[title=…]",
    // "#queryResult \"查無資料\"", "#queryResult thead th proDateTime|處理日期時間".
    QString locator() const;
    // How the item is named to the user: its label and its element, "船名（shipName）".
    QString labelled() const;
};

// A value of a result page and the exchange key it is written under.
struct PageValue {
    PageItem item;
    QString key;
};

// One page a lookup drives.
struct PageFacts {
    QString name;  // the page as the report names it
    QString role;  // its [Pages] key in settings.ini; empty for a page reached by a link
    QList<PageItem> items;
    QString defaultAddress; // its address when settings.ini gives none (may be empty: it must be set)
};

// The message for values that the result page did not have (reads that found nothing), each
// named as labelled() names it, one a line; nothing has been written.
QString missingValuesMessage(const QList<PageItem> &missing);

} // namespace automation
