// The replica server over HTTP: fault parameters, file serving, traversal refusal, the .html
// fallback, the status data endpoint and its samples (checked against the harvest and
// status dialog's interpretation rules, applied to the rows as a browser would deliver them).

#include "tests/support/ReplicaProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <vector>

namespace {

struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // 0 = no HTTP answer
    QByteArray contentType;
    QByteArray csp; // Content-Security-Policy header
    QByteArray location;
    QByteArray body;
    qint64 elapsedMs = 0;
};

// ---- the status dialog's row splitting and interpretation, for checking the samples ---------

// Position (1-based) of the separator "\t" (backslash, t) at or after `from`; 0 when none.
int searchSep(const QString &j, int from)
{
    if (from <= 0)
        return 0;
    const int i = j.indexOf(QStringLiteral("\\t"), from - 1);
    return i < 0 ? 0 : i + 1;
}

QString trimControls(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

QString rangeText(const QString &j, int x, int y)
{
    if (y < x || x < 1)
        return QString();
    return trimControls(j.mid(x - 1, y - x + 1));
}

void splitRow(const QString &j, bool gb321, QString &time, QString &status)
{
    if (gb321) {
        const int s1 = searchSep(j, 1);
        const QString first = rangeText(j, 2, s1 - 1);
        const int t1 = searchSep(j, s1);
        const int s2 = searchSep(j, t1 + 1);
        const QString second = rangeText(j, t1 + 2, s2 - 1);
        time = first + QLatin1Char(' ') + second;
        const int t2 = searchSep(j, s2);
        status = rangeText(j, t2 + 2, j.size() - 1);
    } else {
        const int s1 = searchSep(j, 1);
        const int s2 = searchSep(j, s1 + 1);
        time = rangeText(j, s1 + 2, s2 - 1);
        const int t2 = searchSep(j, s2);
        const int s3 = searchSep(j, t2 + 1);
        status = rangeText(j, t2 + 2, s3 - 1);
    }
}

QString datePart(const QString &t)
{
    const int sp = t.indexOf(QLatin1Char(' '));
    return sp < 0 ? t : t.left(sp);
}

// Returns whether AppWay / RLDate were set, and to what.
void interpret(const QStringList &times, const QStringList &statuses, bool gb321, bool &appSet, QString &appWay,
               bool &rlSet, QString &rlDate)
{
    const QString method = QStringLiteral("通關方式");
    const QString release = QStringLiteral("放行");
    for (int i = 0; i < statuses.size(); ++i) {
        const QString &s = statuses[i];
        const QString &t = times[i];
        const int p = s.indexOf(method);
        if (gb321) {
            if (p >= 0) {
                appSet = true;
                appWay = trimControls(s.mid(p + 8));
            } else if (s.contains(release)) {
                rlSet = true;
                rlDate = datePart(t);
            }
            continue;
        }
        if (p >= 0) {
            appSet = true;
            appWay = trimControls(s.left(p));
        } else if (s.contains(QStringLiteral("免審免驗"))) {
            appSet = true;
            appWay = QStringLiteral("C1");
        } else if (s.contains(QStringLiteral("文件審核"))) {
            appSet = true;
            appWay = QStringLiteral("C2");
        } else if (s.contains(QStringLiteral("貨物查驗"))) {
            appSet = true;
            appWay = QStringLiteral("C3");
        } else if (s.contains(QStringLiteral("C3X"))) {
            appSet = true;
            appWay = QStringLiteral("C3X");
        } else if (s.contains(QStringLiteral("C3M"))) {
            appSet = true;
            appWay = QStringLiteral("C3M");
        } else if (s.contains(QStringLiteral("RL")) && s.contains(release)) {
            rlSet = true;
            rlDate = datePart(t);
        }
    }
}

} // namespace

class TestReplica : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void announcesPortAndServesIndex();
    void htmlFallback_data();
    void htmlFallback();
    void pagesCarryTheirIds_data();
    void pagesCarryTheirIds();
    void notFound();
    void delayDelays();
    void delayIsCappedAndIgnoredWhenBad();
    void failGivesStatus_data();
    void failGivesStatus();
    void redirectStaysOnThisServer_data();
    void redirectStaysOnThisServer();
    void dropClosesWithoutAnswer();
    void faultsApplyToDataEndpoint();
    void traversalRefused_data();
    void traversalRefused();
    void statusRowCounts_data();
    void statusRowCounts();
    void statusRowShapes();
    void unknownKeyGivesZeroRows();
    void soVariantFindsDeclaration();
    void statusColumnsReorderedOrAdded_data();
    void statusColumnsReorderedOrAdded();
    void badStatusParameters();
    void samplesInterpretAsDocumented();
    void cspHeader_data();
    void cspHeader();
    void hangHoldsUntilClientCloses();
    void lookupPagesCarryTheirIds_data();
    void lookupPagesCarryTheirIds();
    void manifestSamplesPageThroughContainers();
    void manifestLookupAndBadParameters();
    void vesselLookups();
    void companyPageRendersResult_data();
    void companyPageRendersResult();
    void companyPictureCode();
    void companyLateValues();
    void companyPopupLayout();
    void companyLabelVariants_data();
    void companyLabelVariants();
    void companyRowShapes_data();
    void companyRowShapes();
    void companyResultWithFormAlone_data();
    void companyResultWithFormAlone();
    void companyPopUpHoldingAnother();
    void samplesListedEverywhere();
    void stdinEofEndsServer();
    void explicitPortAndBadRoot();

private:
    Answer get(const QString &path, int timeoutMs = 15000);
    Answer post(const QString &path, const QByteArray &body,
                const QByteArray &type = QByteArrayLiteral("application/x-www-form-urlencoded"));
    Answer rawGet(const QByteArray &target);
    QJsonObject status(const QString &gb, const QString &key, int page, const QString &extra = QString());
    QJsonObject getJson(const QString &path);
    QJsonObject lookupSamples();

    std::unique_ptr<ReplicaProcess> m_server;
    QNetworkAccessManager m_nam;
};

void TestReplica::initTestCase()
{
    m_server = std::make_unique<ReplicaProcess>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    QVERIFY(m_server->port() > 0);
}

void TestReplica::cleanupTestCase()
{
    m_server.reset();
}

Answer TestReplica::get(const QString &path, int timeoutMs)
{
    QNetworkRequest req(m_server->url(path));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = m_nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.elapsedMs = clock.elapsed();
    if (!reply->isFinished()) {
        reply->abort();
        a.error = QNetworkReply::TimeoutError;
    } else {
        a.error = reply->error();
    }
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.csp = reply->rawHeader("Content-Security-Policy");
    a.location = reply->rawHeader("Location");
    a.body = reply->readAll();
    reply->deleteLater();
    return a;
}

// A body sent by POST (a form unless told otherwise), with the cookies the manager holds.
Answer TestReplica::post(const QString &path, const QByteArray &body, const QByteArray &type)
{
    QNetworkRequest req(m_server->url(path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QNetworkReply *reply = m_nam.post(req, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.body = reply->readAll();
    reply->deleteLater();
    return a;
}

// Sends the request target as given, byte for byte (QUrl would normalise "..").
Answer TestReplica::rawGet(const QByteArray &target)
{
    QTcpSocket sock;
    sock.connectToHost(QStringLiteral("127.0.0.1"), m_server->port());
    Answer a;
    if (!sock.waitForConnected(5000)) {
        a.error = QNetworkReply::ConnectionRefusedError;
        return a;
    }
    sock.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (sock.waitForReadyRead(500))
            data += sock.readAll();
        else if (sock.state() != QAbstractSocket::ConnectedState)
            break;
    }
    data += sock.readAll();
    const QList<QByteArray> first = data.left(data.indexOf("\r\n")).split(' ');
    if (first.size() >= 2)
        a.status = first.at(1).toInt();
    a.body = data.mid(data.indexOf("\r\n\r\n") + 4);
    return a;
}

QJsonObject TestReplica::status(const QString &gb, const QString &key, int page, const QString &extra)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("gb"), gb);
    q.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    QString path = QStringLiteral("/api/status?") + q.toString(QUrl::FullyEncoded);
    if (!extra.isEmpty())
        path += QLatin1Char('&') + extra;
    const Answer a = get(path);
    if (a.status != 200)
        return QJsonObject{{QStringLiteral("httpStatus"), a.status}};
    return QJsonDocument::fromJson(a.body).object();
}

QJsonObject TestReplica::getJson(const QString &path)
{
    const Answer a = get(path);
    if (a.status != 200)
        return QJsonObject{{QStringLiteral("httpStatus"), a.status}};
    return QJsonDocument::fromJson(a.body).object();
}

QJsonObject TestReplica::lookupSamples()
{
    return getJson(QStringLiteral("/api/lookupSamples"));
}

