// The completion routing with its step counter, and the timer semantics every dialog's filling relies on.
#include "automation/ScaledWaits.h"
#include "automation/ScriptRouter.h"
#include "automation/StepRunner.h"
#include "automation/StepTimer.h"
#include "tests/support/FakeBrowser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using automation::ScriptPurpose;
using automation::ScriptRouter;
using automation::StepTimer;

namespace {

class StepsTest : public QObject {
    Q_OBJECT
private slots:
    // Every wait scaled by the delay factor, at its extremes: a factor of 0 (waits gone, the
    // minimums held), 1, one that made a page turn's pause and grace overflow (DelayTime 195226)
    // and the largest there is; and the largest settings. Nothing overflows into a short wait:
    // each is held at what a timer takes.
    void scaledWaitsAtTheExtremes_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("setting"); // designed ms, or [Timing] seconds
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("ms");
        const int max = std::numeric_limits<int>::max();
        const int huge = 195226;
        struct Row {
            const char *wait;
            int setting;
            QList<int> byFactor; // for 0, 1, huge, max
        };
        const QList<Row> rows{
            {"interval", 4000, {0, 4000, 780904000, max}},
            {"interval", 10000, {0, 10000, 1952260000, max}}, // the company's reading again
            {"page turn pause", 1000, {0, 1000, 195226000, max}},
            {"page turn grace", 10, {10000, 10000, 1952260000, max}},
            {"page turn grace", max, {max, max, max, max}},
            {"navigation deadline", 60, {60000, 60000, max, max}},
            {"navigation deadline", max, {60000, max, max, max}},
            {"run deadline", 300, {300000, 300000, 3600000, 3600000}},
            {"run deadline", max, {300000, 3600000, 3600000, 3600000}},
            {"pager reads again", 10, {0, 10, 1952260, 2147483}},
            {"pager reads again", max, {0, 2147483, 2147483, 2147483}},
        };
        const QList<int> factors{0, 1, huge, max};
        for (const Row &row : rows) {
            for (int i = 0; i < factors.size(); ++i)
                QTest::addRow("%s %d × %d", row.wait, row.setting, factors[i])
                    << QString::fromLatin1(row.wait) << row.setting << factors[i] << row.byFactor[i];
        }
    }
    void scaledWaitsAtTheExtremes()
    {
        QFETCH(QString, wait);
        QFETCH(int, setting);
        QFETCH(int, factor);
        QFETCH(int, ms);
        namespace waits = automation::waits;
        int got = -1;
        if (wait == QLatin1String("interval")) {
            got = automation::scaledInterval(setting, factor);
            QCOMPARE(waits::scaled(setting, factor), got);
            FakeBrowser browser;
            automation::StepRunner steps(browser, {factor, false});
            QCOMPARE(steps.scaled(setting), got);
        } else if (wait == QLatin1String("page turn pause")) {
            got = waits::pageTurn(setting, 10, factor, false).pauseMs;
        } else if (wait == QLatin1String("page turn grace")) {
            got = waits::pageTurn(1000, setting, factor, true).graceMs;
        } else if (wait == QLatin1String("navigation deadline")) {
            got = waits::navigationDeadlineMs(setting, factor);
        } else if (wait == QLatin1String("run deadline")) {
            got = waits::runDeadlineMs(setting, factor);
        } else if (wait == QLatin1String("pager reads again")) {
            got = waits::readsAgain(setting, factor, 1000);
        }
        QCOMPARE(got, ms);
    }

    // The longest interval is one a timer takes: it runs and does not tick at once.
    void longestIntervalWaits()
    {
        StepTimer timer(automation::scaledInterval(4000, std::numeric_limits<int>::max()));
        QSignalSpy ticks(&timer, &StepTimer::timeout);
        timer.setEnabled(true);
        QVERIFY(timer.isTicking());
        QTest::qWait(50);
        QCOMPARE(ticks.size(), 0);
    }

