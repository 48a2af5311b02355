// The real executable runs clearance status lookups whose page address is the portal's menu entry
// (/APGQ/LoginFree?breadCrumbs=...), as browser clients enter the live site: the menu brings the
// function's form into its document seconds after its load, and an overlay covers the page while
// a query or a page turn runs. Unattended (run mode Auto, offscreen) and attended (a person on an
// X server confirms with Alt+O), the results are those of the function's own page; a form that
// never comes is named (stderr and the trace, or a box) and the run ends as designed.

#include "tests/support/EndToEndTest.h"
#include "tests/support/StatusRun.h"
#include "tests/support/ToolRun.h"

#include <QProcess>
#include <QTest>
#include <QUrlQuery>

namespace {

using statusrun::fixture;
using Result = statusrun::Result;

// The menu's crumbs as the live portal's address carries them, for the function at path.
QString crumbs(const QString &path)
{
    return QStringLiteral("免證查詢服務,進口通關流程,(%1)通關流程查詢,openMenu('%2'),pathUrl,#MENU_APGQ,#MENU_APGQ_2,%2")
        .arg(path.section(QLatin1Char('/'), -1), path);
}

} // namespace

class StatusMenuEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    StatusMenuEndToEnd() : EndToEndTest(Display::Needed) {}

private:
    // The address of the function's page: its own, or the menu entry naming it (with query, the
    // menu's own parameters: formDelay, turnDelay, ...).
    QByteArray address(const QString &gb, bool menu, const QString &query = QString()) const
    {
        if (!menu)
            return replica().url(QStringLiteral("/APGQ/") + gb + query).toEncoded();
        QUrl url = replica().url(QStringLiteral("/APGQ/LoginFree") + query);
        QUrlQuery q(url);
        q.addQueryItem(QStringLiteral("breadCrumbs"), crumbs(QStringLiteral("/APGQ/") + gb));
        url.setQuery(q);
        return url.toEncoded();
    }

    // The page address goes under every status role: the exchange file's IEType picks the one used.
    static void prepare(ToolRun &tool, const QByteArray &page, const QByteArray &exchange)
    {
        QByteArray settings = "[Pages]\n";
        for (const char *gb : {"GB301", "GB307", "GB309", "GB321"})
            settings += QByteArray(gb) + '=' + page + '\n';
        tool.writeFile(QStringLiteral("settings.ini"), settings + ToolRun::traceSetting());
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchange);
    }

    // Run mode Auto with the OK button hidden, offscreen: the run ends by itself.
    Result unattended(const QByteArray &page, const QByteArray &entries)
    {
        ToolRun tool;
        tool.captureStderr = true;
        Result r;
        r.before = fixture("Auto", "N", entries);
        prepare(tool, page, r.before);
        r.ended = tool.run(120000) == 0;
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.stderrText = tool.process.readAllStandardError();
        r.trace = tool.trace();
        return r;
    }

    // A person on the display: the OK button shows from the start; once the rows have been read
    // (or the harvest has ended without them) the person presses Alt+O, or after a box Alt+X.
    Result attended(const QByteArray &page, const QByteArray &entries, bool expectBox = false)
    {
        ToolRun tool;
        Result r;
        r.before = fixture("", "Y", entries);
        prepare(tool, page, r.before);
        if (tool.startOnDisplay().isEmpty())
            return r;
        if (expectBox) {
            if (!tool.waitForTrace(" box ", 1, 60000) || !tool.dismissBox())
                return r;
        }
        if (!tool.waitForTrace(" harvest ", 1, 60000))
            return r;
        tool.window = tool.windows().value(0);
        tool.pressKeys(expectBox ? QStringLiteral("alt+x") : QStringLiteral("alt+o"));
        r.ended = tool.waitForExit(20000);
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.trace = tool.trace();
        return r;
    }