void TestReplica::announcesPortAndServesIndex()
{
    const Answer a = get(QStringLiteral("/"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(a.body.contains("/APGQ/GB301"));
    QVERIFY(a.body.contains("/APGQ/GB319"));
    QCOMPARE(get(QStringLiteral("/index.html")).body, a.body);

    const Answer css = get(QStringLiteral("/assets/replica.css"));
    QCOMPARE(css.status, 200);
    QCOMPARE(css.contentType, QByteArray("text/css; charset=utf-8"));
    const Answer js = get(QStringLiteral("/assets/replica.js"));
    QCOMPARE(js.status, 200);
    QCOMPARE(js.contentType, QByteArray("text/javascript; charset=utf-8"));
}

void TestReplica::htmlFallback_data()
{
    QTest::addColumn<QString>("page");
    for (const char *p : {"GB301", "GB307", "GB309", "GB319", "GB321"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

void TestReplica::htmlFallback()
{
    QFETCH(QString, page);
    const Answer bare = get(QStringLiteral("/APGQ/") + page);
    const Answer full = get(QStringLiteral("/APGQ/") + page + QStringLiteral(".html"));
    QCOMPARE(bare.status, 200);
    QCOMPARE(full.status, 200);
    QCOMPARE(bare.contentType, QByteArray("text/html; charset=utf-8"));
    QCOMPARE(bare.body, full.body);
    QVERIFY(bare.body.contains("id=\"queryResult\""));
    QVERIFY(bare.body.contains("id=\"queryState\""));
    // A query string does not stop the fallback.
    QCOMPARE(get(QStringLiteral("/APGQ/") + page + QStringLiteral("?turnDelay=10")).body, full.body);
}

void TestReplica::pagesCarryTheirIds_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("needles");
    QTest::newRow("GB301") << "GB301" << QStringList{"id=\"declNo\"", "id=\"GB301_SEARCH\""};
    QTest::newRow("GB307") << "GB307" << QStringList{"id=\"tsApplType\"", "id=\"imDeclNo\"", "function doQuery()"};
    QTest::newRow("GB309") << "GB309"
                           << QStringList{"id=\"qdeclNo\"", "id=\"inlineRadio4\"", "id=\"inlineRadio3\"",
                                          "id=\"qvslRegNo\"", "id=\"qsoNo\"", "function doQuery()"};
    QTest::newRow("GB321") << "GB321"
                           << QStringList{"id=\"transType\"", "value=\"S\"", "value=\"A\"", "id=\"MAWB\"",
                                          "id=\"HAWB\"", "function doQuery()"};
    QTest::newRow("GB319") << "GB319" << QStringList{"id=\"mawb\"", "id=\"hawb\"", "function doQuery()"};
}

void TestReplica::pagesCarryTheirIds()
{
    QFETCH(QString, page);
    QFETCH(QStringList, needles);
    const Answer a = get(QStringLiteral("/APGQ/") + page);
    QCOMPARE(a.status, 200);
    for (const QString &n : needles)
        QVERIFY2(a.body.contains(n.toUtf8()), qPrintable(n));
    // GB301 is started by its button only, as the outside page is.
    if (page == QLatin1String("GB301"))
        QVERIFY(!a.body.contains("function doQuery"));
}

void TestReplica::notFound()
{
    QCOMPARE(get(QStringLiteral("/APGQ/GB999")).status, 404);
    QCOMPARE(get(QStringLiteral("/nothing/here.html")).status, 404);
    QCOMPARE(get(QStringLiteral("/APGQ/GB301.html/")).status, 404);
}

void TestReplica::delayDelays()
{
    const Answer fast = get(QStringLiteral("/APGQ/GB301"));
    QCOMPARE(fast.status, 200);
    const Answer slow = get(QStringLiteral("/APGQ/GB301?delay=800"));
    QCOMPARE(slow.status, 200);
    QCOMPARE(slow.body, fast.body);
    QVERIFY2(slow.elapsedMs >= 780, qPrintable(QString::number(slow.elapsedMs)));
    QVERIFY2(slow.elapsedMs < 5000, qPrintable(QString::number(slow.elapsedMs)));

    // A slow request does not hold up another one.
    QNetworkRequest req(m_server->url(QStringLiteral("/APGQ/GB319?delay=1500")));
    QNetworkReply *pending = m_nam.get(req);
    const Answer other = get(QStringLiteral("/APGQ/GB309"));
    QCOMPARE(other.status, 200);
    QVERIFY2(other.elapsedMs < 1000, qPrintable(QString::number(other.elapsedMs)));
    QVERIFY(!pending->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(pending->isFinished(), 10000);
    QCOMPARE(pending->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    pending->deleteLater();
}

void TestReplica::delayIsCappedAndIgnoredWhenBad()
{
    const Answer bad = get(QStringLiteral("/APGQ/GB301?delay=abc"));
    QCOMPARE(bad.status, 200);
    QVERIFY(bad.elapsedMs < 1000);
    const Answer negative = get(QStringLiteral("/APGQ/GB301?delay=-500"));
    QCOMPARE(negative.status, 200);
    QVERIFY(negative.elapsedMs < 1000);
}

void TestReplica::failGivesStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
    QTest::newRow("404") << 404;
    QTest::newRow("403") << 403;
}

void TestReplica::failGivesStatus()
{
    QFETCH(int, code);
    const Answer a = get(QStringLiteral("/APGQ/GB301?fail=%1").arg(code));
    QCOMPARE(a.status, code);
    QVERIFY(a.error != QNetworkReply::NoError);
    QVERIFY(!a.body.isEmpty());
    QVERIFY(a.body.size() < 2000);
    QVERIFY(a.body.contains(QByteArray::number(code)));

    // fail together with delay: slow and failed.
    const Answer slow = get(QStringLiteral("/APGQ/GB319?delay=400&fail=%1").arg(code));
    QCOMPARE(slow.status, code);
    QVERIFY(slow.elapsedMs >= 380);
}

// A moved page answers 302 to a path of this server; anything that would lead elsewhere is ignored
// and the page is served as without it.
void TestReplica::redirectStaysOnThisServer_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("a path") << "/APGQ/GB301" << 302;
    QTest::newRow("a path with its query") << "/APGQ/GB301?remove=declNo" << 302;
    QTest::newRow("another host") << "http://evil.example/" << 200;
    QTest::newRow("another host, scheme-relative") << "//evil.example/" << 200;
    QTest::newRow("a backslash") << "/\\evil.example/" << 200;
    QTest::newRow("empty") << "" << 200;
}

void TestReplica::redirectStaysOnThisServer()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    const Answer a = get(QStringLiteral("/APGQ/GB319?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    QCOMPARE(a.status, status);
    QCOMPARE(a.location, status == 302 ? target.toUtf8() : QByteArray());
}

void TestReplica::dropClosesWithoutAnswer()
{
    const Answer a = get(QStringLiteral("/APGQ/GB301?drop=1"));
    QCOMPARE(a.status, 0);
    QVERIFY2(a.error == QNetworkReply::RemoteHostClosedError || a.error == QNetworkReply::ConnectionRefusedError
                 || a.error == QNetworkReply::UnknownNetworkError,
             qPrintable(QString::number(a.error)));
    QVERIFY(a.body.isEmpty());

    // Byte for byte: nothing at all comes back.
    const Answer raw = rawGet("/APGQ/GB319?drop=1");
    QCOMPARE(raw.status, 0);

    // With delay: the drop comes late.
    const Answer late = get(QStringLiteral("/APGQ/GB301?delay=400&drop=1"));
    QCOMPARE(late.status, 0);
    QVERIFY(late.elapsedMs >= 380);

    // The server carries on.
    QCOMPARE(get(QStringLiteral("/APGQ/GB301")).status, 200);
}

void TestReplica::faultsApplyToDataEndpoint()
{
    QElapsedTimer clock;
    clock.start();
    const QJsonObject slow = status(QStringLiteral("GB301"), QStringLiteral("AA/14/001/00051"), 2,
                                    QStringLiteral("delay=600"));
    QVERIFY(clock.elapsed() >= 580);
    QCOMPARE(slow.value(QStringLiteral("total")).toInt(), 51);
    QCOMPARE(status(QStringLiteral("GB301"), QStringLiteral("AA/14/001/00051"), 1, QStringLiteral("fail=502"))
                 .value(QStringLiteral("httpStatus"))
                 .toInt(),
             502);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=AA/14/001/00051&drop=1")).status, 0);
}

void TestReplica::traversalRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dotdot") << QByteArray("/../server/main.cpp");
    QTest::newRow("dotdot-deep") << QByteArray("/APGQ/../../server/main.cpp");
    QTest::newRow("dotdot-html") << QByteArray("/APGQ/../../README");
    QTest::newRow("encoded") << QByteArray("/%2e%2e/server/main.cpp");
    QTest::newRow("encoded-upper") << QByteArray("/APGQ/%2E%2E/%2E%2E/CMakeLists.txt");
    QTest::newRow("encoded-slash") << QByteArray("/APGQ/..%2f..%2fCMakeLists.txt");
    QTest::newRow("backslash") << QByteArray("/APGQ/..%5c..%5cCMakeLists.txt");
    QTest::newRow("etc") << QByteArray("/../../../../../../etc/passwd");
}

void TestReplica::traversalRefused()
{
    QFETCH(QByteArray, target);
    const Answer a = rawGet(target);
    QVERIFY2(a.status == 403 || a.status == 400, qPrintable(QString::number(a.status)));
    QVERIFY(!a.body.contains("int main"));
    QVERIFY(!a.body.contains("add_executable"));
    QVERIFY(!a.body.contains("root:"));
}

void TestReplica::statusRowCounts_data()
{
    QTest::addColumn<QString>("gb");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("total");
    const QList<int> counts{0, 1, 50, 51, 100, 1000};
    for (int n : counts) {
        const QString decl = QStringLiteral("AA/14/001/%1").arg(n, 5, 10, QLatin1Char('0'));
        for (const char *gb : {"GB301", "GB307", "GB309"})
            QTest::addRow("%s-%d", gb, n) << QString::fromLatin1(gb) << decl << n;
        QTest::addRow("GB321-%d", n) << QStringLiteral("GB321")
                                     << QStringLiteral("160-%1").arg(n, 8, 10, QLatin1Char('0')) << n;
    }
}

void TestReplica::statusRowCounts()
{
    QFETCH(QString, gb);
    QFETCH(QString, key);
    QFETCH(int, total);
    const int pages = (total + 49) / 50;
    QSet<QString> seen;
    for (int page = 1; page <= qMax(1, pages) + 1; ++page) {
        const QJsonObject o = status(gb, key, page);
        QCOMPARE(o.value(QStringLiteral("total")).toInt(), total);
        QCOMPARE(o.value(QStringLiteral("page")).toInt(), page);
        QCOMPARE(o.value(QStringLiteral("pageSize")).toInt(), 50);
        QCOMPARE(o.value(QStringLiteral("pageCount")).toInt(), pages);
        QCOMPARE(o.value(QStringLiteral("columns")).toArray().size(), 4);
        const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
        int expected = 0;
        if (page < pages)
            expected = 50;
        else if (page == pages)
            expected = total - 50 * (pages - 1);
        QCOMPARE(rows.size(), expected);
        for (const auto &r : rows) {
            const QJsonArray cells = r.toArray();
            QCOMPARE(cells.size(), 4);
            seen.insert(QJsonDocument(cells).toJson(QJsonDocument::Compact));
        }
    }
    // Every row appears once: the pages neither overlap nor repeat.
    QCOMPARE(seen.size(), total);
}

void TestReplica::statusRowShapes()
{
    static const QRegularExpression declTime(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));

    const QJsonObject decl = status(QStringLiteral("GB301"), QStringLiteral("AA/14/001/01000"), 20);
    const QJsonArray drows = decl.value(QStringLiteral("rows")).toArray();
    QCOMPARE(drows.size(), 50);
    for (const auto &r : drows) {
        const QJsonArray c = r.toArray();
        QVERIFY(c.at(0).toInt(-1) == -1); // a string, not a number
        QVERIFY(!c.at(0).toString().isEmpty());
        QVERIFY2(declTime.match(c.at(1).toString()).hasMatch(), qPrintable(c.at(1).toString()));
        QVERIFY(!c.at(2).toString().isEmpty());
    }
    QCOMPARE(drows.last().toArray().at(0).toString(), QStringLiteral("1000"));
    QCOMPARE(drows.last().toArray().at(2).toString(), QStringLiteral("RL 放行"));

    const QJsonObject awb = status(QStringLiteral("GB321"), QStringLiteral("160-00000051"), 1);
    for (const auto &r : awb.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray c = r.toArray();
        QVERIFY2(date.match(c.at(0).toString()).hasMatch(), qPrintable(c.at(0).toString()));
        QVERIFY2(time.match(c.at(1).toString()).hasMatch(), qPrintable(c.at(1).toString()));
    }

    // Keys compare trimmed and case-insensitively.
    QCOMPARE(status(QStringLiteral("GB301"), QStringLiteral("  aa/14/001/00051 "), 1)
                 .value(QStringLiteral("total"))
                 .toInt(),
             51);
}

void TestReplica::unknownKeyGivesZeroRows()
{
    for (const QString gb : {QStringLiteral("GB301"), QStringLiteral("GB321")}) {
        const QJsonObject o = status(gb, QStringLiteral("ZZ/99/999/99999"), 1);
        QCOMPARE(o.value(QStringLiteral("total")).toInt(), 0);
        QCOMPARE(o.value(QStringLiteral("found")).toBool(true), false);
        QCOMPARE(o.value(QStringLiteral("rows")).toArray().size(), 0);
        QCOMPARE(o.value(QStringLiteral("pageCount")).toInt(), 0);
    }
    // Declaration keys are not air waybill keys.
    QCOMPARE(status(QStringLiteral("GB321"), QStringLiteral("AA/14/001/00051"), 1).value(QStringLiteral("total")).toInt(),
             0);
}

void TestReplica::soVariantFindsDeclaration()
{
    const Answer a = get(QStringLiteral("/api/status?gb=GB309&vslRegNo=KHH1234&soNo=SO0051&page=2"));
    QCOMPARE(a.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(a.body).object();
    QCOMPARE(o.value(QStringLiteral("total")).toInt(), 51);
    QCOMPARE(o.value(QStringLiteral("rows")).toArray().size(), 1);
    const Answer wrongVessel = get(QStringLiteral("/api/status?gb=GB309&vslRegNo=XXX&soNo=SO0051&page=1"));
    QCOMPARE(QJsonDocument::fromJson(wrongVessel.body).object().value(QStringLiteral("total")).toInt(), 0);
}

// columns= arranges the grid's cells and header cells as a site that moved or added a column
// would: the same rows, the cells in that order, each header with its data-field and data-title.
void TestReplica::statusColumnsReorderedOrAdded_data()
{
    QTest::addColumn<QString>("gb");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("from"); // each cell's designed cell, -1 for the added one
    QTest::newRow("designed") << "GB301" << "AA/14/001/00051" << ""
                              << QStringList{"seqNo", "proDateTime", "procEventCodeStr", "progDesc"}
                              << QStringList{"序號", "處理時間", "通關狀態", "處理單位／備註"} << QList<int>{0, 1, 2, 3};
    QTest::newRow("office before the time") << "GB307" << "AA/14/001/00051" << "seq,office,time,status,note"
                                            << QStringList{"seqNo", "custCd", "proDateTime", "procEventCodeStr", "progDesc"}
                                            << QStringList{"序號", "關別", "處理時間", "通關狀態", "處理單位／備註"}
                                            << QList<int>{0, -1, 1, 2, 3};
    QTest::newRow("time first") << "GB309" << "AA/14/001/00051" << "time,seq,status,note"
                                << QStringList{"proDateTime", "seqNo", "procEventCodeStr", "progDesc"}
                                << QStringList{"處理時間", "序號", "通關狀態", "處理單位／備註"} << QList<int>{1, 0, 2, 3};
    QTest::newRow("a column twice") << "GB301" << "AA/14/001/00051" << "seq,time,status,time"
                                    << QStringList{"seqNo", "proDateTime", "procEventCodeStr", "proDateTime"}
                                    << QStringList{"序號", "處理時間", "通關狀態", "處理時間"} << QList<int>{0, 1, 2, 1};
    QTest::newRow("GB321 office first") << "GB321" << "160-00000051" << "office,date,time,status,note"
                                        << QStringList{"custCd", "proDate", "proTime", "proType", "memo"}
                                        << QStringList{"關別", "日期", "時間", "狀態", "說明"} << QList<int>{-1, 0, 1, 2, 3};
}

void TestReplica::statusColumnsReorderedOrAdded()
{
    QFETCH(QString, gb);
    QFETCH(QString, key);
    QFETCH(QString, columns);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, from);
    const QJsonObject designed = status(gb, key, 2);
    const QJsonObject o = status(gb, key, 2, columns.isEmpty() ? QString() : QStringLiteral("columns=") + columns);
    QStringList gotFields, gotTexts;
    for (const auto &h : o.value(QStringLiteral("headers")).toArray()) {
        gotFields << h.toObject().value(QStringLiteral("field")).toString();
        QVERIFY(!h.toObject().value(QStringLiteral("title")).toString().isEmpty());
    }
    for (const auto &c : o.value(QStringLiteral("columns")).toArray())
        gotTexts << c.toString();
    QCOMPARE(gotFields, fields);
    QCOMPARE(gotTexts, texts);
    const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
    const QJsonArray designedRows = designed.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), designedRows.size());
    QVERIFY(!rows.isEmpty());
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        QCOMPARE(cells.size(), from.size());
        for (int c = 0; c < cells.size(); ++c) {
            if (from.at(c) >= 0)
                QCOMPARE(cells.at(c).toString(), designedRows.at(r).toArray().at(from.at(c)).toString());
            else
                QVERIFY(!cells.at(c).toString().isEmpty());
        }
    }
}

