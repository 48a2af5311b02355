// The replica pages in a real browser (Qt WebEngine, offscreen): the scripts the dialogs inject
// work on them, and a grid row's innerText delivers its cells separated by tabs; the manifest,
// vessel and company pages give the dialogs' reads the values their samples document.

#include "dialogs/CompanyDialog.h"
#include "dialogs/CompanyRules.h"
#include "tests/support/ReplicaProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

const QString kPager = QStringLiteral(
    "document.getElementById('queryResult').querySelector('span[class=\"k-pager-info k-label\"]').innerText;");
const QString kNext = QStringLiteral("document.querySelector('[title=\"下一頁\"]').click()");

QString rowScript(int j)
{
    return QStringLiteral("document.getElementById('queryResult').querySelector('tbody[role=\"rowgroup\"]').rows[%1]"
                          ".innerText;")
        .arg(j);
}

// A page whose message boxes (alert, confirm, prompt, and the question before leaving) a test
// answers, as a user would; it keeps what they said.
class DialogPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    QStringList boxes; // "kind: text"
    bool confirmAnswer = true;
    QString promptAnswer;

protected:
    void javaScriptAlert(const QUrl &, const QString &text) override { boxes << QStringLiteral("alert: ") + text; }
    bool javaScriptConfirm(const QUrl &, const QString &text) override
    {
        boxes << QStringLiteral("confirm: ") + text;
        return confirmAnswer;
    }
    bool javaScriptPrompt(const QUrl &, const QString &text, const QString &, QString *result) override
    {
        boxes << QStringLiteral("prompt: ") + text;
        *result = promptAnswer;
        return true;
    }
};

} // namespace

class TestReplicaPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void gb319QueryShowsFlowAndRawValues();
    void gb319UnknownNumbers();
    void gb301HarvestAcrossPageTurn();
    void gb307BigResult();
    void gb309SoVariant();
    void gb321RowsAndStatusCells();
    void unknownDeclarationGivesZeroPager();
    void turnDelaySlowsThePageTurn();
    void emptyFieldGivesNoGrid();
    void manifestEntryLinkNavigates();
    void manifestHarvestAsDocumented_data();
    void manifestHarvestAsDocumented();
    void manifestTrapsAndUnknown();
    void containerTurnDelayAndFail();
    void vesselResults_data();
    void vesselResults();
    void vesselOpensWithAnEarlierCall_data();
    void vesselOpensWithAnEarlierCall();
    void manifestOpensWithAnEarlierManifest();
    void manifestQueryNarrowedByBills();
    void companyFormAndPopup_data();
    void companyFormAndPopup();
    void companyPictureCodeAndLateValues();
    void queryThatLoadsAPage_data();
    void queryThatLoadsAPage();
    void pagesWorkWithoutEval();
    void companyPopupLayout();
    void companyExtraRowAboveTheValues();
    void companyRowShapesTakeTheLateValues();
    void companyPopUpTimings_data();
    void companyPopUpTimings();
    void companyVariantsReadByTheRules_data();
    void companyVariantsReadByTheRules();
    void kendoGridRedrawsInPlace();
    void statusHeadersAndColumns_data();
    void statusHeadersAndColumns();
    void statusPagerNumbers_data();
    void statusPagerNumbers();
    void overlayFlickersOrStays();
    void statusMenuBringsTheFormLate_data();
    void statusMenuBringsTheFormLate();
    void messageBoxes_data();
    void messageBoxes();
    void beforeUnloadAsksBeforeLeaving();

private:
    bool load(const QString &path);
    // Runs a script and returns JSON.stringify of its value ("null" on an exception), as the
    // dialogs receive results.
    QString json(const QString &expression);
    QVariant eval(const QString &script);
    bool waitFor(const QString &condition, int timeoutMs = 10000);
    // Runs a script that makes the page navigate and waits for the new page to load.
    bool navigateBy(const QString &script);
    // One lookup's entry in /api/lookupSamples ("manifest", "vessel", "company").
    QJsonObject samples(const QString &lookup);
    // The status grid as the status dialog reads it: the pager text, then every page's rows.
    QStringList harvestGrid();
    // A page that answers message boxes, in the view.
    DialogPage *dialogPage();

    std::unique_ptr<ReplicaProcess> m_server;
    std::unique_ptr<QWebEngineView> m_view;
    QJsonObject m_samples;
};

void TestReplicaPages::initTestCase()
{
    m_server = std::make_unique<ReplicaProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
}

void TestReplicaPages::cleanupTestCase()
{
    m_server.reset();
}

void TestReplicaPages::init()
{
    m_view = std::make_unique<QWebEngineView>();
    m_view->resize(1024, 720);
    m_view->show();
}

void TestReplicaPages::cleanup()
{
    m_view.reset();
}

bool TestReplicaPages::load(const QString &path)
{
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(m_view->page(), &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    m_view->load(m_server->url(path));
    loop.exec();
    QObject::disconnect(c);
    return ok;
}

QVariant TestReplicaPages::eval(const QString &script)
{
    QEventLoop loop;
    QVariant result;
    bool done = false;
    m_view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return result;
}

QString TestReplicaPages::json(const QString &expression)
{
    QString expr = expression.trimmed();
    while (expr.endsWith(QLatin1Char(';')))
        expr.chop(1);
    const QString script = QStringLiteral("(function(){try{var v=(%1);return v===undefined?'null':JSON.stringify(v);}"
                                          "catch(e){return 'null';}})()")
                               .arg(expr);
    const QVariant v = eval(script);
    return v.isValid() ? v.toString() : QStringLiteral("null");
}

bool TestReplicaPages::waitFor(const QString &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (eval(QStringLiteral("!!(%1)").arg(condition)).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestReplicaPages::gb319QueryShowsFlowAndRawValues()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB319")));
    eval(QStringLiteral("document.getElementById('mawb').value='297-12345675';"));
    eval(QStringLiteral("document.getElementById('hawb').value='TPE12345678';"));
    eval(QStringLiteral("doQuery();"));
    QCOMPARE(json(QStringLiteral("document.getElementById('queried-mawb').textContent")),
             QStringLiteral("\"297-12345675\""));
    QCOMPARE(json(QStringLiteral("document.getElementById('queried-hawb').textContent")),
             QStringLiteral("\"TPE12345678\""));
    QCOMPARE(eval(QStringLiteral("document.querySelectorAll('#flowTable tbody tr').length")).toInt(), 7);
    QVERIFY(eval(QStringLiteral("document.getElementById('flowTable').innerText")).toString().contains(QStringLiteral("放行")));
    QCOMPARE(eval(QStringLiteral("document.getElementById('queryState').getAttribute('data-query-count')")).toString(),
             QStringLiteral("1"));

    // Hostile values stay text; the raw assignment (line break included) is in the field log.
    eval(QStringLiteral("document.getElementById('mawb').value='<b id=\"x\">a</b>\\'\\\\\\n';"));
    eval(QStringLiteral("doQuery();"));
    QCOMPARE(eval(QStringLiteral("document.getElementById('x') === null")).toBool(), true);
    QCOMPARE(eval(QStringLiteral("document.getElementById('queried-mawb').textContent")).toString(),
             QStringLiteral("<b id=\"x\">a</b>'\\"));
    QCOMPARE(eval(QStringLiteral("window.replicaFieldLog[2].value")).toString(),
             QStringLiteral("<b id=\"x\">a</b>'\\\n"));
    QCOMPARE(eval(QStringLiteral("window.replicaQueries.length")).toInt(), 2);
}

void TestReplicaPages::gb319UnknownNumbers()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB319")));
    eval(QStringLiteral("document.getElementById('mawb').value='';document.getElementById('hawb').value='';doQuery();"));
    QVERIFY(eval(QStringLiteral("document.getElementById('noData').textContent")).toString().contains(QStringLiteral("查無資料")));
    QCOMPARE(eval(QStringLiteral("document.getElementById('queried-mawb').textContent")).toString(), QString());
}

void TestReplicaPages::gb301HarvestAcrossPageTurn()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB301")));
    eval(QStringLiteral("document.getElementById('declNo').value='AA/14/001/00051';"));
    eval(QStringLiteral("document.getElementById('GB301_SEARCH').click()"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 51 筆\""));
    const QString row0 = json(rowScript(0));
    QVERIFY2(row0.startsWith(QStringLiteral("\"1\\t")), qPrintable(row0));
    QCOMPARE(row0.count(QStringLiteral("\\t")), 3);
    QVERIFY(row0.contains(QStringLiteral("\\t報單收單\\t")));
    QCOMPARE(json(rowScript(50)), QStringLiteral("null"));
    QVERIFY(json(rowScript(49)).startsWith(QStringLiteral("\"50\\t")));

    QCOMPARE(json(kNext), QStringLiteral("null"));
    QVERIFY(waitFor(QStringLiteral("document.querySelector('.k-grid').getAttribute('data-page')==='2'")));
    QCOMPARE(json(kPager), QStringLiteral("\"51 - 51 共 51 筆\""));
    const QString last = json(rowScript(0));
    QVERIFY2(last.startsWith(QStringLiteral("\"51\\t")) && last.contains(QStringLiteral("\\tRL 放行\\t")),
             qPrintable(last));
    QCOMPARE(json(rowScript(1)), QStringLiteral("null"));
    // On the last page the next-page control does nothing.
    json(kNext);
    QTest::qWait(300);
    QCOMPARE(eval(QStringLiteral("document.querySelector('.k-grid').getAttribute('data-page')")).toString(),
             QStringLiteral("2"));
    // The click did not navigate (no "#" added to the address).
    QCOMPARE(m_view->url().fragment(), QString());
}

void TestReplicaPages::gb307BigResult()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB307")));
    eval(QStringLiteral("document.getElementById('tsApplType').value='T1';"));
    eval(QStringLiteral("document.getElementById('imDeclNo').value='AA/14/001/01000';"));
    eval(QStringLiteral("doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 1000 筆\""));
    QCOMPARE(eval(QStringLiteral("document.getElementById('queried-tsApplType').textContent")).toString(),
             QStringLiteral("T1"));
    for (int p = 2; p <= 20; ++p) {
        json(kNext);
        QVERIFY(waitFor(QStringLiteral("document.querySelector('.k-grid').getAttribute('data-page')==='%1'").arg(p)));
    }
    QVERIFY(json(rowScript(49)).contains(QStringLiteral("\\tRL 放行\\t")));
    QCOMPARE(json(kPager), QStringLiteral("\"951 - 1000 共 1000 筆\""));
}

void TestReplicaPages::gb309SoVariant()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB309")));
    eval(QStringLiteral("document.getElementById('inlineRadio4').checked=true;"));
    eval(QStringLiteral("document.getElementById('qvslRegNo').value='KHH1234';"));
    eval(QStringLiteral("document.getElementById('qsoNo').value='SO0051';"));
    eval(QStringLiteral("doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 51 筆\""));
    QCOMPARE(json(QStringLiteral("window.replicaFieldLog.map(function(e){return e.id+'.'+e.prop;})")),
             QStringLiteral("[\"inlineRadio4.checked\",\"qvslRegNo.value\",\"qsoNo.value\"]"));

    // The declaration-number variant again.
    eval(QStringLiteral("document.getElementById('inlineRadio3').checked=true;"
                        "document.getElementById('qdeclNo').value='AA/14/002/00005';doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 5 共 5 筆\""));
}

