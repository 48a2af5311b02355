// What the dialogs make of script results and exchange-file values.
#include "automation/ResultText.h"

#include <QTest>

namespace text = automation::text;

Q_DECLARE_METATYPE(std::optional<int>)

class ResultTextTest : public QObject {
    Q_OBJECT
private slots:
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("expected");
        const std::optional<int> none;
        QTest::newRow("zero") << "0" << std::optional<int>(0);
        QTest::newRow("digits") << "12" << std::optional<int>(12);
        QTest::newRow("plus") << "+7" << std::optional<int>(7);
        QTest::newRow("minus") << "-3" << std::optional<int>(-3);
        QTest::newRow("leading zeros") << "007" << std::optional<int>(7);
        QTest::newRow("blanks around") << " \t42 " << std::optional<int>(42);
        QTest::newRow("int max") << "2147483647" << std::optional<int>(2147483647);
        QTest::newRow("int min") << "-2147483648" << std::optional<int>(-2147483647 - 1);
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blank") << "  " << none;
        QTest::newRow("sign only") << "-" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("decimal") << "1.5" << none;
        QTest::newRow("inner blank") << "1 2" << none;
        QTest::newRow("two signs") << "+-1" << none;
        QTest::newRow("too big") << "2147483648" << none;
        QTest::newRow("too small") << "-2147483649" << none;
        QTest::newRow("full-width digits") << QStringLiteral("１２") << none;
    }
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(text::parseWholeNumber(text), expected);
    }

    void conversionErrorNamesTheText()
    {
        QCOMPARE(text::wholeNumber(QStringLiteral(" 12 ")), 12);
        try {
            text::wholeNumber(QStringLiteral("1x"));
            QFAIL("no error");
        } catch (const text::ConversionError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("'1x' is not a valid integer value"));
        }
    }

    void unquote_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QStringLiteral("\"abc\"") << QStringLiteral("abc");
        QTest::newRow("escapes stay") << QStringLiteral("\"a\\tb\\\"c\"") << QStringLiteral("a\\tb\\\"c");
        QTest::newRow("null") << QStringLiteral("null") << QStringLiteral("ul");
        QTest::newRow("number") << QStringLiteral("12") << QString();
        QTest::newRow("one char") << QStringLiteral("x") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void unquote()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(automation::text::unquote(json), text);
    }

    void trimBlanks()
    {
        QCOMPARE(text::trimBlanks(QStringLiteral("\t\r\n\x01 a b \x1f ")), QStringLiteral("a b"));
        QCOMPARE(text::trimBlanks(QStringLiteral("\u3000x\u3000")), QStringLiteral("\u3000x\u3000")); // only ASCII blanks
    }

    // Positions from 1; 0 is "not found", and a search from 0 or less finds nothing.
    void findAndRange()
    {
        const QString row = QStringLiteral("\"1\\tA\\tB\"");
        QCOMPARE(text::find(row, text::kCellSeparator, 1), 3);
        QCOMPARE(text::find(row, text::kCellSeparator, 4), 6);
        QCOMPARE(text::find(row, text::kCellSeparator, 7), 0);
        QCOMPARE(text::find(row, text::kCellSeparator, 0), 0);
        QCOMPARE(text::range(row, 5, 5), QStringLiteral("A"));
        QCOMPARE(text::range(row, 5, 4), QString());
        QCOMPARE(text::range(row, -3, 2), QStringLiteral("\"1"));
        QCOMPARE(text::splitCells(text::unquote(row)), (QStringList{"1", "A", "B"}));
    }
};

QTEST_GUILESS_MAIN(ResultTextTest)
#include "test_result_text.moc"