void TestReplica::badStatusParameters()
{
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=x&columns=seq,when")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB321&key=x&columns=seq,time")).status, 400); // GB321 has no seq
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=x&columns=time,,status")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB322&key=x")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=x&page=0")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=x&page=abc")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/status?gb=GB301&key=x&pageSize=5000")).status, 400);
    QCOMPARE(get(QStringLiteral("/APGQ/GB301?fail=abc")).status, 400);
}

// Every sample, read page by page as the dialog reads the grid (rows as the JSON text of a row's
// innerText, cells joined by a tab), split and interpreted by the status dialog's rules, gives
// the AppWay and RLDate the sample documents.
void TestReplica::samplesInterpretAsDocumented()
{
    const Answer a = get(QStringLiteral("/api/samples"));
    QCOMPARE(a.status, 200);
    const QJsonObject root = QJsonDocument::fromJson(a.body).object();
    const QJsonArray samples = root.value(QStringLiteral("samples")).toArray();
    QVERIFY(samples.size() >= 20);

    QSet<int> declCounts, awbCounts;
    for (const auto &v : samples) {
        const QJsonObject s = v.toObject();
        const bool gb321 = s.value(QStringLiteral("kind")).toString() == QLatin1String("airWaybill");
        const QString gb = gb321 ? QStringLiteral("GB321") : QStringLiteral("GB301");
        const QString key = s.value(QStringLiteral("key")).toString();
        const int n = s.value(QStringLiteral("rows")).toInt();
        (gb321 ? awbCounts : declCounts).insert(n);

        QStringList times, statuses;
        const int pages = (n + 49) / 50;
        for (int page = 1; page <= pages; ++page) {
            const QJsonArray rows = status(gb, key, page).value(QStringLiteral("rows")).toArray();
            for (const auto &r : rows) {
                QStringList cells;
                for (const auto &c : r.toArray()) {
                    const QString cell = c.toString();
                    QVERIFY2(!cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\\'))
                                 && !cell.contains(QLatin1Char('\t')) && cell == cell.trimmed(),
                             qPrintable(cell));
                    cells << cell;
                }
                const QString json = QLatin1Char('"') + cells.join(QStringLiteral("\\t")) + QLatin1Char('"');
                QString t, st;
                splitRow(json, gb321, t, st);
                times << t;
                statuses << st;
            }
        }
        QCOMPARE(times.size(), n);

        bool appSet = false, rlSet = false;
        QString appWay, rlDate;
        interpret(times, statuses, gb321, appSet, appWay, rlSet, rlDate);
        const QJsonValue expApp = s.value(QStringLiteral("expectedAppWay"));
        const QJsonValue expRl = s.value(QStringLiteral("expectedRLDate"));
        const QByteArray what = key.toUtf8();
        QVERIFY2(appSet == !expApp.isNull(), what.constData());
        if (appSet)
            QVERIFY2(appWay == expApp.toString(), qPrintable(key + QStringLiteral(": ") + appWay));
        QVERIFY2(rlSet == !expRl.isNull(), what.constData());
        if (rlSet)
            QVERIFY2(rlDate == expRl.toString(), qPrintable(key + QStringLiteral(": ") + rlDate));
    }
    for (int n : {0, 1, 50, 51, 100, 1000}) {
        QVERIFY2(declCounts.contains(n), qPrintable(QString::number(n)));
        QVERIFY2(awbCounts.contains(n), qPrintable(QString::number(n)));
    }
    QVERIFY(!root.value(QStringLiteral("soAliases")).toArray().isEmpty());
}