void TestReplicaPages::gb321RowsAndStatusCells()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB321")));
    eval(QStringLiteral("document.getElementById('transType').value='A';"));
    eval(QStringLiteral("document.getElementById('MAWB').value='160-10000002';"));
    eval(QStringLiteral("document.getElementById('HAWB').value='';"));
    eval(QStringLiteral("doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 3 共 3 筆\""));
    // The method row's remark is empty: its tab stays, the row ends in "\t".
    const QString method = json(rowScript(1));
    QVERIFY2(method.endsWith(QStringLiteral("\\t通關方式\\t\"")), qPrintable(method));
    QCOMPARE(method.count(QStringLiteral("\\t")), 3);

    eval(QStringLiteral("document.getElementById('MAWB').value='160-10000001';doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'"
                                   "&&document.querySelector('.k-grid').getAttribute('data-total')==='6'")));
    QVERIFY(json(rowScript(2)).endsWith(QStringLiteral("\\t通關方式\\t: C2\"")));
    QCOMPARE(eval(QStringLiteral("document.getElementById('queried-transType').textContent")).toString(),
             QStringLiteral("A"));
}

void TestReplicaPages::unknownDeclarationGivesZeroPager()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB301")));
    eval(QStringLiteral("document.getElementById('declNo').value='ZZ/99/999/99999';"
                        "document.getElementById('GB301_SEARCH').click()"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), QStringLiteral("\"0 - 0 共 0 筆\""));
    QCOMPARE(json(rowScript(0)), QStringLiteral("null"));
}

void TestReplicaPages::turnDelaySlowsThePageTurn()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB301?turnDelay=1500")));
    eval(QStringLiteral("document.getElementById('declNo').value='AA/14/001/00100';"
                        "document.getElementById('GB301_SEARCH').click()"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'"), 5000));
    json(kNext);
    QTest::qWait(600);
    // Still the first page's rows.
    QVERIFY(json(rowScript(0)).startsWith(QStringLiteral("\"1\\t")));
    QVERIFY(waitFor(QStringLiteral("document.querySelector('.k-grid').getAttribute('data-page')==='2'"), 5000));
    QVERIFY(json(rowScript(0)).startsWith(QStringLiteral("\"51\\t")));
}

void TestReplicaPages::emptyFieldGivesNoGrid()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB309")));
    eval(QStringLiteral("doQuery();"));
    QCOMPARE(json(kPager), QStringLiteral("null"));
    QVERIFY(eval(QStringLiteral("document.getElementById('queryMessage').textContent")).toString().contains(QStringLiteral("請輸入")));
}

// ---- manifest, vessel and company pages -----------------------------------------------------

namespace {

const QString kManifestLink = QStringLiteral(
    "document.querySelector('[title=\"海運進口艙單資料查詢二（FOR報關業者、倉儲業）\"]').click()");

// The manifest dialog's harvest reads, in its order, with the exchange key each result goes to.
const QList<QPair<QString, QString>> kManifestReads = {
    {QStringLiteral("EY88_16006"), QStringLiteral("document.querySelector('td[id=\"mawb\"]').innerText;")},
    {QStringLiteral("16008"), QStringLiteral("document.querySelector('td[id=\"hawb\"]').innerText;")},
    {QStringLiteral("EY37_16028"), QStringLiteral("document.getElementById('importDate').innerText;")},
    {QStringLiteral("EY95_16060"), QStringLiteral("document.getElementById('vslSign').innerText;")},
    {QStringLiteral("EZ04_16066"), QStringLiteral("document.getElementById('packUnit').innerText;")},
    {QStringLiteral("16082"), QStringLiteral("document.getElementById('packDesc').innerText;")},
    {QStringLiteral("16054"), QStringLiteral("document.getElementById('shipName').innerText;")},
    {QStringLiteral("16056"), QStringLiteral("document.getElementById('voyagNo').innerText;")},
    {QStringLiteral("16055"), QStringLiteral("document.getElementById('imoNo').innerText;")},
    {QStringLiteral("16030"), QStringLiteral("document.getElementById('mawbStorWareCd').innerText;")},
    {QStringLiteral("RegCode"), QStringLiteral("document.getElementById('queryResult1').querySelector(\"#vslRegNo\").innerText;")},
    {QStringLiteral("Manifest"), QStringLiteral("document.getElementById('queryResult1').querySelector(\"#mftNo\").innerText;")},
};
const QString kContainerPager = QStringLiteral("document.getElementById('container_grid_pager_right').innerText;");
const QString kContainerNext = QStringLiteral("document.getElementById('next_container_grid_pager').click();");
const QString kGridPage = QStringLiteral("document.getElementById('container_grid').getAttribute('data-page')");

QString containerRow(int j)
{
    return QStringLiteral("document.getElementById('container_grid').querySelector('tr[id=\"%1\"]').innerText").arg(j);
}

// A script result as the dialogs take it: the JSON text less its first and last character.
QString unquote(const QString &json)
{
    return json.size() >= 2 ? json.mid(1, json.size() - 2) : QString();
}

QString jsLiteral(const QString &s)
{
    QString out = QStringLiteral("'");
    for (QChar c : s) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('\'');
}

QJsonObject findSample(const QJsonArray &samples, const QString &key, const QString &value)
{
    for (const auto &v : samples)
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    return QJsonObject();
}

} // namespace

