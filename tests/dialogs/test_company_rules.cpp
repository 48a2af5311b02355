// The company lookup's window-free rules: which cell of a row is its label, which row gives each
// key, and whether the table shows the asked company's answer; a table of row and label cases.

#include "dialogs/CompanyRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace dialogs::company;

namespace {

const QString kAsked = QStringLiteral("90000015");
const QStringList kKeys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"};

// A text as a read delivers it: a JSON string, escapes standing.
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A row written as its cells joined by " | ": "text" a td, "th:text" a th, "*2:text" a td across
// two columns, "th*2:text" a th across two.
Row row(const QString &cells)
{
    Row out;
    for (const QString &c : cells.split(QStringLiteral(" | "))) {
        Cell cell;
        QString text = c;
        if (text.startsWith(QLatin1String("th:")) || text.startsWith(QLatin1String("th*"))) {
            cell.header = true;
            text = text.mid(2);
            if (text.startsWith(QLatin1Char(':')))
                text = text.mid(1);
        }
        if (text.startsWith(QLatin1Char('*'))) {
            cell.columns = text.mid(1, text.indexOf(QLatin1Char(':')) - 1).toInt();
            text = text.mid(text.indexOf(QLatin1Char(':')) + 1);
        }
        cell.json = jsonString(text);
        out << cell;
    }
    return out;
}

QList<Row> table(const QStringList &rows)
{
    QList<Row> out;
    for (const QString &r : rows)
        out << row(r);
    return out;
}

// The designed t1: label | value, the values V0…V14 (the number row holds the asked number).
const QStringList kT1Labels = {"統一編號",   "登記現況",   "核發日期", "廠商中文名稱", "廠商英文名稱",
                               "中文營業地址", "英文營業地址", "代表人",   "電話號碼1",   "電話號碼2",
                               "傳真號碼",   "進口資格",   "出口資格", "原登記日期",   "電子信箱"};
QString valueAt(int i) { return i == 0 ? kAsked : QStringLiteral("V%1").arg(i); }
QStringList t1(const QStringList &labels = kT1Labels)
{
    QStringList rows;
    for (int i = 0; i < labels.size(); ++i)
        rows << labels.at(i) + QStringLiteral(" | ") + valueAt(i);
    return rows;
}
// The values written, in the written order, from these rows of t1.
QStringList fromRows(const QList<int> &rows)
{
    QStringList out;
    for (const int r : rows)
        out << (r < 0 ? QString() : valueAt(r));
    return out;
}
const QList<int> kDesigned{3, 4, 7, 5, 6, 8, 9, 10, 14};

QStringList written(const Reading &reading)
{
    QStringList out;
    for (const auto &[key, value] : reading.values)
        out << value;
    return out;
}

} // namespace

class TestCompanyRules : public QObject {
    Q_OBJECT
private slots:
    // Which cell is the label, which rows are headers, which row gives each key; what cannot be
    // placed is never written.
    void rowCases_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("values");   // written, in the written order (a refusal: as placed)
        QTest::addColumn<QStringList>("problems"); // the keys that cannot be placed ("統一編號" for the number)

        QTest::newRow("t1 as designed") << t1() << fromRows(kDesigned) << QStringList();

        // Each label with an invisible character, a row unknown to the lookup at the name's place:
        // every key still from its own row, the unknown row nobody's.
        QStringList format = t1();
        const QList<QChar> invisible{QChar(0x200B), QChar(0x00AD), QChar(0xFEFF), QChar(0x2060)};
        for (int i = 0; i < format.size(); ++i)
            format[i].insert(1, invisible.at(i % invisible.size()));
        format.insert(3, QStringLiteral("公\u200B司狀態 | 新增欄位內容"));
        QTest::newRow("format characters, an unknown row at the name's place") << format << fromRows(kDesigned) << QStringList();

        QStringList swapped = t1();
        swapped[3] = QStringLiteral("V3 | 廠商中文名稱");
        swapped[7] = QStringLiteral("V7 | th:代表人");
        QTest::newRow("cells the other way round") << swapped << fromRows(kDesigned) << QStringList();