void TestReplica::cspHeader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("policy");
    const QByteArray policy = "script-src 'self' 'unsafe-inline'";
    QTest::newRow("page") << "/DBQ/manifest?csp=noeval" << true;
    QTest::newRow("page-none") << "/DBQ/manifest" << false;
    QTest::newRow("other-value") << "/DBQ/manifest?csp=strict" << false;
    QTest::newRow("company-result") << "/fb/web/queryBasicf.do?q_BanNo=90000015&csp=noeval" << true;
    QTest::newRow("data") << "/api/manifest?vslRegNo=KHH2401&mftNo=M0001&csp=noeval" << true;
    QTest::newRow("failed") << "/APGQ/GB301?fail=503&csp=noeval" << true;
}

void TestReplica::cspHeader()
{
    QFETCH(QString, path);
    QFETCH(bool, policy);
    const Answer a = get(path);
    QVERIFY(a.status != 0);
    QCOMPARE(a.csp, policy ? QByteArray("script-src 'self' 'unsafe-inline'") : QByteArray());
}

// hang=1 answers nothing while the client waits, holds up nobody else, and lets go of its worker
// once the client has gone: more hung requests than the server has workers, all closed, leave
// it answering.
void TestReplica::hangHoldsUntilClientCloses()
{
    std::vector<std::unique_ptr<QTcpSocket>> hung;
    for (int i = 0; i < 60; ++i) {
        auto sock = std::make_unique<QTcpSocket>();
        sock->connectToHost(QStringLiteral("127.0.0.1"), m_server->port());
        QVERIFY(sock->waitForConnected(5000));
        sock->write("GET /APGQ/GB301?hang=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(sock->waitForBytesWritten(5000));
        hung.push_back(std::move(sock));
    }
    QVERIFY(!hung.front()->waitForReadyRead(1500));
    QCOMPARE(hung.front()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(hung.front()->bytesAvailable(), qint64(0));
    // The first workers are held; a request of its own still gets through once they are freed.
    for (auto &sock : hung)
        sock->abort();
    hung.clear();
    const Answer after = get(QStringLiteral("/APGQ/GB309"), 20000);
    QCOMPARE(after.status, 200);

    // One hung request among answered ones.
    QTcpSocket one;
    one.connectToHost(QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY(one.waitForConnected(5000));
    one.write("GET /api/manifest?vslRegNo=KHH2401&mftNo=M0001&hang=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QCOMPARE(get(QStringLiteral("/DBQ/vesselRegister")).status, 200);
    QVERIFY(!one.waitForReadyRead(300));
    one.abort();
}

void TestReplica::lookupPagesCarryTheirIds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("needles");
    QTest::newRow("manifest-entry")
        << "/DBQ/manifest"
        << QStringList{"title=\"海運進口艙單資料查詢二（FOR報關業者、倉儲業）\"", "href=\"/DBQ/manifest/import2\""};
    QTest::newRow("manifest-query")
        << "/DBQ/manifest/import2"
        << QStringList{"id=\"myform1\"", "id=\"myform1_tab1_vslRegNo\"", "name=\"tab1.mftNo\"", "onclick=\"doQuery1()\"",
                       "id=\"queryResult1\"", "function doQuery1()"};
    QTest::newRow("manifest-other") << "/DBQ/manifest/export" << QStringList{"海運出口艙單資料查詢"};
    QTest::newRow("vessel") << "/DBQ/vesselRegister"
                            << QStringList{"id=\"inlineRadio1\" value=\"regNo\" checked", "id=\"inlineRadio2\"",
                                           "id=\"qvslRegNo\"", "id=\"qshipName\"", "id=\"qvoyageFlightNo\"",
                                           "function doQuery()"};
    QTest::newRow("company") << "/fb/web/queryBasicf.do"
                             << QStringList{"id=\"q_BanNo\"", "action=\"/fb/web/queryBasicf.do\"", "type=\"submit\"",
                                            "function kdbase_showPopBasic(banNo)"};
    QTest::newRow("status-menu") << "/APGQ/LoginFree"
                                 << QStringList{"id=\"mainContent\"", "function openMenu(path)",
                                                "onclick=\"openMenu('/APGQ/GB301');", "onclick=\"openMenu('/APGQ/GB321');"};
}

void TestReplica::lookupPagesCarryTheirIds()
{
    QFETCH(QString, path);
    QFETCH(QStringList, needles);
    const Answer a = get(path);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.contentType, QByteArray("text/html; charset=utf-8"));
    for (const QString &n : needles)
        QVERIFY2(a.body.contains(n.toUtf8()), qPrintable(n));
    // The dialog clicks the link by its exact title: there is exactly one.
    if (path == QLatin1String("/DBQ/manifest"))
        QCOMPARE(a.body.count("海運進口艙單資料查詢二（FOR報關業者、倉儲業）\""), 1);
    // The menu brings a function's form in later, by its script: at first there is none.
    if (path == QLatin1String("/APGQ/LoginFree"))
        QVERIFY(!a.body.contains("id=\"declNo\"") && !a.body.contains("id=\"queryResult\""));
    // The dialog fills the first of the two fields of that name.
    if (path == QLatin1String("/DBQ/manifest/import2")) {
        QCOMPARE(a.body.count("<input type=\"text\" id=\"myform1_tab1_mftNo\" name=\"tab1.mftNo\""), 1);
        QCOMPARE(a.body.count("name=\"tab1.mftNo\" "), 2);
        QVERIFY(a.body.indexOf("id=\"vslRegNo\"") < a.body.indexOf("id=\"queryResult1\""));
    }
}

// Every manifest sample, asked for as typed otherwise (lower case), answers with its own
// numbers, its result cells and its containers: 10 a page, the running number going on across
// pages, nothing past the last page.
void TestReplica::manifestSamplesPageThroughContainers()
{
    const QJsonArray samples = lookupSamples().value(QStringLiteral("manifest")).toObject().value(QStringLiteral("samples")).toArray();
    QSet<int> counts;
    bool hostile = false, noHawb = false;
    for (const auto &v : samples) {
        const QJsonObject s = v.toObject();
        const QString vsl = s.value(QStringLiteral("vslRegNo")).toString();
        const QString mft = s.value(QStringLiteral("mftNo")).toString();
        const int n = s.value(QStringLiteral("containers")).toInt();
        counts.insert(n);
        const QString query = QStringLiteral("vslRegNo=%1&mftNo=%2")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(vsl.toLower())),
                                       QString::fromLatin1(QUrl::toPercentEncoding(mft.toLower())));
        const QJsonObject m = getJson(QStringLiteral("/api/manifest?") + query);
        QVERIFY2(m.value(QStringLiteral("found")).toBool(), qPrintable(vsl + QLatin1Char('/') + mft));
        QCOMPARE(m.value(QStringLiteral("vslRegNo")).toString(), vsl);
        QCOMPARE(m.value(QStringLiteral("mftNo")).toString(), mft);
        QStringList ids;
        for (const auto &f : m.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject field = f.toObject();
            ids << field.value(QStringLiteral("id")).toString();
            const QString text = field.value(QStringLiteral("text")).toString();
            if (text.contains(QLatin1Char('\t')) && text.contains(QLatin1Char('"')))
                hostile = true;
        }
        if (!ids.contains(QStringLiteral("hawb"))) {
            noHawb = true;
            QVERIFY(s.value(QStringLiteral("expected")).isNull());
        }
        for (const char *id : {"mawb", "importDate", "vslSign", "packUnit", "packDesc", "shipName", "voyagNo", "imoNo",
                               "mawbStorWareCd"})
            QVERIFY2(ids.contains(QLatin1String(id)), id);

        const QJsonObject first = m.value(QStringLiteral("containers")).toObject();
        QCOMPARE(first.value(QStringLiteral("total")).toInt(), n);
        QCOMPARE(first.value(QStringLiteral("rows")).toArray().size(), qMin(n, 10));
        const int pages = (n + 9) / 10;
        QCOMPARE(first.value(QStringLiteral("pageCount")).toInt(), pages);
        int running = 0;
        for (int page = 1; page <= pages + 1; ++page) {
            const QJsonObject c = getJson(QStringLiteral("/api/containers?%1&page=%2").arg(query).arg(page));
            const QJsonArray rows = c.value(QStringLiteral("rows")).toArray();
            QCOMPARE(rows.size(), page <= pages ? qMin(10, n - 10 * (page - 1)) : 0);
            if (page == 1)
                QCOMPARE(rows, first.value(QStringLiteral("rows")).toArray());
            for (const auto &r : rows) {
                const QJsonArray cells = r.toArray();
                QCOMPARE(cells.size(), 5);
                QCOMPARE(cells.at(0).toString(), QString::number(++running));
                QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{4}\\d{7}$")).match(cells.at(1).toString()).hasMatch());
            }
        }
        QCOMPARE(running, n);
    }
    for (int n : {0, 1, 10, 11, 25, 1000})
        QVERIFY2(counts.contains(n), qPrintable(QString::number(n)));
    QVERIFY(hostile);
    QVERIFY(noHawb);
}

