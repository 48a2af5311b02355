// The picture a snapshot takes, offscreen and on a real display (an X server of the test's own):
// it shows the page that failed, also when the failure comes as that page finishes loading (the
// view has not painted it yet then), and a view nobody can see gives no picture and says so.

#include "automation/WebEngineBrowser.h"
#include "snapshots/Snapshot.h"
#include "tests/support/EventWait.h"
#include "tests/support/ReplicaProcess.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The share of the picture's pixels near the colour.
double shareOf(const QImage &image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 near = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            near += qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 && qAbs(qBlue(p) - qBlue(colour)) < 40;
        }
    }
    return double(near) / (qint64(rgb.width()) * rgb.height());
}

const QRgb kBefore = qRgb(0, 160, 0);
const QRgb kAfter = qRgb(200, 0, 0);

} // namespace

class TestSnapshotPicture : public QObject {
    Q_OBJECT

    std::unique_ptr<ReplicaProcess> m_replica;
    std::unique_ptr<automation::WebEngineBrowser> m_browser;

    QString page(const QString &name) const { return m_replica->url(QStringLiteral("/automation/") + name).toString(); }
    bool load(const QString &address)
    {
        bool done = false;
        const auto connection =
            connect(m_browser.get(), &automation::Browser::navigationCompleted, this, [&](bool) { done = true; });
        m_browser->navigate(address);
        waitFor([&] { return done; }, 15000);
        disconnect(connection);
        return done;
    }

private slots:
    void initTestCase()
    {
        m_replica = std::make_unique<ReplicaProcess>();
        QVERIFY2(m_replica->isRunning(), qPrintable(m_replica->errorString()));
        m_browser = std::make_unique<automation::WebEngineBrowser>();
        m_browser->view()->resize(640, 480);
        m_browser->view()->show();
        QVERIFY(waitFor([this] { return m_browser->isReady(); }, 15000));
    }
    void cleanupTestCase()
    {
        m_browser.reset();
        m_replica.reset();
    }

    // Taken where a dialog takes it when a page that failed has just loaded: in the delivery of its
    // navigation's completion, before anything has been painted of it.
    void pictureOfThePageThatFailed()
    {
        QVERIFY(load(page(QStringLiteral("paint-before.html"))));
        QVERIFY(waitFor([this] {
            const QImage shown = m_browser->view()->grab().toImage();
            return shareOf(shown, kBefore) > 0.8;
        }, 15000));
        std::optional<snapshots::Capture> shot;
        const auto connection = connect(m_browser.get(), &automation::Browser::navigationCompleted, this,
                                        [&](bool) { shot = snapshots::capture(*m_browser); });
        m_browser->navigate(page(QStringLiteral("paint-after.html")));
        QVERIFY(waitFor([&] { return shot.has_value(); }, 15000));
        disconnect(connection);
        QVERIFY(shot->page && shot->page->contains(QStringLiteral("the page that failed")));
        QVERIFY2(!shot->view.isNull(), qPrintable(shot->notes.join(QLatin1Char('\n'))));
        QVERIFY2(shareOf(shot->view, kAfter) > 0.8, qPrintable(QStringLiteral("%1 of it is the page before")
                                                                   .arg(shareOf(shot->view, kBefore))));
    }

    // A view that is not on the screen gives no picture; the record says why.
    void noViewNoPicture()
    {
        m_browser->view()->hide();
        const snapshots::Capture shot = snapshots::capture(*m_browser);
        m_browser->view()->show();
        QVERIFY(shot.view.isNull());
        QVERIFY(shot.notes.contains(QStringLiteral("no picture: the browser has no view on the screen")));
        QVERIFY(shot.page);
    }
};

int main(int argc, char **argv)
{
#ifdef TOVRIN_ON_X
    // A real display (the test command starts an X server of its own).
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSnapshotPicture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_snapshot_picture.moc"
