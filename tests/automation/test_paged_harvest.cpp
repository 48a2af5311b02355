// The paged grid harvest on a fake browser: pages and pauses, the check that the grid shows the
// page asked for before its rows are read, and the rows kept.
#include "automation/PagedHarvest.h"
#include "tests/support/FakeBrowser.h"

#include <QTest>

#include <limits>

using automation::PagedHarvest;

namespace {

PagedHarvest::Grid grid(int perPage)
{
    PagedHarvest::Grid g;
    g.rowsPerPage = perPage;
    g.rowScript = [](int row) { return QStringLiteral("row %1").arg(row); };
    g.nextPageScript = QStringLiteral("next");
    g.pagerElement = QStringLiteral("document.getElementById('pager')");
    g.firstRowElement = QStringLiteral("document.getElementById('grid').rows[0]");
    return g;
}

QString state(const QString &pager, const QString &firstRow)
{
    return QStringLiteral("{\"pager\":\"%1\",\"firstRow\":\"%2\",\"busy\":false}").arg(pager, firstRow);
}

// A grid of total rows whose page p shows once p next-page clicks were issued and, after that,
// lateBy more looks at it have passed.
struct FakeGrid {
    FakeBrowser &browser;
    int total;
    int perPage;
    int lateBy = 0;
    bool withPager = true;
    // The pager shows the new page this many looks before the rows do (-1: the rows never turn).
    int rowsLateBy = 0;
    int looks = 0;
    int shownPage = 0;
    int rowsPage = 0;
    int rowLooks = 0;

    void install()
    {
        browser.evaluate = [this](const QString &) {
            const int asked = int(browser.scripts.count(QStringLiteral("next")));
            if (asked != shownPage && ++looks > lateBy) {
                shownPage = asked;
                looks = 0;
            }
            if (rowsPage != shownPage && rowsLateBy >= 0 && ++rowLooks > rowsLateBy) {
                rowsPage = shownPage;
                rowLooks = 0;
            }
            const int first = shownPage * perPage + 1;
            const QString pager = withPager ? QStringLiteral("%1 - %2 共 %3 條").arg(first).arg(qMin(first + perPage - 1, total)).arg(total)
                                            : QString();
            return std::optional<QString>(state(pager, QStringLiteral("%1\\tCNTR").arg(rowsPage * perPage + 1)));
        };
    }
};

} // namespace

