// The page check's report: the width of CJK text on a terminal, the table's columns, the first
// problem on the last line, what changes the exit code and what does not, and the JSON document.
#include "pagecheck/CheckReport.h"
#include "tests/support/TableColumns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace pagecheck;
using automation::PageItem;

namespace {

ItemReport item(const PageItem &page, ItemReport::Result result, const QString &note = QString())
{
    ItemReport r;
    r.item = page;
    r.result = result;
    r.note = note;
    return r;
}

PageReport loaded(const QString &role, const QString &name, QList<ItemReport> items)
{
    PageReport page;
    page.role = role;
    page.name = name;
    page.result = PageReport::Result::Loaded;
    page.address = QStringLiteral("http://127.0.0.1:8080/APGQ/") + role;
    page.finalAddress = page.address;
    page.loadMs = 85;
    page.items = std::move(items);
    return page;
}

const PageItem kDeclNo = PageItem::byId(QStringLiteral("declNo"), QStringLiteral("報單號碼"));
const PageItem kQuery = PageItem::function(QStringLiteral("doQuery"), QStringLiteral("查詢"));
const PageItem kLink =
    PageItem::link(QStringLiteral("海運進口艙單資料查詢二（FOR報關業者、倉儲業）"), QStringLiteral("艙單資料查詢二"), QStringLiteral("海運進口艙單資料查詢二"));
const PageItem kPager = PageItem::bySelector(QStringLiteral("span[class=\"k-pager-info k-label\"]"), QStringLiteral("筆數"))
                            .within(QStringLiteral("queryResult"))
                            .pager(QStringLiteral("筆"))
                            .afterQuery();

// Two lookups, CJK names and labels of different widths, one page not set.
Report sampleReport()
{
    Report report;
    report.settingsFile = QStringLiteral("/etc/tovrin/settings.ini");
    report.navigationDeadlineMs = 60000;
    report.itemWaitMs = 10000;
    LookupReport status{QStringLiteral("status"), QStringLiteral("TovrinStatus"), {}, std::nullopt};
    status.pages << loaded(QStringLiteral("GB301"), QStringLiteral("進口報單通關流程查詢"),
                           {item(kDeclNo, ItemReport::Result::Found), item(kPager, ItemReport::Result::NotChecked)});
    LookupReport manifest{QStringLiteral("manifest"), QStringLiteral("TovrinMFT"), {}, std::nullopt};
    PageReport entry;
    entry.role = QStringLiteral("ManifestEntry");
    entry.name = QStringLiteral("艙單資料查詢");
    entry.result = PageReport::Result::NotSet;
    entry.items = {item(kLink, ItemReport::Result::NotChecked)};
    PageReport query;
    query.name = QStringLiteral("海運進口艙單資料查詢二");
    query.linkTitle = kLink.name;
    query.result = PageReport::Result::NotReached;
    query.error = QStringLiteral("its entry page ManifestEntry 艙單資料查詢 is not set");
    manifest.pages << entry << query;
    report.lookups << status << manifest;
    return report;
}

QStringList lines(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }


} // namespace

Q_DECLARE_METATYPE(Report)