    // The page check stops a lookup's own steps as its query step completes: a step has been
    // passed once the counter is beyond it, not while it is the step the counter names, and a
    // name no step has is never passed. Tables that start below 0 as well (the status dialog's).
    void hasPassed_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("passed");
        for (const int first : {0, -2}) {
            // fill (first), query (first + 1), read (first + 2)
            QTest::addRow("from %d, before the table", first) << first << first - 1 << false;
            QTest::addRow("from %d, at the fill", first) << first << first << false;
            QTest::addRow("from %d, at the query", first) << first << first + 1 << false;
            QTest::addRow("from %d, past the query", first) << first << first + 2 << true;
            QTest::addRow("from %d, past the table", first) << first << first + 5 << true;
        }
    }
    void hasPassed()
    {
        QFETCH(int, first);
        QFETCH(int, counter);
        QFETCH(bool, passed);
        FakeBrowser browser;
        automation::StepRunner steps(browser, {});
        const auto step = [](const QString &name) {
            automation::Step s;
            s.name = name;
            return s;
        };
        steps.setSteps({step(QStringLiteral("fill")), step(automation::kQueryStep), step(QStringLiteral("read"))}, first);
        steps.setCounter(counter);
        QCOMPARE(steps.hasPassed(automation::kQueryStep), passed);
        QVERIFY(!steps.hasPassed(QStringLiteral("no such step")));
    }

    void repeatedStepDoesNotSkipTheNext()
    {
        FakeBrowser browser;
        ScriptRouter scripts(browser);
        connect(&browser, &FakeBrowser::scriptCompleted, [&](const QString &json) { scripts.take(json); });
        scripts.runStep(QStringLiteral("fill a"));
        scripts.runStep(QStringLiteral("fill a")); // a tick before the first completion
        browser.complete();
        QCOMPARE(scripts.counter(), 1);
        scripts.runStep(QStringLiteral("fill b"));
        browser.complete(); // the second "fill a" completes
        QCOMPARE(scripts.counter(), 1); // not carried past step 1 while its script is out
        browser.complete();
        QCOMPARE(scripts.counter(), 2);
        QCOMPARE(scripts.outstanding(), 0);
    }

    // Each completion comes back with what its script was for; only steps move the counter, and a
    // poll's answer never reaches the caller.
    void completionsKeepTheirPurpose()
    {
        FakeBrowser browser;
        ScriptRouter scripts(browser);
        scripts.setCounter(2);
        QStringList polled;
        scripts.runRead(QStringLiteral("read"), 7);
        scripts.runPoll(QStringLiteral("ready?"), [&](const QString &json) { polled << json; });
        scripts.runClick(QStringLiteral("click"));
        scripts.runStep(QStringLiteral("step 2"));
        QCOMPARE(scripts.outstanding(ScriptPurpose::Read, 7), 1);
        QCOMPARE(scripts.outstanding(ScriptPurpose::Read, 8), 0);

        auto read = scripts.take(QStringLiteral("\"cell\""));
        QVERIFY(read && read->isRead(7) && !read->isRead(8));
        QCOMPARE(read->json, QStringLiteral("\"cell\""));
        QCOMPARE(scripts.take(QStringLiteral("true")), std::nullopt);
        QCOMPARE(polled, QStringList{"true"});
        auto click = scripts.take(QStringLiteral("null"));
        QVERIFY(click && click->purpose == ScriptPurpose::Click);
        QCOMPARE(scripts.counter(), 2);
        auto step = scripts.take(QStringLiteral("\"x\""));
        QVERIFY(step && step->isStep(2));
        QCOMPARE(scripts.counter(), 3);
    }

    // A late completion of an earlier step never takes the counter back.
    void counterNeverGoesBack()
    {
        FakeBrowser browser;
        ScriptRouter scripts(browser);
        scripts.setCounter(-2);
        scripts.runStep(QStringLiteral("first"));
        scripts.runStep(QStringLiteral("first again"));
        scripts.take(QStringLiteral("null"));
        QCOMPARE(scripts.counter(), -1);
        scripts.runStep(QStringLiteral("second"));
        scripts.take(QStringLiteral("null")); // "first again"
        scripts.take(QStringLiteral("null")); // "second"
        QCOMPARE(scripts.counter(), 0);
    }

    // Steps issued before the counter was set again belong to an earlier round: their late
    // completions do not move the new round's counter.
    void newRoundIgnoresEarlierSteps()
    {
        FakeBrowser browser;
        ScriptRouter scripts(browser);
        scripts.runStep(QStringLiteral("round 1, step 0"));
        scripts.setCounter(0);
        scripts.runStep(QStringLiteral("round 2, step 0"));
        scripts.take(QStringLiteral("null"));
        QCOMPARE(scripts.counter(), 0);
        scripts.take(QStringLiteral("null"));
        QCOMPARE(scripts.counter(), 1);
    }

    void droppedScriptsTakeNoPlace()
    {
        FakeBrowser browser;
        browser.setReady(false);
        ScriptRouter scripts(browser);
        QVERIFY(!scripts.runStep(QStringLiteral("lost")));
        QCOMPARE(scripts.outstanding(), 0);
        browser.setReady(true);
        scripts.runRead(QStringLiteral("read"), 1);
        scripts.runStep(QStringLiteral("step 0"));
        QVERIFY(scripts.take(QStringLiteral("null"))->isRead(1));
        QVERIFY(scripts.take(QStringLiteral("null"))->isStep(0));
        QCOMPARE(scripts.counter(), 1);
    }

    // A query step that loads a new page: the navigation that follows re-enables the timer before
    // the query's completion has come back, and the query must not go out again from the new page.
    // Fill steps still repeat while their completion is out; a new round, or a query the browser
    // dropped, runs it again.
    void onceStepRunsOncePerRound()
    {
        FakeBrowser browser;
        automation::StepRunner steps(browser, {});
        connect(&browser, &FakeBrowser::scriptCompleted, [&](const QString &json) { steps.scripts().take(json); });
        StepTimer timer(1);
        steps.setTimer(&timer);
        steps.setSteps({{.name = QStringLiteral("fill"), .script = [] { return QStringLiteral("fill"); }},
                        {.name = QStringLiteral("query"),
                         .script = [] { return QStringLiteral("query"); },
                         .last = true,
                         .once = true}});
        timer.setEnabled(true);
        steps.tick();
        steps.tick(); // before the fill's completion: the fill again
        QCOMPARE(browser.pending(), (QStringList{"fill", "fill"}));
        browser.complete();
        steps.tick();
        QVERIFY(!timer.isEnabled());
        timer.setEnabled(true); // the new page's navigation
        steps.navigated();
        steps.tick();
        steps.tick();
        QCOMPARE(browser.pending(), (QStringList{"fill", "query"}));
        browser.completeAll();
        QCOMPARE(steps.counter(), 2);

        steps.setCounter(1); // a new round
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"query"});
        browser.completeAll();

        steps.setCounter(1);
        browser.setReady(false);
        steps.tick(); // dropped: it never completes, so it may go again
        browser.setReady(true);
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"query"});
    }

    void intervalZeroNeverTicks()
    {
        StepTimer timer(4000);
        QSignalSpy ticks(&timer, &StepTimer::timeout);
        timer.setInterval(0);
        timer.setEnabled(true);
        QVERIFY(timer.isEnabled());
        QVERIFY(!timer.isTicking());
        QTest::qWait(60);
        QCOMPARE(ticks.count(), 0);
        timer.setInterval(1); // a later interval above 0 starts the enabled timer
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > 3, 2000);
    }

    void newIntervalRestartsThePeriod()
    {
        StepTimer timer(150);
        QSignalSpy ticks(&timer, &StepTimer::timeout);
        timer.setEnabled(true);
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        timer.setInterval(150);  // same interval: nothing changes
        timer.setInterval(200);  // a new one restarts the period
        QVERIFY(ticks.wait(1000));
        QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));
    }

    void enablingARunningTimerChangesNothing()
    {
        StepTimer timer(200);
        QSignalSpy ticks(&timer, &StepTimer::timeout);
        timer.setEnabled(true);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(120);
        timer.setEnabled(true);
        QVERIFY(ticks.wait(1000));
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        timer.setEnabled(false);
        QTest::qWait(250);
        QCOMPARE(ticks.count(), 1);
    }

    void scaledIntervalStaysInRange_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("expected");
        QTest::newRow("one") << 4000 << 1 << 4000;
        QTest::newRow("zero") << 3800 << 0 << 0;
        QTest::newRow("ten") << 3800 << 10 << 38000;
        QTest::newRow("overflow") << 4000 << 2000000000 << std::numeric_limits<int>::max();
    }
    void scaledIntervalStaysInRange()
    {
        QFETCH(int, interval);
        QFETCH(int, factor);
        QFETCH(int, expected);
        QCOMPARE(automation::scaledInterval(interval, factor), expected);
    }
};

} // namespace

QTEST_MAIN(StepsTest)

#include "test_steps.moc"
