// The replica pages in a real browser (Qt WebEngine, offscreen): the scripts the dialogs inject
// work on them, and a grid row's innerText delivers its cells separated by tabs.

#include "tests/support/ReplicaProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

private:
    bool load(const QString &path);
    // Runs a script and returns JSON.stringify of its value ("null" on an exception), as the
    // dialogs receive results.
    QString json(const QString &expression);
    QVariant eval(const QString &script);
    bool waitFor(const QString &condition, int timeoutMs = 10000);

    std::unique_ptr<ReplicaProcess> m_server;
    std::unique_ptr<QWebEngineView> m_view;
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

QTEST_MAIN(TestReplicaPages)
#include "test_replica_pages.moc"
