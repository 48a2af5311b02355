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

    // A failure's words for the person at the box: the text, then what they can do.
    void hints_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the designed texts") << QStringLiteral("無預期結果") << QStringLiteral("請重試") << QStringLiteral("無預期結果，請重試");
        QTest::newRow("after a full stop") << QStringLiteral("無法取得完整資料。") << QStringLiteral("請重新查詢。")
                                           << QStringLiteral("無法取得完整資料。請重新查詢。");
        QTest::newRow("after a line break") << QStringLiteral("找不到下列資料：\nA\n") << QStringLiteral("請確認。")
                                            << QStringLiteral("找不到下列資料：\nA\n請確認。");
        QTest::newRow("no hint") << QStringLiteral("the site's words") << QString() << QStringLiteral("the site's words");
    }
    void hints()
    {
        QFETCH(QString, what);
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        QCOMPARE(chrome::withHint(what, hint), shown);
    }

    // A page that did not load, in the user's words.
    void loadFailed_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("words");
        QTest::newRow("HTTP 503") << 503 << "HTTP status 503" << "網頁載入失敗（HTTP 503）";
        QTest::newRow("refused") << 0 << "connection refused" << "網頁載入失敗（無法連線）";
        QTest::newRow("no host") << 0 << "host not found" << "網頁載入失敗（找不到網站主機）";
        QTest::newRow("deadline") << 0 << "no answer within 60 s" << "網頁載入失敗（60 秒內沒有回應）";
        QTest::newRow("deadline in ms") << 0 << "no answer within 1500 ms" << "網頁載入失敗（1500 毫秒內沒有回應）";
        QTest::newRow("the engine said no more") << 0 << "the load failed" << "網頁載入失敗";
        QTest::newRow("words we do not have") << 0 << "ERR_CERT_DATE_INVALID (-201)" << "網頁載入失敗（ERR_CERT_DATE_INVALID (-201)）";
    }
    void loadFailed()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, reason);
        QFETCH(QString, words);
        QCOMPARE(chrome::loadFailedText(httpStatus, reason), words);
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
