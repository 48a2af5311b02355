// What a snapshot takes from the real browser (Qt WebEngine, offscreen) on the replica's test
// pages: the document after its scripts with its doctype line, what the fields hold (never a
// password) without touching the page, same-origin frames only, and a picture of the view.

#include "automation/WebEngineBrowser.h"
#include "snapshots/Snapshot.h"
#include "tests/support/ReplicaProcess.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()> &done, int timeoutMs = 15000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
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
        QVERIFY(shot.frames.first().startsWith(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Frame</title>")));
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
