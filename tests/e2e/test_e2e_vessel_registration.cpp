// The real executable looks up vessel calls on the replica registration page under an X server:
// it fills the page by code or by ship name and voyage, the user (xdotool) presses Alt+G once the
// result shows, and the tool writes the ten keys into section TovrinVesReg and ends; every other
// byte of the exchange file stays as it was.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

const QList<QByteArray> kWrittenKeys{"RegCode", "VesselNo", "VesselName", "VoyageNo", "ExVoyageNo",
                                     "VCode",   "IMONo",    "StockCode",  "IMONoCBox", "ModalResult"};

QByteArray exchangeFixture(const QByteArray &entries)
{
    return "; exchange file of the brokerage application\r\n"
           "[System]\r\nSection=TovrinVesReg\r\nDelayTime=1\r\n\r\n"
           "[TovrinVesReg]\r\n"
           + entries
           + "VesselName=from an earlier run\r\n"
             "ModalResult=9\r\n"
             "; the caller's own note\r\n"
             "Extra = kept  \r\n"
             "\r\n[Other]\r\nVesselNo=keep\r\nRegCode=keep too\r\nNote = a|b=c\r\n"
             "; \xe5\x91\xbc\xe5\x8f\xab\xe7\xab\xaf\xe5\x82\x99\xe8\xa8\xbb\r\n";
}

} // namespace

class VesselEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    VesselEndToEnd() : EndToEndTest(Display::Needed) {}

private:
    QHash<QString, QJsonObject> m_samples;

    // What the replica says a dialog writes for each vessel sample, by registration code.
    void setUpCase() override
    {
        m_samples = expectedBy(QStringLiteral("vessel"),
                               [](const QJsonObject &sample) { return sample.value(QStringLiteral("regKey")).toString(); });
        QVERIFY(m_samples.contains(QStringLiteral("KHH2401")));
        QVERIFY(m_samples.contains(QStringLiteral("TXG2405")));
    }

