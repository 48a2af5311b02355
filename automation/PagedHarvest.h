#pragma once
// Reading a paged result grid: the reads of one page are issued without waiting, then the grid is
// turned to its next page and the user-interface thread pauses before the next page's reads, as
// the pages were designed to be read. Before a page's reads the grid must show that page (its
// pager range or its first running number, and never the rows of the page before); a page that
// does not come within the pause plus a grace time fails the harvest instead of reading stale rows.
// The rows are kept in the order their reads complete; a read that finds nothing is kept as
// missing, never as a row.

#include "automation/ScriptRouter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace automation {

class Browser;

class PagedHarvest {
public:
    struct Grid {
        int rowsPerPage = 10;
        // The read of row i of the page shown (i from 0).
        std::function<QString(int)> rowScript;
        QString nextPageScript;
        // JavaScript expressions for the element holding the pager text ("11 - 20 共 25 條") and the
        // first row of the page shown, for the check that the grid shows the page asked for.
        QString pagerElement;
        QString firstRowElement;
    };
    struct Waits {
        int pauseMs = 0;    // after each page turn, scaled
        int graceMs = 0;    // beyond the pause, for a page that is late
        bool ready = false; // go on as soon as the page shows, instead of after the whole pause
        int pollMs = 50;
    };
    using Pause = std::function<void(int ms)>;

    PagedHarvest(ScriptRouter &router, Browser &browser, Pause pause, int rowReadKind)
        : m_router(router), m_browser(browser), m_pause(std::move(pause)), m_rowKind(rowReadKind)
    {
    }

    enum class Outcome { Issued, Stopped, PageNeverShown };
    // Issues the reads of all total rows; stopped() is asked before each page and after each pause
    // (the dialog closed meanwhile). Resets the kept rows.
    Outcome issue(int total, const Grid &grid, const Waits &waits, const std::function<bool()> &stopped);

    // A completion of one of the row reads: kept unless it found nothing. True when it was one.
    bool take(const Completion &completion);
    const QStringList &rows() const { return m_rows; }
    int expected() const { return m_expected; }
    // Every row read has been kept.
    bool complete() const { return m_expected > 0 && m_rows.size() == m_expected; }
    // Every row read has been answered, kept or not.
    bool allAnswered() const { return m_answered >= m_expected; }
    // The first row (from 1, in the order of the reads) whose read found nothing; 0 for none.
    int firstMissingRow() const { return m_firstMissing; }

    // Rows on each page for a total (empty for 0 or less).
    static QList<int> rowsPerPage(int total, int perPage);

    // The script that reads the grid's state for the check: [pager text, first row text].
    static QString stateScript(const Grid &grid);
    // Whether that state shows page (from 0): the range or running number starts at page * perPage
    // + 1, and the first row is not the one of the page before.
    static bool showsPage(const QString &stateJson, int page, int perPage, const QString &previousFirstRow);

private:
    QString firstRowNow(const Grid &grid);
    bool waitForPage(int page, const Grid &grid, const Waits &waits, const QString &previousFirstRow,
                     const std::function<bool()> &stopped, QString *shownFirstRow);

    ScriptRouter &m_router;
    Browser &m_browser;
    Pause m_pause;
    int m_rowKind;
    QStringList m_rows;
    int m_expected = 0;
    int m_answered = 0;
    int m_firstMissing = 0;
};

} // namespace automation