bool TestReplicaPages::navigateBy(const QString &script)
{
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(m_view->page(), &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    eval(script);
    loop.exec();
    QObject::disconnect(c);
    return ok;
}

QJsonObject TestReplicaPages::samples(const QString &lookup)
{
    if (m_samples.isEmpty()) {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(m_server->url(QStringLiteral("/api/lookupSamples"))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        m_samples = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
    }
    return m_samples.value(lookup).toObject();
}

void TestReplicaPages::manifestEntryLinkNavigates()
{
    QVERIFY(load(QStringLiteral("/DBQ/manifest?turnDelay=800&queryDelay=100")));
    QCOMPARE(json(QStringLiteral("document.querySelectorAll('[title=\"海運進口艙單資料查詢二（FOR報關業者、倉儲業）\"]').length")),
             QStringLiteral("1"));
    QVERIFY(navigateBy(kManifestLink));
    QCOMPARE(m_view->url().path(), QStringLiteral("/DBQ/manifest/import2"));
    const QUrlQuery q(m_view->url());
    QCOMPARE(q.queryItemValue(QStringLiteral("turnDelay")), QStringLiteral("800"));
    QCOMPARE(q.queryItemValue(QStringLiteral("queryDelay")), QStringLiteral("100"));
    QVERIFY(!eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo') === null")).toBool());
}

void TestReplicaPages::manifestHarvestAsDocumented_data()
{
    QTest::addColumn<QString>("vslRegNo"); // as typed
    QTest::addColumn<QString>("mftNo");
    QTest::addColumn<QString>("sample"); // its mftNo
    for (const char *m : {"M0000", "M0001", "M0010", "M0011", "M0025", "M1000"})
        QTest::newRow(m) << QStringLiteral("KHH2401") << QString::fromLatin1(m) << QString::fromLatin1(m);
    QTest::newRow("typed-otherwise") << QStringLiteral("txg2403") << QStringLiteral("m0004") << QStringLiteral("M0004");
}

// The dialog's own scripts fill, query and harvest: the thirteen reads, the container rows page
// by page with the running numbers checked, and the result is what the samples document.
void TestReplicaPages::manifestHarvestAsDocumented()
{
    QFETCH(QString, vslRegNo);
    QFETCH(QString, mftNo);
    QFETCH(QString, sample);
    const QJsonObject s = findSample(samples(QStringLiteral("manifest")).value(QStringLiteral("samples")).toArray(),
                                     QStringLiteral("mftNo"), sample);
    const QJsonObject expected = s.value(QStringLiteral("expected")).toObject();
    QVERIFY(!expected.isEmpty());

    QVERIFY(load(QStringLiteral("/DBQ/manifest")));
    QVERIFY(navigateBy(kManifestLink));
    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value=%1;").arg(jsLiteral(vslRegNo)));
    eval(QStringLiteral("document.querySelector('input[name=\"tab1.mftNo\"]').value=%1;").arg(jsLiteral(mftNo)));
    eval(QStringLiteral("doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));

    for (const auto &read : kManifestReads)
        QCOMPARE(unquote(json(read.second)), expected.value(read.first).toString());
    const QString pager = unquote(json(kContainerPager));
    QCOMPARE(pager, s.value(QStringLiteral("pagerText")).toString());
    const int a = pager.indexOf(QStringLiteral("共")), b = pager.indexOf(QStringLiteral("條"));
    const int n = pager.mid(a + 1, b - a - 1).trimmed().toInt();
    QCOMPARE(n, s.value(QStringLiteral("containers")).toInt());

    QStringList kept;
    for (int page = 0; page <= n / 10; ++page) {
        const int rows = page < n / 10 ? 10 : n % 10;
        QStringList reads;
        for (int j = 1; j <= rows; ++j)
            reads << containerRow(j);
        if (rows) {
            const QJsonArray texts = QJsonDocument::fromJson(
                json(QStringLiteral("[%1].map(function(v){return JSON.stringify(v);})").arg(reads.join(QLatin1Char(','))))
                    .toUtf8()).array();
            QCOMPARE(texts.size(), rows);
            for (const auto &t : texts) {
                const QString item = unquote(t.toString());
                const QString prefix = QString::number(kept.size() + 1) + QStringLiteral("\\t");
                QVERIFY2(item.startsWith(prefix), qPrintable(item));
                kept << item.mid(prefix.size());
            }
        }
        if (page < n / 10 && (page + 1 < n / 10 || n % 10)) {
            QCOMPARE(json(kContainerNext), QStringLiteral("null"));
            QVERIFY(waitFor(kGridPage + QStringLiteral("==='%1'").arg(page + 2)));
        }
    }
    QCOMPARE(kept.size(), n);
    QCOMPARE(kept.join(QStringLiteral("||")), expected.value(QStringLiteral("Container")).toString());
    // On the last page the next-page control does nothing.
    const QString last = json(kGridPage);
    json(kContainerNext);
    QTest::qWait(200);
    QCOMPARE(json(kGridPage), last);
}

void TestReplicaPages::manifestTrapsAndUnknown()
{
    QVERIFY(load(QStringLiteral("/DBQ/manifest/import2")));
    const QString shownBefore = json(QStringLiteral("document.getElementById('vslRegNo').innerText"));
    // Only the first field of that name is the query's.
    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KEL2402';"
                        "document.querySelectorAll('input[name=\"tab1.mftNo\"]')[1].value='M0003';doQuery1();"));
    QVERIFY(eval(QStringLiteral("document.getElementById('queryMessage').textContent")).toString().contains(QStringLiteral("請輸入")));
    eval(QStringLiteral("document.querySelector('input[name=\"tab1.mftNo\"]').value='M0003';doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));
    // No house bill cell: the dialog's read finds nothing, though an element of that id exists.
    QCOMPARE(json(kManifestReads.at(1).second), QStringLiteral("null"));
    QCOMPARE(json(QStringLiteral("document.getElementById('hawb').tagName")), QStringLiteral("\"INPUT\""));
    QCOMPARE(json(QStringLiteral("document.getElementById('queryResult1').querySelector('#vslRegNo').innerText")),
             QStringLiteral("\"KEL2402\""));
    // The earlier element of the same id still shows another number.
    QCOMPARE(json(QStringLiteral("document.getElementById('vslRegNo').innerText")), shownBefore);
    QVERIFY(shownBefore != QStringLiteral("\"KEL2402\""));
    QCOMPARE(unquote(json(kContainerPager)), QStringLiteral("1 - 3 共 3 條"));

    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                        "document.querySelector('input[name=\"tab1.mftNo\"]').value='M9999';doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='empty'")));
    QCOMPARE(json(QStringLiteral("document.getElementById('queryResult1').innerText")), QStringLiteral("\"查無資料\""));
    for (const auto &read : kManifestReads)
        QCOMPARE(json(read.second), QStringLiteral("null"));
    QCOMPARE(json(kContainerPager), QStringLiteral("null"));
}

void TestReplicaPages::containerTurnDelayAndFail()
{
    QVERIFY(load(QStringLiteral("/DBQ/manifest/import2?turnDelay=1500")));
    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                        "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0025';doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));
    json(kContainerNext);
    QTest::qWait(500);
    // Until the rows arrive the grid shows the earlier page's.
    QVERIFY(json(containerRow(1)).startsWith(QStringLiteral("\"1\\t")));
    QCOMPARE(unquote(json(kContainerPager)), QStringLiteral("1 - 10 共 25 條"));
    QVERIFY(waitFor(kGridPage + QStringLiteral("==='2'"), 5000));
    QVERIFY(json(containerRow(1)).startsWith(QStringLiteral("\"11\\t")));
    QCOMPARE(unquote(json(kContainerPager)), QStringLiteral("11 - 20 共 25 條"));

    QVERIFY(load(QStringLiteral("/DBQ/manifest/import2?turnFail=503")));
    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                        "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0011';doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));
    json(kContainerNext);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('containerBox').getAttribute('data-state')==='error'")));
    QVERIFY(json(containerRow(10)).startsWith(QStringLiteral("\"10\\t")));
    QCOMPARE(json(kGridPage), QStringLiteral("\"1\""));
}

void TestReplicaPages::vesselResults_data()
{
    QTest::addColumn<bool>("byShip");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shipName");
    QTest::addColumn<QString>("voyage");
    for (const char *c : {"KHH2401", "TPE2402", "KEL2403", "MZG2404", "TXG2405", "XXX0000"})
        QTest::newRow(c) << false << QString::fromLatin1(c) << QString() << QString();
    QTest::newRow("ship-EVER-ACE") << true << QString() << QStringLiteral("ever ace") << QStringLiteral("0124E");
    QTest::newRow("ship-CJK") << true << QString() << QStringLiteral("立榮\"海峽\"輪 UNI STRAIT") << QStringLiteral("2406N");
    // Found by another name: the page shows the ship's own.
    QTest::newRow("ship-CJK-other-name") << true << QString() << QStringLiteral("立榮海峽") << QStringLiteral("2406N");
    QTest::newRow("ship-unknown") << true << QString() << QStringLiteral("EVER ACE") << QStringLiteral("9999");
}

// By code the results have plain ids; by ship name they have ids prefixed "p", and the plain
// ids show an earlier call. Every value reads back as the samples document.
void TestReplicaPages::vesselResults()
{
    QFETCH(bool, byShip);
    QFETCH(QString, code);
    QFETCH(QString, shipName);
    QFETCH(QString, voyage);
    const QJsonArray all = samples(QStringLiteral("vessel")).value(QStringLiteral("samples")).toArray();
    QJsonObject s = byShip ? findSample(all, QStringLiteral("shipName"), shipName.toUpper())
                           : findSample(all, QStringLiteral("regKey"), code);
    bool otherName = false;
    for (const auto &v : all) {
        if (byShip && s.isEmpty() && v.toObject().value(QStringLiteral("otherShipNames")).toArray().contains(shipName)) {
            s = v.toObject();
            otherName = true;
        }
    }
    const bool known = !s.isEmpty() && (!byShip || s.value(QStringLiteral("voyageFlightNo")).toString() == voyage);

    QVERIFY(load(QStringLiteral("/DBQ/vesselRegister")));
    QCOMPARE(eval(QStringLiteral("document.getElementById('inlineRadio1').checked")).toBool(), true);
    if (byShip) {
        eval(QStringLiteral("document.getElementById('inlineRadio2').checked=true;"));
        eval(QStringLiteral("document.getElementById('qshipName').value=%1;").arg(jsLiteral(shipName)));
        eval(QStringLiteral("document.getElementById('qvoyageFlightNo').value=%1;").arg(jsLiteral(voyage)));
    } else {
        eval(QStringLiteral("document.getElementById('qvslRegNo').value=%1;").arg(jsLiteral(code)));
    }
    eval(QStringLiteral("doQuery();"));
    QVERIFY(waitFor(QStringLiteral("/ready|empty/.test(document.getElementById('queryResult').getAttribute('data-state'))")));
    const QString prefix = byShip ? QStringLiteral("p") : QString();
    auto read = [&](const QString &p, const QString &id) {
        return json(QStringLiteral("document.getElementById('%1%2').innerText;").arg(p, id));
    };
    if (!known) {
        QCOMPARE(json(QStringLiteral("document.getElementById('queryResult').innerText")), QStringLiteral("\"查無資料\""));
        QCOMPARE(read(QString(), QStringLiteral("transTypeCd")), QStringLiteral("null"));
        QCOMPARE(read(QStringLiteral("p"), QStringLiteral("transTypeCd")), QStringLiteral("null"));
        return;
    }
    for (const auto &f : s.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject field = f.toObject();
        QCOMPARE(unquote(read(prefix, field.value(QStringLiteral("id")).toString())),
                 field.value(QStringLiteral("readBack")).toString());
    }
    if (byShip) {
        for (const auto &f : s.value(QStringLiteral("staleAfterShipSearch")).toArray()) {
            const QJsonObject field = f.toObject();
            QCOMPARE(unquote(read(QString(), field.value(QStringLiteral("id")).toString())),
                     field.value(QStringLiteral("readBack")).toString());
        }
        QVERIFY(read(QString(), QStringLiteral("vslRegNo")) != read(prefix, QStringLiteral("vslRegNo")));
    } else {
        QCOMPARE(read(QStringLiteral("p"), QStringLiteral("transTypeCd")), QStringLiteral("null"));
    }
    // The dialog's write-back, taken from the page as it does.
    const QJsonValue expected = s.value(QStringLiteral("expected"));
    const QString trans = unquote(read(prefix, QStringLiteral("transTypeCd")));
    // Nothing to write where the transport is neither sea nor air, or the page shows another code.
    if (!byShip)
        QCOMPARE(expected.isNull(), (trans != QStringLiteral("海") && trans != QStringLiteral("空"))
                                        || unquote(read(QString(), QStringLiteral("vslRegNo"))) != code);
    // Asked by another name, the page shows the ship's own name: not the asked one.
    if (otherName)
        QVERIFY(unquote(read(prefix, QStringLiteral("shipName"))).remove(QStringLiteral("\\t")).remove(QLatin1Char(' '))
                != shipName);
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("VesselNo"), QStringLiteral("shipCoCd")},   {QStringLiteral("VesselName"), QStringLiteral("shipName")},
        {QStringLiteral("ExVoyageNo"), QStringLiteral("voyageNo")}, {QStringLiteral("VoyageNo"), QStringLiteral("voyageFlightNo")},
        {QStringLiteral("VCode"), QStringLiteral("vslSign")},       {QStringLiteral("StockCode"), QStringLiteral("wharfCd")},
        {QStringLiteral("IMONo"), QStringLiteral("imoNo")},         {QStringLiteral("RegCode"), QStringLiteral("vslRegNo")}};
    for (const auto &k : keys)
        if (!expected.isNull())
            QCOMPARE(unquote(read(prefix, k.second)), expected.toObject().value(k.first).toString());
}

void TestReplicaPages::vesselOpensWithAnEarlierCall_data()
{
    QTest::addColumn<QString>("prior");   // page parameters
    QTest::addColumn<QString>("prefix");  // of the block that shows the earlier call's result
    QTest::addColumn<QString>("shown");   // its vslRegNo
    QTest::addColumn<QString>("plain");   // what the plain vslRegNo shows ("" where that is the result)
    QTest::newRow("by code") << "prior=tpe2402" << "" << "TPE2402" << "";
    QTest::newRow("by ship name") << "priorShip=EVER%20ACE&priorVoyage=0124E" << "p" << "KHH2401" << "KHH2318";
}

// prior / priorShip: before any query the panels show an earlier query's result, the form is
// empty and the page counts no query of its own. With queryStart the panels keep it after the
// query has been asked for, until the query starts; then the asked call shows.
void TestReplicaPages::vesselOpensWithAnEarlierCall()
{
    QFETCH(QString, prior);
    QFETCH(QString, prefix);
    QFETCH(QString, shown);
    QFETCH(QString, plain);
    auto read = [&](const QString &p, const QString &id) {
        return unquote(json(QStringLiteral("document.getElementById('%1%2').innerText;").arg(p, id)));
    };
    QVERIFY(load(QStringLiteral("/DBQ/vesselRegister?queryStart=1500&") + prior));
    QCOMPARE(json(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')")), QStringLiteral("\"ready\""));
    QCOMPARE(read(prefix, QStringLiteral("vslRegNo")), shown);
    QVERIFY(!read(prefix, QStringLiteral("transTypeCd")).isEmpty());
    if (!plain.isEmpty())
        QCOMPARE(read(QString(), QStringLiteral("vslRegNo")), plain);
    for (const char *field : {"qvslRegNo", "qshipName", "qvoyageFlightNo"})
        QCOMPARE(json(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(field))), QStringLiteral("\"\""));
    QCOMPARE(json(QStringLiteral("document.getElementById('inlineRadio1').checked")), QStringLiteral("true"));
    QCOMPARE(json(QStringLiteral("document.getElementById('queryState').getAttribute('data-query-count')")), QStringLiteral("\"0\""));

    eval(QStringLiteral("document.getElementById('qvslRegNo').value='TXG2405';doQuery();"));
    QTest::qWait(300);
    QCOMPARE(read(prefix, QStringLiteral("vslRegNo")), shown);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('vslRegNo') && "
                                   "document.getElementById('vslRegNo').innerText==='TXG2405'"), 5000));
    QCOMPARE(json(QStringLiteral("document.getElementById('pvslRegNo')")), QStringLiteral("null"));
    QCOMPARE(read(QString(), QStringLiteral("transTypeCd")), QStringLiteral("海"));
}

