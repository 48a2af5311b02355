// Every answer to the code that asked, in rounds; the step counter; and the timer semantics every
// dialog's filling relies on.
#include "automation/Page.h"
#include "automation/StepRunner.h"
#include "automation/StepTimer.h"
#include "tests/support/FakeBrowser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using automation::Answer;
using automation::Page;
using automation::Step;
using automation::StepRunner;
using automation::StepTimer;

namespace {

// A table of steps that each issue their name as the script.
QList<Step> table(const QStringList &names)
{
    QList<Step> steps;
    for (const QString &name : names)
        steps.append({.name = name, .script = [name] { return name; }});
    return steps;
}

class StepsTest : public QObject {
    Q_OBJECT
private slots:
    // A tick before the first step's answer issues it again; the two answers carry the counter
    // one past that step only, never past the next one while its own script is out.
    void repeatedStepDoesNotSkipTheNext()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill a", "fill b", "query"}));
        steps.tick();
        steps.tick(); // before the first answer
        browser.complete();
        QCOMPARE(steps.counter(), 1);
        steps.tick();
        QCOMPARE(browser.pending(), (QStringList{"fill a", "fill b"}));
        browser.complete(); // the second "fill a" is answered
        QCOMPARE(steps.counter(), 1);
        browser.complete();
        QCOMPARE(steps.counter(), 2);
        QVERIFY(browser.pending().isEmpty());
    }

