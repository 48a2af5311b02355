// Every answer to the code that asked, in rounds; the step counter; and the timer semantics every
// dialog's filling relies on.
#include "automation/Page.h"
#include "automation/ScaledWaits.h"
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
            {"late form", 10000, {10000, 10000, 1952260000, max}},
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
            Page page(browser);
            StepRunner steps(page, {factor, false}, QStringLiteral("Timer"), 1);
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
        } else if (wait == QLatin1String("late form")) {
            got = waits::lateFormMs(factor);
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
    // name no step has is never passed (a round begun at such a name stands past the table).
    void hasPassed_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("passed");
        QTest::newRow("at the fill") << "fill" << false;
        QTest::newRow("at the query") << "query" << false;
        QTest::newRow("past the query") << "read" << true;
        QTest::newRow("past the table") << "no such step" << true;
    }
    void hasPassed()
    {
        QFETCH(QString, at);
        QFETCH(bool, passed);
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill", automation::kQueryStep, "read"}));
        steps.setCounter(at);
        QCOMPARE(steps.hasPassed(automation::kQueryStep), passed);
        QVERIFY(!steps.hasPassed(QStringLiteral("no such step")));
        QCOMPARE(steps.currentName(), at == QLatin1String("no such step") ? QString() : at);
    }

    // Every step's script and answer carries its name, and so does the trace a dialog makes of
    // them: a step is never known by a number outside the runner.
    void stepsAreKnownByTheirNames()
    {
        FakeBrowser browser;
        Page page(browser);
        QStringList heard;
        page.setListener([&](const QString &event, const QString &label, const QString &) { heard << event + QLatin1Char(' ') + label; });
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill declNo", automation::kQueryStep}));
        steps.tick();
        browser.complete();
        steps.tick();
        browser.complete();
        page.read(QStringLiteral("pager"), QStringLiteral("p"), {});
        browser.complete();
        QCOMPARE(heard, (QStringList{"script fill declNo", "completion fill declNo", "script query", "completion query",
                                     "script read pager", "completion read pager"}));
    }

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
        QCOMPARE(steps.currentName(), QStringLiteral("fill b"));
        steps.tick();
        QCOMPARE(browser.pending(), (QStringList{"fill a", "fill b"}));
        browser.complete(); // the second "fill a" is answered
        QCOMPARE(steps.currentName(), QStringLiteral("fill b"));
        browser.complete();
        QCOMPARE(steps.currentName(), QStringLiteral("query"));
        QVERIFY(browser.pending().isEmpty());
    }

    // Each answer reaches the call that asked for it, however many are out: reads, a look at the
    // page, a click and a step, in any order of issue. Only the step's moves the counter. A batch
    // answers by the names of its reads, whole, once its last read has come.
    void everyAnswerReachesItsCall()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        QStringList stepAnswers;
        QList<Step> one = table({"fill", "query"});
        one[0].answered = [&](const Answer &a) { stepAnswers << a.json; };
        steps.setSteps(one);
        QStringList first, second, asked, all;
        page.read(QStringLiteral("first"), QStringLiteral("read 1"), [&](const Answer &a) { first << a.json; });
        page.read(QStringLiteral("second"), QStringLiteral("read 2"), [&](const Answer &a) { second << a.json; });
        page.ask(QStringLiteral("ready?"), [&](const Answer &a) { asked << a.json; });
        page.run(QStringLiteral("click"));
        steps.tick();
        const automation::Request batch =
            page.readAll({{QStringLiteral("RegCode"), QStringLiteral("a")}, {QStringLiteral("Manifest"), QStringLiteral("b")}},
                         [&](const automation::Answers &answers) {
                             QCOMPARE(answers.names(), (QStringList{"RegCode", "Manifest"}));
                             all << QStringLiteral("Manifest=") + answers[QStringLiteral("Manifest")].json
                                 << QStringLiteral("RegCode=") + answers[QStringLiteral("RegCode")].json;
                         });
        QVERIFY(batch.isPending());
        browser.complete(QStringLiteral("\"one\""));
        browser.complete(QStringLiteral("\"two\""));
        browser.complete(QStringLiteral("true"));
        browser.complete(QStringLiteral("null"));
        QCOMPARE(steps.currentName(), QStringLiteral("fill"));
        browser.complete(QStringLiteral("\"x\""));
        QCOMPARE(steps.currentName(), QStringLiteral("query"));
        browser.complete(QStringLiteral("\"A\""));
        QVERIFY(all.isEmpty()); // the batch comes whole
        QVERIFY(batch.isPending());
        browser.complete(QStringLiteral("\"B\""));
        QVERIFY(!batch.isPending());
        QCOMPARE(first, QStringList{"\"one\""});
        QCOMPARE(second, QStringList{"\"two\""});
        QCOMPARE(asked, QStringList{"true"});
        QCOMPARE(stepAnswers, QStringList{"\"x\""});
        QCOMPARE(all, (QStringList{"Manifest=\"B\"", "RegCode=\"A\""}));
    }

    // A late answer of an earlier step never takes the counter back.
    void counterNeverGoesBack()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"first", "second", "third"}));
        steps.tick();
        steps.tick();
        browser.complete();
        QCOMPARE(steps.currentName(), QStringLiteral("second"));
        steps.tick();
        browser.complete(); // "first" again
        browser.complete(); // "second"
        QCOMPARE(steps.currentName(), QStringLiteral("third"));
    }

    // When the steps start over, the old round is over: its answers move nothing and reach no
    // code, neither its steps' nor its reads'. The new round's answers do.
    void anAbandonedRoundIsNotTheNewOnes()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        QStringList answered;
        QList<Step> two = table({"fill", "query"});
        two[0].answered = [&](const Answer &a) { answered << QStringLiteral("step:") + a.json; };
        steps.setSteps(two);
        steps.tick();
        const automation::Request old =
            page.read(QStringLiteral("cell"), QStringLiteral("old read"), [&](const Answer &a) { answered << QStringLiteral("old:") + a.json; });
        steps.setCounter(QStringLiteral("fill"));
        QVERIFY(!old.isPending()); // its round is over: it will reach nobody
        steps.tick();
        page.read(QStringLiteral("cell"), QStringLiteral("new read"), [&](const Answer &a) { answered << QStringLiteral("new:") + a.json; });
        browser.complete(QStringLiteral("1"));
        browser.complete(QStringLiteral("2"));
        QCOMPARE(steps.currentName(), QStringLiteral("fill"));
        browser.complete(QStringLiteral("3"));
        QCOMPARE(steps.currentName(), QStringLiteral("query"));
        browser.complete(QStringLiteral("4"));
        QCOMPARE(answered, (QStringList{"step:3", "new:4"}));
    }

    // A navigation ends the reads sent to the document it replaced, not a step's answer: the
    // reads are answered as gone (a distinct answer, not a value), whatever the old page sends
    // for them; a query that loads a new page is answered, as null, after it. A batch with a read
    // whose document went says so.
    void aNewDocumentEndsOnlyTheReads()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"query", "after"}));
        QStringList answered;
        const auto note = [&](const Answer &a) { answered << (a.isGone() ? QStringLiteral("gone") : a.json); };
        const automation::Request cell = page.read(QStringLiteral("cell"), QStringLiteral("cell"), note);
        bool batchGone = false;
        page.readAll({{QStringLiteral("a"), QStringLiteral("a")}, {QStringLiteral("b"), QStringLiteral("b")}},
                     [&](const automation::Answers &answers) { batchGone = answers.anyGone(); });
        steps.tick();
        browser.startContent();
        QVERIFY(cell.isPending());
        browser.completeAll(QStringLiteral("\"old\""));
        QCOMPARE(answered, QStringList{"gone"});
        QVERIFY(!cell.isPending());
        QVERIFY(batchGone);
        QCOMPARE(steps.currentName(), QStringLiteral("after"));
        page.read(QStringLiteral("cell"), QStringLiteral("cell"), note);
        browser.complete(QStringLiteral("\"new\""));
        QCOMPARE(answered, (QStringList{"gone", "\"new\""}));
    }

    // Nothing reaches anybody once the page is closed (the dialog has gone), looks at the page
    // included.
    void nothingAfterClose()
    {
        FakeBrowser browser;
        Page page(browser);
        int answers = 0;
        page.read(QStringLiteral("cell"), QStringLiteral("read"), [&](const Answer &) { ++answers; });
        page.ask(QStringLiteral("ready?"), [&](const Answer &) { ++answers; });
        page.close();
        QVERIFY(!page.read(QStringLiteral("cell"), QStringLiteral("late"), [&](const Answer &) { ++answers; }).isPending());
        browser.completeAll();
        QCOMPARE(answers, 0);
    }

    void droppedScriptsTakeNoPlace()
    {
        FakeBrowser browser;
        browser.setReady(false);
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill", "query"}));
        steps.tick();
        QCOMPARE(page.issued(), quint64(0));
        // A read the browser refuses still ends, as gone, later.
        QStringList read;
        page.read(QStringLiteral("cell"), QStringLiteral("early"), [&](const Answer &a) { read << (a.isGone() ? QStringLiteral("gone") : a.json); });
        QVERIFY(read.isEmpty());
        QTRY_COMPARE(read, QStringList{"gone"});
        browser.setReady(true);
        page.read(QStringLiteral("cell"), QStringLiteral("read"), [&](const Answer &a) { read << a.json; });
        steps.tick();
        browser.complete(QStringLiteral("1"));
        QCOMPARE(read, (QStringList{"gone", "1"}));
        QCOMPARE(steps.currentName(), QStringLiteral("fill"));
        browser.complete(QStringLiteral("2"));
        QCOMPARE(steps.currentName(), QStringLiteral("query"));
    }

    // The step of a name has been passed once its own answer has come, not when it is issued.
    void hasPassedAfterTheAnswer()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        steps.setSteps(table({"fill", "query"}));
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
        QVERIFY(steps.hasPassed(QStringLiteral("query")));

        steps.setCounter(QStringLiteral("query")); // a new round
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"query"});
        browser.completeAll();

        steps.setCounter(QStringLiteral("query"));
        browser.setReady(false);
        steps.tick(); // dropped: it is never answered, so it may go again
        browser.setReady(true);
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"query"});
    }

    // A step that needs something of its page (a form a menu page brings in late) runs only once
    // the page shows it: a tick looks (one look at a time), and the look is repeated until it is
    // there; then the step runs at once, and later ticks run it without a look. A page that never
    // shows it within the limit of its last load is reported once and the round's filling is
    // over; a new round looks again.
    void aStepRunsOnceItsPageShowsWhatItNeeds()
    {
        FakeBrowser browser;
        Page page(browser);
        StepRunner steps(page, {}, QStringLiteral("Timer"), 1);
        qint64 now = 0;
        QStringList missing;
        steps.setNeedsWait(10000, [&now] { return now; }, [&missing](const Step &step) { missing << step.name; });
        QList<Step> fill = table({"fill", "query"});
        fill[0].needs = QStringLiteral("form?");
        steps.setSteps(fill);
        steps.timer().setEnabled(true);
        steps.navigated();
        steps.tick();
        steps.tick(); // while the look is out: no second look
        QCOMPARE(browser.pending(), QStringList{"form?"});
        browser.complete(QStringLiteral("false"));
        QTRY_COMPARE(browser.pending(), QStringList{"form?"}); // looked for again
        browser.complete(QStringLiteral("true"));
        QCOMPARE(browser.pending(), QStringList{"fill"});
        steps.tick(); // before the fill's answer: the fill again, without a look
        QCOMPARE(browser.pending(), (QStringList{"fill", "fill"}));
        browser.completeAll();
        QCOMPARE(steps.currentName(), QStringLiteral("query"));

        // A new document whose form never comes.
        steps.setCounter(QStringLiteral("fill"));
        now = 5000;
        steps.navigated();
        steps.tick();
        now = 14999;
        browser.complete(QStringLiteral("false"));
        QVERIFY(missing.isEmpty());
        QTRY_COMPARE(browser.pending().size(), 1);
        now = 15000;
        browser.complete(QStringLiteral("false"));
        QCOMPARE(missing, QStringList{"fill"});
        QVERIFY(!steps.timer().isEnabled());
        QTest::qWait(250);
        steps.tick();
        steps.navigated();
        QVERIFY(browser.pending().isEmpty());
        QCOMPARE(missing.size(), 1);
        steps.setCounter(QStringLiteral("fill")); // a new round looks again
        steps.tick();
        QCOMPARE(browser.pending(), QStringList{"form?"});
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