private slots:

    // A search by code (the page writes the code otherwise than it was asked for) and one by ship name
    // and voyage (the result under the "p" ids, an earlier call under the plain ones; values with
    // quotes, tabs and Chinese). The page answers its query a moment late.
    void lookUpAndTakeWithAltG_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("queryDelay");
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QString>("variant"); // page parameters of a replica variant
        QTest::newRow("by code") << QByteArray("RegCode=khh 2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n")
                                 << "KHH2401" << "Y" << 300 << QByteArray() << QString();
        QTest::newRow("by ship name and voyage")
            << QByteArray("RegCode=\r\nShipNo=2406N\r\nShipName=立榮\"海峽\"輪 UNI STRAIT\r\nIMONoCBox=y\r\n") << "TXG2405" << "N"
            << 300 << QByteArray() << QString();
        // Waiting for the page instead of the clock, on a page that loads and answers slowly: the
        // same values as with the designed waits.
        QTest::newRow("by ship name, ready waits, slow page")
            << QByteArray("RegCode=\r\nShipNo=2406N\r\nShipName=立榮\"海峽\"輪 UNI STRAIT\r\nIMONoCBox=y\r\n") << "TXG2405" << "N"
            << 2000 << QByteArray("\n[Timing]\nWaits=ready\n") << QString();
        // The query submits its form and the result comes on a new page with the same ids.
        QTest::newRow("by code, query loads a page")
            << QByteArray("RegCode=khh 2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n") << "KHH2401" << "Y" << 300
            << QByteArray() << "&submitQuery=1";
        QTest::newRow("by ship name, query loads a page")
            << QByteArray("RegCode=\r\nShipNo=2406N\r\nShipName=立榮\"海峽\"輪 UNI STRAIT\r\nIMONoCBox=N\r\n") << "TXG2405" << "N"
            << 300 << QByteArray() << "&submitQuery=1";
    }
    void lookUpAndTakeWithAltG()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, sample);
        QFETCH(QString, box);
        QFETCH(int, queryDelay);
        QFETCH(QByteArray, timing);
        QFETCH(QString, variant);
        const QJsonObject expected = m_samples.value(sample);
        QCOMPARE(expected.size(), 8);

        ToolRun tool;
        const QByteArray before = exchangeFixture(entries);
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nVesselRegister="
                           + replica().url(QStringLiteral("/DBQ/vesselRegister?delay=%1&queryDelay=%1").arg(queryDelay) + variant)
                                 .toEncoded()
                           + "\n\n[Exchange]\nEncoding=UTF-8\n\n[Trace]\nFile=trace.log\n" + timing);
        const QString window = tool.startOnDisplay();
        QVERIFY2(!window.isEmpty(), "the dialog window did not appear");
        // The support trace tells when the query has been started (page load and the designed
        // waits vary); the page answers queryDelay later.
        const QByteArray queried = "completion query:";
        QTRY_VERIFY_WITH_TIMEOUT(tool.readFile(QStringLiteral("trace.log")).contains(queried), 60000);
        // A query that loads a new page: that page has loaded (it is delayed as the first was).
        if (!variant.isEmpty())
            QVERIFY(tool.waitForTrace(" navigated ", 2));
        QTest::qWait(queryDelay + 1200);
        QCOMPARE(tool.process.state(), QProcess::Running); // it waits for the user

        tool.pressKeys(QStringLiteral("alt+g"));
        QVERIFY2(tool.waitForExit(20000), "Alt+G did not end the tool with exit code 0");

        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        auto written = [&](const QByteArray &key) {
            return exchangebytes::value(after, QStringLiteral("TovrinVesReg"), QString::fromLatin1(key));
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(written(it.key().toLatin1()), it.value().toString());
        QCOMPARE(written("IMONoCBox"), box);
        QCOMPARE(written("ModalResult"), QStringLiteral("6"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinVesReg", kWrittenKeys),
                 exchangebytes::otherLines(before, "TovrinVesReg", kWrittenKeys));
        // An earlier value is replaced where it stood; the new keys follow in write order, 6 last.
        QVERIFY(after.contains("\r\nVesselName=" + expected[QStringLiteral("VesselName")].toString().toUtf8()
                               + "\r\nModalResult=6\r\n; the caller's own note\r\n"));
        QVERIFY(after.contains("\r\nExtra = kept  \r\nVesselNo="));
        QVERIFY(after.contains("\r\nIMONoCBox=" + box.toLatin1() + "\r\n"));

        QCOMPARE(ToolRun::stepScripts(tool.trace(), "query"), 1); // the query, once
        QStringList files = QDir(tool.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("Tovrin.ini"), QStringLiteral("settings.ini"),
                                     QStringLiteral("tovrin-lookup"), QStringLiteral("trace.log")}));
    }

    // The page opens with an earlier query's result in its panels, as the outside page does, and
    // keeps it until its own query answers (a late start here). 取得資料(G) pressed as soon as the
    // page shows, as a new user would: a box names what the page shows, nothing is written, and
    // the filling goes on (a page without any result says "無預期結果，請重試", and goes on too).
    // Pressed again until the tool ends, as a user would: only the asked call is written.
    void earlyPressesThenTheAskedCall_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("variant"); // page parameters
        QTest::addColumn<QString>("early");   // in the first press's box
        QTest::newRow("by code; another ship's call shown")
            << QByteArray("RegCode=KHH2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n") << "prior=TPE2402"
            << "頁面尚未顯示所查詢的船次（查詢：船舶掛號 KHH2401；頁面顯示：船舶掛號 TPE2402）";
        QTest::newRow("by code; the ship's earlier call shown")
            << QByteArray("RegCode=KHH2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n") << "priorShip=EVER%20ACE&priorVoyage=0124E"
            << "頁面顯示：船舶掛號 KHH2318";
        QTest::newRow("by ship name; another ship's search shown")
            << QByteArray("RegCode=\r\nShipNo=0124E\r\nShipName=EVER ACE\r\nIMONoCBox=Y\r\n")
            << QStringLiteral("priorShip=%1&priorVoyage=2406N").arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("立榮\"海峽\"輪 UNI STRAIT"))))
            << QStringLiteral("查詢：船名 EVER ACE、航次 0124E；頁面顯示：船名 立榮\"海峽\"輪");
        QTest::newRow("by code; no result shown") << QByteArray("RegCode=KHH2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n")
                                                  << "" << "無預期結果，請重試";
    }
    void earlyPressesThenTheAskedCall()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, variant);
        QFETCH(QString, early);
        const QJsonObject expected = m_samples.value(QStringLiteral("KHH2401"));
        QCOMPARE(expected.size(), 8);

        ToolRun tool;
        const QByteArray before = exchangeFixture(entries);
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nVesselRegister="
                           + replica().url(QStringLiteral("/DBQ/vesselRegister?queryStart=1500&queryDelay=300&") + variant).toEncoded()
                           + "\n\n[Exchange]\nEncoding=UTF-8\n\n" + ToolRun::traceSetting());
        QVERIFY2(!tool.startOnDisplay().isEmpty(), "the dialog window did not appear");
        QVERIFY2(tool.waitForTrace(" navigated "), "the page never loaded");
        auto lastBox = [&] { return QString::fromUtf8(tool.lastTraced(" box ")); };
        // Pressed at once: the page shows no answer to this query yet. The first page shown can
        // give the dialog a new native window: the keys go to the one shown now, and the box is
        // the other one.
        QTRY_VERIFY_WITH_TIMEOUT(tool.windows().size() == 1, 10000);
        tool.window = tool.windows().value(0);
        tool.pressKeys(QStringLiteral("alt+g"));
        QVERIFY2(tool.waitForTrace(" box ", 1, 20000), "the early press neither wrote nor said why");
        QVERIFY2(lastBox().contains(early), qPrintable(lastBox()));
        QVERIFY(tool.dismissBox());
        // Until the box is answered the dialog takes no answer of its page (a handler runs one at
        // a time), so the filling goes on only once it has closed.
        QTRY_VERIFY_WITH_TIMEOUT(tool.windows().size() == 1, 10000);
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
        QVERIFY2(!tool.trace().contains("completion query:"), "the press came too late to be early");
        // The filling has gone on to the query.
        QVERIFY2(tool.waitForTrace("completion query:"),
                 qPrintable(QStringLiteral("the filling stopped after the early press; the trace ends:\n")
                            + QString::fromUtf8(tool.trace().right(3000))));

        // Pressed until the tool ends: each press before the page's answer says why it wrote nothing.
        const bool ended = tool.pressUntilEnded(QStringLiteral("alt+g"), [&](const QByteArray &box) {
            return (box.contains("頁面尚未顯示所查詢的船次") || box.contains("無預期結果"))
                && tool.readFile(QStringLiteral("Tovrin.ini")) == before;
        });
        QVERIFY2(ended, qPrintable(QStringLiteral("Alt+G never ended the tool; the trace ends:\n") + QString::fromUtf8(tool.trace().right(3000))));
        QVERIFY(tool.waitForExit(5000));
        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        auto written = [&](const QByteArray &key) {
            return exchangebytes::value(after, QStringLiteral("TovrinVesReg"), QString::fromLatin1(key));
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(written(it.key().toLatin1()), it.value().toString());
        QCOMPARE(written("ModalResult"), QStringLiteral("6"));
        QCOMPARE(ToolRun::stepScripts(tool.trace(), "query"), 1); // the query, once
    }

    // A result without a cell the lookup reads (the call has no berth yet): no value is made up for
    // it. The box names the missing value, nothing is written, "取得資料(G)" works again (and says
    // the same, the page being the same), and "關 閉(X)" ends the run with 2.
    void missingResultCellWritesNothing()
    {
        ToolRun tool;
        const QByteArray before = exchangeFixture("RegCode=KHH2406\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n");
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"), "[Pages]\nVesselRegister="
                                                           + replica().url(QStringLiteral("/DBQ/vesselRegister")).toEncoded()
                                                           + "\n\n[Exchange]\nEncoding=UTF-8\n\n" + ToolRun::traceSetting());
        QVERIFY2(!tool.startOnDisplay().isEmpty(), "the dialog window did not appear");
        QVERIFY2(tool.waitForTrace("completion query:"), "the query was never started");
        // A press before the page shows its answer hears "無預期結果，請重試"; the user presses again.
        int named = 0;
        QElapsedTimer trying;
        trying.start();
        while (named < 2 && trying.elapsed() < 60000) {
            QTRY_VERIFY_WITH_TIMEOUT(tool.windows().size() == 1, 10000);
            tool.window = tool.windows().value(0);
            const int boxes = tool.traced(" box ");
            tool.pressKeys(QStringLiteral("alt+g"));
            QVERIFY2(tool.waitForTrace(" box ", boxes + 1, 20000), "no box");
            QByteArray box;
            for (const QByteArray &line : tool.trace().split('\n'))
                if (line.contains(" box "))
                    box = line;
            named += box.contains("碼頭代碼（wharfCd）");
            QVERIFY2(tool.dismissBox(), "the box did not come up");
            QCOMPARE(tool.process.state(), QProcess::Running);
            QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
        }
        QCOMPARE(named, 2);
        QTRY_VERIFY_WITH_TIMEOUT(tool.windows().size() == 1, 10000);
        tool.window = tool.windows().value(0);
        tool.pressKeys(QStringLiteral("alt+x"));
        QVERIFY2(tool.waitForExit(20000), "Alt+X did not end the tool");
        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinVesReg"), QStringLiteral("ModalResult")), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinVesReg", {"ModalResult"}),
                 exchangebytes::otherLines(before, "TovrinVesReg", {"ModalResult"}));
    }
};

QTEST_MAIN(VesselEndToEnd)
#include "test_e2e_vessel_registration.moc"