    // Each answer reaches the call that asked for it, however many are out: reads, a look at the
    // page, a click and a step, in any order of issue. Only the step's moves the counter.
    void everyAnswerReachesItsCall()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        QStringList stepAnswers;
        QList<Step> one = table({"step 0"});
        one[0].answered = [&](const Answer &a) { stepAnswers << a.json; };
        steps.setSteps(one);
        QStringList first, second, asked, all;
        page.read(QStringLiteral("read 1"), [&](const Answer &a) { first << a.json; });
        page.read(QStringLiteral("read 2"), [&](const Answer &a) { second << a.json; });
        page.ask(QStringLiteral("ready?"), [&](const Answer &a) { asked << a.json; });
        page.run(QStringLiteral("click"));
        steps.tick();
        page.readAll({QStringLiteral("a"), QStringLiteral("b")}, [&](const QList<Answer> &answers) {
            for (const Answer &a : answers)
                all << a.json;
        });
        browser.complete(QStringLiteral("\"one\""));
        browser.complete(QStringLiteral("\"two\""));
        browser.complete(QStringLiteral("true"));
        browser.complete(QStringLiteral("null"));
        QCOMPARE(steps.counter(), 0);
        browser.complete(QStringLiteral("\"x\""));
        QCOMPARE(steps.counter(), 1);
        browser.complete(QStringLiteral("\"A\""));
        QVERIFY(all.isEmpty()); // the list comes whole
        browser.complete(QStringLiteral("\"B\""));
        QCOMPARE(first, QStringList{"\"one\""});
        QCOMPARE(second, QStringList{"\"two\""});
        QCOMPARE(asked, QStringList{"true"});
        QCOMPARE(stepAnswers, QStringList{"\"x\""});
        QCOMPARE(all, (QStringList{"\"A\"", "\"B\""}));
    }

    // A late answer of an earlier step never takes the counter back.
    void counterNeverGoesBack()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"first", "second", "third"}), -2);
        steps.setCounter(-2);
        steps.tick();
        steps.tick();
        browser.complete();
        QCOMPARE(steps.counter(), -1);
        steps.tick();
        browser.complete(); // "first" again
        browser.complete(); // "second"
        QCOMPARE(steps.counter(), 0);
    }

    // When the steps start over, the old round is over: its answers move nothing and reach no
    // code, neither its steps' nor its reads'. The new round's answers do.
    void anAbandonedRoundIsNotTheNewOnes()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        QStringList answered;
        QList<Step> two = table({"step 0", "step 1"});
        two[0].answered = [&](const Answer &a) { answered << QStringLiteral("step:") + a.json; };
        steps.setSteps(two);
        steps.tick();
        page.read(QStringLiteral("old read"), [&](const Answer &a) { answered << QStringLiteral("old:") + a.json; });
        steps.setCounter(0);
        steps.tick();
        page.read(QStringLiteral("new read"), [&](const Answer &a) { answered << QStringLiteral("new:") + a.json; });
        browser.complete(QStringLiteral("1"));
        browser.complete(QStringLiteral("2"));
        QCOMPARE(steps.counter(), 0);
        browser.complete(QStringLiteral("3"));
        QCOMPARE(steps.counter(), 1);
        browser.complete(QStringLiteral("4"));
        QCOMPARE(answered, (QStringList{"step:3", "new:4"}));
    }

    // A navigation ends the reads sent to the document it replaced, not a step's answer: a query
    // that loads a new page is answered, as null, after it.
    void aNewDocumentEndsOnlyTheReads()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"query", "after"}));
        QStringList answered;
        page.read(QStringLiteral("cell"), [&](const Answer &a) { answered << a.json; });
        steps.tick();
        browser.startContent();
        browser.completeAll();
        QVERIFY(answered.isEmpty());
        QCOMPARE(steps.counter(), 1);
        page.read(QStringLiteral("cell"), [&](const Answer &a) { answered << a.json; });
        browser.complete(QStringLiteral("\"new\""));
        QCOMPARE(answered, QStringList{"\"new\""});
    }

    // Nothing reaches anybody once the page is closed (the dialog has gone), looks at the page
    // included.
    void nothingAfterClose()
    {
        FakeBrowser browser;
        Page page(browser);
        int answers = 0;
        page.read(QStringLiteral("read"), [&](const Answer &) { ++answers; });
        page.ask(QStringLiteral("ready?"), [&](const Answer &) { ++answers; });
        page.close();
        QVERIFY(!page.read(QStringLiteral("late"), [&](const Answer &) { ++answers; }));
        browser.completeAll();
        QCOMPARE(answers, 0);
    }

    void droppedScriptsTakeNoPlace()
    {
        FakeBrowser browser;
        browser.setReady(false);
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"step 0"}));
        steps.tick();
        QCOMPARE(page.issued(), quint64(0));
        browser.setReady(true);
        QStringList read;
        page.read(QStringLiteral("read"), [&](const Answer &a) { read << a.json; });
        steps.tick();
        browser.complete(QStringLiteral("1"));
        QCOMPARE(read, QStringList{"1"});
        QCOMPARE(steps.counter(), 0);
        browser.complete(QStringLiteral("2"));
        QCOMPARE(steps.counter(), 1);
    }

    // The step of a name has been passed once its own answer has come, not when it is issued.
    void hasPassedAfterTheAnswer()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill", "query"}), -1);
        steps.setCounter(-1);
        QVERIFY(!steps.hasPassed(QStringLiteral("fill")));
        steps.tick();
        QVERIFY(!steps.hasPassed(QStringLiteral("fill")));
        browser.complete();
        QVERIFY(steps.hasPassed(QStringLiteral("fill")));
        QVERIFY(!steps.hasPassed(QStringLiteral("query")));
        steps.tick();
        QVERIFY(!steps.hasPassed(QStringLiteral("query")));
        browser.complete();
        QVERIFY(steps.hasPassed(QStringLiteral("query")));
        QVERIFY(!steps.hasPassed(QStringLiteral("no such step")));
    }

    // A query step that loads a new page: the navigation that follows re-enables the timer before
    // the query's answer has come back, and the query must not go out again from the new page.
    // Fill steps still repeat while their answer is out; a new round, or a query the browser
    // dropped, runs it again.
    void onceStepRunsOncePerRound()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        StepTimer &timer = steps.timer();
        steps.setSteps({{.name = QStringLiteral("fill"), .script = [] { return QStringLiteral("fill"); }},
                        {.name = QStringLiteral("query"),
                         .script = [] { return QStringLiteral("query"); },
                         .last = true,
                         .once = true}});
        timer.setEnabled(true);
        steps.tick();
        steps.tick(); // before the fill's answer: the fill again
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
        steps.tick(); // dropped: it is never answered, so it may go again
        browser.setReady(true);
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"query"});
    }

    // The runner drives its own timer: each tick of it runs the step the counter names, through
    // the dialog's handler.
    void theRunnerDrivesItsTimer()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("TimerLoad"), 1);
        QCOMPARE(steps.timer().objectName(), QStringLiteral("TimerLoad"));
        int handled = 0;
        steps.setHandler([&](const std::function<void()> &tick) {
            ++handled;
            tick();
        });
        steps.setSteps(table({"fill"}));
        steps.timer().fire();
        QCOMPARE(handled, 1);
        QCOMPARE(browser.pending(), QStringList{"fill"});
        steps.close();
        steps.timer().fire();
        QCOMPARE(browser.pending(), QStringList{"fill"});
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
