#pragma once
// Reading a paged result grid: the reads of one page are issued without waiting, then the grid is
// turned to its next page and the user-interface thread pauses before the next page's reads, as
// the pages were designed to be read. Before a page's reads the grid must show that page (its
// pager range or its first running number, and never the rows of the page before); a page that
// does not come within the pause plus a grace time fails the harvest instead of reading stale rows.
// While the page says it is busy (an overlay that covers it during a request) the grid is left
// alone: no read, no click, and a page does not count as shown; a page that covered itself during
// its turn counts as shown only once two looks about 100 ms apart find it uncovered showing the
// same (automation/Settling.h), and one that stays covered beyond the grace time fails the harvest.
// Each read is named by its row ("row 51") and fills that row; the rows come back together once
// every read has been answered. A read that finds nothing is missing, never a row, and ends the
// harvest; so does one whose page went.

#include "automation/Page.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
        // A JavaScript expression that is true while the page is busy with a request; empty: never.
        QString busy;
    };
    struct Waits {
        int pauseMs = 0;    // after each page turn, scaled
        int graceMs = 0;    // beyond the pause, for a page that is late
        bool ready = false; // go on as soon as the page shows, instead of after the whole pause
        int pollMs = 50;    // between looks at a late page
        int readyPollMs = 2; // between looks with ready waits: the page is taken as soon as it shows
    };
    // What the grid's state script found: the pager's and the first row's text (nothing for either
    // that is not there), whether the page is busy, and how often it has covered itself since the
    // first look at this document (nothing where the page cannot be watched).
    struct Shown {
        bool known = false;
        std::optional<QString> pager;
        std::optional<QString> firstRow;
        bool busy = false;
        std::optional<int> covers;
    };
    static Shown shown(const QString &stateJson);
    using Pause = std::function<void(int ms)>;

    // What the reads gave: every row, or those before the first that read nothing.
    struct Rows {
        QStringList kept;     // each row's JSON text as delivered, in row order
        int firstMissing = 0; // the row (from 1, across pages) that read nothing; 0 for none
        bool gone = false;    // that row's page went before it answered (the grid's page was replaced)
    };
    using Done = std::function<void(const Rows &)>;

    PagedHarvest(Page &page, Pause pause) : m_page(page), m_pause(std::move(pause)) {}

    // Told after each page's reads have been issued: the rows asked for so far and the total.
    // The thread is blocked between pages, so whoever shows it must paint at once.
    using Progress = std::function<void(int issued, int total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    enum class Outcome {
        Issued,
        Stopped,
        PageNeverShown,
        PageCovered, // the page stayed covered beyond the grace time: nothing was read from under it
    };
    // Issues the reads of all total rows (none for 0 or less); stopped() is asked before each page
    // and after each pause (the dialog closed meanwhile). done gets the rows once every read has
    // been answered or one has read nothing, unless the round is over by then.
    Outcome read(int total, const Grid &grid, const Waits &waits, const std::function<bool()> &stopped, Done done);

    // Rows on each page for a total (empty for 0 or less).
    static QList<int> rowsPerPage(int total, int perPage);

    // The script that reads the grid's state for the check: {pager, firstRow, busy, covers}.
    static QString stateScript(const Grid &grid);
    // Whether that state shows page (from 0): the page is not busy, the range or running number
    // starts at page * perPage + 1, and the first row is not the one of the page before.
    static bool showsPage(const QString &stateJson, int page, int perPage, const QString &previousFirstRow);

private:
    Shown look(const Grid &grid);
    // Waits while the page is busy, within the grace time; what it shows then, or nothing when it
    // stayed busy (or the harvest was stopped).
    std::optional<Shown> waitWhileBusy(const Grid &grid, const Waits &waits, const std::function<bool()> &stopped);
    enum class Turn { Shown, NeverShown, Covered, Stopped };
    // After the click: waits for the page asked for, judged against what showed before it.
    Turn waitForPage(int page, const Grid &grid, const Waits &waits, const Shown &before,
                     const std::function<bool()> &stopped);

    Page &m_page;
    Pause m_pause;
    Progress m_progress;
};

} // namespace automation
