// The real executable under an X server against the replica's manifest pages: it opens the
// brokers' manifest query from the entry page, fills and queries it, and on Alt+S (typed by
// xdotool, as a user would) reads the manifest and its container list across page turns, writes
// section TovrinMFT and ends. Every written key is checked against the replica's own sample data,
// and every other byte of the exchange file must stay as it was.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

const QList<QByteArray> kWrittenKeys{"RegCode",    "Manifest",    "EY88_16006", "16008",    "EY37_16028",   "EY95_16060",
                                     "EZ04_16066", "16082",       "16054",      "16056",    "16055",        "16030",
                                     "AdvanceSave", "SaveBtn",    "SaveMode",   "GetContainer", "Container"};

QByteArray exchangeFixture(const QByteArray &entries)
{
    return "; exchange file of the brokerage application\r\n"
           "[System]\r\n"
           "Section=TovrinMFT\r\n"
           "DelayTime=1\r\n"
           "\r\n"
           "[TovrinMFT]\r\n"
           + entries
           + "; the caller's own note\r\n"
             "Container=OLD1||OLD2\r\n"
             "DBDFile=C:\\data\\x.dbd\r\n"
             "\r\n"
             "[Other]\r\n"
             "RegCode=keep\r\n"
             "Note = a|b=c  \r\n"
             "; \xe5\x91\xbc\xe5\x8f\xab\xe7\xab\xaf\xe5\x82\x99\xe8\xa8\xbb\r\n";
}

QList<QByteArray> otherLines(const QByteArray &file) { return exchangebytes::otherLines(file, "TovrinMFT", kWrittenKeys); }

} // namespace

class ManifestEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    ManifestEndToEnd() : EndToEndTest(Display::Needed) {}

private:
    QHash<QString, QJsonObject> m_samples;

    void setUpCase() override
    {
        m_samples = expectedBy(QStringLiteral("manifest"), [](const QJsonObject &sample) {
            return sample.value(QStringLiteral("vslRegNo")).toString() + QLatin1Char('/') + sample.value(QStringLiteral("mftNo")).toString();
        });
        QVERIFY(m_samples.contains(QStringLiteral("KHH2401/M0025")));
    }

