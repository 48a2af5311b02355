// The real browser over Qt WebEngine, against the replica server's automation pages.

#include "automation/Platform.h"
#include "automation/Scripts.h"
#include "automation/WebEngineBrowser.h"
#include "tests/support/ReplicaProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QJsonArray>
#include <QMessageBox>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>

using automation::WebEngineBrowser;
namespace scripts = automation::scripts;

namespace {

// Scripts of the shapes the dialogs use, on elements of the test pages.
QString setValueById(const QString &id, const QString &value)
{
    return automation::scripts::setValue(automation::PageItem::byId(id, QString()), value);
}
QString clickById(const QString &id) { return automation::scripts::click(automation::PageItem::byId(id, QString())) + QLatin1Char(';'); }
QString innerTextById(const QString &id) { return automation::scripts::innerText(automation::PageItem::byId(id, QString())); }
QString clickByTitle(const QString &title) { return automation::scripts::click(automation::PageItem::link(title, QString())); }

constexpr int kWaitMs = 15000;

// Waits in a running event loop, as the tool's dialogs live in one: a pause inside an event
// handler behaves differently under a bare processEvents() (as QTest's waits use), which would
// starve the engine's work.
bool waitFor(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

// What a browser reports, in arrival order.
class Recorder : public QObject {
public:
    explicit Recorder(WebEngineBrowser &browser) : m_browser(browser)
    {
        connect(&browser, &WebEngineBrowser::navigationCompleted, this, [this](bool ok) {
            navigations << ok;
            events << (ok ? QStringLiteral("navigation ok") : QStringLiteral("navigation failed"));
        });
        connect(&browser, &WebEngineBrowser::contentLoading, this, [this] {
            ++contentLoads;
            events << QStringLiteral("content");
        });
        connect(&browser, &WebEngineBrowser::webMessageReceived, this, [this](const QString &text) {
            messages << text;
        });
        connect(&browser, &WebEngineBrowser::pageBox, this, [this](WebEngineBrowser::PageBox kind, const QString &text) {
            boxes << automation::pageBoxName(kind) + QStringLiteral(": ") + text;
        });
    }

    // Runs the script; its answer is noted, and handed to then when given.
    bool run(const QString &script, std::function<void(const QString &)> then = {})
    {
        return m_browser.evaluate(script, [this, then](const automation::Answer &answer) {
            const QString &json = answer.json;
            completions << json;
            if (then)
                then(json);
        });
    }

    QStringList completions;
    QList<bool> navigations;
    QStringList events;
    QStringList messages;
    QStringList boxes;
    int contentLoads = 0;

private:
    WebEngineBrowser &m_browser;
};

// The text a JSON string stands for ("null" and non-strings give a null QString).
QString scriptValueJson(const QString &json)
{
    const QJsonArray a = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(json).toUtf8()).array();
    return a.size() == 1 && a.at(0).isString() ? a.at(0).toString() : QString();
}

QString busyScript(int ms)
{
    return QStringLiteral("var t0=Date.now();while(Date.now()<t0+%1);'busy'").arg(ms);
}

// Accepts connections and never answers: a navigation to it stays open.
class SilentServer {
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QString address(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // The connections stay in the pending queue, open and unread.
    bool reached() const { return m_server.hasPendingConnections(); }

private:
    QTcpServer m_server;
};

quint16 refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when server goes
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReplicaProcess> m_replica;

    QString page(const QString &name) const
    {
        return m_replica->url(QStringLiteral("/automation/") + name).toString();
    }
    // The same page under the name localhost: another site for Chromium.
    QString otherSitePage(const QString &name) const
    {
        return QStringLiteral("http://localhost:%1/automation/%2").arg(m_replica->port()).arg(name);
    }

    static std::unique_ptr<WebEngineBrowser> shownBrowser()
    {
        auto browser = std::make_unique<WebEngineBrowser>();
        browser->view()->resize(800, 600);
        browser->view()->show();
        if (!waitFor([&] { return browser->isReady(); }))
            return nullptr;
        return browser;
    }

    static bool load(WebEngineBrowser &browser, Recorder &recorder, const QString &address)
    {
        const int before = recorder.navigations.size();
        browser.navigate(address);
        return waitFor([&] { return recorder.navigations.size() > before; })
               && recorder.navigations.size() == before + 1 && recorder.navigations.last();
    }

    static bool waitCompletions(Recorder &recorder, int count)
    {
        return waitFor([&] { return recorder.completions.size() >= count; })
               && recorder.completions.size() == count;
    }

private slots:
    void initTestCase()
    {
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
    }

    // Scripts run alike on a page whose policy forbids eval: the same JSON text for every kind
    // of value, each as the page's own JSON.stringify writes it. Each script runs twice, as a
    // dialog's polling reruns its scripts in one document.
    void valuesWithAndWithoutEval_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("evalProbe");
        QTest::newRow("eval allowed") << "form.html" << "\"allowed\"";
        QTest::newRow("policy forbids eval") << "noeval.html" << "\"EvalError\"";
    }