void TestReplica::manifestLookupAndBadParameters()
{
    // The page shows its own numbers: hyphens and blanks do not matter to the lookup.
    const QJsonObject m = getJson(QStringLiteral("/api/manifest?vslRegNo=%20txg2403&mftNo=m0004"));
    QCOMPARE(m.value(QStringLiteral("vslRegNo")).toString(), QStringLiteral("TXG-2403"));
    for (const QString &q : {QStringLiteral("vslRegNo=KHH2401&mftNo=M9999"), QStringLiteral("vslRegNo=&mftNo="),
                             QStringLiteral("vslRegNo=KEL2402&mftNo=M0001")}) {
        const QJsonObject unknown = getJson(QStringLiteral("/api/manifest?") + q);
        QCOMPARE(unknown.value(QStringLiteral("found")).toBool(true), false);
        QVERIFY(!unknown.contains(QStringLiteral("fields")));
        QCOMPARE(getJson(QStringLiteral("/api/containers?") + q).value(QStringLiteral("total")).toInt(-1), 0);
    }
    QCOMPARE(get(QStringLiteral("/api/containers?vslRegNo=KHH2401&mftNo=M0025&page=0")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/containers?vslRegNo=KHH2401&mftNo=M0025&pageSize=x")).status, 400);
    QCOMPARE(get(QStringLiteral("/api/vessel?mode=other")).status, 400);

    // A bill number given with the manifest's numbers narrows the query: the manifest must hold it.
    for (const QString &q : {QStringLiteral("&mawb=EGLV140400025"), QStringLiteral("&mawb=eglv%20140400025&hawb=hb25%7Ca%3D1"),
                             QStringLiteral("&hawb=HB-25%7CA%3D1"), QStringLiteral("&mawb=&hawb=")})
        QVERIFY2(getJson(QStringLiteral("/api/manifest?vslRegNo=KHH2401&mftNo=M0025") + q).value(QStringLiteral("found")).toBool(),
                 qPrintable(q));
    for (const QString &q : {QStringLiteral("&mawb=EGLV140400010"), QStringLiteral("&hawb=KHHB0025"),
                             QStringLiteral("&mawb=EGLV140400025&hawb=X")})
        QCOMPARE(getJson(QStringLiteral("/api/manifest?vslRegNo=KHH2401&mftNo=M0025") + q).value(QStringLiteral("found")).toBool(true),
                 false);
    // A manifest without a house bill holds none.
    QCOMPARE(getJson(QStringLiteral("/api/manifest?vslRegNo=KEL2402&mftNo=M0003&hawb=X")).value(QStringLiteral("found")).toBool(true),
             false);
}

void TestReplica::vesselLookups()
{
    const QJsonArray samples = lookupSamples().value(QStringLiteral("vessel")).toObject().value(QStringLiteral("samples")).toArray();
    QSet<QString> transports;
    bool shownDiffers = false, emptyCell = false;
    int otherNames = 0;
    for (const auto &v : samples) {
        const QJsonObject s = v.toObject();
        const QJsonArray fields = s.value(QStringLiteral("fields")).toArray();
        transports.insert(fields.at(0).toObject().value(QStringLiteral("text")).toString());
        for (const auto &f : fields)
            emptyCell = emptyCell || f.toObject().value(QStringLiteral("text")).toString().isEmpty();
        if (!s.value(QStringLiteral("regKey")).isNull()) {
            const QString key = s.value(QStringLiteral("regKey")).toString();
            const QJsonObject r = getJson(QStringLiteral("/api/vessel?mode=regNo&vslRegNo=") + key.toLower());
            QVERIFY2(r.value(QStringLiteral("found")).toBool(), qPrintable(key));
            QVERIFY(!r.contains(QStringLiteral("stale")));
            QCOMPARE(r.value(QStringLiteral("result")).toArray().size(), fields.size());
            bool otherCode = false;
            for (const auto &f : fields) {
                if (f.toObject().value(QStringLiteral("id")).toString() == QLatin1String("vslRegNo"))
                    otherCode = f.toObject().value(QStringLiteral("text")).toString() != key;
            }
            shownDiffers = shownDiffers || otherCode;
            // Nothing is to be written for a call without every cell the dialog reads, or one the
            // page shows under another code than the one asked for.
            const QString trans = fields.at(0).toObject().value(QStringLiteral("text")).toString();
            const bool sailsOrFlies = trans == QStringLiteral("海") || trans == QStringLiteral("空");
            QCOMPARE(s.value(QStringLiteral("expected")).isNull(), !sailsOrFlies || fields.size() < 9 || otherCode);
        }
        if (!s.value(QStringLiteral("shipName")).isNull()) {
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("mode"), QStringLiteral("ship"));
            q.addQueryItem(QStringLiteral("shipName"), s.value(QStringLiteral("shipName")).toString());
            q.addQueryItem(QStringLiteral("voyageFlightNo"), s.value(QStringLiteral("voyageFlightNo")).toString());
            const QJsonObject r = getJson(QStringLiteral("/api/vessel?") + q.toString(QUrl::FullyEncoded));
            QVERIFY(r.value(QStringLiteral("found")).toBool());
            // The plain block goes on showing another call: other values than the result's.
            const QJsonArray result = r.value(QStringLiteral("result")).toArray();
            const QJsonArray stale = r.value(QStringLiteral("stale")).toArray();
            QCOMPARE(stale.size(), 9);
            QVERIFY(stale.at(8) != result.at(8));
            QVERIFY(stale.at(4) != result.at(4));
            // The names the call is also found by answer the same result; the page shows the
            // ship's own name, which is not the one asked for.
            for (const auto &other : s.value(QStringLiteral("otherShipNames")).toArray()) {
                QUrlQuery o = q;
                o.removeAllQueryItems(QStringLiteral("shipName"));
                o.addQueryItem(QStringLiteral("shipName"), other.toString());
                const QJsonObject a = getJson(QStringLiteral("/api/vessel?") + o.toString(QUrl::FullyEncoded));
                QCOMPARE(a.value(QStringLiteral("result")), r.value(QStringLiteral("result")));
                ++otherNames;
            }
        }
    }
    QVERIFY(otherNames > 0);
    // Ship names and voyages compare without case and blanks: a tab in the shown name is a blank
    // in the asked one.
    for (const char *name : {"立榮\"海峽\"輪 UNI STRAIT", "立榮\"海峽\"輪\tuni strait", " 立榮\"海峽\"輪UNISTRAIT"}) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("mode"), QStringLiteral("ship"));
        q.addQueryItem(QStringLiteral("shipName"), QString::fromUtf8(name));
        q.addQueryItem(QStringLiteral("voyageFlightNo"), QStringLiteral("2406n "));
        const QJsonObject r = getJson(QStringLiteral("/api/vessel?") + q.toString(QUrl::FullyEncoded));
        QVERIFY2(r.value(QStringLiteral("found")).toBool(), name);
        QCOMPARE(r.value(QStringLiteral("result")).toArray().at(8).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("TXG2405"));
    }
    QCOMPARE(transports, (QSet<QString>{QStringLiteral("海"), QStringLiteral("空"), QStringLiteral("陸")}));
    QVERIFY(shownDiffers);
    const QJsonObject noBerth = getJson(QStringLiteral("/api/vessel?mode=regNo&vslRegNo=KHH2406"));
    QCOMPARE(noBerth.value(QStringLiteral("result")).toArray().size(), 8);
    QVERIFY(!QJsonDocument(noBerth).toJson().contains("wharfCd"));
    QVERIFY(emptyCell);
    QCOMPARE(getJson(QStringLiteral("/api/vessel?mode=regNo&vslRegNo=XXX0000")).value(QStringLiteral("found")).toBool(true),
             false);
    QCOMPARE(getJson(QStringLiteral("/api/vessel?mode=ship&shipName=EVER%20ACE&voyageFlightNo=9999"))
                 .value(QStringLiteral("found"))
                 .toBool(true),
             false);
}

void TestReplica::companyPageRendersResult_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("rows"); // -1: no table t1
    QTest::newRow("query-page") << "" << -1;
    QTest::newRow("15-rows") << "q_BanNo=90000015" << 15;
    QTest::newRow("11-rows") << "q_BanNo=90000011" << 11;
    QTest::newRow("no-rows") << "q_BanNo=90000000" << 0;
    QTest::newRow("line-breaks") << "q_BanNo=90000022" << 15;
    QTest::newRow("unknown") << "q_BanNo=12345678" << -1;
    QTest::newRow("hostile") << "q_BanNo=%22%3E%3Cb%20id%3Dx%3E" << -1;
}

void TestReplica::companyPageRendersResult()
{
    QFETCH(QString, query);
    QFETCH(int, rows);
    const Answer a = get(QStringLiteral("/fb/web/queryBasicf.do") + (query.isEmpty() ? QString() : QLatin1Char('?') + query));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(a.body.contains("id=\"q_BanNo\""));
    QVERIFY(!a.body.contains("@@") && !a.body.contains("<!--replica:"));
    QVERIFY(!a.body.contains("<b id=x>"));
    QCOMPARE(a.body.contains("id=\"t1\""), rows >= 0);
    if (!query.isEmpty())
        QCOMPARE(a.body.contains("id=\"noData\""), rows < 0);
    if (rows >= 0) {
        const int from = a.body.indexOf("<tbody>", a.body.indexOf("id=\"t1\""));
        const QByteArray tbody = a.body.mid(from, a.body.indexOf("</tbody>", from) - from);
        QCOMPARE(tbody.count("<tr>"), rows);
        QCOMPARE(tbody.count("<td"), 2 * rows);
    }
}

