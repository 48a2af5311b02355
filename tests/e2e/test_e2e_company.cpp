// The real executable looks up a company on the replica trade bureau page under an X server: the
// dialog fills the number, the test starts the page's query with the keyboard as a user would
// (typing the picture code where the form has one, as read from the replica), waits for the
// reading and clicks "確 定". The ten keys hold the replica's values and every other byte of the
// exchange file is as it was: on the page as designed, with a picture code typed right or first
// wrong, with values that come seconds after the page, with a row added above the values, and on
// the page as the site shows it today (a result list, the values late in the basic-data pop-up,
// labels with blanks or other words). A row that carries a key's own label twice ends the lookup
// with a box and ModalResult=2 alone.

#include "tests/support/ExchangeBytes.h"
#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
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

// A click on one of the two buttons at the bottom right: "確 定" the left one, "取 消" the right one.
void clickButton(const QString &window, bool ok)
{
    const QSize size = windowGeometry(window).size();
    ToolRun::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                      QString::number(size.width() - 8 - 40 - (ok ? 80 + 6 : 0)), QString::number(size.height() - 18),
                      QStringLiteral("click"), QStringLiteral("1")});
}
void clickOk(const QString &window) { clickButton(window, true); }

} // namespace

class CompanyEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    CompanyEndToEnd() : EndToEndTest(Display::Needed) {}

private:

    // The tool on the display with the number to look up; the page loaded and filled.
    bool startLookup(ToolRun &tool, const QByteArray &before, const QString &pageQuery = QString(),
                     const QByteArray &timing = QByteArray())
    {
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nCompanyBasic=" + replica().url(QStringLiteral("/fb/web/queryBasicf.do") + pageQuery).toEncoded()
                           + "\n\n[Exchange]\nEncoding=UTF-8\n\n[Trace]\nFile=trace.log\n" + timing);
        if (tool.startOnDisplay().isEmpty())
            return false;
        // The support trace tells when the number has been filled in (browser start and page load vary).
        if (!QTest::qWaitFor([&] { return tool.traced("completion fill the number:") > 0; }, 60000))
            return false;
        // The first page shown can give the dialog a new native window: look it up again.
        tool.window = tool.windows().value(0);
        return tool.process.state() == QProcess::Running && !tool.window.isEmpty();
    }

    // The picture code of the form shown now: the page fetches its picture after it has loaded, so
    // the code that stood before it (earlier) is waited out for a while.
    QString pictureCodeAfter(const QString &earlier) const
    {
        QString code;
        (void)QTest::qWaitFor([&] { return (code = replica().pictureCode()) != earlier; }, 10000);
        return code;
    }

    // The user starts the query with keys alone, as the form comes up: the keyboard focus is in the
    // page, on the picture code where the form has one (on the number, filled in, where it has
    // none). The code is typed in and Return sends the form.
    static void startQueryByKeys(const ToolRun &tool, const QString &pictureCode = QString())
    {
        ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), tool.window});
        // The window system has given the window the keyboard; the dialog hands it on to the page
        // in its own time (on a loaded machine, a while).
        QTest::qWait(500);
        if (!pictureCode.isEmpty())
            ToolRun::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), pictureCode});
        ToolRun::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    }