private slots:

    // The caller's numbers in another spelling than the page shows: the page's numbers are written.
    void savesWithAltS_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QStringList>("options"); // SaveMode, GetContainer, AdvanceSave as written
        QTest::addColumn<QByteArray>("timing");
        const QByteArray manifest25 = "RegCode=khh2401\r\nManifest=m0025\r\nSaveBtn=Y\r\nSaveMode=2\r\nGetContainer=Y\r\n"
                                      "AdvanceSave=N\r\n16008=old\r\n";
        QTest::newRow("25 containers, three pages, escapes")
            << manifest25 << "KHH2401/M0025" << "?turnDelay=250" << QStringList{"2", "Y", "N"} << QByteArray();
        QTest::newRow("no containers")
            << QByteArray("RegCode=KHH 2401\r\nManifest=M0000\r\nSaveBtn=Y\r\nSaveMode=7\r\nGetContainer=y\r\n"
                          "AdvanceSave=Y\r\n")
            << "KHH2401/M0000" << "" << QStringList{"3", "N", "Y"} << QByteArray();
        // Waiting for the page instead of the clock, on pages that load, answer and turn slowly:
        // the same values as with the designed waits.
        QTest::newRow("25 containers, ready waits, slow pages")
            << manifest25 << "KHH2401/M0025" << "?delay=1000&queryDelay=1500&turnDelay=600" << QStringList{"2", "Y", "N"}
            << QByteArray("[Timing]\nWaits=ready\n");
        // The query submits its form and the result comes on a new page with the same ids.
        QTest::newRow("25 containers, query loads a page")
            << manifest25 << "KHH2401/M0025" << "?submitQuery=1&turnDelay=250" << QStringList{"2", "Y", "N"} << QByteArray();
        // A container grid's page size comes from its pager: the designed 10 a page and others.
        const QByteArray manifest73 = "RegCode=KHH2401\r\nManifest=M0073\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=Y\r\n"
                                      "AdvanceSave=N\r\n";
        QTest::newRow("73 containers, 10 a page") << manifest73 << "KHH2401/M0073" << "?turnDelay=100"
                                                  << QStringList{"1", "Y", "N"} << QByteArray();
        QTest::newRow("73 containers, 20 a page") << manifest73 << "KHH2401/M0073" << "?rowsPerPage=20&turnDelay=100"
                                                  << QStringList{"1", "Y", "N"} << QByteArray();
        QTest::newRow("25 containers, 5 a page, query loads a page, ready waits")
            << manifest25 << "KHH2401/M0025" << "?rowsPerPage=5&submitQuery=1&queryDelay=800" << QStringList{"2", "Y", "N"}
            << QByteArray("[Timing]\nWaits=ready\n");
    }
    void savesWithAltS()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, sample);
        QFETCH(QString, pageQuery);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, timing);
        const QJsonObject expected = m_samples.value(sample);
        QVERIFY(!expected.isEmpty());

        ToolRun tool;
        const QByteArray before = exchangeFixture(entries);
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nManifestEntry=" + replica().url(QStringLiteral("/DBQ/manifest") + pageQuery).toEncoded()
                           + "\n[Exchange]\nEncoding=UTF-8\n" + timing + ToolRun::traceSetting());
        const QString window = tool.startOnDisplay();
        QVERIFY2(!window.isEmpty(), "the dialog window did not appear");

        // The trace tells when the page's query has been started (page load and the waits vary).
        // A Save that comes before the page shows its answer is told that the page lacks the
        // values and writes nothing; the box is dismissed and Save pressed again, as a user would.
        QVERIFY2(tool.waitForTrace("completion query:"), "the query was never started");
        // Each press ends in the write-back or in the box; the page's answer takes its own time.
        QCOMPARE(tool.process.state(), QProcess::Running); // it never saves by itself
        const bool ended = tool.pressUntilEnded(QStringLiteral("alt+s"), [&](const QByteArray &) {
            return tool.readFile(QStringLiteral("Tovrin.ini")) == before;
        });
        QVERIFY2(ended, qPrintable(QStringLiteral("Alt+S did not end the tool; the trace ends:\n") + QString::fromUtf8(tool.trace().right(4000))));
        QCOMPARE(ToolRun::stepScripts(tool.trace(), "query"), 1); // the query, once
        QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process.exitCode(), 0);

        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(otherLines(after), otherLines(before));
        auto written = [&](const char *key) {
            return exchangebytes::value(after, QStringLiteral("TovrinMFT"), QLatin1String(key));
        };
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // A read gives at most 2047 characters of a value (as the private-profile functions
            // do); a longer one is checked on the line itself, which holds it whole.
            if (it.value().toString().size() > 2047)
                QVERIFY2(after.contains("\r\n" + it.key().toUtf8() + '=' + it.value().toString().toUtf8() + "\r\n"),
                         it.key().toLatin1().constData());
            else
                QCOMPARE(written(it.key().toLatin1().constData()), it.value().toString());
        }
        QCOMPARE(written("SaveBtn"), QStringLiteral("Y"));
        QCOMPARE(written("SaveMode"), options[0]);
        QCOMPARE(written("GetContainer"), options[1]);
        QCOMPARE(written("AdvanceSave"), options[2]);
        // Every key once, and nothing beyond them.
        for (const QByteArray &key : kWrittenKeys)
            QCOMPARE(after.count("\r\n" + key + '='), key == "RegCode" ? 2 : 1);
        QStringList files = QDir(tool.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("Tovrin.ini"), QStringLiteral("settings.ini"),
                                     QStringLiteral("tovrin-lookup"), QStringLiteral("trace.log")}));
    }

    // Save pressed at once on the entry page, and again as soon as the query page shows, which
    // opens holding an earlier manifest and keeps it until its own query answers (a late start
    // here): each Save writes nothing and says why (the values missing; the manifest shown is not
    // the asked one, both named), and the filling goes on. Saved until the tool ends, as a user
    // would: the asked manifest is written, with its containers.
    void earlySavesThenTheAskedManifest()
    {
        const QJsonObject expected = m_samples.value(QStringLiteral("KHH2401/M0025"));
        QVERIFY(!expected.isEmpty());
        ToolRun tool;
        const QByteArray before = exchangeFixture("RegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=1\r\n"
                                                  "GetContainer=Y\r\nAdvanceSave=N\r\n");
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nManifestEntry="
                           + replica().url(QStringLiteral("/DBQ/manifest?prior=KHH2401,M0011&queryStart=1500&turnDelay=100")).toEncoded()
                           + "\n[Exchange]\nEncoding=UTF-8\n" + ToolRun::traceSetting());
        QVERIFY2(!tool.startOnDisplay().isEmpty(), "the dialog window did not appear");
        auto lastBox = [&] { return QString::fromUtf8(tool.lastTraced(" box ")); };
        auto saveUntilABox = [&](int boxes) {
            QTRY_VERIFY_WITH_TIMEOUT(tool.windows().size() == 1, 10000);
            tool.window = tool.windows().value(0);
            tool.pressKeys(QStringLiteral("alt+s"));
            QVERIFY2(tool.waitForTrace(" box ", boxes + 1, 30000), "Save neither wrote nor said why");
            QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
            QVERIFY(tool.dismissBox());
        };

        // On the entry page: no value of a manifest there.
        QVERIFY2(tool.waitForTrace(" navigated "), "the entry page never loaded");
        saveUntilABox(0);
        QVERIFY2(lastBox().contains(QStringLiteral("查詢結果頁面上找不到下列資料")), qPrintable(lastBox()));
        // The filling goes on: the query page, which holds the earlier manifest.
        QVERIFY2(tool.waitForTrace(" navigated ", 2), "the filling stopped after the early Save");
        saveUntilABox(1);
        QVERIFY2(lastBox().contains(QStringLiteral("頁面顯示的不是所查詢的艙單（查詢：船舶掛號 KHH2401、艙單號碼 M0025；"
                                                   "頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011）")),
                 qPrintable(lastBox()));
        QVERIFY2(tool.waitForTrace("completion query:"), "the filling stopped after the second Save");

        const bool ended = tool.pressUntilEnded(QStringLiteral("alt+s"), [&](const QByteArray &box) {
            return (box.contains("頁面顯示的不是所查詢的艙單") || box.contains("查詢結果頁面上找不到下列資料"))
                && tool.readFile(QStringLiteral("Tovrin.ini")) == before;
        });
        QVERIFY2(ended, qPrintable(QStringLiteral("Alt+S did not end the tool; the trace ends:\n") + QString::fromUtf8(tool.trace().right(3000))));
        QCOMPARE(ToolRun::stepScripts(tool.trace(), "query"), 1); // the query, once
        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(otherLines(after), otherLines(before));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinMFT"), it.key()), it.value().toString());
    }

    // A result without its import date (the site changed; here the drift switch): each Save
    // ends in the box that names what is missing, and each keeps the page as it stood then. The
    // user leaves with Alt+X; the exchange file is as it was.
    void saveWithAValueMissingKeepsThePage()
    {
        ToolRun tool;
        const QByteArray before = exchangeFixture("RegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=1\r\n"
                                                  "GetContainer=Y\r\nAdvanceSave=N\r\n");
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nManifestEntry=" + replica().url(QStringLiteral("/DBQ/manifest?remove=importDate")).toEncoded()
                           + "\n[Exchange]\nEncoding=UTF-8\n" + ToolRun::traceSetting());
        QVERIFY2(!tool.startOnDisplay().isEmpty(), "the dialog window did not appear");
        QVERIFY2(tool.waitForTrace("completion query:"), "the query was never started");

        // Saved until the box names the import date alone: a Save before the page's answer finds
        // the whole result missing.
        int boxes = 0;
        QByteArray box;
        QElapsedTimer trying;
        trying.start();
        while (!box.contains("（importDate）") || box.contains("（mawb）")) {
            QVERIFY2(trying.elapsed() < 60000, box.constData());
            tool.pressKeys(QStringLiteral("alt+s"));
            QVERIFY2(tool.waitForTrace(" box ", boxes + 1, 30000), "Save neither wrote nor said why");
            ++boxes;
            const QList<QByteArray> lines = tool.trace().split('\n');
            for (const QByteArray &line : lines) {
                if (line.contains(" box "))
                    box = line;
            }
            QVERIFY(tool.dismissBox());
        }
        tool.pressKeys(QStringLiteral("alt+x"));
        QVERIFY2(tool.waitForExit(20000), "Alt+X did not end the tool");
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);

        // One snapshot a Save; the last one's page holds the result without its import date.
        const QStringList kept = tool.snapshots();
        QCOMPARE(kept.size(), boxes);
        const QByteArray page = tool.readSnapshotFile(kept.last() + QStringLiteral("/page.html"));
        QVERIFY(page.contains("EGLV140400025"));
        QVERIFY(page.contains("id=\"mftNo\""));
        QVERIFY(!page.contains("id=\"importDate\""));
        const QJsonObject record = QJsonDocument::fromJson(tool.readSnapshotFile(kept.last() + QStringLiteral("/run.json"))).object();
        QCOMPARE(record.value(QStringLiteral("lookup")).toString(), QStringLiteral("manifest"));
        QVERIFY(record.value(QStringLiteral("failure")).toString().contains(QStringLiteral("（importDate）")));
        QVERIFY(!record.value(QStringLiteral("failure")).toString().contains(QStringLiteral("（mawb）")));
        QCOMPARE(record.value(QStringLiteral("keys")).toObject().value(QStringLiteral("Manifest")).toString(), QStringLiteral("M0025"));
        QVERIFY(record.value(QStringLiteral("finalAddress")).toString().contains(QStringLiteral("/DBQ/manifest/import2")));
    }
};

QTEST_GUILESS_MAIN(ManifestEndToEnd)
#include "test_e2e_manifest.moc"