// The company form with the picture code (picCode=1): a new code per picture and session, drawn
// and never written; the check answers for the session; a query is answered only for the right
// code, once; anything else gets the empty form back with the message.
void TestReplica::companyPictureCode()
{
    const QString page = QStringLiteral("/fb/web/queryBasicf.do?picCode=1");
    const Answer form = get(page);
    QCOMPARE(form.status, 200);
    for (const char *id : {"id=\"realPic\"", "src=\"/fb/image.do", "id=\"verifyCode\"", "name=\"state\" value=\"queryAll\""})
        QVERIFY2(form.body.contains(id), id);
    QVERIFY(!get(QStringLiteral("/fb/web/queryBasicf.do")).body.contains("id=\"verifyCode\""));

    const Answer picture = get(QStringLiteral("/fb/image.do?n=1"));
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.contentType, QByteArray("image/svg+xml"));
    QVERIFY(!m_nam.cookieJar()->cookiesForUrl(m_server->url(QStringLiteral("/"))).isEmpty());
    const QString code = m_server->pictureCode();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}$")).match(code).hasMatch(), qPrintable(code));
    QVERIFY(picture.body.contains("<path") && !picture.body.contains("<text"));
    const QString wrong = QString::number((code.toInt() + 1) % 10000).rightJustified(4, QLatin1Char('0'));

    auto check = [this](const QString &typed) {
        return getJson(QStringLiteral("/fb/ajax/jsonChkReal.jsp?verifyCode=") + typed).value(QStringLiteral("result")).toBool();
    };
    QVERIFY(check(code));
    QVERIFY(check(QStringLiteral(" %1 ").arg(code)));
    QVERIFY(!check(wrong));
    QVERIFY(!check(QString()));

    auto query = [this, &page](const QString &typed, const QByteArray &state = "queryAll") {
        return post(page, "q_BanNo=90000015&state=" + state + "&querySubmit=&verifyCode=" + typed.toLatin1());
    };
    auto formBack = [](const Answer &a) {
        return a.status == 200 && !a.body.contains("id=\"t1\"") && a.body.contains("驗證碼錯誤")
            && a.body.contains("value=\"\"") && a.body.contains("id=\"verifyCode\"");
    };
    QVERIFY(formBack(query(wrong)));
    QVERIFY(formBack(query(code, "other")));
    QVERIFY(formBack(get(page + QStringLiteral("&q_BanNo=90000015&verifyCode=") + code)));
    const Answer result = query(code);
    QVERIFY2(result.body.contains("id=\"t1\""), result.body.right(2000).constData());
    QVERIFY(result.body.contains("id=\"realPic\"")); // the form again, for a further query
    QVERIFY(!result.body.contains("驗證碼錯誤"));
    QVERIFY(formBack(query(code))); // used up
    QVERIFY(!check(code));
    QVERIFY(formBack(get(page + QStringLiteral("&verifyFailed=1"))));

    // Another session has its own code.
    QNetworkAccessManager other;
    QNetworkReply *reply = other.get(QNetworkRequest(m_server->url(QStringLiteral("/fb/image.do"))));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    reply->deleteLater();
    QCOMPARE(m_server->pictureCode().size(), 4);
    QVERIFY(!check(m_server->pictureCode()));
}

// lateBasic=1: the result table has its rows and labels, its value cells empty; the register's
// values come from popBasic.action, late by delay.
void TestReplica::companyLateValues()
{
    const Answer a = get(QStringLiteral("/fb/web/queryBasicf.do?q_BanNo=90000015&lateBasic=1"));
    const int from = a.body.indexOf("<tbody>", a.body.indexOf("id=\"t1\""));
    const QByteArray tbody = a.body.mid(from, a.body.indexOf("</tbody>", from) - from);
    QCOMPARE(tbody.count("<tr>"), 15);
    QCOMPARE(tbody.count("<td class=\"fb-value\"></td>"), 15);
    QVERIFY(tbody.contains("統一編號"));
    QVERIFY(!tbody.contains("90000015"));

    const Answer values = post(QStringLiteral("/fb/common/popBasic.action?delay=300"), "banNo=90000015");
    QCOMPARE(values.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(values.body).object();
    QVERIFY(o.value(QStringLiteral("found")).toBool());
    QCOMPARE(o.value(QStringLiteral("rows")).toArray().at(0).toObject().value(QStringLiteral("text")).toString(),
             QStringLiteral("90000015"));
}

namespace {

// The labels of the rows of a company table as the server wrote them (HTML escapes kept): the
// pop-up's "th" cells, or t1's label cells.
QStringList tableLabels(const QByteArray &body, bool popup)
{
    const QString html = QString::fromUtf8(body);
    const int from = html.indexOf(popup ? QStringLiteral("id=\"popBasicCardBody\"") : QStringLiteral("id=\"t1\""));
    const int to = html.indexOf(QStringLiteral("</table>"), from);
    if (from < 0)
        return {};
    static const QRegularExpression th(QStringLiteral("<th scope=\"row\">(.*?)</th>"));
    static const QRegularExpression td(QStringLiteral("<td class=\"fb-label\">(.*?)</td>"));
    QStringList labels;
    auto it = (popup ? th : td).globalMatch(html.mid(from, to - from));
    while (it.hasNext())
        labels << it.next().captured(1);
    return labels;
}

const QStringList kPopupLabels = {"統一編號", "核發日期", "原始登記日期", "廠商中文名稱", "廠商英文名稱", "中文營業地址",
                                  "英文營業地址", "代表人", "電話號碼1", "電話號碼2", "傳真號碼", "原中文名稱",
                                  "原英文名稱", "網站", "電子信箱", "進口資格", "出口資格"};
const QStringList kT1Labels = {"統一編號", "登記現況", "核發日期", "廠商中文名稱", "廠商英文名稱",
                               "中文營業地址", "英文營業地址", "代表人", "電話號碼1", "電話號碼2",
                               "傳真號碼", "進口資格", "出口資格", "原登記日期", "電子信箱"};

QStringList inserted(QStringList labels, int at, const QString &label)
{
    labels.insert(at, label);
    return labels;
}

} // namespace

// layout=popup, the company page as the live one is today: the form with its picture code and
// verifySHidden, the code checked by ?p=CODE (an empty answer accepts it), the answer a list in
// #listContainer without t1, errors in a visible div.alert-danger, and the pop-up's values from a
// JSON request that needs the page's verifySHidden.
void TestReplica::companyPopupLayout()
{
    const QString page = QStringLiteral("/fb/web/queryBasicf.do?layout=popup");
    const Answer form = get(page);
    QCOMPARE(form.status, 200);
    for (const char *n : {"id=\"q_BanNo\"", "id=\"realPic\" class=\"fb-pic\" src=\"/fb/image.do", "id=\"verifyCode\"",
                          "name=\"state\" value=\"queryAll\"", "name=\"querySubmit\"", "id=\"kdbase_popBasic\"",
                          "id=\"popBasicCardBody\"", ">關閉視窗</button>", "function kdbase_showPopBasic(banNo)"})
        QVERIFY2(form.body.contains(n), n);
    QVERIFY(!form.body.contains("id=\"t1\"") && !form.body.contains("@@") && !form.body.contains("<!--replica:"));
    const QString token = QRegularExpression(QStringLiteral("id=\"verifySHidden\" name=\"verifySHidden\" value=\"([0-9A-F]{32})\""))
                              .match(QString::fromUtf8(form.body))
                              .captured(1);
    QVERIFY(!token.isEmpty());
    QVERIFY(!get(page).body.contains("value=\"" + token.toLatin1() + "\"")); // a new one each time

    auto newCode = [this] {
        get(QStringLiteral("/fb/image.do?n=1"));
        return m_server->pictureCode();
    };
    QString code = newCode();
    const QString wrong = QString::number((code.toInt() + 1) % 10000).rightJustified(4, QLatin1Char('0'));
    auto check = [this](const QString &typed) {
        return post(QStringLiteral("/fb/ajax/jsonChkReal.jsp?p=") + typed, "q=undefined");
    };
    QCOMPARE(check(code).status, 200);
    QCOMPARE(check(code).body, QByteArray());
    QVERIFY(!check(wrong).body.trimmed().isEmpty());
    QVERIFY(!check(QString()).body.trimmed().isEmpty());

    auto query = [&](const QByteArray &banNo, const QString &typed) {
        return post(page, "q_BanNo=" + banNo + "&verifyCode=" + typed.toLatin1() + "&state=queryAll&verifySHidden=" +
                              token.toLatin1() + "&querySubmit=");
    };
    const QByteArray visibleAlert = "<div id=\"queryMessage\" class=\"alert alert-danger\" role=\"alert\">";
    const Answer refused = query("90000015", wrong);
    QVERIFY(refused.body.contains(visibleAlert + "驗證碼錯誤</div>"));
    QVERIFY(refused.body.contains("id=\"q_BanNo\" name=\"q_BanNo\" maxlength=\"8\" value=\"\""));
    QVERIFY(!refused.body.contains("id=\"listContainer\""));

    const Answer answer = query("90000015", code);
    QVERIFY(answer.body.contains("符合查詢結果共 1 筆"));
    QVERIFY(answer.body.contains("<div id=\"listContainer\">"));
    QVERIFY(answer.body.contains("<td class=\"align-middle\"><a href=\"#\" onclick=\"kdbase_showPopBasic('90000015');"));
    QVERIFY(!answer.body.contains("id=\"t1\"") && !answer.body.contains(visibleAlert));

    const Answer unknown = query("12345678", newCode());
    QVERIFY(unknown.body.contains(visibleAlert + "查無資料</div>"));
    QVERIFY(!unknown.body.contains("id=\"listContainer\""));

    // The pop-up's data: every documented value in row order, for the page's verifySHidden only.
    auto popBasic = [this](const QByteArray &banNo, const QString &hidden) {
        const Answer a = post(QStringLiteral("/fb/common/popBasic.action"),
                              "{\"banNo\":\"" + banNo + "\",\"verifySHidden\":\"" + hidden.toLatin1() + "\"}",
                              "application/json; charset=UTF-8");
        return QJsonDocument::fromJson(a.body).object();
    };
    const QJsonArray samples = lookupSamples().value(QStringLiteral("company")).toObject().value(QStringLiteral("samples")).toArray();
    for (const QJsonValue &v : samples) {
        const QJsonObject sample = v.toObject();
        const QJsonObject o = popBasic(sample.value(QStringLiteral("banNo")).toString().toLatin1(), token);
        QCOMPARE(o.value(QStringLiteral("result")).toString(), QStringLiteral("success"));
        const QJsonArray list = o.value(QStringLiteral("retrieveDataList")).toArray();
        const QJsonArray documented = sample.value(QStringLiteral("popBasic")).toArray();
        QCOMPARE(list.size(), documented.isEmpty() ? 0 : 1);
        if (documented.isEmpty())
            continue;
        const QJsonArray values = list.at(0).toArray();
        QCOMPARE(values.size(), documented.size());
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(values.at(i).toString(), documented.at(i).toObject().value(QStringLiteral("text")).toString());
        // The cells that the designed table also has carry the same values.
        const QJsonArray rows = sample.value(QStringLiteral("rows")).toArray();
        QCOMPARE(values.at(3).toString(), rows.at(3).toObject().value(QStringLiteral("text")).toString());
        if (rows.size() > 14)
            QCOMPARE(values.at(14).toString(), rows.at(14).toObject().value(QStringLiteral("text")).toString());
    }
    QCOMPARE(popBasic("90000015", QStringLiteral("0123456789ABCDEF0123456789ABCDEF")).value(QStringLiteral("result")).toString(),
             QStringLiteral("fail"));
    QCOMPARE(popBasic("90000015", QString()).value(QStringLiteral("result")).toString(), QStringLiteral("fail"));
    QCOMPARE(popBasic("12345678", token).value(QStringLiteral("retrieveDataList")).toArray().size(), 0);
}

void TestReplica::companyLabelVariants_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QStringList>("labels");
    QStringList blank = kPopupLabels;
    blank[8] = QStringLiteral("電話號碼 1");
    blank[9] = QStringLiteral("電話號碼 2");
    QStringList alternative = kPopupLabels;
    alternative[11] = QStringLiteral("廠商原中文名稱");
    alternative[13] = QStringLiteral("廠商網址");
    QTest::newRow("pop-up") << "/fb/web/queryBasicf.do?layout=popup" << true << kPopupLabels;
    QTest::newRow("pop-up, blank") << "/fb/web/queryBasicf.do?layout=popup&labelBlank=1" << true << blank;
    QTest::newRow("pop-up, alternative") << "/fb/web/queryBasicf.do?layout=popup&labelAlt=1" << true << alternative;
    QTest::newRow("pop-up, extra row")
        << "/fb/web/queryBasicf.do?layout=popup&labelBlank=1&extraRow=%3Cb%20id%3Dx%3E" << true
        << inserted(blank, 3, QStringLiteral("&lt;b id=x&gt;"));
    QTest::newRow("t1") << "/fb/web/queryBasicf.do?q_BanNo=90000015" << false << kT1Labels;
    QTest::newRow("t1, extra row") << "/fb/web/queryBasicf.do?q_BanNo=90000015&extraRow=登記現況" << false
                                   << inserted(kT1Labels, 3, QStringLiteral("登記現況"));
    QTest::newRow("t1 of 11 rows, extra row, late values")
        << "/fb/web/queryBasicf.do?q_BanNo=90000011&extraRow=%E7%99%BB%E8%A8%98%E7%8F%BE%E6%B3%81&lateBasic=1" << false
        << inserted(kT1Labels.mid(0, 11), 3, QStringLiteral("登記現況"));
    QTest::newRow("t1 without rows, extra row") << "/fb/web/queryBasicf.do?q_BanNo=90000000&extraRow=X" << false
                                                << QStringList();
}

