// The rules every browser keeps, whatever engine carries it: answers once each, in issue order and
// each to its own call, a read answered only by its own document, events one at a time and never
// inside another handler, navigation asked for before the
// browser is ready, failed addresses, the navigation deadline, and events held back while a
// blocking evaluation waits.
#include "automation/Browser.h"
#include "automation/ScriptQueue.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// An engine the test drives by hand through the core's own reporting functions.
class HandEngine : public automation::Browser {
public:
    QStringList loads;
    QList<quint64> requests;
    QStringList scripts;
    int stops = 0;
    std::function<void(quint64 request)> onBlocking;

    QWidget *view() override { return nullptr; }
    using Browser::answeredJson;
    using Browser::deliverNow;
    using Browser::documentCreated;
    using Browser::loadFinished;
    using Browser::loadStarted;
    using Browser::lostBefore;
    using Browser::pageBoxRaised;
    using Browser::rendererGone;
    using Browser::setEngineReady;

protected:
    void startLoad(const QUrl &url) override { loads << url.toString(); }
    void stopLoad() override { ++stops; }
    void runScript(const QString &script, quint64 request) override
    {
        scripts << script;
        requests << request;
    }
    void runBlocking(const QString &, quint64 request) override
    {
        if (onBlocking)
            onBlocking(request);
    }
};

} // namespace