// prior=V,M: the query page opens holding an earlier manifest's result, its container grid
// working; the entry page passes it on. A query (with queryStart) leaves it until it starts.
void TestReplicaPages::manifestOpensWithAnEarlierManifest()
{
    QVERIFY(load(QStringLiteral("/DBQ/manifest?prior=KHH2401,M0011&queryStart=1500")));
    QVERIFY(navigateBy(kManifestLink));
    QCOMPARE(m_view->url().path(), QStringLiteral("/DBQ/manifest/import2"));
    QCOMPARE(json(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')")), QStringLiteral("\"ready\""));
    QCOMPARE(unquote(json(kManifestReads.at(10).second)), QStringLiteral("KHH2401"));
    QCOMPARE(unquote(json(kManifestReads.at(11).second)), QStringLiteral("M0011"));
    QCOMPARE(unquote(json(kManifestReads.at(0).second)), QStringLiteral("EGLV140400011"));
    QCOMPARE(unquote(json(kContainerPager)), QStringLiteral("1 - 10 共 11 條"));
    for (const char *field : {"myform1_tab1_vslRegNo", "myform1_tab1_mftNo", "myform1_tab1_mawb", "myform1_tab1_hawb"})
        QCOMPARE(json(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(field))), QStringLiteral("\"\""));
    QCOMPARE(json(QStringLiteral("window.replicaQueries.length")), QStringLiteral("0"));
    // The earlier manifest's grid turns its pages.
    json(kContainerNext);
    QVERIFY(waitFor(kGridPage + QStringLiteral("==='2'")));
    QVERIFY(json(containerRow(1)).startsWith(QStringLiteral("\"11\\t")));

    // An empty form queries nothing: the earlier result stays.
    eval(QStringLiteral("doQuery1();"));
    QVERIFY(eval(QStringLiteral("document.getElementById('queryMessage').textContent")).toString().contains(QStringLiteral("請輸入")));
    QCOMPARE(unquote(json(kManifestReads.at(11).second)), QStringLiteral("M0011"));

    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                        "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0025';doQuery1();"));
    QTest::qWait(300);
    QCOMPARE(unquote(json(kManifestReads.at(11).second)), QStringLiteral("M0011"));
    QCOMPARE(unquote(json(kManifestReads.at(0).second)), QStringLiteral("EGLV140400011"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready' && "
                                   "document.getElementById('queryResult1').querySelector('#mftNo').innerText==='M0025'"),
                    5000));
    QCOMPARE(unquote(json(kManifestReads.at(0).second)), QStringLiteral("EGLV140400025"));
    QCOMPARE(unquote(json(kContainerPager)), QStringLiteral("1 - 10 共 25 條"));
}

// The query's optional bill numbers (tab1.mawb, tab1.hawb, as the live form posts them) narrow
// it: a manifest without that bill is not found. The query records them where given.
void TestReplicaPages::manifestQueryNarrowedByBills()
{
    QVERIFY(load(QStringLiteral("/DBQ/manifest/import2")));
    QCOMPARE(json(QStringLiteral("document.querySelector('input[name=\"tab1.mawb\"]').id")), QStringLiteral("\"myform1_tab1_mawb\""));
    QCOMPARE(json(QStringLiteral("document.querySelector('input[name=\"tab1.hawb\"]').id")), QStringLiteral("\"myform1_tab1_hawb\""));
    const QString query = QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                                         "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0010';"
                                         "document.getElementById('myform1_tab1_mawb').value=%1;"
                                         "document.getElementById('myform1_tab1_hawb').value=%2;doQuery1();");
    eval(query.arg(jsLiteral(QStringLiteral("EGLV140400025")), jsLiteral(QString())));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='empty'")));
    QCOMPARE(json(QStringLiteral("document.getElementById('queried-mawb').textContent")), QStringLiteral("\"EGLV140400025\""));
    QCOMPARE(json(QStringLiteral("document.getElementById('queried-hawb')")), QStringLiteral("null"));
    eval(query.arg(jsLiteral(QStringLiteral("eglv140400010")), jsLiteral(QStringLiteral("KHHB0010"))));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));
    QCOMPARE(unquote(json(kManifestReads.at(0).second)), QStringLiteral("EGLV140400010"));
    QCOMPARE(json(QStringLiteral("window.replicaQueries[1]")),
             QStringLiteral("{\"vslRegNo\":\"KHH2401\",\"mftNo\":\"M0010\",\"mawb\":\"eglv140400010\",\"hawb\":\"KHHB0010\"}"));
    QCOMPARE(json(QStringLiteral("window.replicaFieldLog.map(function(e){return e.id;}).filter(function(id){"
                                 "return id.indexOf('tab1_')>0;}).length")),
             QStringLiteral("8"));
}

void TestReplicaPages::companyFormAndPopup_data()
{
    QTest::addColumn<QString>("banNo");
    QTest::addColumn<QString>("pageQuery"); // parameters of the query page, passed on to the result
    QTest::addColumn<int>("rows");          // -1: no table t1
    QTest::newRow("15-rows") << "90000015" << "" << 15;
    QTest::newRow("11-rows") << "90000011" << "?popDelay=600" << 11;
    QTest::newRow("no-rows") << "90000000" << "" << 0;
    QTest::newRow("line-breaks-noeval") << "90000022" << "?csp=noeval&popDelay=300" << 15;
    QTest::newRow("unknown") << "12345678" << "" << -1;
}

// The page's own button submits by a real navigation; the result table is complete when it
// completes; the basic-data popup leaves the table as it was.
void TestReplicaPages::companyFormAndPopup()
{
    QFETCH(QString, banNo);
    QFETCH(QString, pageQuery);
    QFETCH(int, rows);
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do") + pageQuery));
    eval(QStringLiteral("document.getElementById('q_BanNo').value=%1;").arg(jsLiteral(banNo)));
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    const QUrlQuery q(m_view->url());
    QCOMPARE(q.queryItemValue(QStringLiteral("q_BanNo")), banNo);
    for (const auto &item : QUrlQuery(pageQuery.mid(1)).queryItems())
        QCOMPARE(q.queryItemValue(item.first), item.second);

    const QString count = json(QStringLiteral("document.getElementById('t1').getElementsByTagName('tbody')[0]."
                                              "getElementsByTagName('tr').length;"));
    QCOMPARE(count, rows < 0 ? QStringLiteral("null") : QString::number(rows));
    if (rows < 0) {
        QVERIFY(eval(QStringLiteral("document.getElementById('noData').textContent")).toString().contains(QStringLiteral("查無資料")));
        return;
    }
    auto cells = [&] {
        QStringList out;
        for (int i = 0; i < rows; ++i)
            out << json(QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[%1].cells[1].innerText;").arg(i));
        return out;
    };
    const QStringList before = cells();
    eval(QStringLiteral("window.tableBefore=document.getElementById('t1');"));
    eval(QStringLiteral("kdbase_showPopBasic(%1)").arg(jsLiteral(banNo)));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('popBasic').getAttribute('data-state')==='shown'")));
    QCOMPARE(eval(QStringLiteral("document.getElementById('t1')===window.tableBefore")).toBool(), true);
    QCOMPARE(json(QStringLiteral("document.getElementById('t1').getElementsByTagName('tr').length")),
             QString::number(rows + 1));
    QCOMPARE(cells(), before);

    const QJsonObject s = findSample(samples(QStringLiteral("company")).value(QStringLiteral("samples")).toArray(),
                                     QStringLiteral("banNo"), banNo);
    const QJsonArray documented = s.value(QStringLiteral("rows")).toArray();
    QCOMPARE(documented.size(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(unquote(before.at(i)), documented.at(i).toObject().value(QStringLiteral("readBack")).toString());
    if (rows) {
        const QJsonObject expected = s.value(QStringLiteral("expected")).toObject();
        QCOMPARE(unquote(before.at(3)).trimmed(), expected.value(QStringLiteral("CName")).toString());
        QCOMPARE(rows > 14 ? unquote(before.at(14)).trimmed() : QString(), expected.value(QStringLiteral("EMail")).toString());
    }
}

// The company form as the live one (picCode=1): a wrong code brings the empty form back with a
// new picture; the code the replica says the picture holds gives the result. With lateBasic=1
// the table's values arrive only after kdbase_showPopBasic, and then as documented.
void TestReplicaPages::companyPictureCodeAndLateValues()
{
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do?picCode=1&lateBasic=1&basicDelay=700")));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('realPic').complete&&document.getElementById('realPic').naturalWidth>0")));
    auto fill = [this](const QString &code) {
        eval(QStringLiteral("document.getElementById('q_BanNo').value='90000022';"
                            "document.getElementById('verifyCode').value=%1;").arg(jsLiteral(code)));
    };
    const QString code = m_server->pictureCode();
    fill(code == QLatin1String("1111") ? QStringLiteral("2222") : QStringLiteral("1111"));
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("verifyFailed")), QStringLiteral("1"));
    QCOMPARE(json(QStringLiteral("document.getElementById('t1')")), QStringLiteral("null"));
    QCOMPARE(json(QStringLiteral("document.getElementById('q_BanNo').value")), QStringLiteral("\"\""));
    QVERIFY(eval(QStringLiteral("document.getElementById('queryMessage').textContent")).toString().contains(QStringLiteral("驗證碼錯誤")));

    QVERIFY(waitFor(QStringLiteral("document.getElementById('realPic').complete")));
    fill(m_server->pictureCode());
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    QCOMPARE(m_view->url().path(), QStringLiteral("/fb/web/queryBasicf.do"));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("lateBasic")), QStringLiteral("1"));
    const QString count = QStringLiteral("document.getElementById('t1').getElementsByTagName('tbody')[0].getElementsByTagName('tr').length");
    QCOMPARE(json(count), QStringLiteral("15"));
    auto cell = [this](int i) {
        return json(QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[%1].cells[1].innerText;").arg(i));
    };
    QCOMPARE(cell(0), QStringLiteral("\"\""));
    eval(QStringLiteral("kdbase_showPopBasic('90000022')"));
    QTest::qWait(300);
    QCOMPARE(cell(0), QStringLiteral("\"\"")); // not yet
    QVERIFY(waitFor(QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[0].cells[1].innerText!==''")));
    const QJsonArray documented = findSample(samples(QStringLiteral("company")).value(QStringLiteral("samples")).toArray(),
                                             QStringLiteral("banNo"), QStringLiteral("90000022"))
                                      .value(QStringLiteral("rows"))
                                      .toArray();
    for (int i = 0; i < 15; ++i)
        QCOMPARE(unquote(cell(i)), documented.at(i).toObject().value(QStringLiteral("readBack")).toString());
}

void TestReplicaPages::queryThatLoadsAPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fill");    // the form's fields as a dialog fills them
    QTest::addColumn<QString>("query");   // the page's query as a dialog starts it
    QTest::addColumn<QString>("answered"); // true once the result shows
    QTest::addColumn<QString>("read");    // a read of the result
    QTest::addColumn<QString>("expected");
    QTest::newRow("GB301, 10 rows a page")
        << "/APGQ/GB301?submitQuery=1&rowsPerPage=10" << "document.getElementById('declNo').value='AA/14/001/00025';"
        << "document.getElementById('GB301_SEARCH').click()"
        << "document.getElementById('queryResult').getAttribute('data-state')==='ready'" << kPager
        << "\"1 - 10 共 25 筆\"";
    QTest::newRow("GB309 by vessel and S/O")
        << "/APGQ/GB309?submitQuery=1"
        << "document.getElementById('inlineRadio4').checked=true;document.getElementById('qvslRegNo').value='KHH1234';"
           "document.getElementById('qsoNo').value='SO0051';"
        << "doQuery();" << "document.getElementById('queryResult').getAttribute('data-state')==='ready'" << kPager
        << "\"1 - 50 共 51 筆\"";
    QTest::newRow("manifest, 5 containers a page")
        << "/DBQ/manifest/import2?submitQuery=1&rowsPerPage=5"
        << "document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
           "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0025';"
        << "doQuery1();" << "document.getElementById('queryResult1').getAttribute('data-state')==='ready'"
        << "document.getElementById('container_grid_pager_right').innerText;" << "\"1 - 5 共 25 條\"";
    QTest::newRow("vessel by ship name")
        << "/DBQ/vesselRegister?submitQuery=1"
        << "document.getElementById('inlineRadio2').checked=true;document.getElementById('qshipName').value='EVER ACE';"
           "document.getElementById('qvoyageFlightNo').value='0124E';"
        << "doQuery();" << "document.getElementById('queryResult').getAttribute('data-state')==='ready'"
        << "document.getElementById('pvslRegNo').innerText;" << "\"KHH2401\"";
}

// submitQuery=1: the query loads a new document with the same ids, which shows the result; the
// values are in its fields, and no script assigned them there.
void TestReplicaPages::queryThatLoadsAPage()
{
    QFETCH(QString, page);
    QFETCH(QString, fill);
    QFETCH(QString, query);
    QFETCH(QString, answered);
    QFETCH(QString, read);
    QFETCH(QString, expected);
    QVERIFY(load(page));
    eval(fill);
    eval(QStringLiteral("window.oldDocument=true;"));
    QVERIFY(navigateBy(query));
    QCOMPARE(json(QStringLiteral("window.oldDocument")), QStringLiteral("null"));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("submitted")), QStringLiteral("1"));
    QVERIFY(waitFor(answered));
    QCOMPARE(json(read), expected);
    QCOMPARE(json(QStringLiteral("window.replicaFieldLog.length")), QStringLiteral("0"));
    QCOMPARE(json(QStringLiteral("window.replicaQueries.length")), QStringLiteral("1"));
}

