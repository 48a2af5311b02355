// What the dialogs make of script results and exchange-file values.
#include "automation/ResultText.h"

#include <QTest>

#include <limits>

namespace text = automation::text;

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class ResultTextTest : public QObject {
    Q_OBJECT
private slots:
    // A string value as the page showed it, for comparing and naming; anything else is none.
    void decodedString_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("string");
        QTest::newRow("plain") << "\"KHH2401\"" << "KHH2401" << true;
        QTest::newRow("escapes") << QStringLiteral("\"立榮\\\"海峽\\\"輪\\tUNI\\\\\"")
                                 << QStringLiteral("立榮\"海峽\"輪\tUNI\\") << true;
        QTest::newRow("unicode escape") << "\"\\u6d77\"" << QStringLiteral("海") << true;
        QTest::newRow("empty") << "\"\"" << "" << true;
        QTest::newRow("null") << "null" << "" << false;
        QTest::newRow("number") << "12" << "" << false;
        QTest::newRow("object") << "{\"a\":\"b\"}" << "" << false;
        QTest::newRow("truncated") << "\"abc" << "" << false;
    }
    void decodedString()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QFETCH(bool, string);
        const std::optional<QString> got = text::decodedString(json);
        QCOMPARE(got.has_value(), string);
        if (got)
            QCOMPARE(*got, text);
    }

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

    // A count as a pager writes one: plain or grouped by thousands, half- or full-width.
    void countValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        QTest::newRow("digits") << " 25 " << std::optional<qint64>(25);
        QTest::newRow("zero") << "0" << std::optional<qint64>(0);
        QTest::newRow("comma") << "1,002" << std::optional<qint64>(1002);
        QTest::newRow("two commas") << "1,234,567" << std::optional<qint64>(1234567);
        QTest::newRow("full-width comma") << QStringLiteral("1，002") << std::optional<qint64>(1002);
        QTest::newRow("full-width digits") << QStringLiteral("１，００２") << std::optional<qint64>(1002);
        QTest::newRow("full-width blank around") << QStringLiteral("\u3000１２\u3000") << std::optional<qint64>(12);
        QTest::newRow("negative") << "-5" << std::optional<qint64>(-5);
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("group of two") << "1,00" << none;
        QTest::newRow("group of four") << "1,0000" << none;
        QTest::newRow("first group of four") << "1000,000" << none;
        QTest::newRow("comma first") << ",100" << none;
        QTest::newRow("comma last") << "100," << none;
        QTest::newRow("dashes") << "--" << none;
        QTest::newRow("inner blank") << "1 002" << none;
        QTest::newRow("decimal point") << "1.002" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("letters") << "abc" << none;
    }
    void countValue()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(text::countValue(text), expected);
    }

    void pagerCountStatus_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        using S = text::PagerCount::Status;
        QTest::newRow("count") << "\"1 - 50 共 1,002 筆\"" << int(S::Count) << 1002;
        QTest::newRow("no 共") << "\"查無資料\"" << int(S::NoCount) << 0;
        QTest::newRow("null") << "null" << int(S::NoCount) << 0;
        QTest::newRow("dashes") << "\"1 - 50 共 -- 筆\"" << int(S::Unreadable) << 0;
        QTest::newRow("no unit") << "\"共 25\"" << int(S::Unreadable) << 0;
        QTest::newRow("above the limit") << "\"共 12,000 筆\"" << int(S::OutOfRange) << 0;
        QTest::newRow("beyond 32 bits") << "\"共 99999999999 筆\"" << int(S::OutOfRange) << 0;
        QTest::newRow("negative") << "\"共 -3 筆\"" << int(S::OutOfRange) << 0;
    }
    void pagerCountStatus()
    {
        QFETCH(QString, json);
        QFETCH(int, status);
        QFETCH(int, count);
        const text::PagerCount got = text::pagerCount(json, QStringLiteral("筆"), 10000);
        QCOMPARE(int(got.status), status);
        QCOMPARE(got.count, count);
    }

    void pagerRange_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("range"); // "from-to", or empty for none
        QTest::newRow("plain") << "\"11 - 20 共 25 筆\"" << "11-20";
        QTest::newRow("no blanks") << "\"1-10共25條\"" << "1-10";
        QTest::newRow("full-width blank") << QStringLiteral("\"1-10　共 73 條\"") << "1-10";
        QTest::newRow("thousands") << "\"951 - 1,000 共 1,000 筆\"" << "951-1000";
        QTest::newRow("full-width digits") << QStringLiteral("\"９５１ - １，０００ 共 １，０００ 筆\"") << "951-1000";
        QTest::newRow("no range") << "\"共 25 筆\"" << "";
        QTest::newRow("no pager") << "null" << "";
        QTest::newRow("a count, no range") << "\"25 筆\"" << "";
        QTest::newRow("page of pages") << "\"第 1 - 3 頁\"" << "";
    }
    void pagerRange()
    {
        QFETCH(QString, json);
        QFETCH(QString, range);
        const std::optional<text::PagerRange> got = text::pagerRange(json);
        QCOMPARE(got ? QStringLiteral("%1-%2").arg(got->from).arg(got->to) : QString(), range);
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

    void trimSpacesAndControls()
    {
        QCOMPARE(text::trimSpacesAndControls(QStringLiteral("\t\r\n\x01 a b \x1f ")), QStringLiteral("a b"));
        QCOMPARE(text::trimSpacesAndControls(QStringLiteral("\u3000x\u3000")), QStringLiteral("\u3000x\u3000")); // only ASCII blanks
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

    // Rows a grid page holds: the pager's range where it shows a full page or the only one; the
    // designed size where it shows none, or only a last page that may be short.
    void rowsPerPage_data()
    {
        QTest::addColumn<QString>("pager");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("designed");
        QTest::addColumn<int>("expected");
        QTest::newRow("10 a page") << "\"1 - 10 共 25 筆\"" << 25 << 50 << 10;
        QTest::newRow("designed 50") << "\"1 - 50 共 51 筆\"" << 51 << 50 << 50;
        QTest::newRow("designed 10, containers") << "\"1 - 10 共 25 條\"" << 25 << 10 << 10;
        QTest::newRow("full-width space, no blanks") << "\"1-10　共 73 條\"" << 73 << 50 << 10;
        QTest::newRow("one page, fewer than designed") << "\"1 - 3 共 3 條\"" << 3 << 10 << 3;
        QTest::newRow("one page, more than designed") << "\"1 - 73 共 73 筆\"" << 73 << 50 << 73;
        QTest::newRow("a middle page") << "\"11 - 20 共 25 筆\"" << 25 << 50 << 10;
        QTest::newRow("the short last page") << "\"21 - 25 共 25 筆\"" << 25 << 50 << 50;
        QTest::newRow("no rows") << "\"0 - 0 共 0 筆\"" << 0 << 50 << 50;
        QTest::newRow("no range") << "\"共 25 筆\"" << 25 << 50 << 50;
        QTest::newRow("reversed range") << "\"10 - 1 共 25 筆\"" << 25 << 10 << 10;
        QTest::newRow("no pager") << "null" << 0 << 50 << 50;
        QTest::newRow("thousands") << "\"1 - 1,000 共 1,000 筆\"" << 1000 << 50 << 1000;
        QTest::newRow("full-width") << QStringLiteral("\"１ - ５０ 共 １，０００ 筆\"") << 1000 << 10 << 50;
        QTest::newRow("no blank before 共") << "\"1 - 10共25筆\"" << 25 << 50 << 10;
    }
    void rowsPerPage()
    {
        QFETCH(QString, pager);
        QFETCH(int, total);
        QFETCH(int, designed);
        QFETCH(int, expected);
        QCOMPARE(text::rowsPerPage(pager, total, designed), expected);
    }

    // An array's items as they stand in its text: a string item reads exactly as the same value
    // would on its own (quotes, escapes, brackets and commas inside it kept); no array, no items.
    void arrayItems_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("isArray");
        QTest::newRow("strings with escapes") << "[\"a\\\"b\",\"c\\\\d\",\"\\t[x],{y}\\n\"]"
                                              << QStringList{"\"a\\\"b\"", "\"c\\\\d\"", "\"\\t[x],{y}\\n\""} << true;
        QTest::newRow("nested rows") << "[[\"統一編號\",\"90000015\"],[\"電話\",null],[]]"
                                     << QStringList{"[\"統一編號\",\"90000015\"]", "[\"電話\",null]", "[]"} << true;
        QTest::newRow("numbers, literals, blanks") << " [ 1 , -2.5e3,true , null ] \n"
                                                   << QStringList{"1", "-2.5e3", "true", "null"} << true;
        QTest::newRow("an object kept whole") << "[{\"a\":[1,\"]\"]},\"x\"]" << QStringList{"{\"a\":[1,\"]\"]}", "\"x\""} << true;
        QTest::newRow("empty") << "[]" << QStringList() << true;
        QTest::newRow("null") << "null" << QStringList() << false;
        QTest::newRow("a string") << "\"[1]\"" << QStringList() << false;
        QTest::newRow("cut off") << "[[\"a\",\"b\"],[\"c\"" << QStringList() << false;
        QTest::newRow("unclosed string") << "[\"a]" << QStringList() << false;
        QTest::newRow("mismatched brackets") << "[[\"a\"}]" << QStringList() << false;
        QTest::newRow("trailing text") << "[1] x" << QStringList() << false;
        QTest::newRow("empty item") << "[1,,2]" << QStringList() << false;
    }
    void arrayItems()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, items);
        QFETCH(bool, isArray);
        const std::optional<QStringList> got = text::arrayItems(json);
        QCOMPARE(got.has_value(), isArray);
        if (isArray)
            QCOMPARE(*got, items);
    }
};

QTEST_GUILESS_MAIN(ResultTextTest)
#include "test_result_text.moc"