private slots:
    // The same results through the menu as on the function's own page, unattended and attended;
    // the form came after the designed first wait and was filled once it was there.
    void sameResultsAsTheOwnPage_data()
    {
        QTest::addColumn<QString>("gb");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("menuQuery");
        QTest::addColumn<bool>("covered"); // the page is still covered when the pager is first due
        QTest::newRow("GB301, 51 rows, a page turn, a query of 3 s")
            << "GB301" << QByteArray("IEType=I\r\nAppNo=AA/14/001/00051\r\n") << "?turnDelay=400&queryDelay=3000" << true;
        QTest::newRow("GB321, 51 rows, the form after 7 s")
            << "GB321" << QByteArray("IEType=Y\r\nSeaAir=A\r\nMAWBNo=160-00000051\r\nHAWBNo=\r\nRLDate=2000/01/01\r\n")
            << "?formDelay=7000" << false;
    }
    void sameResultsAsTheOwnPage()
    {
        QFETCH(QString, gb);
        QFETCH(QByteArray, entries);
        QFETCH(QString, menuQuery);
        QFETCH(bool, covered);
        const Result own = unattended(address(gb, false), entries);
        QVERIFY2(own.ended, own.trace.right(2000).constData());
        QCOMPARE(own.value("ModalResult"), QStringLiteral("1"));
        QVERIFY(!own.value("AppWay").isEmpty() && !own.value("RLDate").isEmpty());

        const Result menu = unattended(address(gb, true, menuQuery), entries);
        QVERIFY2(menu.ended, menu.trace.right(3000).constData());
        for (const char *key : {"AppWay", "RLDate", "ModalResult"})
            QCOMPARE(menu.value(key), own.value(key));
        QVERIFY(menu.othersKept());
        // The designed first wait found no form; the form was looked for until it came, then filled once.
        QVERIFY2(menu.trace.contains("script     poll: "), menu.trace.left(3000).constData());
        QCOMPARE(ToolRun::stepScripts(menu.trace, "query"), 1);
        QVERIFY(menu.stderrText.isEmpty());
        // A pager due while the overlay still covers the page is read once it has gone.
        if (covered)
            QVERIFY2(menu.trace.contains(" busy "), menu.trace.right(3000).constData());

        const Result person = attended(address(gb, true, menuQuery), entries);
        QVERIFY2(person.ended, person.trace.right(3000).constData());
        for (const char *key : {"AppWay", "RLDate", "ModalResult"})
            QCOMPARE(person.value(key), own.value(key));
        QVERIFY(person.othersKept());
    }

    // A menu that never brings the form: the form's first field is named, on stderr and in the
    // trace when nobody watches (the run ends with 0, nothing found), in a box when somebody does
    // (who then leaves: ModalResult 2).
    void formThatNeverComes()
    {
        const QByteArray entries = "IEType=I\r\nAppNo=AA/14/001/00051\r\n";
        const QByteArray never = address(QStringLiteral("GB301"), true, QStringLiteral("?formDelay=60000"));
        const QByteArray named = "no 報單號碼 (#declNo) on page GB301 within 10 s of its load; nothing was filled";

        const Result alone = unattended(never, entries);
        QVERIFY2(alone.ended, alone.trace.right(2000).constData());
        QVERIFY2(alone.stderrText.contains(named), alone.stderrText.constData());
        QVERIFY(alone.trace.contains(named));
        QCOMPARE(alone.value("ModalResult"), QStringLiteral("0"));
        QVERIFY(!alone.trace.contains("GB301_SEARCH"));
        QVERIFY(alone.othersKept());

        const Result person = attended(never, entries, true);
        QVERIFY2(person.ended, person.trace.right(2000).constData());
        // The box names the form by its label; its id is for the trace and stderr.
        QVERIFY2(person.trace.contains("box") && person.trace.contains("查詢頁面載入後 10 秒內沒有出現報單號碼，無法填入查詢資料。"),
                 person.trace.right(2000).constData());
        QCOMPARE(person.value("ModalResult"), QStringLiteral("2"));
        QVERIFY(person.othersKept());
    }
};

QTEST_MAIN(StatusMenuEndToEnd)
#include "test_e2e_status_menu.moc"