// Under csp=noeval the page may not use eval; the lookup works all the same, and the page it
// leads to is under the same policy.
void TestReplicaPages::pagesWorkWithoutEval()
{
    const QString evalState = QStringLiteral("(function(){try{eval('1');return 'allowed';}catch(e){return 'blocked';}})()");
    QVERIFY(load(QStringLiteral("/DBQ/manifest")));
    QCOMPARE(eval(evalState).toString(), QStringLiteral("allowed"));
    QVERIFY(load(QStringLiteral("/DBQ/manifest?csp=noeval&turnDelay=200")));
    QCOMPARE(eval(evalState).toString(), QStringLiteral("blocked"));
    QVERIFY(navigateBy(kManifestLink));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("csp")), QStringLiteral("noeval"));
    QCOMPARE(eval(evalState).toString(), QStringLiteral("blocked"));
    eval(QStringLiteral("document.getElementById('myform1_tab1_vslRegNo').value='KHH2401';"
                        "document.querySelector('input[name=\"tab1.mftNo\"]').value='M0011';doQuery1();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult1').getAttribute('data-state')==='ready'")));
    json(kContainerNext);
    QVERIFY(waitFor(kGridPage + QStringLiteral("==='2'")));
    QVERIFY(json(containerRow(1)).startsWith(QStringLiteral("\"11\\t")));

    QVERIFY(load(QStringLiteral("/DBQ/vesselRegister?csp=noeval")));
    QCOMPARE(eval(evalState).toString(), QStringLiteral("blocked"));
    eval(QStringLiteral("document.getElementById('qvslRegNo').value='KHH2401';doQuery();"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(QStringLiteral("document.getElementById('transTypeCd').innerText")), QStringLiteral("\"海\""));
}

QStringList TestReplicaPages::harvestGrid()
{
    const QString rows = QStringLiteral("Array.prototype.map.call(document.getElementById('queryResult')"
                                        ".querySelector('tbody[role=\"rowgroup\"]').rows, function (r) { return r.innerText; })");
    QStringList out{json(kPager)};
    for (int page = 2;; ++page) {
        out << json(rows);
        if (eval(QStringLiteral("document.querySelector('[title=\"下一頁\"]').classList.contains('k-state-disabled')")).toBool())
            break;
        json(kNext);
        if (!waitFor(QStringLiteral("document.querySelector('.k-grid').getAttribute('data-page')==='%1'&&"
                                    "document.getElementById('queryResult').getAttribute('data-state')==='ready'")
                         .arg(page))) {
            out << QStringLiteral("page %1 not shown").arg(page);
            break;
        }
    }
    return out;
}

DialogPage *TestReplicaPages::dialogPage()
{
    auto *page = new DialogPage(m_view.get());
    m_view->setPage(page);
    return page;
}

// layout=popup: a wrong picture code brings the form back with a visible div.alert-danger; the
// right one gives "符合查詢結果共 N 筆" and a list without t1; its link shows the modal at once,
// its values later (basicDelay), as documented; "關閉視窗" closes it.
void TestReplicaPages::companyPopupLayout()
{
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do?layout=popup&basicDelay=700&csp=noeval")));
    const QString picture = QStringLiteral("document.getElementById('realPic').complete&&"
                                           "document.getElementById('realPic').naturalWidth>0");
    QVERIFY(waitFor(picture));
    auto fill = [this](const QString &code) {
        eval(QStringLiteral("document.getElementById('q_BanNo').value='90000022';"
                            "document.getElementById('verifyCode').value=%1;").arg(jsLiteral(code)));
    };
    const QString code = m_server->pictureCode();
    fill(code == QLatin1String("1111") ? QStringLiteral("2222") : QStringLiteral("1111"));
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    const QString alert = QStringLiteral("(function(){var a=document.querySelector('div.alert-danger');"
                                         "return a&&a.offsetHeight>0?a.innerText:null;})()");
    QCOMPARE(json(alert), QStringLiteral("\"驗證碼錯誤\""));
    QCOMPARE(json(QStringLiteral("document.getElementById('q_BanNo').value")), QStringLiteral("\"\""));

    QVERIFY(waitFor(picture));
    fill(m_server->pictureCode());
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("layout")), QStringLiteral("popup"));
    QCOMPARE(json(alert), QStringLiteral("null"));
    QVERIFY(eval(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("符合查詢結果共 1 筆")));
    QCOMPARE(json(QStringLiteral("document.getElementById('t1')")), QStringLiteral("null"));
    QCOMPARE(json(QStringLiteral("document.querySelectorAll('#listContainer td.align-middle').length")), QStringLiteral("4"));

    const QString modalShown = QStringLiteral("document.getElementById('kdbase_popBasic').offsetHeight>0");
    QCOMPARE(eval(modalShown).toBool(), false);
    eval(QStringLiteral("document.querySelector('#listContainer a').click()"));
    QVERIFY(waitFor(modalShown));
    auto value = [this](const QString &id) { return json(QStringLiteral("document.querySelector('#%1 span').innerText").arg(id)); };
    QCOMPARE(value(QStringLiteral("cNameM")), QStringLiteral("\"\"")); // the values come later
    QVERIFY(waitFor(QStringLiteral("document.querySelector('#banNoM span').innerText!==''")));
    const QJsonArray documented = findSample(samples(QStringLiteral("company")).value(QStringLiteral("samples")).toArray(),
                                             QStringLiteral("banNo"), QStringLiteral("90000022"))
                                      .value(QStringLiteral("popBasic"))
                                      .toArray();
    QStringList products;
    for (const QJsonValue &v : documented) {
        const QJsonObject cell = v.toObject();
        if (cell.value(QStringLiteral("id")).isNull())
            products << cell.value(QStringLiteral("text")).toString();
        else
            QCOMPARE(unquote(value(cell.value(QStringLiteral("id")).toString())), cell.value(QStringLiteral("readBack")).toString());
    }
    QCOMPARE(json(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#popBasicCardBody tr'),"
                                 "function(r){return r.cells[0].innerText;})")),
             QStringLiteral("[\"統一編號\",\"核發日期\",\"原始登記日期\",\"廠商中文名稱\",\"廠商英文名稱\",\"中文營業地址\","
                            "\"英文營業地址\",\"代表人\",\"電話號碼1\",\"電話號碼2\",\"傳真號碼\",\"原中文名稱\",\"原英文名稱\","
                            "\"網站\",\"電子信箱\",\"進口資格\",\"出口資格\",\"營業項目\",\"營業項目\"]"));
    QCOMPARE(eval(QStringLiteral("document.querySelector('#popBasicCardBody tr:last-child td').innerText")).toString(),
             products.value(1));
    eval(QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#kdbase_popBasic button'),"
                        "function(b){return b.innerText==='關閉視窗';})[0].click()"));
    QVERIFY(waitFor(QStringLiteral("!(") + modalShown + QLatin1Char(')')));
}

// extraRow=LABEL on the designed page: the form passes it on, and t1 has a row of that label above
// the Chinese name, which keeps its own value when the late values arrive.
void TestReplicaPages::companyExtraRowAboveTheValues()
{
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do?extraRow=%E7%99%BB%E8%A8%98%E7%8F%BE%E6%B3%81&lateBasic=1&basicDelay=200")));
    eval(QStringLiteral("document.getElementById('q_BanNo').value='90000015';"));
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("extraRow"), QUrl::FullyDecoded), QStringLiteral("登記現況"));
    QCOMPARE(json(QStringLiteral("document.getElementById('t1').getElementsByTagName('tbody')[0].getElementsByTagName('tr').length;")),
             QStringLiteral("16"));
    auto cell = [this](int row, int column) {
        return json(QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[%1].cells[%2].innerText;")
                        .arg(row)
                        .arg(column));
    };
    eval(QStringLiteral("kdbase_showPopBasic('90000015')"));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[0].cells[1].innerText!==''")));
    QCOMPARE(cell(3, 0), QStringLiteral("\"登記現況\""));
    QCOMPARE(cell(3, 1), QStringLiteral("\"新增欄位內容\""));
    QCOMPARE(cell(4, 0), QStringLiteral("\"廠商中文名稱\""));
    QCOMPARE(cell(4, 1), QStringLiteral("\"範例國際貿易股份有限公司\""));
    QCOMPARE(cell(15, 1), QStringLiteral("\"trade@sample-intl.example\""));
}

