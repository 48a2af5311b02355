// What a snapshot takes from the real browser (Qt WebEngine, offscreen) on the replica's test
// pages: the document after its scripts with its doctype line, what the fields hold (never a
// password, in any frame) without touching the page, same-origin frames only; and a page.html that,
// opened from disk with nothing fetched, looks as the page did.

#include "automation/WebEngineBrowser.h"
#include "snapshots/Snapshot.h"
#include "tests/support/EventWait.h"
#include "tests/support/ReplicaProcess.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Every request a page makes, whatever its kind.
class RequestLog : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        QMutexLocker lock(&m_mutex);
        m_urls << info.requestUrl();
    }
    QList<QUrl> urls()
    {
        QMutexLocker lock(&m_mutex);
        return m_urls;
    }

private:
    QMutex m_mutex;
    QList<QUrl> m_urls;
};

// What a page's elements look like: a few computed properties of each, by id.
const QString kLooks = QStringLiteral(
    "(function(doc){var out={};"
    "var props=['color','background-color','background-image','font-size','font-weight','font-style',"
    "'text-decoration-line','letter-spacing','border-bottom-style','border-left-width','border-left-color',"
    "'padding-top','margin-top','width','height','display'];"
    "doc.querySelectorAll('[id]').forEach(function(e){if(e.tagName==='SCRIPT')return;var s=getComputedStyle(e),o={};"
    "props.forEach(function(p){o[p]=s.getPropertyValue(p);});out[e.id]=o;});"
    "var b=getComputedStyle(doc.body);out.body={color:b.color,'background-color':b.backgroundColor,"
    "'font-size':b.fontSize,'margin-top':b.marginTop};return JSON.stringify(out);})(%1)");

