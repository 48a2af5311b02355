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
        const QJSValue result = engine.evaluate(automation::scripts::setValue(automation::PageItem::byId(QStringLiteral("f"), QString()), value));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QCOMPARE(engine.evaluate(QStringLiteral("document.el.value")).toString(), value);
        QVERIFY(engine.globalObject().property(QStringLiteral("pwned")).isUndefined());
    }

    // Scripts are built from page items; each shape as the pages expect it, semicolons included.
    void shapes_data()
    {
        using namespace automation::scripts;
        using automation::PageItem;
        const PageItem mawb = PageItem::byId(QStringLiteral("mawb"), QString());
        const PageItem next = PageItem::byId(QStringLiteral("next_container_grid_pager"), QString());
        const PageItem link = PageItem::link(QStringLiteral("下一頁"), QString());
        const PageItem inScope =
            PageItem::bySelector(QStringLiteral("#vslRegNo"), QString()).within(QStringLiteral("queryResult1")).quotedWith('"');
        const PageItem selector = PageItem::bySelector(QStringLiteral("input[name=\"tab1.mftNo\"]"), QString());
        const PageItem function = PageItem::function(QStringLiteral("kdbase_showPopBasic"), QString());
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << setValue(mawb, QStringLiteral("1")) << QStringLiteral("document.getElementById('mawb').value='1';");
        QTest::newRow("set by selector") << setValue(selector, QStringLiteral("M'1"))
                                         << QStringLiteral("document.querySelector('input[name=\"tab1.mftNo\"]').value='M\\'1';");
        QTest::newRow("check") << check(PageItem::byId(QStringLiteral("inlineRadio2"), QString()))
                               << QStringLiteral("document.getElementById('inlineRadio2').checked=true;");
        QTest::newRow("click id") << click(next) + QLatin1Char(';')
                                  << QStringLiteral("document.getElementById('next_container_grid_pager').click();");
        QTest::newRow("click title") << click(link) << QStringLiteral("document.querySelector('[title=\"下一頁\"]').click()");
        QTest::newRow("finders by name") << finders({{QStringLiteral("RegCode"), inScope}, {QStringLiteral("it's"), mawb}})
                                         << QStringLiteral("{'RegCode':function(){return document.getElementById('queryResult1')"
                                                           ".querySelector(\"#vslRegNo\");},'it\\'s':function(){return "
                                                           "document.getElementById('mawb');}}");
        QTest::newRow("read") << innerText(PageItem::byId(QStringLiteral("importDate"), QString()))
                              << QStringLiteral("document.getElementById('importDate').innerText;");
        QTest::newRow("read within") << innerText(inScope)
                                     << QStringLiteral("document.getElementById('queryResult1').querySelector(\"#vslRegNo\").innerText;");
        QTest::newRow("call") << call(function) << QStringLiteral("kdbase_showPopBasic();");
        QTest::newRow("call with a value") << call(function, QStringLiteral("9'0"))
                                           << QStringLiteral("kdbase_showPopBasic('9\\'0');");
        QTest::newRow("function there") << exists(function) << QStringLiteral("typeof kdbase_showPopBasic==='function'");
        QTest::newRow("loaded with") << loadedWith(mawb)
                                     << QStringLiteral("document.readyState==='complete'&&!!document.getElementById('mawb')");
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