        QStringList numbered;
        for (int i = 0; i < kT1Labels.size(); ++i)
            numbered << QString::number(i + 1) + QStringLiteral(" | ") + t1().at(i);
        QTest::newRow("a number column") << numbered << fromRows(kDesigned) << QStringList();
        // An unknown label at a designed place is read where the others have their values.
        numbered[7] = QStringLiteral("8 | Representative | V7");
        QTest::newRow("a number column, an unknown label at its place") << numbered << fromRows(kDesigned) << QStringList();

        QStringList oneCell = t1();
        oneCell[3] = QStringLiteral("*2:廠商中文名稱：V3");
        oneCell[14] = QStringLiteral("*2:電子信箱 : a:b@c");
        QStringList withColons = fromRows(kDesigned);
        withColons[8] = QStringLiteral("a:b@c");
        QTest::newRow("one-cell rows, a value with colons") << oneCell << withColons << QStringList();

        // Header rows are not counted: an unknown label still at its designed place after them.
        QStringList headers = t1();
        headers[7] = QStringLiteral("Representative | V7");
        headers.insert(8, QStringLiteral("*2:聯絡資料"));
        headers.insert(0, QStringLiteral("th*2:廠商基本資料"));
        headers.insert(1, QStringLiteral("th:欄位 | th:內容"));
        QTest::newRow("header rows") << headers << fromRows(kDesigned) << QStringList();

        QStringList popUp;
        const QStringList popUpLabels{"統一編號",   "核發日期",   "原始登記日期", "廠商中文名稱", "廠商英文名稱", "中文營業地址",
                                      "英文營業地址", "代表人",     "電話號碼 1",   "電話號碼 2",   "傳真號碼",     "原中文名稱",
                                      "原英文名稱", "網站",       "電子信箱",     "進口資格",     "出口資格",     "營業項目"};
        for (int i = 0; i < popUpLabels.size(); ++i)
            popUp << QStringLiteral("th:") + popUpLabels.at(i) + QStringLiteral(" | ") + valueAt(i);
        QTest::newRow("the pop-up's th labels") << popUp << fromRows(kDesigned) << QStringList();
        // A th row holding a known label is no header: a person reads its label and its value.
        QStringList allTh = popUp;
        allTh[0] = QStringLiteral("th:統一編號 | th:") + kAsked;
        QTest::newRow("a row of th cells with a known label") << allTh << fromRows(kDesigned) << QStringList();

        QTest::newRow("labels in another order")
            << QStringList{"代表人 | V7", "電話號碼2 | V9", "電話號碼1 | V8", "統一編號 | 90000015", "廠商英文名稱 | V4",
                           "廠商中文名稱 | V3", "傳真號碼 | V10", "電子信箱 | V14", "英文營業地址 | V6", "中文營業地址 | V5"}
            << fromRows(kDesigned) << QStringList();

        QStringList unknown = t1();
        unknown[7] = QStringLiteral("Representative | V7");
        unknown[14] = QStringLiteral(" | V14");
        QTest::newRow("unknown labels at designed places") << unknown << fromRows(kDesigned) << QStringList();
        QTest::newRow("rows missing beyond the table's end") << t1().mid(0, 11)
                                                              << fromRows({3, 4, 7, 5, 6, 8, 9, 10, -1}) << QStringList();