class BrowserCoreTest : public QObject {
    Q_OBJECT
private slots:
    // The ordering rules of the completion queue, without an engine. Operations: i issue
    // (requests are numbered from 1 in call order, asides included), c issue completed,
    // s aside, p an engine's probe (an aside only while scripts wait), bN:json the answer to
    // request N, aN:json the same from an engine that answers in order (older unanswered
    // requests are lost), x abandon all. Expected: the completions taken afterwards.
    void scriptQueue_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("answers in order") << "i i a1:1 a2:2" << QStringList{"1", "2"};
        QTest::newRow("answers out of order complete in issue order") << "i i b2:2 b1:1" << QStringList{"1", "2"};
        QTest::newRow("an early later answer makes older ones lost") << "i i a2:2 a1:1" << QStringList{"null", "2"};
        QTest::newRow("nothing before the oldest is answered") << "i i" << QStringList{};
        QTest::newRow("a completed issue waits for older ones") << "i c" << QStringList{};
        QTest::newRow("a completed issue keeps its place") << "i c a1:7" << QStringList{"7", "null"};
        QTest::newRow("a probe answer flushes older ones") << "i i p a3:0" << QStringList{"null", "null"};
        QTest::newRow("no probe when nothing waits") << "p i a1:5" << QStringList{"5"};
        QTest::newRow("late answers after a probe are ignored") << "i p i a2:0 a1:9 a3:4" << QStringList{"null", "4"};
        QTest::newRow("abandon all") << "i i x a1:3 i a3:8" << QStringList{"null", "null", "8"};
        QTest::newRow("an aside answer flushes older ones") << "i s i a2:0 a3:5" << QStringList{"null", "5"};
        QTest::newRow("an aside answer completes nothing") << "s i a1:0 a2:5" << QStringList{"5"};
        QTest::newRow("an answer given twice counts once") << "i i b1:1 b1:9 b2:2" << QStringList{"1", "2"};
    }
    void scriptQueue()
    {
        QFETCH(QString, operations);
        QFETCH(QStringList, expected);
        automation::ScriptQueue queue;
        for (const QString &op : operations.split(QLatin1Char(' '))) {
            if (op == QLatin1String("i")) {
                queue.issue();
            } else if (op == QLatin1String("c")) {
                queue.issueCompleted();
            } else if (op == QLatin1String("s")) {
                queue.aside();
            } else if (op == QLatin1String("p")) {
                if (queue.waiting() > 0)
                    queue.aside();
            } else if (op == QLatin1String("x")) {
                queue.abandonAll();
            } else {
                const qsizetype colon = op.indexOf(QLatin1Char(':'));
                const quint64 request = op.mid(1, colon - 1).toULongLong();
                if (op.startsWith(QLatin1Char('a')))
                    queue.loseBefore(request);
                queue.answer(request, op.mid(colon + 1));
            }
        }
        QStringList taken;
        while (const auto answered = queue.takeAnswered())
            taken << answered->json;
        QCOMPARE(taken, expected);
    }

    // A handler that makes the engine report more (here: answers the next script) never sees the
    // next event inside itself; it comes once the handler has returned, in order.
    void eventsNeverInsideAHandler()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        int depth = 0;
        int deepest = 0;
        QStringList seen;
        const auto answer = [&](const automation::Answer &a) {
            const QString &json = a.json;
            ++depth;
            deepest = std::max(deepest, depth);
            seen << json;
            if (json == QLatin1String("\"a\"")) {
                engine.answeredJson(engine.requests.at(1), QStringLiteral("\"b\""));
                engine.deliverNow(); // an engine's own delivery, inside a handler: nothing yet
                QCOMPARE(seen.size(), 1);
            }
            --depth;
        };
        engine.evaluate(QStringLiteral("a"), answer);
        engine.evaluate(QStringLiteral("b"), answer);
        engine.answeredJson(engine.requests.at(0), QStringLiteral("\"a\""));
        QVERIFY(seen.isEmpty()); // never within the engine's report
        QTRY_COMPARE(seen, (QStringList{"\"a\"", "\"b\""}));
        QCOMPARE(deepest, 1);
    }

    // Each answer goes to the call that made it, in issue order, whatever order the engine answers
    // in; a call without a continuation still keeps its place.
    void answersGoToTheirCalls()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        QStringList seen;
        engine.evaluate(QStringLiteral("a"), [&](const automation::Answer &a) { seen << QStringLiteral("a=") + a.json; });
        engine.evaluate(QStringLiteral("click"));
        engine.evaluate(QStringLiteral("b"), [&](const automation::Answer &a) { seen << QStringLiteral("b=") + a.json; });
        engine.answeredJson(engine.requests.at(2), QStringLiteral("2"));
        engine.answeredJson(engine.requests.at(1), QStringLiteral("null"));
        engine.answeredJson(engine.requests.at(0), QStringLiteral("1"));
        QTRY_COMPARE(seen, (QStringList{"a=1", "b=2"}));
    }

    // A read is answered only by the document it was sent to: one the old document answered
    // before it went keeps its value, one still out when a new document came is answered as gone
    // (in its place in the order), whatever the engine answers for it later. A script that may be
    // answered by any page is answered by the page that does.
    void aReadIsAnsweredByItsOwnDocument()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        QStringList seen;
        const auto note = [&](const QString &name) {
            return [&seen, name](const automation::Answer &a) { seen << name + (a.isGone() ? QStringLiteral("gone") : a.json); };
        };
        engine.evaluate(QStringLiteral("r1"), note(QStringLiteral("r1=")), automation::Browser::Reach::Document);
        engine.evaluate(QStringLiteral("r2"), note(QStringLiteral("r2=")), automation::Browser::Reach::Document);
        engine.evaluate(QStringLiteral("step"), note(QStringLiteral("step=")));
        engine.answeredJson(engine.requests.at(1), QStringLiteral("\"old\"")); // r2 answered, r1 not yet
        engine.documentCreated();
        engine.lostBefore(engine.requests.at(2));
        engine.answeredJson(engine.requests.at(2), QStringLiteral("null"));
        engine.evaluate(QStringLiteral("r3"), note(QStringLiteral("r3=")), automation::Browser::Reach::Document);
        engine.answeredJson(engine.requests.at(3), QStringLiteral("\"new\""));
        QTRY_COMPARE(seen, (QStringList{"r1=gone", "r2=\"old\"", "step=null", "r3=\"new\""}));
        // A late answer of the old document to the lost read changes nothing.
        engine.answeredJson(engine.requests.at(0), QStringLiteral("\"late\""));
        QTest::qWait(20);
        QCOMPARE(seen.size(), 4);
    }

    // Every read ends. Before the browser is ready a read is refused and still answered, as gone
    // and later, never within the call; a step or a look is refused and never answered. A dead
    // renderer takes its document with it: the reads out and those issued until the next load are
    // gone, a step gets null (it moves its counter as any failed script does).
    void everyReadEnds()
    {
        HandEngine engine;
        QStringList seen;
        const auto note = [&](const QString &name) {
            return [&seen, name](const automation::Answer &a) { seen << name + (a.isGone() ? QStringLiteral("gone") : a.json); };
        };
        QVERIFY(!engine.evaluate(QStringLiteral("early read"), note(QStringLiteral("read=")), automation::Browser::Reach::Document));
        QVERIFY(!engine.evaluate(QStringLiteral("early step"), note(QStringLiteral("step="))));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, QStringList{"read=gone"});
        QTest::qWait(20);
        QCOMPARE(seen, QStringList{"read=gone"});
        QVERIFY(engine.scripts.isEmpty());

        seen.clear();
        engine.setEngineReady(true);
        engine.evaluate(QStringLiteral("r1"), note(QStringLiteral("r1=")), automation::Browser::Reach::Document);
        engine.evaluate(QStringLiteral("s1"), note(QStringLiteral("s1=")));
        engine.rendererGone();
        engine.evaluate(QStringLiteral("r2"), note(QStringLiteral("r2=")), automation::Browser::Reach::Document);
        engine.evaluate(QStringLiteral("s2"), note(QStringLiteral("s2=")));
        QTRY_COMPARE(seen, (QStringList{"r1=gone", "s1=null", "r2=gone", "s2=null"}));
    }

    // Navigation asked for before the browser is ready starts once it is; scripts before it are
    // refused; a bad address fails later, never within the call.
    void navigationBeforeReady()
    {
        HandEngine engine;
        QSignalSpy ready(&engine, &automation::Browser::ready);
        engine.navigate(QStringLiteral("http://127.0.0.1:1/page"));
        QVERIFY(!engine.evaluate(QStringLiteral("x")));
        QVERIFY(engine.loads.isEmpty());
        engine.setEngineReady(true);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(engine.loads, QStringList{"http://127.0.0.1:1/page"});

        QSignalSpy completed(&engine, &automation::Browser::navigationCompleted);
        for (const QString &bad : {QString(), QStringLiteral("not an address"), QStringLiteral("http://")}) {
            engine.navigate(bad);
            QCOMPARE(completed.size(), 0);
            QTRY_COMPARE(completed.size(), 1);
            QCOMPARE(completed.takeFirst().first().toBool(), false);
        }
        QCOMPARE(engine.loads.size(), 1);
    }

    // The page's boxes: off, the engine shows them and nothing is reported; on, each is answered
    // at once and reported later, never within the engine's call, in order with the other events.
    void pageBoxes()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        QStringList seen;
        connect(&engine, &automation::Browser::pageBox, &engine, [&](automation::Browser::PageBox kind, const QString &text) {
            seen << automation::pageBoxName(kind) + QLatin1Char(' ') + text;
        });
        QVERIFY(!engine.answersPageBoxes());
        QVERIFY(!engine.pageBoxRaised(automation::Browser::PageBox::Alert, QStringLiteral("shown")));

        engine.setAnswerPageBoxes(true);
        engine.evaluate(QStringLiteral("a"), [&](const automation::Answer &a) { seen << a.json; });
        QVERIFY(engine.pageBoxRaised(automation::Browser::PageBox::Alert, QStringLiteral("系統維護中")));
        engine.answeredJson(engine.requests.at(0), QStringLiteral("1"));
        QVERIFY(engine.pageBoxRaised(automation::Browser::PageBox::Prompt, QStringLiteral("code?")));
        QVERIFY(engine.pageBoxRaised(automation::Browser::PageBox::Leave, QStringLiteral("leave?")));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, (QStringList{"alert 系統維護中", "1", "prompt code?", "leave leave?"}));
    }

    // A load that does not end within the deadline is stopped and fails once; its late end is
    // not reported again, and the next load is timed afresh.
    void navigationDeadline()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        engine.setNavigationDeadline(50);
        QSignalSpy completed(&engine, &automation::Browser::navigationCompleted);
        engine.navigate(QStringLiteral("http://127.0.0.1:1/slow"));
        engine.loadStarted();
        QTRY_COMPARE(completed.size(), 1);
        QCOMPARE(completed.takeFirst().first().toBool(), false);
        QCOMPARE(engine.stops, 1);
        engine.loadFinished(false); // the stopped load's own end
        engine.loadStarted();
        engine.loadFinished(true);
        QTRY_COMPARE(completed.size(), 1);
        QCOMPARE(completed.takeFirst().first().toBool(), true);
        QTest::qWait(100);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(engine.stops, 1);
    }

    // A navigation asked for while a load is under way joins it: the engine reports no start of its
    // own, and its deadline counts from its request, not from the start of the load it joined.
    void joinedNavigationGetsItsOwnTime()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        constexpr int deadline = 300;
        engine.setNavigationDeadline(deadline);
        QElapsedTimer sinceJoined;
        qint64 failedAfter = -1;
        connect(&engine, &automation::Browser::navigationCompleted, &engine, [&] { failedAfter = sinceJoined.elapsed(); });
        engine.navigate(QStringLiteral("http://127.0.0.1:1/first"));
        engine.loadStarted();
        QThread::msleep(200); // the first load has used most of its time, and no event runs meanwhile
        sinceJoined.start();
        engine.navigate(QStringLiteral("http://127.0.0.1:1/second"));
        QTRY_VERIFY(failedAfter >= 0);
        QVERIFY2(failedAfter >= deadline - 1, qPrintable(QString::number(failedAfter)));
        QCOMPARE(engine.lastLoad().url, QUrl(QStringLiteral("http://127.0.0.1:1/second")));
        QCOMPARE(engine.stops, 1);
    }

    // How each navigation ended, as its completion is delivered: the final address, an error
    // status, why it failed; the address asked for when the engine names none.
    void lastLoadTellsHowItEnded()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        engine.setNavigationDeadline(50);
        QList<automation::LoadOutcome> seen;
        connect(&engine, &automation::Browser::navigationCompleted, &engine, [&] { seen << engine.lastLoad(); });

        engine.navigate(QStringLiteral("http://127.0.0.1:1/old"));
        engine.loadStarted();
        engine.loadFinished(true, {QUrl(QStringLiteral("http://127.0.0.1:1/new")), 0, QString()});
        engine.navigate(QStringLiteral("http://127.0.0.1:1/gone"));
        engine.loadStarted();
        engine.loadFinished(false, {QUrl(QStringLiteral("http://127.0.0.1:1/gone")), 404, QStringLiteral("HTTP status 404")});
        engine.navigate(QStringLiteral("http://127.0.0.1:1/refused"));
        engine.loadStarted();
        engine.loadFinished(false);
        QTRY_COMPARE(seen.size(), 3);
        engine.navigate(QStringLiteral("http://127.0.0.1:1/slow"));
        engine.loadStarted();
        QTRY_COMPARE(seen.size(), 4);
        engine.navigate(QStringLiteral("no address"));
        QTRY_COMPARE(seen.size(), 5);

        QCOMPARE(seen[0].url, QUrl(QStringLiteral("http://127.0.0.1:1/new")));
        QVERIFY(seen[0].error.isEmpty());
        QCOMPARE(seen[1].httpStatus, 404);
        QCOMPARE(seen[1].error, QStringLiteral("HTTP status 404"));
        QCOMPARE(seen[2].url, QUrl(QStringLiteral("http://127.0.0.1:1/refused")));
        QCOMPARE(seen[2].error, QStringLiteral("the load failed"));
        QCOMPARE(seen[3].url, QUrl(QStringLiteral("http://127.0.0.1:1/slow")));
        QCOMPARE(seen[3].error, QStringLiteral("no answer within 50 ms"));
        QCOMPARE(seen[4].error, QStringLiteral("not a valid address"));
    }

    // While a blocking evaluation waits, the completions of scripts issued before it are held
    // back; the evaluation gets its own answer, and the scripts complete afterwards, in order.
    void blockingEvaluationHoldsEvents()
    {
        HandEngine engine;
        engine.setEngineReady(true);
        QStringList seen;
        engine.evaluate(QStringLiteral("before"), [&](const automation::Answer &a) { seen << a.json; });
        engine.onBlocking = [&](quint64 request) {
            engine.answeredJson(engine.requests.at(0), QStringLiteral("1"));
            engine.answeredJson(request, QStringLiteral("[\"state\"]"));
        };
        QCOMPARE(engine.evaluateBlocking(QStringLiteral("state"), 1000), std::optional<QString>(QStringLiteral("[\"state\"]")));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, QStringList{"1"});
        // Unanswered, it gives nothing once its time is up.
        engine.onBlocking = nullptr;
        QCOMPARE(engine.evaluateBlocking(QStringLiteral("state"), 20), std::nullopt);
    }

    // A blocking evaluation asked in a completion handler while a burst is still being answered
    // (a harvest's first rows, say) returns as soon as its own answer has come, every time, never
    // only when its time is up. The engine answers from the event loop, as Qt WebEngine does: the
    // rest of the burst and then the evaluation, from an event posted before the handler ran (it
    // waits behind the delivery) or from one that comes while the evaluation waits.
    void blockingEvaluationWakesAtItsAnswer_data()
    {
        QTest::addColumn<bool>("postedBeforeTheHandler");
        QTest::newRow("answers posted before the handler asks") << true;
        QTest::newRow("answers coming while it waits") << false;
    }
    void blockingEvaluationWakesAtItsAnswer()
    {
        QFETCH(bool, postedBeforeTheHandler);
        // The bound is on the wake-up, far below the limit that a wait nobody wakes runs to.
        constexpr int kLimitMs = 5000;
        constexpr int kWokenWithinMs = 1000;
        HandEngine engine;
        engine.setEngineReady(true);
        int answeredSoFar = 0;
        quint64 blocking = 0;
        const auto answerTheRest = [&] {
            for (int i = answeredSoFar; i < engine.requests.size(); ++i)
                engine.answeredJson(engine.requests.at(i), QString::number(i));
            answeredSoFar = int(engine.requests.size());
            engine.answeredJson(blocking, QStringLiteral("\"seen\""));
        };
        engine.onBlocking = [&](quint64 request) {
            blocking = request;
            if (!postedBeforeTheHandler)
                QTimer::singleShot(20, &engine, answerTheRest);
        };
        constexpr int kRounds = 10;
        QList<qint64> took;
        QStringList seen;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 1; i <= 25; ++i) {
                engine.evaluate(QString::number(i), [&, i](const automation::Answer &) {
                    if (i != 2)
                        return;
                    QElapsedTimer clock;
                    clock.start();
                    seen << engine.evaluateBlocking(QStringLiteral("'seen'"), kLimitMs).value_or(QStringLiteral("(nothing)"));
                    took << clock.elapsed();
                });
            }
            // The burst's first two answers come; the second one's handler asks the page.
            for (int i = answeredSoFar; i < answeredSoFar + 2; ++i)
                engine.answeredJson(engine.requests.at(i), QString::number(i));
            answeredSoFar += 2;
            if (postedBeforeTheHandler)
                QMetaObject::invokeMethod(&engine, answerTheRest, Qt::QueuedConnection);
            QTRY_COMPARE_WITH_TIMEOUT(took.size(), round + 1, 2 * kLimitMs);
            if (took.last() >= kWokenWithinMs)
                break; // one is enough to tell
        }
        QCOMPARE(seen, QStringList(int(took.size()), QStringLiteral("\"seen\"")));
        const qint64 slowest = *std::max_element(took.begin(), took.end());
        QVERIFY2(slowest < kWokenWithinMs, qPrintable(QStringLiteral("the slowest took %1 ms").arg(slowest)));
        QCOMPARE(took.size(), kRounds);
    }
};

QTEST_MAIN(BrowserCoreTest)
#include "test_browser_core.moc"
