// The real executable looks up a company on the replica trade bureau page under an X server: the
// dialog fills the number, the test starts the page's query with the keyboard as a user would,
// waits for the reading and clicks "確 定". The ten keys hold the replica's values and every other
// byte of the exchange file is as it was.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/ReplicaProcess.h"
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTest>

namespace {

const QList<QByteArray> kWrittenKeys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1",
                                        "TelNo2", "FaxNo", "EMail", "ModalResult"};

// The replica's company sample of that number: its rows and what a dialog writes.
QJsonObject sample(const QString &banNo)
{
    for (const QJsonValue s : ReplicaProcess::samples(QStringLiteral("company"))) {
        if (s[QStringLiteral("banNo")].toString() == banNo)
            return s.toObject();
    }
    return {};
}

QByteArray exchangeFixture(const QByteArray &banNo)
{
    return "; exchange file of the brokerage application\r\n"
           "[System]\r\n"
           "Section=TovrinTWCO\r\n"
           "DelayTime=1\r\n"
           "\r\n"
           "[TovrinTWCO]\r\n"
           "TWCOCode="
        + banNo
        + "\r\n"
          "EMail=old@example.invalid\r\n"
          "; the caller's own note\r\n"
          "ModalResult=6\r\n"
          "\r\n"
          "[Other]\r\n"
          "CName=stays\r\n"
          "Note = a|b=c  \r\n";
}

// The dialog's own size for the test's 1280 × 1024 screen.
const QSize kWindowSize(1000, 980);

QRect windowGeometry(const QString &window)
{
    const QString shape = ToolRun::xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    for (const QString &line : shape.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    if (!values.contains(QStringLiteral("WIDTH")))
        return {};
    return {values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
            values.value(QStringLiteral("HEIGHT"))};
}

// A click where "確 定" sits: the left one of the two buttons at the bottom right.
void clickOk(const QString &window)
{
    const QSize size = windowGeometry(window).size();
    ToolRun::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                      QString::number(size.width() - 8 - 80 - 6 - 40), QString::number(size.height() - 18),
                      QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class CompanyEndToEnd : public QObject {
    Q_OBJECT

    ReplicaProcess *m_replica = nullptr;

    // The tool on the display with the number to look up; the page loaded and filled.
    bool startLookup(ToolRun &tool, const QByteArray &before, const QString &pageQuery = QString(),
                     const QByteArray &timing = QByteArray())
    {
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nCompanyBasic=" + m_replica->url(QStringLiteral("/fb/web/queryBasicf.do") + pageQuery).toEncoded()
                           + "\n\n[Exchange]\nEncoding=UTF-8\n\n[Trace]\nFile=trace.log\n" + timing);
        if (tool.startOnDisplay().isEmpty())
            return false;
        // The support trace tells when the number has been filled in (browser start and page load vary).
        if (!QTest::qWaitFor([&] { return tool.traced("completion step 0 ") > 0; }, 60000))
            return false;
        // The first page shown can give the dialog a new native window: look it up again.
        tool.window = tool.windows().value(0);
        return tool.process.state() == QProcess::Running && !tool.window.isEmpty();
    }

    // The user starts the query: into the page, past its two header links and the number field on to
    // its query button, and presses it (one key per xdotool argument).
    static void startQueryByKeys(const ToolRun &tool)
    {
        ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), tool.window});
        ToolRun::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                          QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server: run under xvfb-run");
        m_replica = new ReplicaProcess;
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
    }
    void cleanupTestCase() { delete m_replica; }

    void looksUpAndConfirms_data()
    {
        QTest::addColumn<QByteArray>("banNo");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QByteArray>("timing");
        QTest::newRow("15 rows") << QByteArray("90000015") << QString() << QByteArray();
        QTest::newRow("11 rows") << QByteArray("90000011") << QString() << QByteArray();
        QTest::newRow("line breaks, quotes and CJK") << QByteArray("90000022") << QString() << QByteArray();
        // Waiting for the page instead of the clock, with a slow page and a slow basic-data view:
        // the same values as with the designed waits.
        QTest::newRow("ready waits, slow pages") << QByteArray("90000022") << "?delay=1000&popDelay=1500"
                                                 << QByteArray("[Timing]\nWaits=ready\n");
    }
    void looksUpAndConfirms()
    {
        QFETCH(QByteArray, banNo);
        QFETCH(QString, pageQuery);
        QFETCH(QByteArray, timing);
        const QJsonObject company = sample(QString::fromLatin1(banNo));
        const QJsonObject expected = company[QStringLiteral("expected")].toObject();
        const int rows = int(company[QStringLiteral("rows")].toArray().size());
        QCOMPARE(expected.size(), 9);

        ToolRun tool;
        const QByteArray before = exchangeFixture(banNo);
        QVERIFY2(startLookup(tool, before, pageQuery, timing), "the dialog did not come up");
        QCOMPARE(windowGeometry(tool.window).size(), kWindowSize);
        // Filled, not yet queried: "確 定" does nothing.
        clickOk(tool.window);
        QTest::qWait(1000);
        QCOMPARE(tool.process.state(), QProcess::Running);
        startQueryByKeys(tool);
        // Result page, row count, basic-data view and, 600 ms later, a read of every row.
        QTRY_COMPARE_WITH_TIMEOUT(tool.traced("completion read 1 "), rows, 30000);
        clickOk(tool.window);
        QVERIFY2(tool.waitForExit(20000), "確 定 did not end the tool with exit code 0");

        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), it.key()), it.value().toString());
        QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), QStringLiteral("ModalResult")), QStringLiteral("1"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinTWCO", kWrittenKeys),
                 exchangebytes::otherLines(before, "TovrinTWCO", kWrittenKeys));
    }

    // A number the register does not know gives a page without the result table: the error box,
    // then the tool ends without writing.
    void unknownNumberWritesNothing()
    {
        ToolRun tool;
        const QByteArray before = exchangeFixture("12345678");
        QVERIFY2(startLookup(tool, before), "the dialog did not come up");
        startQueryByKeys(tool);
        QString box;
        QElapsedTimer waited;
        waited.start();
        while (box.isEmpty() && waited.elapsed() < 20000) {
            QTest::qWait(500);
            for (const QString &w : tool.windows()) {
                if (w != tool.window)
                    box = w;
            }
        }
        QVERIFY2(!box.isEmpty(), "no error box");
        QCOMPARE(ToolRun::xdotool({QStringLiteral("getwindowname"), box}).isEmpty(), false);
        ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        ToolRun::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        QVERIFY2(tool.waitForExit(15000), "the tool did not end after the error box");
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
    }
};

QTEST_MAIN(CompanyEndToEnd)
#include "test_e2e_company.moc"