class PagedHarvestTest : public QObject {
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("0") << 0 << 50 << QList<int>{};
        QTest::newRow("1") << 1 << 50 << QList<int>{1};
        QTest::newRow("50") << 50 << 50 << QList<int>{50};
        QTest::newRow("51") << 51 << 50 << QList<int>{50, 1};
        QTest::newRow("100") << 100 << 50 << QList<int>{50, 50};
        QTest::newRow("1000") << 1000 << 50 << QList<int>(20, 50);
        QTest::newRow("10 of 10") << 10 << 10 << QList<int>{10};
        QTest::newRow("11 of 10") << 11 << 10 << QList<int>{10, 1};
        QTest::newRow("25 of 10") << 25 << 10 << QList<int>{10, 10, 5};
        QTest::newRow("negative") << -3 << 10 << QList<int>{};
    }
    void pages()
    {
        QFETCH(int, n);
        QFETCH(int, perPage);
        QFETCH(QList<int>, pages);
        QCOMPARE(PagedHarvest::rowsPerPage(n, perPage), pages);
    }

    // Whether a grid's state shows page 1 (rows 11 on, ten a page).
    void showsPage_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("shows");
        const QString before = QStringLiteral("1\tA");
        QTest::newRow("pager range") << state("11 - 20 共 25 條", "11\\tB") << before << true;
        QTest::newRow("pager still on page 0") << state("1 - 10 共 25 條", "1\\tA") << before << false;
        QTest::newRow("pager moved, rows not yet") << state("11 - 20 共 25 條", "1\\tA") << before << false;
        QTest::newRow("running number, no pager") << state("", "11\\tB") << before << true;
        QTest::newRow("wrong running number") << state("", "21\\tB") << before << false;
        QTest::newRow("no rows") << "[null,null]" << before << false;
        QTest::newRow("not a state") << "null" << before << false;
        QTest::newRow("pager wins over the first cell") << state("11 - 20 共 25 條", "X\\tB") << before << true;
    }
    void showsPage()
    {
        QFETCH(QString, json);
        QFETCH(QString, previous);
        QFETCH(bool, shows);
        QCOMPARE(PagedHarvest::showsPage(json, 1, 10, previous), shows);
    }

    // Reads of a page, then the turn and the pause, then the next page's reads; the pause comes
    // after the click and before the reads, and the grid is checked before the reads.
    void readsPageByPage()
    {
        FakeBrowser browser;
        automation::Page page(browser);
        QList<int> pauses;
        QList<int> issuedAtPause;
        PagedHarvest harvest(page, [&](int ms) { pauses << ms; issuedAtPause << int(browser.scripts.size()); });
        FakeGrid fake{browser, 25, 10};
        fake.install();
        QList<PagedHarvest::Rows> done;
        const auto outcome = harvest.read(25, grid(10), {450, 5000, false}, [] { return false; },
                                          [&](const PagedHarvest::Rows &rows) { done << rows; });
        QCOMPARE(outcome, PagedHarvest::Outcome::Issued);
        QStringList expected;
        for (int p = 0; p < 3; ++p) {
            if (p)
                expected << QStringLiteral("next");
            for (int r = 0; r < (p < 2 ? 10 : 5); ++r)
                expected << QStringLiteral("row %1").arg(r);
        }
        QCOMPARE(browser.scripts, expected);
        QCOMPARE(pauses, (QList<int>{450, 450}));
        QCOMPARE(issuedAtPause, (QList<int>{11, 22}));

        // The rows come together once every read has been answered, in the order of the reads; a
        // turn's answer is no row.
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY(done.isEmpty());
            browser.complete(expected.at(i) == QLatin1String("next") ? QStringLiteral("null")
                                                                      : QStringLiteral("\"%1\\tA\"").arg(i));
        }
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().kept.size(), 25);
        QCOMPARE(done.first().kept.first(), QStringLiteral("\"0\\tA\""));
        QCOMPARE(done.first().kept.last(), QStringLiteral("\"26\\tA\""));
        QCOMPARE(done.first().firstMissing, 0);
    }

    // A row that reads nothing is missing, never kept, and ends the harvest at once: what comes
    // after it changes nothing.
    void aRowThatReadsNothingEndsTheHarvest()
    {
        FakeBrowser browser;
        automation::Page page(browser);
        PagedHarvest harvest(page, [](int) {});
        QList<PagedHarvest::Rows> done;
        harvest.read(5, grid(10), {450, 1000, false}, [] { return false; },
                     [&](const PagedHarvest::Rows &rows) { done << rows; });
        browser.complete(QStringLiteral("\"1\\tA\""));
        browser.complete(QStringLiteral("null"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().kept, QStringList{"\"1\\tA\""});
        QCOMPARE(done.first().firstMissing, 2);
        browser.completeAll(QStringLiteral("\"3\\tC\""));
        QCOMPARE(done.size(), 1);
    }

    // A late page is waited for beyond the pause, looking every 50 ms (with ready waits every 2 ms,
    // from the click on); a page that never comes fails the harvest once the pause and the grace
    // time are over, and no later page is read.
    void latePages_data()
    {
        QTest::addColumn<int>("lateBy");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<bool>("issued");
        QTest::addColumn<qint64>("waited");
        QTest::newRow("in time") << 0 << false << 450 << 1000 << true << qint64(450);
        QTest::newRow("two looks late") << 2 << false << 450 << 1000 << true << qint64(550);
        QTest::newRow("never") << 1000 << false << 450 << 1000 << false << qint64(450 + 1000);
        QTest::newRow("ready mode, at once") << 0 << true << 450 << 1000 << true << qint64(0);
        QTest::newRow("ready mode, three looks") << 3 << true << 450 << 1000 << true << qint64(6);
        QTest::newRow("ready mode, never") << 1000 << true << 450 << 1000 << false << qint64(450 + 1000);
        // DelayTime 195226 and beyond: pause and grace together pass what an int holds.
        const int max = std::numeric_limits<int>::max();
        QTest::newRow("huge factor, three looks") << 3 << false << 195226000 << max << true << qint64(195226000) + 150;
        QTest::newRow("huge factor, ready mode, three looks") << 3 << true << 195226000 << max << true << qint64(6);
        QTest::newRow("largest waits, ready mode, three looks") << 3 << true << max << max << true << qint64(6);
    }
    void latePages()
    {
        QFETCH(int, lateBy);
        QFETCH(bool, ready);
        QFETCH(int, pauseMs);
        QFETCH(int, graceMs);
        QFETCH(bool, issued);
        QFETCH(qint64, waited);
        FakeBrowser browser;
        automation::Page page(browser);
        qint64 paused = 0;
        PagedHarvest harvest(page, [&](int ms) { paused += ms; });
        FakeGrid fake{browser, 15, 10, lateBy};
        fake.install();
        const auto outcome =
            harvest.read(15, grid(10), {pauseMs, graceMs, ready}, [] { return false; }, [](const PagedHarvest::Rows &) {});
        QCOMPARE(outcome, issued ? PagedHarvest::Outcome::Issued : PagedHarvest::Outcome::PageNeverShown);
        QCOMPARE(paused, waited);
        QCOMPARE(int(browser.scripts.count(QStringLiteral("row 0"))), issued ? 2 : 1);
    }

    // A grid whose pager turns before its rows (as a grid does that moves its pager at the click
    // and fills the rows when they arrive): the first turn, too, is judged by its rows, so the rows
    // of the page before are never read as the next page's.
    void pagerTurnsBeforeRows_data()
    {
        QTest::addColumn<int>("rowsLateBy");
        QTest::addColumn<bool>("issued");
        QTest::newRow("rows two looks later") << 2 << true;
        QTest::newRow("rows never turn") << -1 << false;
    }
    void pagerTurnsBeforeRows()
    {
        QFETCH(int, rowsLateBy);
        QFETCH(bool, issued);
        FakeBrowser browser;
        automation::Page page(browser);
        PagedHarvest harvest(page, [](int) {});
        FakeGrid fake{browser, 15, 10};
        fake.rowsLateBy = rowsLateBy;
        fake.install();
        const auto outcome = harvest.read(15, grid(10), {450, 1000, false}, [] { return false; }, [](const PagedHarvest::Rows &) {});
        QCOMPARE(outcome, issued ? PagedHarvest::Outcome::Issued : PagedHarvest::Outcome::PageNeverShown);
        QCOMPARE(int(browser.scripts.count(QStringLiteral("row 0"))), issued ? 2 : 1);
    }

    // A page that covers itself during its turn: what shows between two covers is not the turned
    // page yet; it counts once two looks about 100 ms apart (in pauses taken) find it, also where a
    // cover came and went between two looks (the page's own count of its covers). One that stays
    // covered beyond the grace time fails the harvest, and nothing of the page is read.
    void coveredTurns_data()
    {
        QTest::addColumn<QStringList>("after"); // looks after the click: "busy", "page 1", "page 1, covered meanwhile", "page 2"
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QList<int>>("pauses");
        QTest::newRow("never covered") << QStringList{"page 2"} << true << QList<int>{450};
        QTest::newRow("covered, then shown") << QStringList{"busy", "page 2", "page 2"} << true << QList<int>{450, 50, 100};
        QTest::newRow("covered between two looks") << QStringList{"page 2, covered meanwhile", "page 2", "page 2"} << true
                                                   << QList<int>{450, 50, 100};
        QTest::newRow("the page before between two covers")
            << QStringList{"busy", "page 1", "busy", "page 2", "page 2"} << true << QList<int>{450, 50, 50, 50, 100};
        QTest::newRow("covered for good") << QStringList{"busy"} << false << QList<int>{450, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    }
    void coveredTurns()
    {
        QFETCH(QStringList, after);
        QFETCH(bool, issued);
        QFETCH(QList<int>, pauses);
        FakeBrowser browser;
        automation::Page page(browser);
        QList<int> paused;
        PagedHarvest harvest(page, [&](int ms) { paused << ms; });
        int looksAfter = 0;
        browser.evaluate = [&](const QString &) {
            int covers = 0;
            QString look = QStringLiteral("page 1");
            if (browser.scripts.contains(QStringLiteral("next"))) {
                look = after.at(qMin(looksAfter++, int(after.size()) - 1));
                covers = look.endsWith(QLatin1String("meanwhile")) ? 1 : 0;
            }
            const bool second = look.startsWith(QLatin1String("page 2"));
            return std::optional<QString>(QStringLiteral("{\"pager\":\"%1 共 15 條\",\"firstRow\":\"%2\\tCNTR\",\"busy\":%3,\"covers\":%4}")
                                              .arg(second ? QStringLiteral("11 - 15") : QStringLiteral("1 - 10"))
                                              .arg(second ? 11 : 1)
                                              .arg(look == QLatin1String("busy") ? QStringLiteral("true") : QStringLiteral("false"))
                                              .arg(covers));
        };
        PagedHarvest::Grid g = grid(10);
        g.busy = QStringLiteral("!!document.querySelector('div.blockUI')");
        const auto outcome = harvest.read(15, g, {450, 1000, false}, [] { return false; }, [](const PagedHarvest::Rows &) {});
        QCOMPARE(outcome, issued ? PagedHarvest::Outcome::Issued : PagedHarvest::Outcome::PageCovered);
        QCOMPARE(int(browser.scripts.count(QStringLiteral("row 0"))), issued ? 2 : 1);
        QCOMPARE(paused, pauses);
    }

    // A page still covered before its rows are read, or before it is turned, beyond the grace
    // time: it is neither read nor turned.
    void staysCoveredBeforeItsReads()
    {
        FakeBrowser browser;
        automation::Page page(browser);
        PagedHarvest harvest(page, [](int) {});
        browser.evaluate = [](const QString &) {
            return std::optional<QString>(QStringLiteral("{\"pager\":\"1 - 10 共 15 條\",\"firstRow\":\"1\\tA\",\"busy\":true,\"covers\":1}"));
        };
        PagedHarvest::Grid g = grid(10);
        g.busy = QStringLiteral("!!document.querySelector('div.blockUI')");
        QCOMPARE(harvest.read(15, g, {450, 1000, false}, [] { return false; }, [](const PagedHarvest::Rows &) {}),
                 PagedHarvest::Outcome::PageCovered);
        QVERIFY(browser.scripts.isEmpty());
    }

    // A grid without a pager is checked by its first running number.
    void runningNumbersWithoutPager()
    {
        FakeBrowser browser;
        automation::Page page(browser);
        PagedHarvest harvest(page, [](int) {});
        FakeGrid fake{browser, 25, 10, 1, false};
        fake.install();
        QCOMPARE(harvest.read(25, grid(10), {450, 1000, false}, [] { return false; }, [](const PagedHarvest::Rows &) {}), PagedHarvest::Outcome::Issued);
    }

    // The dialog closed during a pause: nothing more is issued.
    void stopsWhenClosed()
    {
        FakeBrowser browser;
        automation::Page page(browser);
        bool closed = false;
        PagedHarvest harvest(page, [&](int) { closed = true; });
        FakeGrid fake{browser, 25, 10};
        fake.install();
        QCOMPARE(harvest.read(25, grid(10), {450, 1000, false}, [&] { return closed; }, [](const PagedHarvest::Rows &) {}), PagedHarvest::Outcome::Stopped);
        QCOMPARE(browser.scripts.size(), 11); // page 0 and the turn
    }
};

QTEST_GUILESS_MAIN(PagedHarvestTest)
#include "test_paged_harvest.moc"