class CheckReportTest : public QObject {
    Q_OBJECT

private slots:
    void displayWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ASCII") << "#declNo" << 7;
        QTest::newRow("ideographs") << "報單號碼" << 8;
        QTest::newRow("full-width parentheses") << "（FOR報關業者）" << 15;
        QTest::newRow("ideographic space") << "\u3000共" << 4;
        QTest::newRow("full-width digits") << "１２" << 4;
        QTest::newRow("half-width katakana") << "ｱｲ" << 2;
        QTest::newRow("hangul") << "한국" << 4;
        QTest::newRow("combining accent") << "e\u0301" << 1;
        QTest::newRow("extension B ideograph") << QString::fromUcs4(U"\U00020000") << 2;
        QTest::newRow("arrow and dot") << "-> ·" << 4;
    }
    void displayWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(pagecheck::displayWidth(text), width);
    }

    // Every column starts at the same terminal column on every line, whatever its CJK text.
    void tableColumnsLineUp()
    {
        const QStringList all = tableText(sampleReport()).split(QLatin1Char('\n'));
        const int header = int(all.indexOf(QRegularExpression(QStringLiteral("LOOKUP .*"))));
        QVERIFY(header >= 0);
        const QList<int> starts = cellStarts(all.at(header));
        QCOMPARE(starts.size(), 5);
        int rows = 0;
        for (int i = header + 1; !all.at(i).isEmpty(); ++i, ++rows) {
            const QList<int> row = cellStarts(all.at(i));
            // A row without a label: its result stands in the RESULT column all the same.
            if (row.size() == 4)
                QCOMPARE(row, (QList<int>{starts[0], starts[1], starts[2], starts[4]}));
            else
                QCOMPARE(row, starts);
        }
        QCOMPARE(rows, 5); // GB301's page and its two items, the manifest's two pages
    }

    void firstProblemOnTheLastLine_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");

        QTest::newRow("all found; not set and not reached change nothing")
            << sampleReport() << 0 << "OK: every checked item was found.";

        Report missing = sampleReport();
        missing.lookups[0].pages[0].items.append(item(kQuery, ItemReport::Result::Missing));
        missing.lookups[0].pages[0].items.append(item(kDeclNo, ItemReport::Result::Missing));
        QTest::newRow("the first missing item")
            << missing << 1 << "FIRST PROBLEM: status · GB301 進口報單通關流程查詢: 查詢 doQuery() missing";

        Report failed = missing;
        PageReport notFound;
        notFound.role = QStringLiteral("GB307");
        notFound.name = QStringLiteral("轉運申請書通關流程查詢");
        notFound.result = PageReport::Result::Failed;
        notFound.address = QStringLiteral("http://x/APGQ/GB307");
        notFound.httpStatus = 404;
        notFound.error = QStringLiteral("HTTP 404");
        failed.lookups[0].pages.prepend(notFound);
        QTest::newRow("a failed page before it")
            << failed << 1
            << "FIRST PROBLEM: status · GB307 轉運申請書通關流程查詢: the page failed: HTTP 404 (http://x/APGQ/GB307)";

        Report sampleFailed = sampleReport();
        sampleFailed.lookups[0].sample = SampleReport{QStringLiteral("AA/14/001/00051"), QStringLiteral("GB301"), false,
                                                      QStringLiteral("the lookup ended before its query"), {}, {}};
        QTest::newRow("a sample that never queried")
            << sampleFailed << 1
            << "FIRST PROBLEM: status · --sample AA/14/001/00051: the lookup ended before its query";

        Report sampleNotRun = sampleReport();
        sampleNotRun.lookups[1].sample =
            SampleReport{QStringLiteral("KHH2401,M0025"), QString(), false, QString(), QStringLiteral("its page is not set"), {}};
        QTest::newRow("a sample whose page is not set") << sampleNotRun << 0 << "OK: every checked item was found.";

        Report sampleFoundNothing = sampleReport();
        sampleFoundNothing.lookups[0].sample =
            SampleReport{QStringLiteral("AA/14/001/00000"), QStringLiteral("GB301"), true, {}, {}, {},
                         QStringLiteral("the query found nothing (the page says 查無資料), so its results were not checked")};
        QTest::newRow("a sample whose query found nothing")
            << sampleFoundNothing << 1
            << "FIRST PROBLEM: status · --sample AA/14/001/00000: the query found nothing (the page says 查無資料), so "
               "its results were not checked; give a value with results";

        Report nothingSet = sampleReport();
        nothingSet.lookups.removeFirst(); // only the manifest, whose entry page is not set
        QTest::newRow("no page with an address")
            << nothingSet << 1
            << "FIRST PROBLEM: nothing to check: no page of the chosen lookups has an address ([Pages] in settings.ini)";
    }
    void firstProblemOnTheLastLine()
    {
        QFETCH(Report, report);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        QCOMPARE(report.exitCode(), exitCode);
        QCOMPARE(lines(tableText(report)).constLast(), lastLine);
        const QJsonObject json = QJsonDocument::fromJson(reportJson(report)).object();
        QCOMPARE(json.value(QStringLiteral("exitCode")).toInt(), exitCode);
        QCOMPARE(json.value(QStringLiteral("ok")).toBool(), exitCode == 0);
        QCOMPARE(json.value(QStringLiteral("problem")).toString(), exitCode ? lastLine.mid(15) : QString());
    }

    void tableSaysWhatItFound()
    {
        Report report = sampleReport();
        ItemReport pager = item(kPager, ItemReport::Result::Found);
        pager.text = QStringLiteral("1 - 50 共 51 筆");
        pager.count = 51;
        pager.foundAfterMs = 1530;
        report.lookups[0].pages[0].items[0].foundAfterMs = 6012; // a form the page brought in late
        report.lookups[0].pages[0].items[1] = pager;
        report.lookups[0].pages[0].items.append(item(kQuery, ItemReport::Result::Missing));
        report.lookups[0].pages[0].finalAddress = QStringLiteral("http://127.0.0.1:8080/APGQ/LoginFree");
        report.lookups[0].sample = SampleReport{QStringLiteral("AA/14/001/00051"), QStringLiteral("GB301"), true, {}, {}, {}, {}};
        const QString table = tableText(report);
        QVERIFY(table.contains(QRegularExpression(QStringLiteral("--sample +AA/14/001/00051 +the lookup's own steps ran "
                                                                 "its query on GB301\n"))));
        QVERIFY(table.contains(QStringLiteral("found: 1 - 50 共 51 筆 (after 1530 ms)\n")));
        QVERIFY(table.contains(QRegularExpression(QStringLiteral("#declNo +報單號碼 +found \\(after 6012 ms\\)\n"))));
        QVERIFY(table.contains(QRegularExpression(QStringLiteral("doQuery\\(\\) +查詢 +MISSING\n"))));
        QVERIFY(table.contains(QStringLiteral("loaded in 85 ms, HTTP ok: http://127.0.0.1:8080/APGQ/GB301 -> "
                                              "http://127.0.0.1:8080/APGQ/LoginFree")));
        QVERIFY(table.contains(QStringLiteral("not set ([Pages] ManifestEntry in settings.ini)")));
        QVERIFY(table.contains(QStringLiteral("not reached: its entry page ManifestEntry 艙單資料查詢 is not set")));
        QVERIFY(table.contains(QStringLiteral("Qt WebEngine names a status code only for an error")));
        QVERIFY(table.startsWith(QStringLiteral("Settings: /etc/tovrin/settings.ini; navigation deadline 60 s")));
    }

    void jsonDocument()
    {
        Report report = sampleReport();
        ItemReport pager = item(kPager, ItemReport::Result::Found);
        pager.text = QStringLiteral("1 - 50 共 51 筆");
        pager.count = 51;
        pager.foundAfterMs = 120;
        report.lookups[0].pages[0].items[1] = pager;
        report.lookups[0].sample =
            SampleReport{QStringLiteral("AA/14/001/00051"), QStringLiteral("GB301 進口報單通關流程查詢"), true, {}, {}, {}};

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(reportJson(report), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = doc.object();
        QCOMPARE(root.value(QStringLiteral("settings")).toString(), QStringLiteral("/etc/tovrin/settings.ini"));
        QCOMPARE(root.value(QStringLiteral("navigationDeadlineMs")).toInt(), 60000);
        const QJsonArray lookups = root.value(QStringLiteral("lookups")).toArray();
        QCOMPARE(lookups.size(), 2);
        const QJsonObject status = lookups.at(0).toObject();
        QCOMPARE(status.value(QStringLiteral("section")).toString(), QStringLiteral("TovrinStatus"));
        QCOMPARE(status.value(QStringLiteral("sample")).toObject().value(QStringLiteral("ran")).toBool(), true);
        const QJsonObject gb301 = status.value(QStringLiteral("pages")).toArray().at(0).toObject();
        QCOMPARE(gb301.value(QStringLiteral("role")).toString(), QStringLiteral("GB301"));
        QCOMPARE(gb301.value(QStringLiteral("result")).toString(), QStringLiteral("loaded"));
        QCOMPARE(gb301.value(QStringLiteral("http")).toString(), QStringLiteral("ok"));
        QVERIFY(gb301.value(QStringLiteral("httpStatus")).isNull());
        QCOMPARE(gb301.value(QStringLiteral("loadMs")).toInt(), 85);
        const QJsonArray items = gb301.value(QStringLiteral("items")).toArray();
        const QJsonObject declNo = items.at(0).toObject();
        QCOMPARE(declNo.value(QStringLiteral("item")).toString(), QStringLiteral("#declNo"));
        QCOMPARE(declNo.value(QStringLiteral("id")).toString(), QStringLiteral("declNo"));
        QCOMPARE(declNo.value(QStringLiteral("label")).toString(), QStringLiteral("報單號碼"));
        QCOMPARE(declNo.value(QStringLiteral("when")).toString(), QStringLiteral("onLoad"));
        QCOMPARE(declNo.value(QStringLiteral("result")).toString(), QStringLiteral("found"));
        const QJsonObject pagerJson = items.at(1).toObject();
        QCOMPARE(pagerJson.value(QStringLiteral("within")).toString(), QStringLiteral("queryResult"));
        QCOMPARE(pagerJson.value(QStringLiteral("pagerFormat")).toString(), QStringLiteral("共 N 筆"));
        QCOMPARE(pagerJson.value(QStringLiteral("when")).toString(), QStringLiteral("afterQuery"));
        QCOMPARE(pagerJson.value(QStringLiteral("text")).toString(), QStringLiteral("1 - 50 共 51 筆"));
        QCOMPARE(pagerJson.value(QStringLiteral("count")).toInt(), 51);
        QCOMPARE(pagerJson.value(QStringLiteral("foundAfterMs")).toInt(), 120);

        const QJsonArray manifestPages = lookups.at(1).toObject().value(QStringLiteral("pages")).toArray();
        const QJsonObject entry = manifestPages.at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("result")).toString(), QStringLiteral("not set"));
        QCOMPARE(entry.value(QStringLiteral("error")).toString(), QStringLiteral("not set ([Pages] ManifestEntry in settings.ini)"));
        const QJsonObject link = entry.value(QStringLiteral("items")).toArray().at(0).toObject();
        QCOMPARE(link.value(QStringLiteral("kind")).toString(), QStringLiteral("link"));
        QCOMPARE(link.value(QStringLiteral("opens")).toString(), QStringLiteral("海運進口艙單資料查詢二"));
        const QJsonObject query = manifestPages.at(1).toObject();
        QVERIFY(query.value(QStringLiteral("role")).isNull());
        QCOMPARE(query.value(QStringLiteral("link")).toString(), kLink.name);
        QCOMPARE(query.value(QStringLiteral("result")).toString(), QStringLiteral("not reached"));
    }
};

QTEST_GUILESS_MAIN(CheckReportTest)
#include "test_check_report.moc"
