// The step mechanism and the timer semantics every dialog's filling relies on.
#include "automation/StepCounter.h"
#include "automation/StepTimer.h"
#include "tests/support/FakeBrowser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using automation::StepCounter;
using automation::StepTimer;

namespace {

class StepsTest : public QObject {
    Q_OBJECT
private slots:
    void repeatedStepDoesNotSkipTheNext()
    {
        FakeBrowser browser;
        StepCounter steps(browser);
        connect(&browser, &FakeBrowser::scriptCompleted, [&] { steps.advanceOnCompletion(); });
        steps.runStep(QStringLiteral("fill a"));
        steps.runStep(QStringLiteral("fill a")); // a tick before the first completion
        browser.complete();
        QCOMPARE(steps.value(), 1);
        steps.runStep(QStringLiteral("fill b"));
        browser.complete(); // the second "fill a" completes
        QCOMPARE(steps.value(), 1); // not carried past step 1 while its script is out
        browser.complete();
        QCOMPARE(steps.value(), 2);
        QCOMPARE(steps.outstanding(), 0);
    }

    void otherScriptsDoNotAdvance()
    {
        FakeBrowser browser;
        StepCounter steps(browser);
        steps.set(2);
        steps.runOther(QStringLiteral("read"), 7);
        steps.runStep(QStringLiteral("step 2"));
        int kind = -1;
        QCOMPARE(steps.advanceOnCompletion(&kind), std::nullopt);
        QCOMPARE(kind, 7); // the caller's mark comes back with its completion
        browser.complete();
        QCOMPARE(steps.value(), 2);
        QCOMPARE(steps.advanceOnCompletion(&kind), std::optional<int>(2));
        QCOMPARE(kind, 0);
        QCOMPARE(steps.value(), 3);
    }

    void counterNeverGoesBack()
    {
        FakeBrowser browser;
        StepCounter steps(browser);
        steps.set(-2);
        steps.runStep(QStringLiteral("first"));
        steps.set(5); // moved on by someone else meanwhile
        steps.advanceOnCompletion();
        QCOMPARE(steps.value(), 5);
    }

    void droppedScriptsTakeNoPlace()
    {
        FakeBrowser browser;
        browser.ready = false;
        StepCounter steps(browser);
        steps.runStep(QStringLiteral("lost"));
        QCOMPARE(steps.outstanding(), 0);
        browser.ready = true;
        steps.runOther(QStringLiteral("read"));
        steps.runStep(QStringLiteral("step 0"));
        QCOMPARE(steps.advanceOnCompletion(), std::nullopt);
        QCOMPARE(steps.advanceOnCompletion(), std::optional<int>(0));
        QCOMPARE(steps.value(), 1);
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