namespace {

// Every row of every body of the table, in order, as its cells' innerText joined by "|".
QString allRows(const QString &table)
{
    return QStringLiteral("Array.prototype.map.call(%1.querySelectorAll('tbody > tr'),function(r){"
                          "return Array.prototype.map.call(r.cells,function(c){return c.innerText;}).join('|');})")
        .arg(table);
}

} // namespace

// Rows of other shapes on the designed page (its form passes the parameters on): the late values
// still land in each row's value, wherever the row has it.
void TestReplicaPages::companyRowShapesTakeTheLateValues()
{
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do?lateBasic=1&basicDelay=200&labelFormat=1&numberColumn=1&headerRow=1"
                                "&twoBodies=1&emptyBody=1&extraRow=%E5%85%AC%E5%8F%B8%E7%8B%80%E6%85%8B"
                                "&swapCells=%E5%BB%A0%E5%95%86%E4%B8%AD%E6%96%87%E5%90%8D%E7%A8%B1"
                                "&oneCell=%E4%BB%A3%E8%A1%A8%E4%BA%BA,%E9%9B%BB%E5%AD%90%E4%BF%A1%E7%AE%B1")));
    eval(QStringLiteral("document.getElementById('q_BanNo').value='90000022';"));
    QVERIFY(navigateBy(QStringLiteral("document.getElementById('btnQuery').click()")));
    QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("oneCell"), QUrl::FullyDecoded), QStringLiteral("代表人,電子信箱"));
    const QString t1 = QStringLiteral("document.getElementById('t1')");
    QCOMPARE(json(t1 + QStringLiteral(".tBodies.length")), QStringLiteral("3"));
    eval(QStringLiteral("kdbase_showPopBasic('90000022')"));
    QVERIFY(waitFor(t1 + QStringLiteral(".querySelector('.fb-value').innerText!==''")));
    const QStringList rows = eval(allRows(t1)).toStringList();
    QCOMPARE(rows.size(), 18);
    QCOMPARE(rows.value(0), QStringLiteral("廠商基本資料"));
    QCOMPARE(rows.value(1), QStringLiteral("1|統\u200B一編號|90000022"));
    QCOMPARE(rows.value(4), QStringLiteral("4|公\u2060司狀態|新增欄位內容"));
    QCOMPARE(rows.value(5), QStringLiteral("5|\"好運\"國際貿易有限公司|廠\u200B商中文名稱"));
    QCOMPARE(rows.value(6), QStringLiteral("6|廠\u00AD商英文名稱|LUCKY \"GOOD\" TRADING CO., LTD."));
    QCOMPARE(rows.value(7), QStringLiteral("7|中\uFEFF文營業地址|臺北市大安區忠孝東路四段 1 號\n3 樓之 1"));
    QCOMPARE(rows.value(9), QStringLiteral("代\u200B表人：王\"小明\""));
    QCOMPARE(rows.value(10), QStringLiteral("聯絡資料"));
    QCOMPARE(rows.value(11), QStringLiteral("9|電\u00AD話號碼1|02-2700-0001 #12"));
    QCOMPARE(rows.value(17), QStringLiteral("電\u2060子信箱：info@lucky-good.example"));
}

void TestReplicaPages::companyPopUpTimings_data()
{
    QTest::addColumn<QString>("query");     // of the pop-up layout's page
    QTest::addColumn<QString>("first");     // the value cell that is the asked company's first
    QTest::addColumn<QString>("meanwhile"); // then: the number and the Chinese name shown
    QTest::newRow("as designed: emptied, then every value") << "" << "banNoM" << "90000015|範例國際貿易股份有限公司";
    QTest::newRow("the number at once, the other values later")
        << "&numberDelay=0&basicDelay=1500" << "banNoM" << "90000015|";
    QTest::newRow("holding the company before until the answer") << "&prior=90000022&basicDelay=1500" << "banNoM"
                                                                 << "90000015|範例國際貿易股份有限公司";
    QTest::newRow("holding the company before, the number late")
        << "&prior=90000022&basicDelay=0&numberDelay=1500" << "cNameM" << "90000022|範例國際貿易股份有限公司";
    QTest::newRow("the table the call brings, in two bodies") << "&buildTable=1&twoBodies=1&basicDelay=300" << "banNoM"
                                                              << "90000015|範例國際貿易股份有限公司";
}

// The pop-up's values as the live page may bring them: emptied at the call, or the company looked
// at before kept until the answer; the number with the others, before them or after them; a table
// the answer brings. In the end every value is the asked company's, in its cell.
void TestReplicaPages::companyPopUpTimings()
{
    QFETCH(QString, query);
    QFETCH(QString, first);
    QFETCH(QString, meanwhile);
    QVERIFY(load(QStringLiteral("/fb/web/queryBasicf.do?layout=popup") + query));
    const QString table = QStringLiteral("document.querySelector('#popBasicCardBody table')");
    const bool built = query.contains(QLatin1String("buildTable"));
    QCOMPARE(json(table) == QLatin1String("null"), built);
    auto value = [this](const QString &id) {
        return eval(QStringLiteral("(function(){var s=document.querySelector('#%1 > span');return s?s.innerText:null;})()").arg(id)).toString();
    };
    const bool prior = query.contains(QLatin1String("prior"));
    if (!built)
        QCOMPARE(value(QStringLiteral("cNameM")), prior ? QStringLiteral("\"好運\"國際貿易有限公司") : QString());
    eval(QStringLiteral("kdbase_showPopBasic('90000015')"));
    if (prior) { // right after the call: still the company before
        QCOMPARE(value(QStringLiteral("banNoM")), QStringLiteral("90000022"));
        QCOMPARE(value(QStringLiteral("cNameM")), QStringLiteral("\"好運\"國際貿易有限公司"));
    }
    const QString asked = first == QLatin1String("banNoM") ? QStringLiteral("90000015") : QStringLiteral("範例國際貿易股份有限公司");
    QVERIFY(waitFor(QStringLiteral("(function(){var s=document.querySelector('#%1 > span');return s&&s.innerText===%2;})()")
                        .arg(first, jsLiteral(asked))));
    QCOMPARE(value(QStringLiteral("banNoM")) + QLatin1Char('|') + value(QStringLiteral("cNameM")), meanwhile);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('kdbase_popBasic').getAttribute('data-state')==='shown'")));
    const QStringList rows = eval(allRows(table)).toStringList();
    QCOMPARE(rows.size(), 17 + 1);
    QCOMPARE(rows.value(0), QStringLiteral("統一編號|90000015"));
    QCOMPARE(rows.value(3), QStringLiteral("廠商中文名稱|範例國際貿易股份有限公司"));
    QCOMPARE(rows.value(14), QStringLiteral("電子信箱|trade@sample-intl.example"));
    QCOMPARE(rows.value(17), QStringLiteral("營業項目|F401010 國際貿易業"));
    if (built)
        QCOMPARE(json(table + QStringLiteral(".tBodies[1].rows[").append(QString::number(17 - 8)).append(QStringLiteral("].cells[0].innerText"))),
                 QStringLiteral("\"營業項目\""));
}

void TestReplicaPages::companyVariantsReadByTheRules_data()
{
    QTest::addColumn<QString>("page");  // the result page (t1), or the pop-up layout's form page
    QTest::addColumn<QString>("banNo");
    QTest::addColumn<int>("verdict");   // what the table shows once the basic data is there
    const QString t1 = QStringLiteral("/fb/web/queryBasicf.do?lateBasic=1&basicDelay=100&q_BanNo=");
    const QString popup = QStringLiteral("/fb/web/queryBasicf.do?layout=popup&basicDelay=100");
    const int values = int(dialogs::company::Verdict::Values);
    const QString name = QStringLiteral("%E5%BB%A0%E5%95%86%E4%B8%AD%E6%96%87%E5%90%8D%E7%A8%B1"); // 廠商中文名稱
    const QString mail = QStringLiteral("%E9%9B%BB%E5%AD%90%E4%BF%A1%E7%AE%B1");                  // 電子信箱
    const QString unknownRow = QStringLiteral("&extraRow=%E5%85%AC%E5%8F%B8%E7%8B%80%E6%85%8B");  // 公司狀態
    QTest::newRow("t1 as designed") << t1 << "90000015" << values;
    QTest::newRow("t1, 11 rows") << t1 << "90000011" << values;
    QTest::newRow("t1, escapes") << t1 << "90000022" << values;
    QTest::newRow("t1, format characters, an unknown row at the name's place")
        << t1.left(t1.size() - 9) + QStringLiteral("labelFormat=1") + unknownRow + QStringLiteral("&q_BanNo=") << "90000015" << values;
    QTest::newRow("t1, swapped cells, a number column") // the label in the third cell: refused
        << QStringLiteral("/fb/web/queryBasicf.do?numberColumn=1&swapCells=%1&q_BanNo=").arg(name) << "90000015"
        << int(dialogs::company::Verdict::Refused);
    QTest::newRow("t1, swapped cells") << QStringLiteral("/fb/web/queryBasicf.do?swapCells=%1&q_BanNo=").arg(name) << "90000022" << values;
    QTest::newRow("t1, every other shape")
        << QStringLiteral("/fb/web/queryBasicf.do?numberColumn=1&headerRow=1&twoBodies=1&emptyBody=1&oneCell=%1,%2&q_BanNo=")
               .arg(name, mail)
        << "90000022" << values;
    QTest::newRow("t1 without rows") << t1 << "90000000" << int(dialogs::company::Verdict::NoRows);
    QTest::newRow("pop-up") << popup << "90000015" << values;
    QTest::newRow("pop-up, escapes, labels with a blank and 廠商")
        << popup + QStringLiteral("&labelBlank=1&labelAlt=1") << "90000022" << values;
    QTest::newRow("pop-up, every shape but the number column")
        << popup + QStringLiteral("&labelFormat=1&swapCells=%1&oneCell=%2&headerRow=1&twoBodies=1&emptyBody=1")
                       .arg(name, mail) + unknownRow
        << "90000011" << values;
    QTest::newRow("pop-up, a number column, one-cell rows")
        << popup + QStringLiteral("&numberColumn=1&oneCell=%1").arg(name) << "90000015" << values;
    QTest::newRow("pop-up holding another company") << popup + QStringLiteral("&prior=90000022") << "90000015" << values;
    QTest::newRow("pop-up holding another company, the table the call brings")
        << popup + QStringLiteral("&prior=90000022&buildTable=1") << "90000015" << values;
}