// The label variants: the pop-up's labels in the live order (with a blank, with the other names),
// and a row added above the Chinese name, also on the designed t1, whose value is there at once.
void TestReplica::companyLabelVariants()
{
    QFETCH(QString, path);
    QFETCH(bool, popup);
    QFETCH(QStringList, labels);
    const Answer a = get(path);
    QCOMPARE(a.status, 200);
    QCOMPARE(tableLabels(a.body, popup), labels);
    QVERIFY(!a.body.contains("<b id=x>"));
    const QByteArray extraValue = "<td><span>新增欄位內容</span></td>";
    QCOMPARE(a.body.contains(popup ? extraValue : "<td>新增欄位內容</td>"), path.contains(QLatin1String("extraRow")) && !labels.isEmpty());
    if (popup) // the value cells, in order, empty until the call
        QCOMPARE(a.body.count("\"><span></span></td></tr>"), 17);
    else if (path.contains(QLatin1String("lateBasic")))
        QCOMPARE(a.body.count("<td class=\"fb-value\"></td>"), labels.size() - 1);
}

namespace {

// The rows of a company table as the server wrote them, body by body: each row its cells as
// "td:text" or "th:text" ("td*3:text" for a cell across three columns), tags inside a cell
// dropped, escapes kept. The pop-up's table, or t1.
QList<QStringList> tableBodies(const QByteArray &body, bool popup)
{
    const QString html = QString::fromUtf8(body);
    const int from = html.indexOf(popup ? QStringLiteral("id=\"popBasicCardBody\"") : QStringLiteral("id=\"t1\""));
    if (from < 0)
        return {};
    const QString table = html.mid(from, html.indexOf(QStringLiteral("</table>"), from) - from);
    static const QRegularExpression bodyRe(QStringLiteral("<tbody>(.*?)</tbody>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rowRe(QStringLiteral("<tr[^>]*>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellRe(QStringLiteral("<(td|th)([^>]*)>(.*?)</\\1>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spanRe(QStringLiteral("colspan=\"(\\d+)\""));
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    QList<QStringList> bodies;
    for (auto b = bodyRe.globalMatch(table); b.hasNext();) {
        QStringList rows;
        for (auto r = rowRe.globalMatch(b.next().captured(1)); r.hasNext();) {
            QStringList cells;
            for (auto c = cellRe.globalMatch(r.next().captured(1)); c.hasNext();) {
                const QRegularExpressionMatch cell = c.next();
                const QString span = spanRe.match(cell.captured(2)).captured(1);
                cells << cell.captured(1) + (span.isEmpty() ? QString() : QLatin1Char('*') + span) + QLatin1Char(':')
                             + QString(cell.captured(3)).remove(tagRe);
            }
            rows << cells.join(QStringLiteral(" | "));
        }
        bodies << rows;
    }
    return bodies;
}

} // namespace

void TestReplica::companyRowShapes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QList<int>>("bodySizes"); // rows in each tbody, in order
    QTest::addColumn<QStringList>("rows");     // "N=row" : the row at N counted over all bodies
    const QString t1 = QStringLiteral("/fb/web/queryBasicf.do?q_BanNo=90000015");
    const QString popup = QStringLiteral("/fb/web/queryBasicf.do?layout=popup");
    QTest::newRow("t1 as designed") << t1 << false << QList<int>{15}
                                    << QStringList{"0=td:統一編號 | td:90000015", "3=td:廠商中文名稱 | td:範例國際貿易股份有限公司"};
    // Each label with a format character after its first character (U+200B, U+00AD, U+FEFF, U+2060
    // in turn), an unknown row where the Chinese name stands by design.
    QTest::newRow("t1, format characters, a row above the name")
        << t1 + QStringLiteral("&labelFormat=1&extraRow=%E5%85%AC%E5%8F%B8%E7%8B%80%E6%85%8B") << false << QList<int>{16}
        << QStringList{QStringLiteral("0=td:統\u200B一編號 | td:90000015"), QStringLiteral("1=td:登\u00AD記現況 | td:核准設立"),
                       QStringLiteral("2=td:核\uFEFF發日期 | td:2015/06/01"), QStringLiteral("3=td:公\u2060司狀態 | td:新增欄位內容"),
                       QStringLiteral("4=td:廠\u200B商中文名稱 | td:範例國際貿易股份有限公司")};
    QTest::newRow("t1, swapped cells") << t1 + QStringLiteral("&swapCells=%E5%BB%A0%E5%95%86%E4%B8%AD%E6%96%87%E5%90%8D%E7%A8%B1,%20%E4%BB%A3%E8%A1%A8%E4%BA%BA")
                                       << false << QList<int>{15}
                                       << QStringList{"2=td:核發日期 | td:2015/06/01", "3=td:範例國際貿易股份有限公司 | td:廠商中文名稱",
                                                      "7=td:林大同 | td:代表人"};
    QTest::newRow("t1, a number column") << t1 + QStringLiteral("&numberColumn=1") << false << QList<int>{15}
                                         << QStringList{"0=td:1 | td:統一編號 | td:90000015", "14=td:15 | td:電子信箱 | td:trade@sample-intl.example"};
    QTest::newRow("t1, one-cell rows, a number column")
        << t1 + QStringLiteral("&oneCell=%E5%BB%A0%E5%95%86%E4%B8%AD%E6%96%87%E5%90%8D%E7%A8%B1,%E9%9B%BB%E5%AD%90%E4%BF%A1%E7%AE%B1&numberColumn=1")
        << false << QList<int>{15}
        << QStringList{"2=td:3 | td:核發日期 | td:2015/06/01", "3=td*3:廠商中文名稱：範例國際貿易股份有限公司",
                       "4=td:4 | td:廠商英文名稱 | td:SAMPLE INTERNATIONAL TRADING CO., LTD.", "14=td*3:電子信箱：trade@sample-intl.example"};
    QTest::newRow("t1, header rows") << t1 + QStringLiteral("&headerRow=1") << false << QList<int>{17}
                                     << QStringList{"0=th*2:廠商基本資料", "1=td:統一編號 | td:90000015", "9=td*2:聯絡資料",
                                                    "10=td:電話號碼1 | td:02-2345-6789"};
    QTest::newRow("t1, two bodies") << t1 + QStringLiteral("&twoBodies=1") << false << QList<int>{8, 7}
                                    << QStringList{"7=td:代表人 | td:林大同", "8=td:電話號碼1 | td:02-2345-6789"};
    QTest::newRow("t1, an empty body first") << t1 + QStringLiteral("&emptyBody=1") << false << QList<int>{0, 15}
                                             << QStringList{"0=td:統一編號 | td:90000015"};
    QTest::newRow("t1 without rows, every shape") << QStringLiteral("/fb/web/queryBasicf.do?q_BanNo=90000000&headerRow=1&twoBodies=1")
                                                  << false << QList<int>{0} << QStringList();
    QTest::newRow("t1, late values in two bodies and one-cell rows")
        << t1 + QStringLiteral("&lateBasic=1&twoBodies=1&oneCell=%E9%9B%BB%E5%AD%90%E4%BF%A1%E7%AE%B1") << false << QList<int>{8, 7}
        << QStringList{"0=td:統一編號 | td:", "14=td*2:電子信箱："};
    QTest::newRow("pop-up, every shape")
        << popup + QStringLiteral("&labelFormat=1&swapCells=%E4%BB%A3%E8%A1%A8%E4%BA%BA&oneCell=%E9%9B%BB%E5%AD%90%E4%BF%A1%E7%AE%B1"
                                  "&numberColumn=1&headerRow=1&twoBodies=1&emptyBody=1")
        << true << QList<int>{0, 9, 10}
        << QStringList{"0=th*3:廠商基本資料", QStringLiteral("1=td:1 | th:統\u200B一編號 | td:"), QStringLiteral("8=td:8 | td: | th:代\u2060表人"),
                       "9=td*3:聯絡資料", QStringLiteral("16=td*3:電\uFEFF子信箱："), QStringLiteral("17=td:15 | th:進\u2060口資格 | td:")};
    // prior=BAN: the pop-up holds that company's values (and business items) before any call.
    QTest::newRow("pop-up holding another company") << popup + QStringLiteral("&prior=90000022") << true << QList<int>{19}
                                                    << QStringList{"0=th:統一編號 | td:90000022", "18=th:營業項目 | td:F106010 五金批發業"};
}

// The row shapes of both layouts, as a site a little different from ours writes its table: labels
// with invisible characters, cells the other way round, a number column, one-cell rows, header
// rows, several bodies; the values where the page's own script finds them.
void TestReplica::companyRowShapes()
{
    QFETCH(QString, path);
    QFETCH(bool, popup);
    QFETCH(QList<int>, bodySizes);
    QFETCH(QStringList, rows);
    const Answer a = get(path);
    QCOMPARE(a.status, 200);
    const QList<QStringList> bodies = tableBodies(a.body, popup);
    QList<int> sizes;
    QStringList all;
    for (const QStringList &body : bodies) {
        sizes << int(body.size());
        all << body;
    }
    QCOMPARE(sizes, bodySizes);
    for (const QString &row : rows) {
        const int at = row.section(QLatin1Char('='), 0, 0).toInt();
        QCOMPARE(all.value(at), row.section(QLatin1Char('='), 1));
    }
    if (!popup) // the late values go to the elements marked for them, one for each of the register's rows
        QCOMPARE(a.body.count("class=\"fb-value\""), qsizetype(path.contains(QLatin1String("90000000")) ? 0 : 15));
    else // every value cell keeps its id
        QCOMPARE(QString::fromUtf8(a.body).count(QRegularExpression(QStringLiteral("<td[^>]* id=\"[a-zA-Z0-9]+M\""))), 17);
}

void TestReplica::companyResultWithFormAlone_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("as designed") << false;
    QTest::newRow("pop-up layout") << true;
}