    void valuesWithAndWithoutEval()
    {
        QFETCH(QString, page);
        QFETCH(QString, evalProbe);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, this->page(page)));

        struct Case {
            const char *name;
            QString script;
            QString json;
            bool expression; // JSON.stringify of it is the page's own answer to compare with
        };
        const QList<Case> cases = {
            {"text", "'a\\tb \"q\" c:\\\\d 中文\\nx'", "\"a\\tb \\\"q\\\" c:\\\\d 中文\\nx\"", true},
            {"control characters, separators, accents", "'\\u0001\\u001f\\b\\f\\r\\u2028é'",
             QStringLiteral("\"\\u0001\\u001f\\b\\f\\r") + QChar(0x2028) + QStringLiteral("é\""), true},
            {"text of the page", "document.getElementById('row').innerText", "\"a\\tb\"", true},
            {"field round trip",
             "document.getElementById('hidden').value='1\\t\"2\"\\\\3\\n四'; document.getElementById('hidden').value",
             "\"1\\t\\\"2\\\"\\\\3\\n四\"", false},
            {"integer", "12", "12", true},
            {"fraction", "12.5", "12.5", true},
            {"integral quotient", "6/2", "3", true},
            {"numbers beyond int",
             "[2**31, -1.5, 0.1 + 0.2, 1e21, 1.5e-7, 0.000001, -0, 2**70, 1/3, -1e-7, 123456789012345680000]",
             "[2147483648,-1.5,0.30000000000000004,1e+21,1.5e-7,0.000001,0,1.1805916207174113e+21,"
             "0.3333333333333333,-1e-7,123456789012345680000]", true},
            {"true", "true", "true", true},
            {"false", "1 > 2", "false", true},
            {"null", "null", "null", true},
            {"undefined", "undefined", "null", true},
            {"not a number", "NaN", "null", true},
            {"function", "(function () { return 1; })", "null", true},
            {"thrown error", "throw new Error('boom')", "null", false},
            {"syntax error", "1 +", "null", false},
            {"missing element", innerTextById("missing"), "null", false},
            {"click on a missing element", clickById("missing"), "null", false},
            {"array", "[1, 'x', null, undefined, [true]]", "[1,\"x\",null,null,[true]]", true},
            {"object", "({a: 1, b: {c: 'd'}, e: null, u: undefined})", "{\"a\":1,\"b\":{\"c\":\"d\"},\"e\":null}", true},
            {"element", "document.body", "{}", true},
            {"var makes a global", "var valuesGlobal = 41; window.valuesGlobal + 1", "42", false},
            {"var alone", "var valuesOnly = 1;", "null", false},
            {"busy loop", busyScript(1), "\"busy\"", false},
            {"let stays in its run", "let valuesLocal = 'l'; valuesLocal", "\"l\"", false},
            {"function declaration is global", "function valuesFn() { return 7; } window.valuesFn()", "7", false},
            {"last value, not the last statement", "'first'; var valuesLater = 2;", "\"first\"", false},
            {"if statement", "if (window.valuesGlobal) { 'then' } else { 'else' }", "\"then\"", false},
            {"trailing comment", "'x' // to the end", "\"x\"", false},
        };
        QStringList names;
        QStringList expected;
        QList<bool> pageWrites; // the completion is a JSON string holding the page's own JSON text
        auto issue = [&](const QString &script, const QString &name, const QString &json, bool ownText) {
            QVERIFY(recorder.run(script));
            names << name;
            expected << json;
            pageWrites << ownText;
        };
        for (const Case &c : cases) {
            for (int run = 0; run < 2; ++run)
                issue(c.script, QString::fromUtf8(c.name), c.json, false);
        }
        issue(QStringLiteral("(function () { try { (0, eval)('1'); return 'allowed'; } catch (e) { return e.name; } })()"),
              QStringLiteral("eval probe"), evalProbe, false);
        for (const Case &c : cases) {
            if (c.expression)
                issue(QStringLiteral("(function () { var j = JSON.stringify((%1)); return j === undefined ? 'null' : j; })()")
                          .arg(c.script),
                      QStringLiteral("JSON.stringify of ") + QString::fromUtf8(c.name), c.json, true);
        }

        QVERIFY(waitCompletions(recorder, expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            const QString got = pageWrites.at(i) ? scriptValueJson(recorder.completions.at(i)) : recorder.completions.at(i);
            QVERIFY2(got == expected.at(i), qPrintable(QStringLiteral("%1: got %2, expected %3")
                                                           .arg(names.at(i), got, expected.at(i))));
        }
    }

    // A navigation to a server that never answers fails once its deadline has passed, whoever
    // started it; the stop the engine reports afterwards completes nothing more (the next
    // navigation's completion comes next), and the browser goes on as before. Timed from the
    // engine's own start of the load: never before the deadline, and well before twice it, with
    // room for a machine busy with other work (the page loaded before has no deadline at all).
    void navigationDeadline_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("host navigation") << "navigate";
        QTest::newRow("asked for before ready") << "before ready";
        QTest::newRow("page's own link") << "location.href=%1";
        QTest::newRow("form submit by the page")
            << "document.getElementById('form').action=%1;document.getElementById('form').submit()";
    }

    void navigationDeadline()
    {
        QFETCH(QString, how);
        constexpr int deadline = 2000;
        SilentServer silent;
        const QString hanging = silent.address(QStringLiteral("/never"));
        std::unique_ptr<WebEngineBrowser> browser;
        QList<bool> expected;
        if (how == QLatin1String("before ready")) {
            browser = std::make_unique<WebEngineBrowser>();
            browser->setNavigationDeadline(deadline);
            browser->navigate(hanging);
        } else {
            browser = shownBrowser();
            QVERIFY(browser);
        }
        Recorder recorder(*browser);
        // When the engine starts the hanging load, and when its failure is delivered.
        QElapsedTimer clock;
        clock.start();
        qint64 startedAt = -1;
        qint64 failedAt = -1;
        auto *view = qobject_cast<QWebEngineView *>(browser->view());
        QVERIFY(view);
        connect(view->page(), &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo &info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && info.url().toString().startsWith(hanging))
                startedAt = clock.elapsed();
        });
        connect(browser.get(), &WebEngineBrowser::navigationCompleted, this, [&](bool ok) {
            if (!ok && failedAt < 0)
                failedAt = clock.elapsed();
        });
        if (how == QLatin1String("before ready")) {
            browser->view()->resize(800, 600);
            browser->view()->show();
        } else if (how == QLatin1String("navigate")) {
            browser->setNavigationDeadline(deadline);
            browser->navigate(hanging);
        } else {
            QVERIFY(load(*browser, recorder, page("form.html")));
            expected << true;
            browser->setNavigationDeadline(deadline);
            QVERIFY(recorder.run(how.arg(scripts::jsString(hanging))));
        }
        expected << false;
        QVERIFY(waitFor([&] { return recorder.navigations.size() >= expected.size(); }));
        QCOMPARE(recorder.navigations, expected);
        QVERIFY(silent.reached()); // it did wait for the server, and failed for its silence
        QCOMPARE(browser->lastLoad().error, QStringLiteral("no answer within 2 s"));
        QCOMPARE(browser->lastLoad().url.toString(), hanging);
        QVERIFY2(startedAt >= 0, "the engine never started the load");
        const qint64 took = failedAt - startedAt;
        QVERIFY2(took >= deadline - 5 && took < 2 * deadline, qPrintable(QStringLiteral("failed %1 ms after the start").arg(took)));

        // A deadline a loaded machine's ordinary page load can keep.
        browser->setNavigationDeadline(30000);
        QVERIFY(load(*browser, recorder, page("listener.html")));
        expected << true;
        QCOMPARE(recorder.navigations, expected);
        const int before = recorder.completions.size();
        QVERIFY(recorder.run(QStringLiteral("location.pathname")));
        QVERIFY(waitCompletions(recorder, before + 1));
        QCOMPARE(recorder.completions.last(), QStringLiteral("\"/automation/listener.html\""));
    }

    // Loads that finish in time are left alone: no failure follows once their deadline would
    // have passed, and a load asked for before the browser is ready is timed from its start.
    void navigationDeadlineSpares_data()
    {
        QTest::addColumn<bool>("beforeReady");
        QTest::newRow("page") << false;
        QTest::newRow("asked for before ready, ready after the deadline") << true;
    }

    void navigationDeadlineSpares()
    {
        QFETCH(bool, beforeReady);
        constexpr int deadline = 2000;
        std::unique_ptr<WebEngineBrowser> browser;
        if (beforeReady) {
            browser = std::make_unique<WebEngineBrowser>();
            browser->setNavigationDeadline(deadline);
            browser->navigate(page("form.html"));
            waitFor([] { return false; }, deadline + 500);
            browser->view()->resize(800, 600);
            browser->view()->show();
        } else {
            browser = shownBrowser();
            QVERIFY(browser);
            browser->setNavigationDeadline(deadline);
            browser->navigate(page("form.html"));
        }
        Recorder recorder(*browser);
        QVERIFY(waitFor([&] { return !recorder.navigations.isEmpty(); }));
        waitFor([] { return false; }, deadline + 500);
        QCOMPARE(recorder.navigations, QList<bool>{true});
    }

    // With the switch on, the page's alert, confirm and prompt, on load and on a click, are
    // answered at once (OK; a prompt cancelled) and reported with their text; the page goes on.
    // Off, they are shown to the user as the engine shows them, and not reported.
    void pageBoxes_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered") << true;
        QTest::newRow("shown") << false;
    }

    void pageBoxes()
    {
        QFETCH(bool, answer);
        auto browser = shownBrowser();
        QVERIFY(browser);
        browser->setAnswerPageBoxes(answer);
        Recorder recorder(*browser);
        // Off: whoever sits at the screen reads each box and presses OK.
        QStringList shown;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                shown << input->labelText();
                input->accept();
            }
        });
        user.start(20);

        QVERIFY(load(*browser, recorder, page("boxes.html")));
        QVERIFY(recorder.run(clickById("ask")));
        QVERIFY(recorder.run(QStringLiteral("window.answers")));
        QVERIFY(waitCompletions(recorder, 2));

        const auto texts = [](const QString &when) {
            return QStringList{QStringLiteral("系統維護中 ") + when, QStringLiteral("確定查詢？ ") + when,
                               QStringLiteral("請輸入代碼 ") + when};
        };
        if (answer) {
            QStringList expected;
            for (const QString &when : {QStringLiteral("load"), QStringLiteral("click")}) {
                const QStringList t = texts(when);
                expected << QStringLiteral("alert: ") + t[0] << QStringLiteral("confirm: ") + t[1]
                         << QStringLiteral("prompt: ") + t[2];
            }
            QCOMPARE(recorder.boxes, expected);
            QVERIFY(shown.isEmpty());
            QCOMPARE(recorder.completions.last(),
                     QStringLiteral("[\"undefined\",\"true\",\"null\",\"undefined\",\"true\",\"null\"]"));
        } else {
            QVERIFY(recorder.boxes.isEmpty());
            QCOMPARE(shown, texts(QStringLiteral("load")) + texts(QStringLiteral("click")));
            QCOMPARE(recorder.completions.last(),
                     QStringLiteral("[\"undefined\",\"true\",\"default\",\"undefined\",\"true\",\"default\"]"));
        }
    }

    // A page that asks before it is left: with the switch on it is left at once, and the engine's
    // question is reported.
    void leavePageBox()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        browser->setAnswerPageBoxes(true);
        Recorder recorder(*browser);
        int shown = 0; // a box on the screen would hold the test: it is closed and counted
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                ++shown;
                box->close();
            }
        });
        user.start(20);
        QVERIFY(load(*browser, recorder, page("leave.html")));
        // The engine asks only on a page the user has acted on: a click of the user's.
        QWidget *surface = browser->view()->focusProxy();
        QVERIFY(surface);
        QVERIFY(waitFor([&] {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 300));
            return browser->evaluateBlocking(QStringLiteral("navigator.userActivation.hasBeenActive"), 1000)
                   == QStringLiteral("true");
        }));
        QVERIFY(load(*browser, recorder, page("form.html")));
        QCOMPARE(shown, 0);
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.boxes.first().startsWith(QStringLiteral("leave: ")), qPrintable(recorder.boxes.first()));
    }

    // evaluateBlocking answers after the scripts issued before it have run, on a page that
    // forbids eval too; those scripts still complete afterwards, in order, and nothing else.
    void blockingEvaluation_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("eval allowed") << "form.html";
        QTest::newRow("policy forbids eval") << "noeval.html";
    }

    void blockingEvaluation()
    {
        QFETCH(QString, page);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, this->page(page)));

        QVERIFY(recorder.run(QStringLiteral("1")));
        QVERIFY(recorder.run(setValueById(QStringLiteral("field"), QStringLiteral("中文\t\"x\""))));
        QVERIFY(recorder.run(QStringLiteral("3")));
        const auto value = browser->evaluateBlocking(QStringLiteral("document.getElementById('field').value"), kWaitMs);
        QVERIFY(value);
        QCOMPARE(*value, QStringLiteral("\"中文\\t\\\"x\\\"\""));
        QVERIFY(recorder.completions.isEmpty()); // none delivered while it waited

        QVERIFY(recorder.run(QStringLiteral("4")));
        QVERIFY(waitCompletions(recorder, 4));
        QCOMPARE(recorder.completions, (QStringList{"1", "\"中文\\t\\\"x\\\"\"", "3", "4"}));
        QCOMPARE(browser->evaluateBlocking(QStringLiteral("[document.title, 5]"), kWaitMs),
                 QStringLiteral("[%1,5]").arg(page == QLatin1String("form.html") ? "\"Form\"" : "\"No eval\""));
    }

    // Called where the dialogs call it: in a completion handler while later completions wait,
    // and from a timer inside a pause taken in such a handler. It sees the click issued just
    // before it, and no completion or other event reaches a handler until the handler is over.
    void blockingEvaluationInHandler_data()
    {
        QTest::addColumn<bool>("inPause");
        QTest::newRow("completion handler") << false;
        QTest::newRow("pause in a completion handler") << true;
    }

    void blockingEvaluationInHandler()
    {
        QFETCH(bool, inPause);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("listener.html")));

        std::optional<QString> seen;
        int completionsInHandler = -1;
        int navigationsInHandler = -1;
        bool handled = false;
        const auto handler = [&](const QString &) {
            if (handled)
                return;
            handled = true;
            recorder.run(clickById(QStringLiteral("query")));
            auto evaluate = [&] {
                seen = browser->evaluateBlocking(innerTextById(QStringLiteral("heading")), kWaitMs);
                browser->navigate(page("form.html")); // its events wait for the handler too
            };
            if (inPause) {
                QTimer::singleShot(0, browser.get(), evaluate);
                automation::platform::sleepMs(1500);
            } else {
                evaluate();
            }
            completionsInHandler = recorder.completions.size();
            navigationsInHandler = recorder.navigations.size();
        };
        for (int i = 1; i <= 3; ++i)
            QVERIFY(recorder.run(QString::number(i), handler));

        QVERIFY(waitFor([&] { return recorder.navigations.size() >= 2; }));
        QCOMPARE(seen, std::optional<QString>(QStringLiteral("\"Queried\"")));
        QCOMPARE(completionsInHandler, 1);
        QCOMPARE(navigationsInHandler, 1);
        QVERIFY(waitCompletions(recorder, 4));
        QCOMPARE(recorder.completions, (QStringList{"1", "2", "3", "null"}));
    }

    // A handler's blocking evaluation while the answers of a burst are still on their way (a
    // failure found in the first rows of a harvest, say), in a modal loop that a posted event
    // started, as the tool's dialog runs: it is answered as soon as the page answers, every
    // time, never only when its time is nearly out.
    void blockingEvaluationWhileABurstIsAnswered()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));
        constexpr int kRounds = 10;
        // The bound is on the wake-up, far below the limit that a wait nobody wakes runs to.
        constexpr int kLimitMs = 5000;
        constexpr int kWokenWithinMs = 1000;
        qint64 slowest = 0;
        int answered = 0;
        int rounds = 0;
        bool over = false;
        QMetaObject::invokeMethod(
            browser.get(),
            [&] {
                for (; rounds < kRounds; ++rounds) {
                    bool asked = false;
                    // The burst goes out from a handler, as a harvest's reads do; one of the
                    // first answers' handlers asks the page while the rest is still coming.
                    recorder.run(QStringLiteral("0"), [&](const QString &) {
                        for (int i = 1; i <= 25; ++i) {
                            recorder.run(QString::number(i), [&, i](const QString &) {
                                if (i != 2)
                                    return;
                                asked = true;
                                QElapsedTimer clock;
                                clock.start();
                                answered += browser->evaluateBlocking(QStringLiteral("'seen'"), kLimitMs)
                                            == std::optional<QString>(QStringLiteral("\"seen\""));
                                slowest = std::max(slowest, clock.elapsed());
                            });
                        }
                    });
                    if (!waitFor([&] { return asked && recorder.completions.size() >= 26 * (rounds + 1); }))
                        break;
                    if (slowest >= kWokenWithinMs)
                        break; // one is enough to tell
                }
                over = true;
            },
            Qt::QueuedConnection);
        QVERIFY(waitFor([&] { return over; }, 60000));
        QVERIFY2(slowest < kWokenWithinMs, qPrintable(QStringLiteral("the slowest took %1 ms").arg(slowest)));
        QCOMPARE(rounds, kRounds);
        QCOMPARE(answered, kRounds);
    }

    // A page too busy to answer in time gives nothing; its late answer neither completes a
    // script nor answers a later evaluation.
    void blockingEvaluationTimeout()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));

        QVERIFY(recorder.run(busyScript(1500)));
        QCOMPARE(browser->evaluateBlocking(QStringLiteral("'late'"), 200), std::nullopt);
        QVERIFY(recorder.run(QStringLiteral("2")));
        QCOMPARE(browser->evaluateBlocking(QStringLiteral("'next'"), kWaitMs), QStringLiteral("\"next\""));
        QVERIFY(recorder.run(QStringLiteral("3")));
        QVERIFY(waitCompletions(recorder, 3));
        QCOMPARE(recorder.completions, (QStringList{"\"busy\"", "2", "3"}));
    }

    void navigateBeforeReady()
    {
        WebEngineBrowser browser;
        Recorder recorder(browser);
        QSignalSpy ready(&browser, &WebEngineBrowser::ready);
        browser.navigate(page("form.html"));
        QVERIFY(!browser.isReady());
        QVERIFY(!recorder.run(QStringLiteral("'dropped'")));
        QVERIFY(!browser.evaluateBlocking(QStringLiteral("1"), 100));

        browser.view()->show();
        QVERIFY(!browser.isReady()); // readiness comes later, like the engine's creation
        QVERIFY(ready.wait(kWaitMs));
        QVERIFY(browser.isReady());
        QVERIFY(waitFor([&] { return !recorder.navigations.isEmpty(); }));
        QCOMPARE(recorder.navigations, QList<bool>{true});

        QVERIFY(recorder.run(QStringLiteral("document.title")));
        QVERIFY(waitCompletions(recorder, 1));
        QCOMPARE(recorder.completions, QStringList{"\"Form\""});
    }

    // Each navigation ends in exactly one navigationCompleted; a following good navigation's
    // completion shows that no second one came for it.
    // A failure names what was loading and why, for a log.
    void navigationOutcome_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("reason");
        QTest::newRow("page") << page("form.html") << true << "";
        QTest::newRow("HTTP 500 page") << page("form.html?fail=500") << false << "HTTP status 500";
        QTest::newRow("HTTP 404 page") << page("form.html?fail=404") << false << "HTTP status 404";
        QTest::newRow("dropped connection") << page("form.html?drop=1") << false << "empty answer";
        QTest::newRow("refused port") << QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort()) << false
                                      << "connection refused";
        QTest::newRow("empty address") << QString() << false << "no address";
        QTest::newRow("relative address") << QStringLiteral("automation/form.html") << false << "not a valid address";
        QTest::newRow("no host") << QStringLiteral("http://") << false << "not a valid address";
        QTest::newRow("unparsable") << QStringLiteral("http://exa mple.com/") << false << "not a valid address";
    }

    void navigationOutcome()
    {
        QFETCH(QString, address);
        QFETCH(bool, success);
        QFETCH(QString, reason);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);

        browser->navigate(address);
        QVERIFY(recorder.navigations.isEmpty()); // never within the call
        QVERIFY(waitFor([&] { return recorder.navigations.size() >= 1; }));
        QCOMPARE(recorder.navigations.size(), 1);
        QCOMPARE(recorder.navigations.first(), success);
        QCOMPARE(browser->lastLoad().error, reason);
        if (!success && !address.isEmpty())
            QCOMPARE(browser->lastLoad().url.toString(), QUrl(address).toString());

        browser->navigate(page("listener.html"));
        QVERIFY(waitFor([&] { return recorder.navigations.size() >= 2; }));
        QCOMPARE(recorder.navigations.size(), 2);
        QCOMPARE(recorder.navigations, (QList<bool>{success, true}));
    }

    void valueArrivesUnchanged_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("value");
        const QString separators = QString(QChar(0x2028)) + QChar(0x2029);
        // A text field drops line breaks by its own rules; a hidden field keeps every character.
        QTest::newRow("text field: quotes, backslash, tab, separators")
            << "field" << (QStringLiteral("O'Brien \"Ltd\" C:\\dir\\ \\' \\n\t") + separators + QStringLiteral("</script>"));
        QTest::newRow("hidden field: line breaks too")
            << "hidden" << (QStringLiteral("a\r\nb\rc\nd ' \" \\ ") + separators + QStringLiteral(" ');alert(1);//"));
        QTest::newRow("empty value") << "field" << QString();
    }

    void valueArrivesUnchanged()
    {
        QFETCH(QString, id);
        QFETCH(QString, value);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));

        QVERIFY(recorder.run(setValueById(id, value)));
        QVERIFY(recorder.run(QStringLiteral("document.getElementById(%1).value").arg(scripts::jsString(id))));
        QVERIFY(waitCompletions(recorder, 2));
        QCOMPARE(scriptValueJson(recorder.completions.at(0)), value); // the set script yields the value
        QCOMPARE(scriptValueJson(recorder.completions.at(1)), value); // the field holds it
    }

    // One burst, issued without waiting: each completes once, in order, with the JSON that
    // JSON.stringify makes of its value in the page.
    void burstCompletesInOrder()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));

        const QList<std::pair<QString, QString>> cases = {
            {"12", "12"},
            {"12.5", "12.5"},
            {"6/2", "3"},
            {"'12'", "\"12\""},
            {"'a\\tb'", "\"a\\tb\""},
            {innerTextById("row"), "\"a\\tb\""},
            {innerTextById("missing"), "null"},
            {"throw new Error('boom')", "null"},
            {"1 +", "null"},
            {"undefined", "null"},
            {clickById("heading"), "null"},
            {"var burstGlobal = 41;", "null"},
            {"burstGlobal + 1", "42"},
            {"window.burstGlobal", "41"},
            {"let burstLocal = 1; burstLocal", "1"},
            {"document.body", "{}"},
            {"(function () { return 1; })", "null"},
            {"[1, 'x', null]", "[1,\"x\",null]"},
            {"1/0", "null"},
            {"'q\"uote \\\\ line\\nbreak'", "\"q\\\"uote \\\\ line\\nbreak\""},
            {"'x' // a comment to the end", "\"x\""},
            {"true", "true"},
            {setValueById("field", "v"), "\"v\""},
        };
        QStringList expected;
        for (const auto &c : cases) {
            QVERIFY(recorder.run(c.first));
            expected << c.second;
        }
        QVERIFY(recorder.completions.isEmpty()); // never within the call
        QVERIFY(waitCompletions(recorder, expected.size()));
        QCOMPARE(recorder.completions, expected);
    }

    // Scripts issued around a navigation all complete once and in issue order. Each returns its
    // own number; one issued before the new document exists may have been lost with the old one
    // (null), but those issued from contentLoading and after the completion run in the new one.
    void completionsAcrossNavigation_data()
    {
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<bool>("issueAfter");
        const QString listener = QStringLiteral("/automation/listener.html");
        QTest::newRow("host navigation") << 0 << "navigate" << page("listener.html") << listener << true;
        QTest::newRow("page's own navigation") << 0 << "script" << "location.href='listener.html'" << listener << true;
        QTest::newRow("form submit by the page")
            << 0 << "script" << "document.getElementById('form').submit()" << listener << true;
        QTest::newRow("reload") << 0 << "script" << "location.reload()" << "/automation/form.html" << true;
        QTest::newRow("busy page, host navigation")
            << 400 << "navigate" << page("listener.html?delay=100") << listener << true;
        // The old page's renderer is still busy when the other site's document commits in
        // another process; the old one's scripts are never answered.
        QTest::newRow("busy page, other site") << 2000 << "navigate" << otherSitePage("listener.html") << listener << true;
        QTest::newRow("busy page, other site, nothing issued after")
            << 2000 << "navigate" << otherSitePage("listener.html") << listener << false;
    }

    void completionsAcrossNavigation()
    {
        QFETCH(int, busyMs);
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, newPath);
        QFETCH(bool, issueAfter);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));
        recorder.events.clear();

        QStringList expected; // what each script yields when it runs
        QList<bool> mayBeLost;
        auto issue = [&](const QString &script, const QString &result, bool lost) {
            QVERIFY(recorder.run(script));
            expected << result;
            mayBeLost << lost;
        };
        auto numbered = [&](bool lost) {
            const QString n = QString::number(expected.size());
            issue(n, n, lost);
        };

        if (busyMs > 0)
            issue(busyScript(busyMs), "\"busy\"", true);
        for (int i = 0; i < 5; ++i)
            numbered(true);
        if (how == QLatin1String("navigate"))
            browser->navigate(target);
        else
            issue(target, QString(), true); // its own value does not matter
        for (int i = 0; i < 5; ++i)
            numbered(true);

        if (issueAfter) {
            connect(browser.get(), &WebEngineBrowser::contentLoading, this, [&] {
                issue(QStringLiteral("location.pathname"), QStringLiteral("\"%1\"").arg(newPath), false);
                numbered(false);
            });
        }
        QVERIFY(waitFor([&] { return recorder.navigations.size() >= 2; }));
        QCOMPARE(recorder.navigations.size(), 2);
        QCOMPARE(recorder.events, (QStringList{"content", "navigation ok"}));
        if (issueAfter) {
            for (int i = 0; i < 3; ++i)
                numbered(false);
        }

        QVERIFY(waitCompletions(recorder, expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            const QString &got = recorder.completions.at(i);
            const bool asExpected = got == expected.at(i) || expected.at(i).isEmpty()
                                    || (mayBeLost.at(i) && got == QLatin1String("null"));
            QVERIFY2(asExpected, qPrintable(QStringLiteral("script %1 gave %2, expected %3")
                                                .arg(i).arg(got, expected.at(i))));
        }
    }

    // The page's click listener, added from contentLoading as the manifest dialog does, posts
    // from every new document, the page's own navigations included, once per click.
    void contentLoadingListener()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        const QString listener = QStringLiteral(
            "window.addEventListener(\"click\",function(e) {         var clickedElement = e.target;"
            "         window.chrome.webview.postMessage(clickedElement.outerHTML);       }, false);");
        connect(browser.get(), &WebEngineBrowser::contentLoading, this, [&] {
            recorder.run(listener);
            recorder.run(QStringLiteral("location.pathname"));
        });

        QVERIFY(load(*browser, recorder, page("listener.html")));
        QVERIFY(recorder.run(clickById("query")));
        QVERIFY(waitFor([&] { return recorder.messages.size() >= 1; }));
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY(recorder.messages.at(0).contains("id=\"query\""));
        QVERIFY(recorder.messages.at(0).contains("doQuery1()"));

        // The page's link: the click posts from the old document, then the new one listens.
        QVERIFY(recorder.run(clickById("link")));
        QVERIFY(waitFor([&] { return recorder.navigations.size() >= 2; }));
        QCOMPARE(recorder.navigations.size(), 2);
        QVERIFY(recorder.run(clickById("heading")));
        QVERIFY(waitFor([&] { return recorder.messages.size() >= 3; }));
        QCOMPARE(recorder.messages.size(), 3);
        QVERIFY(recorder.messages.at(1).contains("id=\"link\""));
        QVERIFY(recorder.messages.at(2).contains("id=\"heading\""));

        QVERIFY(waitCompletions(recorder, 7));
        QCOMPARE(recorder.completions,
                 (QStringList{"null", "\"/automation/listener.html\"", "null", "null", "null",
                              "\"/automation/form.html\"", "null"}));
        QCOMPARE(recorder.events, (QStringList{"content", "navigation ok", "content", "navigation ok"}));
        QCOMPARE(recorder.messages.size(), 3); // a message is no content loading, and no double
    }

    // Subframes, of the same site and of another, post too; only the main frame loads content.
    void framesPostMessages()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("frames.html")));
        QVERIFY(waitFor([&] { return recorder.messages.size() >= 2; }));
        QCOMPARE(recorder.messages.size(), 2);
        QStringList messages = recorder.messages;
        messages.sort();
        QCOMPARE(messages, (QStringList{"frame other", "frame same"}));
        QCOMPARE(recorder.contentLoads, 1);
    }

    // A renderer that dies answers nothing: its scripts, and those issued until a new load,
    // complete with null, promptly and in order.
    void rendererDeath()
    {
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("form.html")));

        auto *view = qobject_cast<QWebEngineView *>(browser->view());
        QVERIFY(view);
        const qint64 pid = view->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QVERIFY(recorder.run(busyScript(20000)));
        QVERIFY(recorder.run(QStringLiteral("1")));
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QVERIFY(waitCompletions(recorder, 2));
        QCOMPARE(recorder.completions, (QStringList{"null", "null"}));
        QVERIFY(!browser->evaluateBlocking(QStringLiteral("1"), kWaitMs));

        QVERIFY(recorder.run(QStringLiteral("2")));
        QCOMPARE(recorder.completions.size(), 2); // never within the call
        QVERIFY(waitCompletions(recorder, 3));
        QCOMPARE(recorder.completions.last(), QStringLiteral("null"));

        QVERIFY(load(*browser, recorder, page("form.html")));
        QVERIFY(recorder.run(QStringLiteral("3")));
        QVERIFY(waitCompletions(recorder, 4));
        QCOMPARE(recorder.completions.last(), QStringLiteral("3"));
    }

    // The dialogs turn a grid page, pause, and read: the page must have turned, also when its
    // turn needs the server, and also when the pause is taken in a completion handler (where the
    // dialogs take it). Or they poll with blocking evaluations until the grid shows the page.
    void pauseKeepsPageWorking_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("inHandler");
        QTest::addColumn<bool>("poll");
        QTest::newRow("page timer") << "timer" << false << false;
        QTest::newRow("server request") << "server" << false << false;
        QTest::newRow("page timer, in a completion handler") << "timer" << true << false;
        QTest::newRow("server request, in a completion handler") << "server" << true << false;
        QTest::newRow("page timer, polled") << "timer" << false << true;
        QTest::newRow("server request, polled in a completion handler") << "server" << true << true;
    }

    void pauseKeepsPageWorking()
    {
        QFETCH(QString, turn);
        QFETCH(bool, inHandler);
        QFETCH(bool, poll);
        auto browser = shownBrowser();
        QVERIFY(browser);
        Recorder recorder(*browser);
        QVERIFY(load(*browser, recorder, page("grid.html?turn=" + turn)));

        bool sawTurn = false;
        auto turnPauseRead = [&] {
            recorder.run(clickByTitle(QStringLiteral("下一頁")));
            if (poll) {
                const QString firstCell = QStringLiteral("document.querySelector('#grid tbody').rows[0].cells[0].innerText");
                for (int i = 0; i < 100 && !sawTurn; ++i) {
                    sawTurn = browser->evaluateBlocking(firstCell, 200) == QStringLiteral("\"page 2\"");
                    if (!sawTurn)
                        automation::platform::sleepMs(50);
                }
            } else {
                automation::platform::sleepMs(1000);
            }
            recorder.run(QStringLiteral("document.querySelector('#grid tbody').rows[0].innerText;"));
        };
        bool handled = false;
        int completionsInHandler = -1;
        if (inHandler) {
            QVERIFY(recorder.run(QStringLiteral("0"), [&](const QString &) {
                if (handled)
                    return;
                handled = true;
                turnPauseRead();
                completionsInHandler = recorder.completions.size();
            }));
        } else {
            turnPauseRead();
        }
        const int count = inHandler ? 3 : 2;
        QVERIFY(waitCompletions(recorder, count));
        QCOMPARE(recorder.completions.at(count - 1), QStringLiteral("\"page 2\\trow 0\""));
        QCOMPARE(sawTurn, poll);
        if (inHandler)
            QCOMPARE(completionsInHandler, 1); // nothing overlapped the handler, pause or not
    }
};

QTEST_MAIN(BrowserTest)
#include "test_browser.moc"
