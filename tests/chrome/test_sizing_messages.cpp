#include "chrome/Messages.h"
#include "chrome/Sizing.h"

#include <QTest>

namespace {

class SizingMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void windowSizes_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("common");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1024, 720);
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(1024, 720);
        QTest::newRow("800x600") << QSize(800, 600) << QSize(784, 540);
        QTest::newRow("1280x720") << QSize(1280, 720) << QSize(1024, 660);
        QTest::newRow("901x701") << QSize(901, 701) << QSize(784, 641);
        QTest::newRow("1025x981") << QSize(1025, 981) << QSize(1024, 720);
    }
    void windowSizes()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, common);
        QCOMPARE(chrome::commonWindowSize(screen, QSize(784, 533)), common);
    }

    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("Unable to write to /x/Tovrin.ini")
                                << QStringLiteral("Unable to write to /x/Tovrin.ini.");
        QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::newRow("bang") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("paren") << QStringLiteral("(x)") << QStringLiteral("(x)");
        QTest::newRow("slash") << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("cjk") << QStringLiteral("網頁載入失敗") << QStringLiteral("網頁載入失敗.");
        QTest::newRow("empty") << QString() << QString();
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(chrome::withFullStop(message), shown);
    }

    void errorReportGoesThroughTheBox()
    {
        QList<QPair<chrome::MessageIcon, QString>> shown;
        const chrome::Messages messages([&](chrome::MessageIcon icon, const QString &text) { shown.append({icon, text}); });
        messages.guarded([] { throw std::runtime_error("'abc' is not a valid integer value"); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first, chrome::MessageIcon::Error);
        QCOMPARE(shown.first().second, QStringLiteral("'abc' is not a valid integer value."));
    }

    void titleFromExecutableName()
    {
        // The test program is test_sizing_messages: its title keeps the first letter as it is.
        QCOMPARE(chrome::appTitle(), QStringLiteral("test_sizing_messages"));
    }
};

} // namespace

QTEST_MAIN(SizingMessagesTest)

#include "test_sizing_messages.moc"