// kLooks' answer: a JSON string holding the JSON of the looks.
QJsonObject looksOf(const QString &json)
{
    const QString text = QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array().at(0).toString();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestSnapshotCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<ReplicaProcess> m_replica;
    std::unique_ptr<automation::WebEngineBrowser> m_browser;
    QStringList m_messages;

    // Loads the address; true once it has loaded.
    bool load(const QString &address)
    {
        bool done = false;
        bool ok = false;
        const auto connection = connect(m_browser.get(), &automation::Browser::navigationCompleted, this,
                                        [&](bool success) { done = true, ok = success; });
        m_browser->navigate(address);
        waitFor([&] { return done; });
        disconnect(connection);
        return ok;
    }
    QString page(const QString &name) const { return m_replica->url(QStringLiteral("/automation/") + name).toString(); }

private slots:
    void initTestCase()
    {
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
        m_browser = std::make_unique<automation::WebEngineBrowser>();
        connect(m_browser.get(), &automation::Browser::webMessageReceived, this, [this](const QString &text) { m_messages << text; });
        m_browser->view()->resize(800, 600);
        m_browser->view()->show();
        QVERIFY(waitFor([this] { return m_browser->isReady(); }));
    }
    void cleanupTestCase()
    {
        m_browser.reset();
        m_replica.reset();
    }

    // The fields as the tool and the user left them, written into the copy's attributes; the
    // page's own elements keep theirs.
    void documentWithWhatTheFieldsHold()
    {
        QVERIFY(load(page(QStringLiteral("form.html"))));
        const auto filled = m_browser->evaluateBlocking(QStringLiteral(
            "document.getElementById('field').value = 'typed \"x\" & <y>';"
            "var b = document.body;"
            "b.insertAdjacentHTML('beforeend', '<input type=checkbox id=box><input type=password id=secret>"
            "<select id=pick><option>a</option><option>b</option></select><textarea id=note>old</textarea>');"
            "document.getElementById('box').checked = true;"
            "document.getElementById('secret').value = 'hunter2';"
            "document.getElementById('pick').selectedIndex = 1;"
            "document.getElementById('note').value = 'new text';"
            "'filled'"), 5000);
        QCOMPARE(filled, std::optional<QString>(QStringLiteral("\"filled\"")));

        const snapshots::Capture shot = snapshots::capture(*m_browser);
        QVERIFY(shot.page);
        const QString html = *shot.page;
        QVERIFY2(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html")), qPrintable(html.left(100)));
        QVERIFY2(html.contains(QStringLiteral("id=\"field\" value=\"typed &quot;x&quot; &amp; <y>\"")), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("id=\"box\" checked=\"\"")));
        QVERIFY(html.contains(QStringLiteral("<option selected=\"\">b</option>")));
        QVERIFY(html.contains(QStringLiteral("<textarea id=\"note\">new text</textarea>")));
        QVERIFY(!html.contains(QStringLiteral("hunter2")));
        QVERIFY(shot.frames.isEmpty());
        // The page itself is as it was.
        QCOMPARE(m_browser->evaluateBlocking(QStringLiteral("[document.getElementById('field').getAttribute('value'),"
                                                            "document.getElementById('box').hasAttribute('checked'),"
                                                            "document.getElementById('note').textContent]"),
                                             5000),
                 std::optional<QString>(QStringLiteral("[null,false,\"old\"]")));
        // A picture where the platform gives one, else why not.
        QVERIFY(!shot.view.isNull() || shot.notes.join(QLatin1Char(' ')).contains(QStringLiteral("no picture")));
    }

    // The frame of the page's own origin comes as a document of its own; another site's cannot
    // be read and is left out.
    void sameOriginFramesOnly()
    {
        m_messages.clear();
        QVERIFY(load(page(QStringLiteral("frames.html"))));
        QVERIFY(waitFor([this] { return m_messages.size() >= 2; }));
        const snapshots::Capture shot = snapshots::capture(*m_browser);
        QVERIFY(shot.page);
        QVERIFY(shot.page->contains(QStringLiteral("<iframe id=\"same\"")));
        QCOMPARE(shot.frames.size(), 1);
        // It says it is UTF-8 and may fetch nothing, before anything else.
        QVERIFY2(shot.frames.first().startsWith(QStringLiteral(
                     "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                     "content=\"default-src 'none';")),
                 qPrintable(shot.frames.first().left(300)));
        QVERIFY(shot.frames.first().contains(QStringLiteral("<title>Frame</title>")));
        // The page's frame points at its own file; the other site's points nowhere.
        QVERIFY(shot.page->contains(QStringLiteral("src=\"frame-1.html\"")));
        QVERIFY(!shot.page->contains(QStringLiteral(" src=\"http://localhost")));
    }

    // No secret on disk: neither the value nor the value attribute (the markup's, or one a script
    // set as defaultValue) of a password field, nor of a field whose autocomplete names a password,
    // in the page or in its frame. Other fields keep theirs.
    void noSecretOnDisk()
    {
        QVERIFY(load(page(QStringLiteral("styled.html"))));
        const snapshots::Capture shot = snapshots::capture(*m_browser);
        QVERIFY(shot.page);
        QCOMPARE(shot.frames.size(), 1);
        for (const QString &document : QStringList{*shot.page} + shot.frames)
            QVERIFY2(!document.contains(QStringLiteral("secret")), qPrintable(document));
        QVERIFY(shot.page->contains(QStringLiteral("id=\"plain\" value=\"plain value\"")));
        QVERIFY(shot.page->contains(QStringLiteral("<input type=\"password\" id=\"attrSecret\">")));
        // The page itself keeps them.
        QCOMPARE(m_browser->evaluateBlocking(QStringLiteral("document.getElementById('attrSecret').getAttribute('value')"), 5000),
                 std::optional<QString>(QStringLiteral("\"secret-in-the-markup\"")));
    }

    // Opened from disk, page.html looks as the page did: its elements' computed styles are the
    // live page's (style sheets, an imported one and rules a script added taken in, images as
    // data), in its frame too; none of its scripts runs, its handlers are inert, and nothing at all
    // is fetched when it is opened.
    void opensFromDiskAsThePageLooked()
    {
        QVERIFY(load(page(QStringLiteral("styled.html"))));
        const QString liveLooks = m_browser->evaluateBlocking(kLooks.arg(QStringLiteral("document")), 5000).value_or(QString());
        const QString liveFrame =
            m_browser->evaluateBlocking(kLooks.arg(QStringLiteral("document.getElementById('inner').contentDocument")), 5000)
                .value_or(QString());
        QVERIFY(!liveLooks.isEmpty() && !liveFrame.isEmpty());
        const snapshots::Capture shot = snapshots::capture(*m_browser);
        QVERIFY2(shot.notes.filter(QStringLiteral("left out")).filter(QStringLiteral("dot.svg")).isEmpty(),
                 qPrintable(shot.notes.join('\n')));
        QTemporaryDir dir;
        snapshots::Record record;
        record.lookup = QStringLiteral("status");
        const snapshots::Written written = snapshots::write({dir.path(), snapshots::kKept, QString()}, record, shot, {});
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));

        RequestLog log;
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&log);
        // A frame opened on its own has the view's width, not its frame's.
        const auto compare = [&](const QString &file, const QString &live, const QStringList &ignored = {}) {
            QVERIFY(load(QUrl::fromLocalFile(written.folder + QLatin1Char('/') + file).toString()));
            const QJsonObject before = looksOf(live);
            const QJsonObject after = looksOf(m_browser->evaluateBlocking(kLooks.arg(QStringLiteral("document")), 5000).value_or(QString()));
            QVERIFY(before.size() >= 3);
            for (auto element = before.begin(); element != before.end(); ++element) {
                const QJsonObject was = element.value().toObject();
                const QJsonObject is = after.value(element.key()).toObject();
                for (auto property = was.begin(); property != was.end(); ++property) {
                    if (ignored.contains(property.key()))
                        continue;
                    const QString a = property.value().toString(), b = is.value(property.key()).toString();
                    if (a.startsWith(QStringLiteral("url(\"http")))
                        QVERIFY2(b.startsWith(QStringLiteral("url(\"data:image/svg+xml;base64,")),
                                 qPrintable(element.key() + ' ' + property.key() + ": " + b.left(60)));
                    else
                        QVERIFY2(a == b, qPrintable(QStringLiteral("%1 %2: %3 live, %4 from disk").arg(element.key(), property.key(), a, b)));
                }
            }
        };
        compare(QStringLiteral("page.html"), liveLooks);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_browser->evaluateBlocking(
                     QStringLiteral("[typeof window.replicaStyledRan, document.scripts.length, !!document.querySelector('[onclick]'),"
                                    "document.getElementById('handler').getAttribute('data-tovrin-onclick'),"
                                    "document.getElementById('scripted').getAttribute('href'),"
                                    "document.getElementById('picture').naturalWidth,"
                                    "document.getElementById('picture').src.slice(0, 22)]"),
                     5000)
                     .value_or(QString()),
                 (QStringLiteral(
                     "[\"undefined\",0,false,\"window.clicked = true\",\"#\",10,\"data:image/png;base64,\"]")));
        compare(QStringLiteral("frame-1.html"), liveFrame, {QStringLiteral("width")});
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
        for (const QUrl &url : log.urls())
            QVERIFY2(url.isLocalFile() || url.scheme() == QLatin1String("data"), qPrintable(url.toString()));
        QVERIFY(!log.urls().isEmpty());
    }

    // A page without a doctype ran in quirks mode, and its document says so in its first line.
    void noDoctype()
    {
        QVERIFY(load(QStringLiteral("data:text/html,<p>quirks</p>")));
        const snapshots::Capture shot = snapshots::capture(*m_browser);
        QVERIFY(shot.page);
        QVERIFY2(shot.page->startsWith(QStringLiteral("<!-- no doctype: the page ran in quirks mode -->\n<html>")),
                 qPrintable(*shot.page));
        QVERIFY(shot.page->contains(QStringLiteral("<p>quirks</p>")));
    }
};

QTEST_MAIN(TestSnapshotCapture)
#include "test_snapshot_capture.moc"
