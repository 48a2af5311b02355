// Values must reach the page exactly and never change what a script does; checked with a real
// JavaScript engine rather than by comparing escapes.
#include "automation/Scripts.h"

#include <QJSEngine>
#include <QTest>

namespace {

class ScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void literalRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("AB123456789");
        QTest::newRow("quotes") << QStringLiteral("O'Neil \"x\"");
        QTest::newRow("backslash") << QStringLiteral("a\\b\\");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\r");
        QTest::newRow("separators") << (QStringLiteral("a") + QChar(0x2028) + QChar(0x2029) + QStringLiteral("b"));
        QTest::newRow("controls") << (QStringLiteral("t\tb") + QChar(0x01) + QChar(0x7f) + QChar(0x1f));
        QTest::newRow("breakout") << QStringLiteral("');window.pwned=1;//");
        QTest::newRow("cjk and emoji") << QStringLiteral("報單 \U0001F600");
    }
    void literalRoundTrips()
    {
        QFETCH(QString, value);
        QJSEngine engine;
        engine.evaluate(QStringLiteral("var document = { el: {}, getElementById: function(id) { return this.el; } };"));
        const QJSValue result = engine.evaluate(automation::scripts::setValueById(QStringLiteral("f"), value));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QCOMPARE(engine.evaluate(QStringLiteral("document.el.value")).toString(), value);
        QVERIFY(engine.globalObject().property(QStringLiteral("pwned")).isUndefined());
    }

    void shapes_data()
    {
        using namespace automation::scripts;
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << setValueById(QStringLiteral("mawb"), QStringLiteral("1"))
                             << QStringLiteral("document.getElementById('mawb').value='1';");
        QTest::newRow("check") << checkById(QStringLiteral("inlineRadio2"))
                               << QStringLiteral("document.getElementById('inlineRadio2').checked=true;");
        QTest::newRow("click id") << clickById(QStringLiteral("next_container_grid_pager"))
                                  << QStringLiteral("document.getElementById('next_container_grid_pager').click();");
        QTest::newRow("click title") << clickByTitle(QStringLiteral("下一頁"))
                                     << QStringLiteral("document.querySelector('[title=\"下一頁\"]').click()");
        QTest::newRow("read") << innerTextById(QStringLiteral("importDate"))
                              << QStringLiteral("document.getElementById('importDate').innerText;");
    }
    void shapes()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(script, expected);
    }

};

} // namespace

QTEST_MAIN(ScriptsTest)

#include "test_scripts.moc"
