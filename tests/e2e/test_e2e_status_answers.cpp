// The real executable against status pages shaped like the portal's grids today: what it writes is
// this query's answer, read from the cells its header names, or it says plainly that it could not.
// Each case runs with the designed waits and with ready waits. Unattended runs (run mode Auto,
// offscreen) end by themselves: with the result, or with ModalResult 2 and the reason on stderr and
// in the trace. Attended ones (a person on an X server) are told in a box and leave as designed.

#include "tests/support/EndToEndTest.h"
#include "tests/support/StatusRun.h"
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

namespace {

using statusrun::fixture;
using Result = statusrun::Result;

const QByteArray kDecl51 = "IEType=I\r\nAppNo=AA/14/001/00051\r\n";

} // namespace

class StatusAnswersEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    StatusAnswersEndToEnd() : EndToEndTest(Display::Needed) {}

private:
    void prepare(ToolRun &tool, const QString &pageQuery, const QByteArray &settings, const QByteArray &exchange) const
    {
        QByteArray pages = "[Pages]\n";
        for (const char *gb : {"GB301", "GB307", "GB309", "GB321"})
            pages += QByteArray(gb) + '=' + replica().url(QStringLiteral("/APGQ/") + QLatin1String(gb) + pageQuery).toEncoded()
                + '\n';
        tool.writeFile(QStringLiteral("settings.ini"), pages + ToolRun::traceSetting() + settings);
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchange);
    }

    static void collect(ToolRun &tool, Result &r)
    {
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.trace = tool.trace();
        r.snapshots = tool.snapshots();
    }

    // Nobody watches (offscreen): the run ends by itself within the limit.
    Result unattended(const QByteArray &entries, const QString &pageQuery, const QByteArray &settings,
                      const QByteArray &runMode = "Auto", const QByteArray &showOkButton = "N", int limitMs = 120000)
    {
        ToolRun tool;
        tool.captureStderr = true;
        Result r;
        r.before = fixture(runMode, showOkButton, entries);
        prepare(tool, pageQuery, settings, r.before);
        QElapsedTimer clock;
        clock.start();
        r.ended = tool.run(limitMs) == 0;
        r.ms = clock.elapsed();
        r.stderrText = tool.process.readAllStandardError();
        collect(tool, r);
        return r;
    }

    // A person on the display with 取回資料(O) shown: a box is waited for and answered where one is
    // expected; once the harvest has ended (or the box said it could not), the person presses keys.
    Result attended(const QByteArray &entries, const QString &pageQuery, const QByteArray &settings, bool box,
                    const QString &keys)
    {
        ToolRun tool;
        Result r;
        r.before = fixture("", "Y", entries);
        prepare(tool, pageQuery, settings, r.before);
        if (tool.startOnDisplay().isEmpty())
            return r;
        if (box && (!tool.waitForTrace(" box ", 1, 60000) || !tool.dismissBox()))
            return r;
        if (!box && !tool.waitForTrace(" harvest ", 1, 60000))
            return r;
        // Where the dialog stays open after the box, the person's keys decide.
        QTest::qWait(300);
        if (tool.process.state() == QProcess::Running && !keys.isEmpty()) {
            tool.window = tool.windows().value(0);
            tool.pressKeys(keys);
        }
        r.ended = tool.waitForExit(30000);
        collect(tool, r);
        return r;
    }

    static void bothModes(const char *name, const std::function<void(QTestData &)> &row)
    {
        for (const char *mode : {"design", "ready"}) {
            // The [Timing] section's first line; a case adds its own lines to it.
            QTestData &data = QTest::addRow("%s, %s waits", name, mode) << QByteArray("[Timing]\nWaits=") + mode + "\n";
            row(data);
        }
    }

