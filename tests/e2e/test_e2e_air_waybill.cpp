// The air waybill dialog in the real browser against the replica GB319 page: in-process (offscreen,
// keys through the page's widget) and as the real executable under an X server, closed with Alt+X
// sent by xdotool. Both leave the exchange file exactly as it was.

#include "automation/StepRunner.h"
#include "automation/StepTimer.h"
#include "automation/WebEngineBrowser.h"
#include "dialogs/AirWaybillFlowDialog.h"
#include "exchange/ExchangeFile.h"
#include "exchange/Settings.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace {

QByteArray exchangeFile(const QByteArray &mawb, const QByteArray &hawb)
{
    return "[System]\r\nSection=TovrinGB319\r\nDelayTime=1\r\n\r\n[TovrinGB319]\r\nMAWBNo=" + mawb + "\r\nHAWBNo=" + hawb
        + "\r\nModalResult=6\r\n\r\n[Other]\r\nKey=Value\r\n";
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reads the page's state straight from the view, past the dialog's browser, so that the dialog
// never sees a completion that is not its own.
std::optional<QJsonObject> pageState(QWebEngineView *view)
{
    static const QString probe = QStringLiteral(
        "(function () {"
        "  var v = function (id) { var e = document.getElementById(id); return e ? e.value : null; };"
        "  var t = function (id) { var e = document.getElementById(id); return e ? e.textContent : null; };"
        "  return JSON.stringify({ mawb: v('mawb'), hawb: v('hawb'),"
        "    queriedMawb: t('queried-mawb'), queriedHawb: t('queried-hawb'),"
        "    queries: window.replicaQueries || [], log: window.replicaFieldLog || [] });"
        "})()");
    std::optional<QJsonObject> result;
    bool done = false;
    view->page()->runJavaScript(probe, QWebEngineScript::MainWorld, [&](const QVariant &value) {
        result = QJsonDocument::fromJson(value.toString().toUtf8()).object();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return std::nullopt;
    return result;
}

} // namespace

class GB319EndToEnd : public QObject {
    Q_OBJECT

private slots:
    // The dialog with the real browser: nothing is filled before the designed interval, then both
    // numbers arrive exactly, the page's query runs with them, and Alt+X typed into the page ends
    // the dialog without a byte of the exchange file changing.
    void fillsQueriesAndLeavesWithAltX_data()
    {
        QTest::addColumn<QString>("mawb");
        QTest::addColumn<QString>("hawb");
        QTest::newRow("sample flow") << "297-12345675" << "TPE12345678";
        QTest::newRow("quote and backslash") << "12'34\\5" << "H\"7\\'8";
    }

    void fillsQueriesAndLeavesWithAltX()
    {
        QFETCH(QString, mawb);
        QFETCH(QString, hawb);
        ReplicaProcess replica;
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        dialogs::LookupContext context;
        context.exchange = exchange::ExchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")));
        const QByteArray before = exchangeFile(mawb.toLatin1(), hawb.toLatin1());
        {
            QFile file(context.exchange.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }

        context.settings.pages.insert(QStringLiteral("GB319"), replica.url(QStringLiteral("/APGQ/GB319")).toString());
        auto *browser = new automation::WebEngineBrowser;
        QElapsedTimer sinceLoad;
        QObject::connect(browser, &automation::Browser::navigationCompleted, browser, [&](bool) {
            if (!sinceLoad.isValid())
                sinceLoad.start();
        });
        auto dialog = std::make_unique<dialogs::AirWaybillFlowDialog>(browser, context);
        auto *view = qobject_cast<QWebEngineView *>(browser->view());
        QVERIFY(view);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        // The first fill comes no sooner than the designed 3800 ms after the page has loaded.
        qint64 firstTickAt = -1;
        QObject::connect(dialog->findChild<automation::StepTimer *>(QStringLiteral("TimerInput")),
                         &automation::StepTimer::timeout, dialog.get(), [&] {
                             if (firstTickAt < 0)
                                 firstTickAt = sinceLoad.elapsed();
                         });
        QTRY_VERIFY_WITH_TIMEOUT(sinceLoad.isValid(), 30000);
        std::optional<QJsonObject> state;
        QTRY_VERIFY_WITH_TIMEOUT((state = pageState(view))
                                     && !state->value(QStringLiteral("queries")).toArray().isEmpty(),
                                 15000);
        QVERIFY2(firstTickAt >= 3800, qPrintable(QString::number(firstTickAt)));
        QCOMPARE(state->value(QStringLiteral("mawb")).toString(), mawb);
        QCOMPARE(state->value(QStringLiteral("hawb")).toString(), hawb);
        QCOMPARE(state->value(QStringLiteral("queriedMawb")).toString(), mawb);
        QCOMPARE(state->value(QStringLiteral("queriedHawb")).toString(), hawb);
        for (const QJsonValue query : state->value(QStringLiteral("queries")).toArray()) {
            QCOMPARE(query[QStringLiteral("mawb")].toString(), mawb);
            QCOMPARE(query[QStringLiteral("hawb")].toString(), hawb);
        }
        // Every assignment carried the exact number, and mawb was never set again once hawb was.
        bool hawbSeen = false;
        for (const QJsonValue entry : state->value(QStringLiteral("log")).toArray()) {
            const QString id = entry[QStringLiteral("id")].toString();
            QCOMPARE(entry[QStringLiteral("value")].toString(), id == QLatin1String("mawb") ? mawb : hawb);
            hawbSeen = hawbSeen || id == QLatin1String("hawb");
            QVERIFY2(!(hawbSeen && id == QLatin1String("mawb")), "mawb filled again after hawb");
        }
        QTRY_VERIFY(dialog->findChild<automation::StepRunner *>()->hasPassed(automation::kQueryStep));
        QVERIFY(dialog->isVisible()); // the dialog waits for the user

        // Alt+X typed where the keyboard focus sits: inside the page.
        view->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 2);
        QCOMPARE(readBytes(context.exchange.path()), before);
        dialog.reset();
        QCOMPARE(readBytes(context.exchange.path()), before);
    }

    // Waiting for the page instead of the clock, on a page that loads slowly: the fields are filled
    // and the query runs as soon as the form is there, well before the designed 3800 ms, with
    // the same numbers; leaving still writes nothing.
    void readyWaitsFillAsSoonAsTheFormIsThere()
    {
        ReplicaProcess replica;
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));
        QTemporaryDir dir;
        dialogs::LookupContext context;
        context.exchange = exchange::ExchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")));
        const QByteArray before = exchangeFile("297-12345675", "TPE12345678");
        {
            QFile file(context.exchange.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        context.settings.pages.insert(QStringLiteral("GB319"), replica.url(QStringLiteral("/APGQ/GB319?delay=1500")).toString());
        context.settings.timing.readyWaits = true;
        auto *browser = new automation::WebEngineBrowser;
        QElapsedTimer sinceLoad;
        QObject::connect(browser, &automation::Browser::navigationCompleted, browser, [&](bool) {
            if (!sinceLoad.isValid())
                sinceLoad.start();
        });
        auto dialog = std::make_unique<dialogs::AirWaybillFlowDialog>(browser, context);
        auto *view = qobject_cast<QWebEngineView *>(browser->view());
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(sinceLoad.isValid(), 30000);
        std::optional<QJsonObject> state;
        QTRY_VERIFY_WITH_TIMEOUT((state = pageState(view)) && !state->value(QStringLiteral("queries")).toArray().isEmpty(),
                                 15000);
        QVERIFY2(sinceLoad.elapsed() < 3800, qPrintable(QString::number(sinceLoad.elapsed())));
        QCOMPARE(state->value(QStringLiteral("queriedMawb")).toString(), QStringLiteral("297-12345675"));
        QCOMPARE(state->value(QStringLiteral("queriedHawb")).toString(), QStringLiteral("TPE12345678"));
        dialog->reject();
        QCOMPARE(readBytes(context.exchange.path()), before);
    }

    // The real executable: opens its dialog on the X server, is closed with Alt+X sent by xdotool,
    // exits 0 and leaves the exchange file and its directory as they were.
    void executableLeavesWithAltX()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server: run under xvfb-run");
        ReplicaProcess replica;
        QVERIFY2(replica.isRunning(), qPrintable(replica.errorString()));

        ToolRun tool;
        const QByteArray before = exchangeFile("297-12345675", "TPE'1\\2");
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nGB319=" + replica.url(QStringLiteral("/APGQ/GB319")).toEncoded() + "\n"
                           + ToolRun::traceSetting());
        const QString window = tool.startOnDisplay();
        QVERIFY2(!window.isEmpty(), "the dialog window did not appear");
        // The dialog is left after its query has run (the trace tells when).
        QVERIFY2(tool.waitForTrace("completion query:"), "the query was never started");
        QCOMPARE(tool.process.state(), QProcess::Running); // it never ends by itself

        tool.pressKeys(QStringLiteral("alt+x"));
        QVERIFY2(tool.waitForExit(20000), "Alt+X did not end the tool with exit code 0");
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
        QStringList files = QDir(tool.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("Tovrin.ini"), QStringLiteral("settings.ini"),
                                     QStringLiteral("tovrin-lookup"), QStringLiteral("trace.log")}));
    }
};

QTEST_MAIN(GB319EndToEnd)
#include "test_e2e_air_waybill.moc"