// Every variant read as the company lookup reads it, with its own read (every body's rows, each
// cell's text, kind and span) and its rules, in Qt WebEngine: the sample's documented values, and
// never the company before's or a label as a value.
void TestReplicaPages::companyVariantsReadByTheRules()
{
    namespace company = dialogs::company;
    QFETCH(QString, page);
    QFETCH(QString, banNo);
    QFETCH(int, verdict);
    const bool popup = page.contains(QLatin1String("layout=popup"));
    QVERIFY(load(popup ? page : page + banNo));
    const QString read = dialogs::CompanyDialog::valuesRead();
    auto judged = [&] {
        const std::optional<QList<company::Row>> rows = company::rowsOf(json(read));
        return rows ? company::read(*rows) : company::Reading();
    };
    if (page.contains(QLatin1String("prior"))) { // before the call: the company before, where its table is there
        QCOMPARE(company::judge(judged(), banNo), page.contains(QLatin1String("buildTable")) ? company::Verdict::NoRows
                                                                                             : company::Verdict::OtherNumber);
    }
    eval(QStringLiteral("kdbase_showPopBasic(%1)").arg(jsLiteral(banNo)));
    if (popup)
        QVERIFY(waitFor(QStringLiteral("document.getElementById('kdbase_popBasic').getAttribute('data-state')==='shown'")));
    else if (page.contains(QLatin1String("lateBasic")) && banNo != QLatin1String("90000000"))
        QVERIFY(waitFor(QStringLiteral("document.querySelector('#t1 .fb-value').innerText!==''")));
    const company::Reading reading = judged();
    QCOMPARE(int(company::judge(reading, banNo)), verdict);
    if (verdict != int(company::Verdict::Values))
        return;
    const QJsonObject expected = findSample(samples(QStringLiteral("company")).value(QStringLiteral("samples")).toArray(),
                                            QStringLiteral("banNo"), banNo)
                                     .value(QStringLiteral("expected"))
                                     .toObject();
    QCOMPARE(reading.values.size(), expected.size());
    for (const auto &[key, value] : reading.values)
        QCOMPARE(value, expected.value(key).toString());
}

// grid=kendo: the header cells in a header table of their own (data-field, data-title), the body
// in a table without header; a new query keeps the earlier answer shown, covered, until its own
// answer replaces the rows and the pager text in the same elements.
void TestReplicaPages::kendoGridRedrawsInPlace()
{
    QVERIFY(load(QStringLiteral("/APGQ/GB301?grid=kendo&prior=AA/14/001/00050&queryDelay=1500&blockUI=1")));
    const QString grid = QStringLiteral("document.getElementById('queryResult').querySelector('.k-grid')");
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 50 筆\""));
    QCOMPARE(json(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#queryResult .k-grid-header th'),"
                                 "function(t){return [t.getAttribute('data-field'),t.getAttribute('data-title'),t.innerText];})")),
             QStringLiteral("[[\"seqNo\",\"序號\",\"序號\"],[\"proDateTime\",\"處理日期時間\",\"處理日期時間\"],"
                            "[\"procEventCodeStr\",\"通關狀態代號\",\"通關狀態代號\"],[\"progDesc\",\"處理說明\",\"處理說明\"]]"));
    QCOMPARE(json(QStringLiteral("document.querySelectorAll('#queryResult .k-grid-content thead, #queryResult .k-grid-content th').length")),
             QStringLiteral("0"));
    QCOMPARE(json(QStringLiteral("%1.firstElementChild.classList.contains('k-grid-header')").arg(grid)), QStringLiteral("true"));
    const QString before = json(rowScript(0));
    QVERIFY2(before.startsWith(QStringLiteral("\"1\\t2024/03/04")), qPrintable(before));
    // Mark what the earlier answer is shown in.
    eval(QStringLiteral("window.marked={grid:%1,body:document.querySelector('#queryResult tbody[role=\"rowgroup\"]'),"
                        "pager:document.querySelector('#queryResult span[class=\"k-pager-info k-label\"]'),"
                        "row:document.querySelector('#queryResult tbody[role=\"rowgroup\"]').rows[0]};")
             .arg(grid));

    eval(QStringLiteral("document.getElementById('declNo').value='AA/14/001/00051';"
                        "document.getElementById('GB301_SEARCH').click()"));
    QTest::qWait(500);
    QCOMPARE(json(QStringLiteral("!!document.querySelector('div.blockUI.blockOverlay')")), QStringLiteral("true"));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 50 筆\""));
    QCOMPARE(json(rowScript(0)), before);
    QCOMPARE(json(QStringLiteral("%1.classList.contains('k-state-loading')").arg(grid)), QStringLiteral("false"));
    QVERIFY(waitFor(QStringLiteral("!document.querySelector('div.blockUI')"), 5000));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 51 筆\""));
    QVERIFY(json(rowScript(0)).startsWith(QStringLiteral("\"1\\t2024/03/05")));
    QCOMPARE(json(QStringLiteral("window.marked.grid===%1&&window.marked.body===document.querySelector('#queryResult tbody[role=\"rowgroup\"]')"
                                 "&&window.marked.pager===document.querySelector('#queryResult span[class=\"k-pager-info k-label\"]')").arg(grid)),
             QStringLiteral("true"));
    // The rows themselves are new elements.
    QCOMPARE(json(QStringLiteral("window.marked.row.isConnected")), QStringLiteral("false"));
    // The page turns as on the designed grid.
    json(kNext);
    QVERIFY(waitFor(grid + QStringLiteral(".getAttribute('data-page')==='2'")));
    QCOMPARE(json(kPager), QStringLiteral("\"51 - 51 共 51 筆\""));
    QVERIFY(json(rowScript(0)).contains(QStringLiteral("\\tRL 放行\\t")));
}

void TestReplicaPages::statusHeadersAndColumns_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("headers"); // the header cells' [data-field, text] as JSON
    QTest::addColumn<QString>("row0");    // the start of the first row's JSON text
    const QString gb301 = QStringLiteral("document.getElementById('declNo').value='AA/14/001/00051';"
                                         "document.getElementById('GB301_SEARCH').click()");
    QTest::newRow("designed") << "/APGQ/GB301" << gb301
                              << R"([[null,"序號"],[null,"處理時間"],[null,"通關狀態"],[null,"處理單位／備註"]])"
                              << R"("1\t2024/03/05 08:30:00\t報單收單)";
    QTest::newRow("office before the time, kendo")
        << "/APGQ/GB301?grid=kendo&columns=seq,office,time,status,note" << gb301
        << R"([["seqNo","序號"],["custCd","處理關別"],["proDateTime","處理日期時間"],["procEventCodeStr","通關狀態代號"],["progDesc","處理說明"]])"
        << R"("1\t臺北關\t2024/03/05 08:30:00\t報單收單)";
    QTest::newRow("time first") << "/APGQ/GB301?columns=time,seq,status,note" << gb301
                                << R"([[null,"處理時間"],[null,"序號"],[null,"通關狀態"],[null,"處理單位／備註"]])"
                                << R"("2024/03/05 08:30:00\t1\t報單收單)";
    QTest::newRow("no header") << "/APGQ/GB301?headers=none" << gb301 << "[]" << R"("1\t2024/03/05)";
    QTest::newRow("no header, kendo") << "/APGQ/GB301?headers=none&grid=kendo" << gb301 << "[]" << R"("1\t2024/03/05)";
    QTest::newRow("other names, kendo") << "/APGQ/GB301?headers=other&grid=kendo" << gb301
                                        << R"([["col1","欄位1"],["col2","欄位2"],["col3","欄位3"],["col4","欄位4"]])"
                                        << R"("1\t2024/03/05)";
    QTest::newRow("spaced") << "/APGQ/GB301?headers=spaced&columns=seq,status,time" << gb301
                            << "[[null,\"序\u3000\u200b號\uff1a\"],[null,\"通\u3000關狀\u200b態\uff1a\"],"
                               "[null,\"處\u3000理時\u200b間\uff1a\"]]"
                            << R"("1\t報單收單\t2024/03/05)";
    QTest::newRow("GB321 kendo, office first")
        << "/APGQ/GB321?grid=kendo&columns=office,date,time,status,note"
        << "document.getElementById('MAWB').value='160-10000001';doQuery();"
        << R"([["custCd","處理關別"],["proDate","處理日期"],["proTime","處理時間"],["proType","處理狀況"],["memo","備註"]])"
        << R"("臺北快遞\t2024/06/03\t09:40:12\t收單)";
}

// The header cells a grid shows, and its rows' cells in the same order.
void TestReplicaPages::statusHeadersAndColumns()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QString, headers);
    QFETCH(QString, row0);
    QVERIFY(load(path));
    eval(key);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#queryResult th'),"
                                 "function(t){return [t.getAttribute('data-field'),t.innerText];})")),
             headers);
    const QString row = json(rowScript(0));
    QVERIFY2(row.startsWith(row0), qPrintable(row));
    const int cells = int(QJsonDocument::fromJson(headers.toUtf8()).array().size());
    QCOMPARE(row.count(QStringLiteral("\\t")), (cells ? cells : 4) - 1);
}

void TestReplicaPages::statusPagerNumbers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("declNo");
    QTest::addColumn<QString>("pager");
    QTest::newRow("comma") << "/APGQ/GB301?pagerCount=comma&rowsPerPage=1000" << "AA/14/001/01000"
                           << "\"1 - 1,000 共 1,000 筆\"";
    QTest::newRow("full-width") << "/APGQ/GB301?pagerCount=fullwidth" << "AA/14/001/01000"
                                << "\"１ - ５０ 共 １，０００ 筆\"";
    QTest::newRow("dashes") << "/APGQ/GB301?pagerCount=dashes" << "AA/14/001/00051" << "\"1 - 50 共 -- 筆\"";
    QTest::newRow("dashes, no rows") << "/APGQ/GB301?pagerCount=dashes" << "AA/14/001/00000" << "\"0 - 0 共 0 筆\"";
    QTest::newRow("a total beyond the rows") << "/APGQ/GB301?pagerTotal=12000&pagerCount=comma" << "AA/14/001/00051"
                                             << "\"1 - 50 共 12,000 筆\"";
}

// The numbers the pager shows, as a site may write them.
void TestReplicaPages::statusPagerNumbers()
{
    QFETCH(QString, path);
    QFETCH(QString, declNo);
    QFETCH(QString, pager);
    QVERIFY(load(path));
    eval(QStringLiteral("document.getElementById('declNo').value='%1';document.getElementById('GB301_SEARCH').click()").arg(declNo));
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QCOMPARE(json(kPager), pager);
}