private slots:
    // Unattended runs: this query's answer, from the cells the header names; where the page gives
    // none that can be trusted, ModalResult 2 and the reason named (a piece of it in "named").
    void unattendedRuns_data()
    {
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("modalResult");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<QString>("rlDate");
        QTest::addColumn<QString>("named"); // empty: nothing on stderr, no snapshot
        const QByteArray fast = "PagerRetry=2\n";
        const auto right = [](const QByteArray &entries, const QString &query, const QString &appWay, const QString &rlDate) {
            return [=](QTestData &d) { d << entries << query << QByteArray() << "1" << appWay << rlDate << QString(); };
        };
        const auto fails = [&fast](const QString &query, const QString &named) {
            return [=](QTestData &d) { d << kDecl51 << query << fast << "2" << "" << "" << named; };
        };
        // An earlier answer on the page, covered by an overlay that comes and goes while the query runs.
        bothModes("an earlier answer, a Kendo grid redrawn in place, a flickering overlay",
                  right(kDecl51, "?grid=kendo&prior=AA/14/001/00050&blockUI=flicker&queryDelay=1500", "C3", "2024/03/06"));
        bothModes("an earlier answer, a flickering overlay",
                  right(kDecl51, "?prior=AA/14/001/00050&blockUI=flicker&queryDelay=1500", "C3", "2024/03/06"));
        bothModes("an earlier answer, a query that starts late",
                  right(kDecl51, "?grid=kendo&prior=AA/14/001/00050&blockUI=1&queryStart=800", "C3", "2024/03/06"));
        bothModes("the same declaration asked again", right(kDecl51, "?grid=kendo&prior=AA/14/001/00051&blockUI=1&queryDelay=500",
                                                            "C3", "2024/03/06"));
        bothModes("an overlay that never lifts",
                  fails("?grid=kendo&prior=AA/14/001/00050&blockUI=stay&queryDelay=500", "遮蓋"));
        // Columns by their headers.
        bothModes("a Kendo grid with an office column before the time",
                  right(kDecl51, "?grid=kendo&columns=seq,office,time,status,note", "C3", "2024/03/06"));
        bothModes("the time first", right(kDecl51, "?columns=time,seq,status,note&turnDelay=300", "C3", "2024/03/06"));
        bothModes("headers written loosely, the status before the time",
                  right(kDecl51, "?headers=spaced&columns=seq,status,time,note", "C3", "2024/03/06"));
        bothModes("GB321, a Kendo grid with an office column first",
                  right("IEType=Y\r\nSeaAir=A\r\nMAWBNo=160-00000051\r\nHAWBNo=\r\n",
                        "?grid=kendo&columns=office,date,time,status,note", "C3", "2024/05/08"));
        bothModes("headers the lookup does not know, the time first: no date", fails("?headers=other&columns=time,seq,status,note",
                                                                                     "放行日期"));
        bothModes("the time's name on two cells", fails("?columns=seq,time,status,time", "無法判斷"));
        bothModes("no time column, the status on its cell", fails("?columns=seq,status,note", "找不到"));
        // Counts.
        bothModes("a count with a thousands separator", right("IEType=I\r\nAppNo=AA/14/001/01000\r\n",
                                                              "?pagerCount=comma&rowsPerPage=1000", "C1", "2024/03/17"));
        bothModes("a count in full-width digits",
                  right("IEType=I\r\nAppNo=AA/14/001/00100\r\n", "?pagerCount=fullwidth", "C2", "2024/03/10"));
        bothModes("a count that cannot be read while rows show", fails("?pagerCount=dashes", "共 -- 筆"));
        bothModes("a count beyond the lookup's limit", fails("?pagerTotal=12000", "12000"));
        bothModes("no pager while rows show", fails("?remove=.k-pager-info", "筆數"));
    }
    void unattendedRuns()
    {
        QFETCH(QByteArray, timing);
        QFETCH(QByteArray, entries);
        QFETCH(QString, pageQuery);
        QFETCH(QByteArray, settings);
        QFETCH(QString, modalResult);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        QFETCH(QString, named);
        const Result r = unattended(entries, pageQuery, timing + settings);
        QVERIFY2(r.ended, r.trace.right(3000).constData());
        QVERIFY(r.othersKept());
        QCOMPARE(r.value("ModalResult"), modalResult);
        QCOMPARE(r.value("AppWay"), appWay);
        QCOMPARE(r.value("RLDate"), rlDate);
        if (named.isEmpty()) {
            QVERIFY2(r.stderrText.isEmpty(), r.stderrText.constData());
            QVERIFY(r.snapshots.isEmpty());
            return;
        }
        const QString said = QString::fromLocal8Bit(r.stderrText);
        QVERIFY2(said.contains(named), qPrintable(said));
        QVERIFY2(QString::fromUtf8(r.trace).contains(named), r.trace.right(3000).constData());
        QCOMPARE(r.snapshots.size(), 1);
        // Never the earlier answer, never a value from under an overlay.
        QVERIFY(!r.after.contains("AppWay=C2"));
    }

    // A step only a person can take, with nobody there: the run ends at once as 離 開(X) does
    // (not at the run deadline, minutes later), and says what it read.
    void nobodyToConfirm_data()
    {
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QByteArray>("runMode");
        QTest::addColumn<QByteArray>("entries");
        bothModes("Auto with the caller's AppWay", [](QTestData &d) { d << QByteArray("Auto") << kDecl51 + "AppWay=C9\r\n"; });
        bothModes("NotDo", [](QTestData &d) { d << QByteArray("NotDo") << kDecl51; });
    }
    void nobodyToConfirm()
    {
        QFETCH(QByteArray, timing);
        QFETCH(QByteArray, runMode);
        QFETCH(QByteArray, entries);
        const Result r = unattended(entries, QString(), timing, runMode, "N", 90000);
        QVERIFY2(r.ended, r.trace.right(3000).constData());
        QVERIFY2(r.ms < 60000, qPrintable(QString::number(r.ms)));
        QVERIFY(r.othersKept());
        QCOMPARE(r.value("ModalResult"), QStringLiteral("2"));
        const QString said = QString::fromLocal8Bit(r.stderrText);
        // What it read, for the caller's log: the method and the release date found.
        QVERIFY2(said.contains(QStringLiteral("C3")) && said.contains(QStringLiteral("2024/03/06")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("離 開(X)")), qPrintable(said));
        QVERIFY(!QString::fromUtf8(r.trace).contains(QRegularExpression(QStringLiteral("\\n *\\d+ deadline "))));
    }

    // A person: where the harvest ends without a count, a box says so with what the pager showed,
    // what the page showed is kept, and the dialog stays open: 取回資料(O) writes the caller's values
    // as designed, 離 開(X) ModalResult 2. Columns that cannot be told apart: a box, then 2.
    void attendedRuns_data()
    {
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("modalResult");
        QTest::addColumn<QString>("named");
        bothModes("no pager, then 取回資料(O)",
                  [](QTestData &d) { d << "?remove=.k-pager-info" << "alt+o" << "1" << "筆數"; });
        bothModes("a count that cannot be read, then 離 開(X)",
                  [](QTestData &d) { d << "?pagerCount=dashes" << "alt+x" << "2" << "共 -- 筆"; });
        bothModes("the time's name on two cells", [](QTestData &d) { d << "?columns=seq,time,status,time" << "" << "2" << "無法判斷"; });
    }
    void attendedRuns()
    {
        QFETCH(QByteArray, timing);
        QFETCH(QString, pageQuery);
        QFETCH(QString, keys);
        QFETCH(QString, modalResult);
        QFETCH(QString, named);
        const QByteArray entries = kDecl51 + "AppWay=C9\r\nRLDate=2000/01/01\r\n";
        const Result r = attended(entries, pageQuery, timing + "PagerRetry=1\n", true, keys);
        QVERIFY2(r.ended, r.trace.right(3000).constData());
        QVERIFY(r.othersKept());
        QCOMPARE(r.value("ModalResult"), modalResult);
        if (modalResult == QLatin1String("1")) {
            // The caller's own values, as designed for a harvest without rows.
            QCOMPARE(r.value("AppWay"), QStringLiteral("C9"));
            QCOMPARE(r.value("RLDate"), QStringLiteral("2000/01/01"));
        }
        QVERIFY2(QString::fromUtf8(r.trace).contains(named), r.trace.right(3000).constData());
        QCOMPARE(r.snapshots.size(), 1);
    }
};

QTEST_MAIN(StatusAnswersEndToEnd)
#include "test_e2e_status_answers.moc"