private slots:

    void looksUpAndConfirms_data()
    {
        QTest::addColumn<QByteArray>("banNo");
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QStringList>("codes"); // what the user makes of each picture: "right" or "wrong"
        QTest::addColumn<bool>("late");         // the values come after the designed wait
        QTest::newRow("15 rows") << QByteArray("90000015") << QString() << QByteArray() << QStringList() << false;
        QTest::newRow("11 rows") << QByteArray("90000011") << QString() << QByteArray() << QStringList() << false;
        QTest::newRow("line breaks, quotes and CJK") << QByteArray("90000022") << QString() << QByteArray() << QStringList()
                                                     << false;
        // Waiting for the page instead of the clock, with a slow page and a slow basic-data view:
        // the same values as with the designed waits.
        QTest::newRow("ready waits, slow pages") << QByteArray("90000022") << "?delay=1000&popDelay=1500"
                                                 << QByteArray("[Timing]\nWaits=ready\n") << QStringList() << false;
        // The form as the live site has it: a picture code read off the picture and typed in.
        QTest::newRow("picture code right the first time")
            << QByteArray("90000015") << "?picCode=1" << QByteArray() << QStringList{"right"} << false;
        // A wrong code brings the form back: the number goes in again and the user tries again.
        QTest::newRow("picture code wrong, then right")
            << QByteArray("90000022") << "?picCode=1" << QByteArray() << QStringList{"wrong", "right"} << false;
        // The table's values come 2 s after the basic-data call, long after the designed 600 ms.
        QTest::newRow("values after 2 s") << QByteArray("90000015") << "?lateBasic=1&basicDelay=2000" << QByteArray()
                                          << QStringList() << true;
        QTest::newRow("picture code and values after 2 s, ready waits")
            << QByteArray("90000022") << "?picCode=1&lateBasic=1&basicDelay=2000" << QByteArray("[Timing]\nWaits=ready\n")
            << QStringList{"right"} << true;
        // A row added above the values moves every later one down: each value still goes under its own key.
        QTest::newRow("a new row above the names") << QByteArray("90000015") << "?extraRow=公司狀態" << QByteArray()
                                                   << QStringList() << false;
        // The page as the site shows it today: a picture code, a result list, the values late in
        // the basic-data pop-up.
        QTest::newRow("pop-up layout") << QByteArray("90000015") << "?layout=popup" << QByteArray() << QStringList{"right"}
                                       << false;
        QTest::newRow("pop-up layout: code wrong, then right; labels with a blank and 廠商; values after 2 s")
            << QByteArray("90000022") << "?layout=popup&labelBlank=1&labelAlt=1&basicDelay=2000" << QByteArray()
            << QStringList{"wrong", "right"} << true;
        QTest::newRow("pop-up layout: a new row above the names, 11 values, ready waits")
            << QByteArray("90000011") << "?layout=popup&extraRow=登記現況" << QByteArray("[Timing]\nWaits=ready\n")
            << QStringList{"right"} << false;
    }
    void looksUpAndConfirms()
    {
        QFETCH(QByteArray, banNo);
        QFETCH(QString, pageQuery);
        QFETCH(QByteArray, timing);
        QFETCH(QStringList, codes);
        QFETCH(bool, late);
        const QJsonObject company = sample(QString::fromLatin1(banNo));
        const QJsonObject expected = company[QStringLiteral("expected")].toObject();
        QCOMPARE(expected.size(), 9);

        ToolRun tool;
        const QByteArray before = exchangeFixture(banNo);
        QString earlier = replica().pictureCode();
        QVERIFY2(startLookup(tool, before, pageQuery, timing), "the dialog did not come up");
        QCOMPARE(windowGeometry(tool.window).size(), kWindowSize);
        // Filled, not yet queried: "確 定" does nothing.
        clickOk(tool.window);
        QTest::qWait(1000);
        QCOMPARE(tool.process.state(), QProcess::Running);
        if (codes.isEmpty())
            startQueryByKeys(tool);
        for (int attempt = 0; attempt < codes.size(); ++attempt) {
            // Each form shown, the first one and each one a wrong code brings back, is filled.
            QVERIFY2(tool.waitForTrace("completion fill the number:", attempt + 1), "the number was not filled in");
            QString code = pictureCodeAfter(earlier);
            earlier = code;
            QCOMPARE(code.size(), 4);
            if (codes[attempt] == QLatin1String("wrong"))
                code[0] = code[0] == QLatin1Char('9') ? QLatin1Char('0') : QChar(code[0].unicode() + 1);
            startQueryByKeys(tool, code);
        }
        // Result page, row count, basic-data view and the reads (again, while the values are late).
        QVERIFY2(tool.waitForTrace(" values ", 1, 30000),
                 qPrintable(QStringLiteral("no complete reading; the trace ends:\n") + QString::fromUtf8(tool.trace().right(3000))));
        QCOMPARE(tool.traced(" retry ") > 0, late);
        QCOMPARE(tool.traced(" box "), 0);
        QCOMPARE(tool.traced("completion fill the number:"), qMax<qsizetype>(1, codes.size()));
        clickOk(tool.window);
        QVERIFY2(tool.waitForExit(20000), qPrintable(QStringLiteral("確 定 did not end the tool with exit code 0; the trace ends:\n")
                                                      + QString::fromUtf8(tool.trace().right(3000))));

        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), it.key()), it.value().toString());
        QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), QStringLiteral("ModalResult")), QStringLiteral("1"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinTWCO", kWrittenKeys),
                 exchangebytes::otherLines(before, "TovrinTWCO", kWrittenKeys));
        QCOMPARE(tool.snapshots(), QStringList()); // a lookup that succeeds keeps nothing
    }

    // A result page whose table has lost its body (the site changed; here the drift switch): the
    // values cannot be read. Before the box the page is kept as it stood, the box says so with the
    // folder's name on a line of its own (stderr and the trace give its path), and the exchange
    // file is as it was, as without snapshots.
    void unreadablePageIsKept()
    {
        ToolRun tool;
        const QByteArray before = exchangeFixture("90000015");
        QVERIFY2(startLookup(tool, before, QStringLiteral("?remove=%23t1%20tbody")), "the dialog did not come up");
        startQueryByKeys(tool);
        QVERIFY2(tool.waitForTrace(" box ", 1, 30000),
                 qPrintable(QStringLiteral("no box; the trace ends:\n") + QString::fromUtf8(tool.trace().right(3000))));
        const QStringList kept = tool.snapshots();
        QCOMPARE(kept.size(), 1);
        const QString folder = tool.snapshotRoot() + QLatin1Char('/') + kept.first();
        QVERIFY2(tool.trace().contains(QStringLiteral(" box        網頁取值失敗，請重試！\\n（已為技術支援保存失敗當時的網頁：%1）\n")
                                           .arg(kept.first())
                                           .toUtf8()),
                 tool.trace().right(2000).constData());
        QVERIFY(tool.trace().contains(" snapshot   " + folder.toUtf8() + "\n"));
        QVERIFY(tool.dismissBox());
        QVERIFY2(tool.waitForExit(20000), "the tool did not end after the box");
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);

        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"README.txt", "page.html", "run.json", "trace.txt", "view.png"}));
        const QByteArray page = tool.readSnapshotFile(kept.first() + QStringLiteral("/page.html"));
        QVERIFY(page.contains("id=\"t1\""));
        QVERIFY(!page.contains(QStringLiteral("範例國際貿易股份有限公司").toUtf8())); // the values went with the body
        const QJsonObject record = QJsonDocument::fromJson(tool.readSnapshotFile(kept.first() + QStringLiteral("/run.json"))).object();
        QCOMPARE(record.value(QStringLiteral("lookup")).toString(), QStringLiteral("company"));
        QCOMPARE(record.value(QStringLiteral("failure")).toString(), QStringLiteral("網頁取值失敗"));
        QCOMPARE(record.value(QStringLiteral("keys")).toObject(), (QJsonObject{{QStringLiteral("TWCOCode"), QStringLiteral("90000015")}}));
        QVERIFY(record.value(QStringLiteral("finalAddress")).toString().contains(QStringLiteral("q_BanNo=90000015")));
        QImage view;
        QVERIFY(view.load(folder + QStringLiteral("/view.png")));
        QVERIFY(view.width() > 100 && view.height() > 100);
    }

    // A number the register does not know gives a page without the result table but with the form
    // (in the pop-up layout with the site's "查無資料" above it): no failed read and no box; the
    // number goes in again and the dialog waits for the user, who leaves with "取 消" (only
    // ModalResult is written).
    void unknownNumberWaitsForTheUser_data()
    {
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<bool>("pictureCode");
        QTest::newRow("as designed") << QString() << false;
        QTest::newRow("pop-up layout") << "?layout=popup" << true;
    }
    void unknownNumberWaitsForTheUser()
    {
        QFETCH(QString, pageQuery);
        QFETCH(bool, pictureCode);
        ToolRun tool;
        const QByteArray before = exchangeFixture("12345678");
        const QString earlier = replica().pictureCode();
        QVERIFY2(startLookup(tool, before, pageQuery), "the dialog did not come up");
        startQueryByKeys(tool, pictureCode ? pictureCodeAfter(earlier) : QString());
        QVERIFY2(tool.waitForTrace("completion fill the number:", 2, 30000), "the number was not filled in again");
        QCOMPARE(tool.process.state(), QProcess::Running);
        QCOMPARE(tool.traced(" box "), 0);
        QCOMPARE(tool.windows().size(), 1);
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), before);
        tool.window = tool.windows().value(0);
        clickButton(tool.window, false);
        QVERIFY2(tool.waitForExit(15000), "取 消 did not end the tool");
        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), QStringLiteral("ModalResult")), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinTWCO", {"ModalResult"}),
                 exchangebytes::otherLines(before, "TovrinTWCO", {"ModalResult"}));
        if (pictureCode)
            QVERIFY(tool.trace().contains("查無資料"));
    }

    // A row added above the values with a key's own label: which of the two holds the e-mail the
    // page does not say. A box names it with the labels found; the lookup ends with ModalResult=2
    // alone, so the caller's earlier code (6) does not stand, and nothing else is written.
    void aKeysLabelTwiceEndsWithTwo_data()
    {
        QTest::addColumn<QString>("pageQuery");
        QTest::addColumn<bool>("pictureCode");
        QTest::newRow("as designed") << "?extraRow=電子信箱" << false;
        QTest::newRow("pop-up layout") << "?layout=popup&extraRow=電子郵件" << true;
    }
    void aKeysLabelTwiceEndsWithTwo()
    {
        QFETCH(QString, pageQuery);
        QFETCH(bool, pictureCode);
        ToolRun tool;
        const QByteArray before = exchangeFixture("90000015");
        const QString earlier = replica().pictureCode();
        QVERIFY2(startLookup(tool, before, pageQuery), "the dialog did not come up");
        QTest::qWait(1000); // as a person would: the page settles before the keys go in
        startQueryByKeys(tool, pictureCode ? pictureCodeAfter(earlier) : QString());
        QVERIFY2(tool.waitForTrace(" box ", 1, 30000), qPrintable(QString::fromUtf8(tool.trace().right(2000))));
        const QByteArray trace = tool.trace();
        QVERIFY2(trace.contains("EMail"), trace.right(1000).constData());
        QVERIFY(trace.contains("頁面上的欄位：統一編號、"));
        QVERIFY(tool.dismissBox());
        QVERIFY2(tool.waitForExit(15000), "the lookup did not end after its box");
        const QByteArray after = tool.readFile(QStringLiteral("Tovrin.ini"));
        QCOMPARE(exchangebytes::value(after, QStringLiteral("TovrinTWCO"), QStringLiteral("ModalResult")), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(after, "TovrinTWCO", {"ModalResult"}),
                 exchangebytes::otherLines(before, "TovrinTWCO", {"ModalResult"}));
        QCOMPARE(tool.traced(" values "), 0);
    }
};

QTEST_MAIN(CompanyEndToEnd)
#include "test_e2e_company.moc"