        // What cannot be placed.
        QStringList valueIsLabel = t1();
        valueIsLabel[3] = QStringLiteral("廠商中文名稱 | 代表人");
        QTest::newRow("a known label in the value cell") << valueIsLabel << QStringList() << QStringList{"CName", "Boss"};
        QStringList numberedSwapped = numbered;
        numberedSwapped[3] = QStringLiteral("4 | V3 | 廠商中文名稱");
        QTest::newRow("a label in neither the first nor the second cell")
            << numberedSwapped << QStringList() << QStringList{"CName"};
        QStringList oneCellLabel = t1();
        oneCellLabel[4] = QStringLiteral("*2:廠商英文名稱：電子信箱");
        QTest::newRow("one cell whose value is a known label") << oneCellLabel << QStringList() << QStringList{"EName", "EMail"};
        QStringList twice = t1();
        twice.insert(3, QStringLiteral("電子郵件 | X"));
        QTest::newRow("a key's label on two rows") << twice << QStringList() << QStringList{"EMail"};
        QStringList numberTwice = t1();
        numberTwice.insert(1, QStringLiteral("統一編號 | 90000011"));
        QTest::newRow("the number on two rows") << numberTwice << QStringList() << QStringList{"統一編號"};
        QStringList former = t1();
        former[3] = QStringLiteral("原中文名稱 | V3");
        QTest::newRow("only a former name, a known row in the name's place")
            << former << QStringList() << QStringList{"CName"};
        QStringList gone = t1();
        gone.removeAt(8); // 電話號碼1 gone: 電話號碼2 moves into its place
        QTest::newRow("a row gone, the next one in its place") << gone << QStringList() << QStringList{"TelNo1"};
    }
    void rowCases()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, values);
        QFETCH(QStringList, problems);
        const Reading reading = read(table(rows));
        QStringList named;
        for (const QString &key : kKeys + QStringList{QStringLiteral("統一編號")}) {
            if (reading.problems.join(QLatin1Char('\n')).contains(QStringLiteral(" %1 的欄位").arg(key))
                || (key == QStringLiteral("統一編號") && !reading.numberPlaced))
                named << key;
        }
        QCOMPARE(named, problems);
        QCOMPARE(judge(reading, kAsked), problems.isEmpty() ? Verdict::Values : Verdict::Refused);
        if (!problems.isEmpty()) {
            // Never a value for a key that could not be placed.
            for (int i = 0; i < kKeys.size(); ++i) {
                if (problems.contains(kKeys.at(i)))
                    QCOMPARE(reading.values.at(i).second, QString());
            }
            return;
        }
        QCOMPARE(reading.number, kAsked);
        QCOMPARE(written(reading), values);
        QCOMPARE(reading.values.at(0).first, QStringLiteral("CName"));
        QCOMPARE(reading.values.at(8).first, QStringLiteral("EMail"));
    }

    // Only the asked company's values, and only once it has a Chinese name.
    void verdicts_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("the asked company") << t1() << Verdict::Values;
        QStringList wide = t1();
        wide[0] = QStringLiteral("統一編號 | \u3000９０００ ００１５ ");
        QTest::newRow("the number with blanks and full-width digits") << wide << Verdict::Values;
        QStringList other = t1();
        other[0] = QStringLiteral("統一編號 | 90000011");
        QTest::newRow("another company's number") << other << Verdict::OtherNumber;
        QStringList noNumber = t1();
        noNumber[0] = QStringLiteral("統一編號 | \u200B ");
        QTest::newRow("the number not shown yet") << noNumber << Verdict::NoNumber;
        QTest::newRow("no number row") << t1().mid(1) << Verdict::NoNumber;
        QStringList noName = t1();
        noName[3] = QStringLiteral("廠商中文名稱 | \t ");
        QTest::newRow("the number, no name yet") << noName << Verdict::NoName;
        QStringList empty;
        for (const QString &label : kT1Labels)
            empty << label + QStringLiteral(" | ");
        QTest::newRow("labels, no values yet") << empty << Verdict::NoNumber;
        QTest::newRow("no rows") << QStringList() << Verdict::NoRows;
        QTest::newRow("only header rows") << QStringList{"th*2:廠商基本資料", "*2:聯絡資料"} << Verdict::NoRows;
        // Another company's number comes before any other problem: it may still change.
        QStringList otherTwice = other;
        otherTwice.insert(3, QStringLiteral("電子郵件 | X"));
        QTest::newRow("another company's number, a label twice") << otherTwice << Verdict::OtherNumber;
        QStringList nameTwice = t1();
        nameTwice.insert(3, QStringLiteral("中文名稱 | X"));
        nameTwice[0] = QStringLiteral("統一編號 | ");
        QTest::newRow("the number not shown yet, the name on two rows") << nameTwice << Verdict::NoNumber;
    }
    void verdicts()
    {
        QFETCH(QStringList, rows);
        QFETCH(Verdict, verdict);
        QCOMPARE(judge(read(table(rows)), kAsked), verdict);
    }

    // Values keep their escapes as delivered; blanks and control characters around them go, a cell
    // that is not there is empty.
    void valuesAsDelivered()
    {
        QList<Row> rows = table(t1());
        rows[5][1].json = QStringLiteral("\" 臺北市\\n3 樓 \"");
        rows[4][1].json = QStringLiteral("null");
        rows[3][1].json = QStringLiteral("\"\\\"好運\\\"國際\"");
        const Reading reading = read(rows);
        QCOMPARE(reading.values.at(3).second, QStringLiteral("臺北市\\n3 樓"));
        QCOMPARE(reading.values.at(1).second, QString());
        QCOMPARE(reading.values.at(0).second, QStringLiteral("\\\"好運\\\"國際"));
        QCOMPARE(reading.name, QStringLiteral("\"好運\"國際"));
        QList<Row> oneCell = table(t1());
        oneCell[5] = Row{Cell{QStringLiteral("\"中文營業地址：臺北\\t1 號：3 樓\""), false, 2}};
        QCOMPARE(read(oneCell).values.at(3).second, QStringLiteral("臺北\\t1 號：3 樓"));
    }

    // The boxes: the keys that could not be placed with the labels found, a person's reading of
    // them; another company's number beside the asked one.
    void boxTexts()
    {
        QStringList twice = t1();
        twice.insert(3, QStringLiteral("電子\u200B郵件 | X"));
        twice.insert(0, QStringLiteral("th*2:廠商基本資料"));
        const QString box = refusal(read(table(twice)));
        QVERIFY2(box.startsWith(QStringLiteral("查詢結果的欄位與預期不符，未存檔：\n有 2 列是 EMail 的欄位（電子信箱／電子郵件），無法判斷\n")),
                 qPrintable(box));
        QVERIFY2(box.endsWith(QStringLiteral("頁面上的欄位：統一編號、登記現況、核發日期、電子\u200B郵件、廠商中文名稱、")
                              + kT1Labels.mid(4).join(QStringLiteral("、"))),
                 qPrintable(box));
        QStringList mixed = t1();
        mixed[3] = QStringLiteral("廠商中文名稱 | 代表人");
        QVERIFY(refusal(read(table(mixed))).contains(QStringLiteral("第 4 列同時有 廠商中文名稱、代表人 兩個欄位名稱，無法判斷 CName 的欄位")));
        QStringList third = t1();
        third[3] = QStringLiteral("4 | V3 | 廠商中文名稱");
        QVERIFY(refusal(read(table(third))).contains(QStringLiteral("第 4 列的欄位名稱 廠商中文名稱 不在第一或第二格，無法判斷 CName 的欄位")));
        const QString other = otherCompany(kAsked, QStringLiteral("90000011"));
        QVERIFY(other.contains(QStringLiteral("90000015")) && other.contains(QStringLiteral("90000011")));
    }

    // The answer of the rows script: rows of cells {text, header, columns}, or nothing.
    void rowsOfAnswers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("rows"); // -1: no rows
        QTest::newRow("two rows") << "[[{\"columns\":1,\"header\":true,\"text\":\"統一編號\"},"
                                     "{\"columns\":1,\"header\":false,\"text\":\"90000015\"}],"
                                     "[{\"columns\":2,\"header\":false,\"text\":\"聯絡資料\"}]]"
                                  << 2;
        QTest::newRow("a row without cells") << "[[]]" << 1;
        QTest::newRow("no rows") << "[]" << 0;
        QTest::newRow("no table") << "null" << -1;
        QTest::newRow("a cell without its text") << "[[{\"columns\":1,\"header\":false}]]" << -1;
        QTest::newRow("a cell as a list") << "[[[\"x\",false,1]]]" << -1;
        QTest::newRow("cut short") << "[[{\"columns\":1,\"header\":false,\"text\":\"x\"}]" << -1;
    }
    void rowsOfAnswers()
    {
        QFETCH(QString, json);
        QFETCH(int, rows);
        const std::optional<QList<Row>> parsed = rowsOf(json);
        QCOMPARE(parsed ? int(parsed->size()) : -1, rows);
        if (rows == 2) {
            QCOMPARE(parsed->at(0).at(0).header, true);
            QCOMPARE(parsed->at(0).at(1).json, QStringLiteral("\"90000015\""));
            QCOMPARE(parsed->at(1).at(0).columns, 2);
        }
    }
};

QTEST_MAIN(TestCompanyRules)
#include "test_company_rules.moc"