// blockUI=flicker: while the request runs the overlay comes and goes, never off for 100 ms; it goes
// with the answer. blockUI=stay: it never goes, also once the answer shows beneath it.
void TestReplicaPages::overlayFlickersOrStays()
{
    // A look every few ms kept by the page itself: [ms since the query, covered].
    const QString watch = QStringLiteral(
        "window.looks=[];window.t0=performance.now();window.watcher=setInterval(function(){"
        "window.looks.push([performance.now()-window.t0,!!document.querySelector('div.blockUI.blockOverlay')]);},5);");
    const QString query = QStringLiteral("document.getElementById('declNo').value='AA/14/001/00051';"
                                         "document.getElementById('GB301_SEARCH').click()");
    QVERIFY(load(QStringLiteral("/APGQ/GB301?blockUI=flicker&queryDelay=1500")));
    eval(watch + query);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QTest::qWait(300);
    const QJsonArray looks = QJsonDocument::fromJson(json(QStringLiteral("window.looks")).toUtf8()).array();
    QVERIFY(looks.size() > 100);
    int switches = 0;
    double uncoveredSince = -1;
    double longestGap = 0;
    bool covered = false;
    for (const QJsonValue look : looks) {
        const double at = look.toArray().at(0).toDouble();
        const bool now = look.toArray().at(1).toBool();
        if (now != covered)
            ++switches;
        if (!now && uncoveredSince < 0)
            uncoveredSince = at;
        if (now && uncoveredSince >= 0) {
            longestGap = std::max(longestGap, at - uncoveredSince);
            uncoveredSince = -1;
        }
        covered = now;
    }
    QVERIFY2(switches >= 10, qPrintable(QString::number(switches)));
    QVERIFY2(longestGap > 0 && longestGap < 90, qPrintable(QString::number(longestGap)));
    QVERIFY(!covered); // gone with the answer
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 51 筆\""));

    QVERIFY(load(QStringLiteral("/APGQ/GB301?blockUI=stay")));
    eval(query);
    QVERIFY(waitFor(QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'")));
    QTest::qWait(500);
    QCOMPARE(json(QStringLiteral("!!document.querySelector('div.blockUI.blockOverlay')")), QStringLiteral("true"));
    QCOMPARE(json(kPager), QStringLiteral("\"1 - 50 共 51 筆\""));
}

void TestReplicaPages::statusMenuBringsTheFormLate_data()
{
    QTest::addColumn<QString>("crumbs"); // the breadCrumbs parameter
    QTest::addColumn<QString>("direct"); // the function's own page
    QTest::addColumn<QString>("field");  // the first field a dialog fills
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("button"); // the query button, where a user would click
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("more"); // further parameters of the menu's address
    QTest::newRow("GB301, two pages")
        << "免證查詢服務›進口通關流程›(GB301)進口報單通關流程查詢,openMenu('/APGQ/GB301'),#MENU_APGQ,#MENU_APGQ_2,/APGQ/GB301"
        << "/APGQ/GB301" << "declNo" << "document.getElementById('declNo').value='AA/14/001/00051';"
        << "GB301_SEARCH" << "document.getElementById('GB301_SEARCH').click()" << "";
    QTest::newRow("GB307")
        << "免證查詢服務›進口通關流程›(GB307)轉運申請書通關流程查詢,openMenu('/APGQ/GB307')"
        << "/APGQ/GB307" << "tsApplType"
        << "document.getElementById('tsApplType').value='T1';document.getElementById('imDeclNo').value='AA/14/002/00004';"
        << "btnQuery" << "doQuery();" << "";
    QTest::newRow("GB309 by vessel and S/O, path from pathUrl")
        << "免證查詢服務,出口通關流程,(GB309)出口報單通關流程查詢,#MENU_APGQ,#MENU_APGQ_3,/APGQ/GB309"
        << "/APGQ/GB309" << "inlineRadio4"
        << "document.getElementById('inlineRadio4').checked=true;document.getElementById('qvslRegNo').value='KHH1234';"
           "document.getElementById('qsoNo').value='SO0051';"
        << "btnQuery" << "doQuery();" << "";
    QTest::newRow("GB321 without eval")
        << "免證查詢服務›快遞貨物通關流程›(GB321)快遞貨物通關流程查詢,openMenu('/APGQ/GB321')"
        << "/APGQ/GB321" << "MAWB"
        << "document.getElementById('transType').value='A';document.getElementById('MAWB').value='160-10000001';"
           "document.getElementById('HAWB').value='H1';"
        << "btnQuery" << "doQuery();" << "&csp=noeval";
}

// The menu entry: the function's form comes into the same document (no frame, no navigation)
// formDelay ms after the load; a query covers the page with div.blockUI.blockOverlay, which takes
// the clicks, until its answer shows; the answer is the direct page's, page for page.
void TestReplicaPages::statusMenuBringsTheFormLate()
{
    QFETCH(QString, crumbs);
    QFETCH(QString, direct);
    QFETCH(QString, field);
    QFETCH(QString, fill);
    QFETCH(QString, button);
    QFETCH(QString, query);
    QFETCH(QString, more);
    const QString ready = QStringLiteral("document.getElementById('queryResult').getAttribute('data-state')==='ready'");

    QVERIFY(load(direct));
    eval(fill);
    eval(query);
    QVERIFY(waitFor(ready));
    const QStringList expected = harvestGrid();
    QVERIFY2(expected.size() >= 2 && expected.first().contains(QStringLiteral("共")), qPrintable(expected.join(QLatin1Char('\n'))));

    QVERIFY(load(QStringLiteral("/APGQ/LoginFree?breadCrumbs=") + QString::fromLatin1(QUrl::toPercentEncoding(crumbs)) +
                 QStringLiteral("&formDelay=1500&queryDelay=1500") + more));
    const QUrl entered = m_view->url();
    eval(QStringLiteral("window.menuDocument=true;"));
    const QString form = QStringLiteral("document.getElementById('%1')").arg(field);
    QCOMPARE(json(form), QStringLiteral("null"));
    QVERIFY(waitFor(form + QStringLiteral("!==null"), 15000));
    QCOMPARE(json(QStringLiteral("window.menuDocument")), QStringLiteral("true"));
    QCOMPARE(m_view->url(), entered);
    QCOMPARE(json(QStringLiteral("document.querySelectorAll('iframe,frame').length")), QStringLiteral("0"));

    eval(fill);
    eval(query);
    QCOMPARE(json(QStringLiteral("document.querySelector('div.blockUI.blockOverlay').offsetHeight===window.innerHeight")),
             QStringLiteral("true"));
    QCOMPARE(json(QStringLiteral("(function(){var b=document.getElementById('%1').getBoundingClientRect();"
                                 "return document.elementFromPoint(b.left+b.width/2,b.top+b.height/2).classList.contains('blockUI');})()")
                      .arg(button)),
             QStringLiteral("true"));
    QCOMPARE(json(kPager), QStringLiteral("null"));
    QVERIFY(waitFor(ready + QStringLiteral("&&!document.querySelector('div.blockUI')")));
    QCOMPARE(harvestGrid(), expected);
    QCOMPARE(json(QStringLiteral("window.replicaQueries.length")), QStringLiteral("1"));
}

void TestReplicaPages::messageBoxes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("action"); // what the test does on the page first ("" for nothing)
    QTest::addColumn<QString>("answer"); // to a confirm ("yes"/"no") or a prompt
    QTest::addColumn<QString>("box");    // the box the page showed ("" for none)
    QTest::addColumn<QString>("after");  // true once the page has gone on
    const QString gb301 = QStringLiteral("document.getElementById('GB301_SEARCH').click();");
    QTest::newRow("alert on a status page")
        << "/APGQ/GB301?notice=%E7%B3%BB%E7%B5%B1%E7%B6%AD%E8%AD%B7" << "" << "" << "alert: 系統維護"
        << "(window.replicaNotices[0]||{}).answer===true&&document.getElementById('declNo')!==null";
    QTest::newRow("confirm, answered no")
        << "/DBQ/vesselRegister?noticeKind=confirm&notice=continue%3F" << "" << "no" << "confirm: continue?"
        << "(window.replicaNotices[0]||{}).answer===false";
    QTest::newRow("prompt on the company page, passed on by its form")
        << "/fb/web/queryBasicf.do?notice=name&noticeKind=prompt" << "" << "A'\"b" << "prompt: name"
        << "(window.replicaNotices[0]||{}).answer==='A\\'\"b'&&document.querySelector('#queryForm input[name=\"noticeKind\"]').value==='prompt'";
    QTest::newRow("alert, passed on by a link")
        << "/DBQ/manifest?notice=x" << "" << "" << "alert: x"
        << "document.querySelector('a[href*=\"import2\"]').getAttribute('href').indexOf('notice=x')>0";
    QTest::newRow("no data by alert")
        << "/APGQ/GB301?noDataAlert=1" << "document.getElementById('declNo').value='AA/14/001/00000';" + gb301 << ""
        << "alert: 查無資料"
        << "document.getElementById('queryResult').getAttribute('data-state')==='empty'&&"
           "document.querySelector('#queryResult .k-grid')===null";
    QTest::newRow("rows found: no alert")
        << "/APGQ/GB301?noDataAlert=1" << "document.getElementById('declNo').value='AA/14/001/00001';" + gb301 << "" << ""
        << "document.getElementById('queryResult').getAttribute('data-state')==='ready'";
}

// notice=TEXT (noticeKind alert, confirm, prompt) shows its box once the page has loaded and
// keeps the answer; the parameters go on to the next page. noDataAlert=1: a query without rows
// says "查無資料" by alert() and shows no grid.
void TestReplicaPages::messageBoxes()
{
    QFETCH(QString, path);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(QString, after);
    DialogPage *page = dialogPage();
    page->confirmAnswer = answer != QLatin1String("no");
    page->promptAnswer = answer;
    QVERIFY(load(path));
    if (!action.isEmpty())
        eval(action);
    QVERIFY(waitFor(after));
    if (box.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(page->boxes, QStringList());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(page->boxes, QStringList{box}, 5000);
    }
}

// noticeKind=beforeunload: once the user has used the page, leaving it asks first; "no" keeps
// the page, "yes" leaves.
void TestReplicaPages::beforeUnloadAsksBeforeLeaving()
{
    DialogPage *page = dialogPage();
    page->confirmAnswer = false;
    QVERIFY(load(QStringLiteral("/APGQ/GB301?notice=unsaved&noticeKind=beforeunload")));
    QTest::qWait(300);
    QCOMPARE(page->boxes, QStringList());
    // A user's click (the browser asks only on a page that has been used).
    QWidget *surface = m_view->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
    QTest::qWait(200);
    eval(QStringLiteral("window.location.href='/APGQ/GB307';"));
    QTRY_COMPARE_WITH_TIMEOUT(page->boxes.size(), 1, 5000);
    QVERIFY(page->boxes.first().startsWith(QStringLiteral("confirm: ")));
    QTest::qWait(500);
    QCOMPARE(m_view->url().path(), QStringLiteral("/APGQ/GB301"));
    page->confirmAnswer = true;
    QVERIFY(navigateBy(QStringLiteral("window.location.href='/APGQ/GB307';")));
    QCOMPARE(m_view->url().path(), QStringLiteral("/APGQ/GB307"));
    QCOMPARE(page->boxes.size(), 2);
}

QTEST_MAIN(TestReplicaPages)
#include "test_replica_pages.moc"