// noResult=1: the query is answered with the form alone, the number filled in: neither a result
// nor the site's error.
void TestReplica::companyResultWithFormAlone()
{
    QFETCH(bool, popup);
    Answer a;
    if (popup) {
        const QString page = QStringLiteral("/fb/web/queryBasicf.do?layout=popup&noResult=1");
        const QString token = QRegularExpression(QStringLiteral("name=\"verifySHidden\" value=\"([0-9A-F]{32})\""))
                                  .match(QString::fromUtf8(get(page).body))
                                  .captured(1);
        get(QStringLiteral("/fb/image.do?n=1"));
        a = post(page, "q_BanNo=90000015&verifyCode=" + m_server->pictureCode().toLatin1() +
                           "&state=queryAll&verifySHidden=" + token.toLatin1() + "&querySubmit=");
    } else {
        a = get(QStringLiteral("/fb/web/queryBasicf.do?q_BanNo=90000015&noResult=1"));
    }
    QCOMPARE(a.status, 200);
    QVERIFY(a.body.contains("name=\"q_BanNo\" maxlength=\"8\" value=\"90000015\""));
    for (const char *absent : {"id=\"t1\"", "id=\"listContainer\"", "id=\"noData\"", "符合查詢結果", "查無資料</div>",
                               "驗證碼錯誤</div>"})
        QVERIFY2(!a.body.contains(absent), absent);
    // An unknown number answered the same way: no "查無資料" either.
    if (!popup)
        QVERIFY(!get(QStringLiteral("/fb/web/queryBasicf.do?q_BanNo=12345678&noResult=1")).body.contains("id=\"noData\""));
}

// prior=BAN with buildTable=1: the table is not in the pop-up but in a template the page's call
// brings in.
void TestReplica::companyPopUpHoldingAnother()
{
    const Answer a = get(QStringLiteral("/fb/web/queryBasicf.do?layout=popup&buildTable=1"));
    QCOMPARE(a.status, 200);
    const QByteArray body = a.body.mid(a.body.indexOf("id=\"popBasicCardBody\""));
    QVERIFY(body.left(body.indexOf("</div>")).indexOf("<table") < 0);
    QVERIFY(a.body.contains("<template id=\"popBasicTemplate\"><table class=\"table table-bordered\">"));
    QCOMPARE(a.body.count("\"><span></span></td></tr>"), 17);
}

// The samples are listed alike by --samples-json and /api/lookupSamples, and the README carries
// every line of --samples-markdown, so documentation and data cannot drift apart.
void TestReplica::samplesListedEverywhere()
{
    QProcess json;
    json.start(ReplicaProcess::defaultExecutable(), {QStringLiteral("--samples-json")});
    QVERIFY(json.waitForFinished(10000));
    QCOMPARE(json.exitCode(), 0);
    const QJsonObject all = QJsonDocument::fromJson(json.readAllStandardOutput()).object();
    QCOMPARE(all, lookupSamples());
    for (const char *k : {"status", "manifest", "vessel", "company"})
        QVERIFY2(all.contains(QLatin1String(k)), k);
    QCOMPARE(all.value(QStringLiteral("status")).toObject(), getJson(QStringLiteral("/api/samples")));

    QProcess md;
    md.start(ReplicaProcess::defaultExecutable(), {QStringLiteral("--samples-markdown")});
    QVERIFY(md.waitForFinished(10000));
    QFile readme(QStringLiteral(TOVRIN_REPLICA_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray doc = readme.readAll();
    for (const QByteArray &line : md.readAllStandardOutput().split('\n'))
        if (line.startsWith('|'))
            QVERIFY2(doc.contains(line), line.constData());
}

void TestReplica::stdinEofEndsServer()
{
    QProcess p;
    p.start(ReplicaProcess::defaultExecutable(), {QStringLiteral("--port"), QStringLiteral("0"),
                                                  QStringLiteral("--stdin-lifetime")});
    QVERIFY(p.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || p.state() != QProcess::Running, 10000);
    const QByteArray line = p.readLine();
    QVERIFY2(QRegularExpression(QStringLiteral("^port [1-9][0-9]*\\n$")).match(QString::fromLatin1(line)).hasMatch(),
             line.constData());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // Exactly one line went to stdout.
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
}

void TestReplica::explicitPortAndBadRoot()
{
    // The port our server holds is taken: binding it again fails with a message.
    QProcess busy;
    busy.start(ReplicaProcess::defaultExecutable(),
               {QStringLiteral("--port"), QString::number(m_server->port()), QStringLiteral("--stdin-lifetime")});
    QVERIFY(busy.waitForFinished(10000));
    QVERIFY(busy.exitCode() != 0);
    QVERIFY(busy.readAllStandardOutput().isEmpty());

    QProcess badRoot;
    badRoot.start(ReplicaProcess::defaultExecutable(),
                  {QStringLiteral("--root"), QStringLiteral("/nonexistent/replica/root"), QStringLiteral("--stdin-lifetime")});
    QVERIFY(badRoot.waitForFinished(10000));
    QVERIFY(badRoot.exitCode() != 0);

    // A root of our own, given through ReplicaProcess's extra arguments.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("hello.html")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<p>你好</p>");
    f.close();
    ReplicaProcess other(ReplicaProcess::defaultExecutable(), {QStringLiteral("--root"), dir.path()});
    QVERIFY2(other.isRunning(), qPrintable(other.errorString()));
    QVERIFY(other.port() != m_server->port());
    QNetworkReply *reply = m_nam.get(QNetworkRequest(other.url(QStringLiteral("hello"))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->readAll(), QByteArray("<p>你好</p>"));
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(TestReplica)
#include "test_replica.moc"
