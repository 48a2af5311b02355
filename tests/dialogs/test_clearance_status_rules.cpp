// The clearance status lookup's window-free rules, case tables each.

#include "automation/ResultText.h"
#include "dialogs/ClearanceStatusRules.h"
#include "exchange/ExchangeFile.h"

#include <QTest>

using namespace dialogs::status;
using automation::grid::HeaderCell;
using automation::text::ConversionError;

Q_DECLARE_METATYPE(QList<HeaderCell>)

namespace {

// A row result as the browser delivers it: quoted, cells separated by backslash and t.
QString row(const QStringList &cells) { return QLatin1Char('"') + cells.join(QStringLiteral("\\t")) + QLatin1Char('"'); }

// The section's "key=value" lines read into params as the exchange file reads them: every bound
// key in its order, a key the section lacks as empty text.
void readParams(const QStringList &pairs, Params &params)
{
    for (const exchange::Binding &binding : parameters(params)) {
        QString value;
        for (const QString &p : pairs)
            if (p.section(QLatin1Char('='), 0, 0) == binding.key)
                value = p.section(QLatin1Char('='), 1);
        binding.store(value);
    }
}

} // namespace


class TestClearanceStatusRules : public QObject {
    Q_OBJECT
private slots:
    void readParamsConverts()
    {
        Params p;
        readParams({"SeaOrAir=1", "VCode=Auto", "OPMode=-2", "ShowOKBtn=N", "FromWhat=1", "SeaAir=A", "IEType=I",
                    "AppType=G1", "AppNo=AA/13/001/1", "RegCode=R", "SONo=S", "Manifest=M", "MAWBNo=MA", "HAWBNo=HA",
                    "DBDFile=x.dbd", "AppWay=C1|x=y", "RLDate=2024/01/02"},
                   p);
        QCOMPARE(p.seaOrAir, 1);
        QCOMPARE(p.runMode, QStringLiteral("Auto"));
        QCOMPARE(p.opMode, -2);
        QCOMPARE(p.showOkButton, false);
        QCOMPARE(p.fromWhat, 1);
        QCOMPARE(p.seaAir, QStringLiteral("A"));
        QCOMPARE(p.ieType, QStringLiteral("I"));
        QCOMPARE(p.appType, QStringLiteral("G1"));
        QCOMPARE(p.appNo, QStringLiteral("AA/13/001/1"));
        QCOMPARE(p.regCode, QStringLiteral("R"));
        QCOMPARE(p.soNo, QStringLiteral("S"));
        QCOMPARE(p.manifest, QStringLiteral("M"));
        QCOMPARE(p.mawbNo, QStringLiteral("MA"));
        QCOMPARE(p.hawbNo, QStringLiteral("HA"));
        QCOMPARE(p.dbdFile, QStringLiteral("x.dbd"));
        QCOMPARE(p.appWay, QStringLiteral("C1|x=y"));
        QCOMPARE(p.rlDate, QStringLiteral("2024/01/02"));
    }

    void readParamsShowOKBtn_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("show");
        QTest::newRow("N") << "N" << false;
        QTest::newRow("n") << "n" << true;
        QTest::newRow("No") << "No" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("Y") << "Y" << true;
    }
    void readParamsShowOKBtn()
    {
        QFETCH(QString, value);
        QFETCH(bool, show);
        Params p;
        readParams(QStringList{"SeaOrAir=0", "OPMode=0", "FromWhat=0", "ShowOKBtn=" + value}, p);
        QCOMPARE(p.showOkButton, show);
    }

    // A number key without a whole number stops the reading there: it and every later field keep
    // what they held, earlier ones are set.
    void readParamsStopsAtBadNumber_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("vcode");
        QTest::addColumn<int>("opMode");
        QTest::newRow("SeaOrAir missing") << QStringList{"VCode=Auto", "OPMode=1", "FromWhat=1", "IEType=I"}
                                          << "'' is not a valid integer value" << "" << 0;
        QTest::newRow("OPMode letters") << QStringList{"SeaOrAir=1", "VCode=Auto", "OPMode=abc", "FromWhat=1", "IEType=I"}
                                        << "'abc' is not a valid integer value" << "Auto" << 0;
        QTest::newRow("FromWhat decimal") << QStringList{"SeaOrAir=1", "VCode=Auto", "OPMode=1", "FromWhat=1.0", "IEType=I"}
                                          << "'1.0' is not a valid integer value" << "Auto" << 1;
    }
    void readParamsStopsAtBadNumber()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QString, message);
        QFETCH(QString, vcode);
        QFETCH(int, opMode);
        Params p;
        try {
            readParams(pairs, p);
            QFAIL("no conversion error");
        } catch (const ConversionError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
        QCOMPARE(p.runMode, vcode);
        QCOMPARE(p.opMode, opMode);
        QCOMPARE(p.fromWhat, 0);
        QCOMPARE(p.showOkButton, true);
        QCOMPARE(p.ieType, QString()); // never reached
    }

    void choosePageTable_data()
    {
        QTest::addColumn<QString>("ieType");
        QTest::addColumn<int>("opMode");
        QTest::addColumn<QString>("gbNo");
        QTest::addColumn<QStringList>("fields"); // id=value, "!" before a ticked one
        QTest::addColumn<QString>("search");
        const QString doQuery = QStringLiteral("doQuery();");
        QTest::newRow("I") << "I" << 0 << "GB301" << QStringList{"declNo=N|1=2"}
                           << "document.getElementById('GB301_SEARCH').click()";
        QTest::newRow("T") << "T" << 0 << "GB307" << QStringList{"tsApplType=AT", "imDeclNo=N|1=2"} << doQuery;
        QTest::newRow("E 0") << "E" << 0 << "GB309" << QStringList{"qdeclNo=N|1=2"} << doQuery;
        QTest::newRow("E 1") << "E" << 1 << "GB309" << QStringList{"!inlineRadio4=check", "qvslRegNo=RC", "qsoNo=SO"}
                             << doQuery;
        QTest::newRow("E 2") << "E" << 2 << "GB309" << QStringList{} << doQuery;
        QTest::newRow("Y") << "Y" << 0 << "GB321" << QStringList{"transType=A", "MAWB=MA", "HAWB=HA"} << doQuery;
        QTest::newRow("X") << "X" << 0 << "GB322" << QStringList{} << "";
        QTest::newRow("lower i") << "i" << 0 << "" << QStringList{} << "";
        QTest::newRow("empty") << "" << 0 << "" << QStringList{} << "";
        QTest::newRow("I with blank") << "I " << 0 << "" << QStringList{} << "";
    }
    void choosePageTable()
    {
        QFETCH(QString, ieType);
        QFETCH(int, opMode);
        QFETCH(QString, gbNo);
        QFETCH(QStringList, fields);
        QFETCH(QString, search);
        Params p;
        p.ieType = ieType;
        p.opMode = opMode;
        p.appNo = QStringLiteral("N|1=2");
        p.appType = QStringLiteral("AT");
        p.regCode = QStringLiteral("RC");
        p.soNo = QStringLiteral("SO");
        p.seaAir = QStringLiteral("A");
        p.mawbNo = QStringLiteral("MA");
        p.hawbNo = QStringLiteral("HA");
        const PageChoice page = choosePage(p);
        QCOMPARE(page.gbNo, gbNo);
        QStringList got;
        for (const QueryItem &item : page.fields)
            got << (item.check ? QStringLiteral("!") : QString()) + item.field.id + QLatin1Char('=') + item.value;
        QCOMPARE(got, fields);
        QCOMPARE(page.search, search);
    }

    void pager_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<int>>("count");
        const std::optional<int> none;
        QTest::newRow("replica form") << QStringLiteral("\"1 - 50 共 51 筆\"") << std::optional<int>(51);
        QTest::newRow("zero") << QStringLiteral("\"0 - 0 共 0 筆\"") << std::optional<int>(0);
        QTest::newRow("blanks") << QStringLiteral("\"共   7  筆\"") << std::optional<int>(7);
        QTest::newRow("null") << QStringLiteral("null") << none;
        QTest::newRow("no count") << QStringLiteral("\"查無資料\"") << none;
        QTest::newRow("letters") << QStringLiteral("\"1 - 50 共 abc 筆\"") << none;
        QTest::newRow("nothing between") << QStringLiteral("\"共 筆\"") << none;
        QTest::newRow("no 筆") << QStringLiteral("\"1 - 50 共 51\"") << none;
        QTest::newRow("筆 first") << QStringLiteral("\"第 1 筆，共 51 筆\"") << none;
        QTest::newRow("negative") << QStringLiteral("\"共 -5 筆\"") << none;
        QTest::newRow("beyond int") << QStringLiteral("\"共 99999999999 筆\"") << none;
        QTest::newRow("at the limit") << QStringLiteral("\"共 %1 筆\"").arg(kMaxRows) << std::optional<int>(kMaxRows);
        QTest::newRow("above the limit") << QStringLiteral("\"共 %1 筆\"").arg(kMaxRows + 1) << none;
        // The count begins right after 共: none of its digits is lost.
        QTest::newRow("no blank after 共") << QStringLiteral("\"共51筆\"") << std::optional<int>(51);
        // Thousands written as the page writes them.
        QTest::newRow("comma") << QStringLiteral("\"1 - 50 共 1,002 筆\"") << std::optional<int>(1002);
        QTest::newRow("full-width comma") << QStringLiteral("\"共 1，002 筆\"") << std::optional<int>(1002);
        QTest::newRow("full-width digits") << QStringLiteral("\"１ - ５０ 共 １，０００ 筆\"") << std::optional<int>(1000);
        QTest::newRow("comma at the limit") << QStringLiteral("\"共 10,000 筆\"") << std::optional<int>(kMaxRows);
        QTest::newRow("comma above the limit") << QStringLiteral("\"共 10,001 筆\"") << none;
        QTest::newRow("dashes") << QStringLiteral("\"1 - 50 共 -- 筆\"") << none;
        QTest::newRow("misplaced comma") << QStringLiteral("\"共 10,02 筆\"") << none;
    }
    void pager()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<int>, count);
        const automation::text::PagerCount got = automation::text::pagerCount(json, QStringLiteral("筆"), kMaxRows);
        QCOMPARE(got.ok() ? std::optional<int>(got.count) : std::nullopt, count);
    }

    void split_data()
    {
        QTest::addColumn<QString>("gbNo");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("status");
        QTest::newRow("GB321 three cells") << "GB321" << row({"A", "B", "C"}) << "A B" << "C";
        QTest::newRow("GB321 four cells") << "GB321" << row({"A", "B", "C", "D"}) << "A B" << "C\\tD";
        QTest::newRow("GB321 real") << "GB321" << row({"2024/05/02", "10:11:12", "放行", "快遞專區"})
                                    << "2024/05/02 10:11:12" << "放行\\t快遞專區";
        QTest::newRow("GB321 two cells") << "GB321" << row({"A", "B"}) << "A " << "A\\tB";
        QTest::newRow("GB321 one cell") << "GB321" << row({"A"}) << " " << "A";
        QTest::newRow("GB321 empty cells") << "GB321" << row({"", "", ""}) << " " << "";
        QTest::newRow("GB301 four cells") << "GB301" << row({"A", "B", "C", "D"}) << "B" << "C";
        QTest::newRow("GB307 five cells") << "GB307" << row({"A", "B", "C", "D", "E"}) << "B" << "C";
        QTest::newRow("GB309 trimmed") << "GB309" << row({" A ", " B\\n", " C ", "D"}) << "B\\n" << "C";
        QTest::newRow("GB301 real") << "GB301" << row({"1", "2024/05/02 10:11:12", "貨物查驗", "臺北關"})
                                    << "2024/05/02 10:11:12" << "貨物查驗";
        QTest::newRow("GB301 three cells") << "GB301" << row({"A", "B", "C"}) << "B" << "";
        QTest::newRow("GB301 two cells") << "GB301" << row({"A", "B"}) << "" << "A";
        QTest::newRow("GB301 one cell") << "GB301" << row({"A"}) << "" << "";
        // Escapes stay as the JSON text carries them.
        QTest::newRow("GB301 quotes stay escaped") << "GB301" << row({"1", "\\\"T\\\"", "S|x=y", "R"}) << "\\\"T\\\""
                                                   << "S|x=y";
        QTest::newRow("null") << "GB301" << "null" << "" << "";
    }
    void split()
    {
        QFETCH(QString, gbNo);
        QFETCH(QString, json);
        QFETCH(QString, time);
        QFETCH(QString, status);
        const RowTexts texts = splitRow(json, gbNo);
        QCOMPARE(texts.time, time);
        QCOMPARE(texts.status, status);
    }

    // Where the time and the status are, by the grid's header cells; the designed cells where the
    // headers name neither; no layout (and a problem naming the headers) where they do not fit.
    void columns_data()
    {
        QTest::addColumn<QString>("gbNo");
        QTest::addColumn<QList<HeaderCell>>("headers");
        QTest::addColumn<QString>("layout"); // "date,time,status" from 0, or "problem"
        const auto texts = [](const QStringList &names) {
            QList<HeaderCell> cells;
            for (const QString &n : names)
                cells.append({QString(), QString(), n});
            return cells;
        };
        const auto kendo = [](const QStringList &fields, const QStringList &titles) {
            QList<HeaderCell> cells;
            for (int i = 0; i < fields.size(); ++i)
                cells.append({fields.at(i), titles.at(i), titles.at(i)});
            return cells;
        };
        // Declarations.
        QTest::newRow("no header") << "GB301" << QList<HeaderCell>{} << "-1,1,2";
        QTest::newRow("the replica's own") << "GB301" << texts({"序號", "處理時間", "通關狀態", "處理單位／備註"}) << "-1,1,2";
        QTest::newRow("none known") << "GB301" << texts({"欄位1", "欄位2", "欄位3", "欄位4"}) << "-1,1,2";
        QTest::newRow("kendo") << "GB301"
                               << kendo({"seqNo", "proDateTime", "procEventCodeStr", "progDesc"},
                                        {"序號", "處理日期時間", "通關狀態代號", "處理說明"})
                               << "-1,1,2";
        QTest::newRow("kendo, office column before the time")
            << "GB301"
            << kendo({"seqNo", "custCd", "proDateTime", "procEventCodeStr", "progDesc"},
                     {"序號", "處理關別", "處理日期時間", "通關狀態代號", "處理說明"})
            << "-1,2,3";
        QTest::newRow("kendo, time first") << "GB307"
                                           << kendo({"proDateTime", "seqNo", "procEventCodeStr", "progDesc"},
                                                    {"處理日期時間", "序號", "通關狀態代號", "處理說明"})
                                           << "-1,0,2";
        QTest::newRow("by data-field alone") << "GB309"
                                             << kendo({"seqNo", "procEventCodeStr", "proDateTime"}, {"一", "二", "三"})
                                             << "-1,2,1";
        QTest::newRow("short names") << "GB301" << texts({"序號", "狀態", "時間"}) << "-1,2,1";
        QTest::newRow("日期時間 and 處理狀況") << "GB301" << texts({"序號", "日期時間", "處理狀況"}) << "-1,1,2";
        QTest::newRow("blanks, zero-width, colon") << "GB301" << texts({"序號", "通關\u3000狀態：", "處理\u200b時間 "})
                                                   << "-1,2,1";
        QTest::newRow("status found, time in its designed cell") << "GB301" << texts({"序號", "處理時刻", "通關狀態"})
                                                                  << "-1,1,2";
        QTest::newRow("time on two cells") << "GB301" << texts({"序號", "處理日期時間", "通關狀態", "處理時間"})
                                           << "problem";
        QTest::newRow("status's name on the time's designed cell") << "GB301" << texts({"序號", "通關狀態", "備註"})
                                                                   << "problem";
        QTest::newRow("time's name on the status's designed cell") << "GB301" << texts({"序號", "備註", "處理時間"})
                                                                   << "problem";
        // GB321: date, time and status.
        QTest::newRow("GB321 no header") << "GB321" << QList<HeaderCell>{} << "0,1,2";
        QTest::newRow("GB321 the replica's own") << "GB321" << texts({"日期", "時間", "狀態", "說明"}) << "0,1,2";
        QTest::newRow("GB321 kendo") << "GB321"
                                     << kendo({"proDate", "proTime", "proType", "memo"}, {"處理日期", "處理時間", "處理狀況", "備註"})
                                     << "0,1,2";
        QTest::newRow("GB321 office column first")
            << "GB321"
            << kendo({"custCd", "proDate", "proTime", "proType", "memo"}, {"處理關別", "處理日期", "處理時間", "處理狀況", "備註"})
            << "1,2,3";
        QTest::newRow("GB321 time first") << "GB321" << texts({"處理時間", "處理日期", "處理狀況", "備註"}) << "1,0,2";
        QTest::newRow("GB321 date missing, its cell unnamed") << "GB321" << texts({"日", "處理時間", "處理狀況"}) << "0,1,2";
        QTest::newRow("GB321 date missing, the time on its cell") << "GB321" << texts({"處理時間", "處理狀況", "備註"})
                                                                  << "problem";
    }
    void columns()
    {
        QFETCH(QString, gbNo);
        QFETCH(QList<HeaderCell>, headers);
        QFETCH(QString, layout);
        const LayoutFound found = rowLayout(headers, gbNo);
        if (layout == QLatin1String("problem")) {
            QVERIFY(!found.layout);
            QVERIFY2(found.problem.startsWith(QStringLiteral("查詢結果的欄位與預期不符")), qPrintable(found.problem));
            // The headers as the page shows them, so that a person sees what changed.
            QVERIFY2(found.problem.contains(automation::grid::shownName(headers.last())), qPrintable(found.problem));
            return;
        }
        QVERIFY2(found.layout, qPrintable(found.problem));
        QCOMPARE(QStringLiteral("%1,%2,%3").arg(found.layout->date).arg(found.layout->time).arg(found.layout->status), layout);
        QVERIFY(found.problem.isEmpty());
    }

    // A row read by a layout that is not the designed one: the cells under the columns.
    void splitByLayout_data()
    {
        QTest::addColumn<QString>("gbNo");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("status");
        QTest::newRow("designed stays designed") << "GB301" << "-1,1,2" << row({"A", "B", "C"}) << "B" << "";
        QTest::newRow("office before the time") << "GB301" << "-1,2,3"
                                                << row({"51", "臺北關", "2024/03/06 12:17:58", "RL 放行", "備註"})
                                                << "2024/03/06 12:17:58" << "RL 放行";
        QTest::newRow("time first") << "GB301" << "-1,0,2" << row({"2024/03/06 12:17:58", "51", " RL 放行 ", "x"})
                                    << "2024/03/06 12:17:58" << "RL 放行";
        QTest::newRow("cells missing") << "GB301" << "-1,4,5" << row({"A", "B"}) << "" << "";
        QTest::newRow("GB321 office first") << "GB321" << "1,2,3"
                                            << row({"臺北快遞", "2024/05/07", "10:00:00", "通關方式", ": C3"})
                                            << "2024/05/07 10:00:00" << "通關方式\\t: C3";
        QTest::newRow("GB321 time first") << "GB321" << "1,0,2" << row({"10:00:00", "2024/05/07", "放行", "貨物放行"})
                                          << "2024/05/07 10:00:00" << "放行\\t貨物放行";
        QTest::newRow("GB321 status first, date and time after") << "GB321" << "2,3,0"
                                                                 << row({"放行", "備註", "2024/05/07", "10:00:00"})
                                                                 << "2024/05/07 10:00:00" << "放行\\t備註";
    }
    void splitByLayout()
    {
        QFETCH(QString, gbNo);
        QFETCH(QString, layout);
        QFETCH(QString, json);
        QFETCH(QString, time);
        QFETCH(QString, status);
        const QStringList cells = layout.split(QLatin1Char(','));
        const RowTexts texts = splitRow(json, gbNo, RowLayout{cells[0].toInt(), cells[1].toInt(), cells[2].toInt()});
        QCOMPARE(texts.time, time);
        QCOMPARE(texts.status, status);
    }

    void releaseDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("isDate");
        QTest::newRow("yyyy/mm/dd") << "2024/03/06" << true;
        QTest::newRow("yyyy-mm-dd") << "2024-03-06" << true;
        QTest::newRow("yyyy.mm.dd") << "2024.03.06" << true;
        QTest::newRow("ROC yyy/mm/dd") << "113/03/06" << true;
        QTest::newRow("ROC yyy-mm-dd") << "113-03-06" << true;
        QTest::newRow("one-digit month and day") << "2024/3/6" << true;
        QTest::newRow("leap day") << "2024/02/29" << true;
        QTest::newRow("ROC leap day") << "113/02/29" << true;
        QTest::newRow("no leap day") << "2023/02/29" << false;
        QTest::newRow("month 13") << "2024/13/01" << false;
        QTest::newRow("day 0") << "2024/03/00" << false;
        QTest::newRow("mixed separators") << "2024/03-06" << false;
        QTest::newRow("a running number") << "51" << false;
        QTest::newRow("a time") << "12:17:58" << false;
        QTest::newRow("an office") << "臺北關" << false;
        QTest::newRow("no separators") << "20240306" << false;
        QTest::newRow("two-digit year") << "24/03/06" << false;
        QTest::newRow("five-digit year") << "20240/03/06" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank around") << " 2024/03/06" << false;
    }
    void releaseDate()
    {
        QFETCH(QString, date);
        QFETCH(bool, isDate);
        QCOMPARE(readsAsDate(date), isDate);
    }

    // What the rows set, apart from what they leave alone.
    void rowsFound()
    {
        const QString t = QStringLiteral("2024/05/02 10:11:12");
        Found f = interpretRows(QStringLiteral("I"), {t, t}, {QStringLiteral("C2 通關方式"), QStringLiteral("RL 放行")});
        QCOMPARE(f.appWay, std::optional<QString>(QStringLiteral("C2")));
        QCOMPARE(f.rlDate, std::optional<QString>(QStringLiteral("2024/05/02")));
        f = interpretRows(QStringLiteral("I"), {t}, {QStringLiteral("報單收單")});
        QVERIFY(!f.appWay && !f.rlDate);
        f = interpretRows(QStringLiteral("Y"), {t}, {QStringLiteral("通關方式")});
        QCOMPARE(f.appWay, std::optional<QString>(QString())); // set, to the empty text
        QVERIFY(!f.rlDate);
    }

    void interpretation_data()
    {
        QTest::addColumn<QString>("ieType");
        QTest::addColumn<QStringList>("rows"); // time, status, time, status, ...
        QTest::addColumn<QString>("appWayIn");
        QTest::addColumn<QString>("rlDateIn");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<QString>("rlDate");
        const QString t1 = QStringLiteral("2024/05/02 10:11:12");
        const QString t2 = QStringLiteral("2024/05/03 08:00:00");
        QTest::newRow("no rows keep caller") << "I" << QStringList{} << "C9" << "D9" << "C9" << "D9";
        QTest::newRow("method before marker") << "I" << QStringList{t1, " C2 通關方式"} << "" << "" << "C2" << "";
        QTest::newRow("C1") << "T" << QStringList{t1, "免審免驗"} << "" << "" << "C1" << "";
        QTest::newRow("C2") << "E" << QStringList{t1, "文件審核中"} << "" << "" << "C2" << "";
        QTest::newRow("C3 before C3X") << "I" << QStringList{t1, "貨物查驗 C3X"} << "" << "" << "C3" << "";
        QTest::newRow("C3X") << "I" << QStringList{t1, "改列 C3X"} << "" << "" << "C3X" << "";
        QTest::newRow("C3M") << "I" << QStringList{t1, "C3M"} << "" << "" << "C3M" << "";
        QTest::newRow("RL release") << "I" << QStringList{t1, "RL 放行"} << "" << "" << "" << "2024/05/02";
        QTest::newRow("RL without release") << "I" << QStringList{t1, "RL"}
                                            << "C1" << "D1" << "C1" << "D1";
        QTest::newRow("release without RL") << "I" << QStringList{t1, "放行"} << "" << "D1" << "" << "D1";
        QTest::newRow("method and release") << "I" << QStringList{t1, "C1通關方式 RL 放行"} << "" << "D1" << "C1" << "D1";
        QTest::newRow("later row wins") << "I" << QStringList{t1, "RL 放行", t2, "RL 放行", t2, "文件審核"} << "" << ""
                                        << "C2" << "2024/05/03";
        QTest::newRow("time without blank") << "I" << QStringList{"20240502", "RL 放行"} << "" << "" << "" << "20240502";
        QTest::newRow("Y method") << "Y" << QStringList{t1, "通關方式1234 C2 "} << "" << "" << "C2" << "";
        QTest::newRow("Y short method") << "Y" << QStringList{t1, "通關方式：C2"} << "C9" << "" << "" << "";
        QTest::newRow("Y release") << "Y" << QStringList{t1, "貨物放行"} << "" << "" << "" << "2024/05/02";
        QTest::newRow("Y method wins over release") << "Y" << QStringList{t1, "放行 通關方式1234C1"} << "" << "D1" << "C1"
                                                    << "D1";
        QTest::newRow("Y ignores C1 words") << "Y" << QStringList{t1, "免審免驗"} << "" << "" << "" << "";
        QTest::newRow("X release") << "X" << QStringList{t1, "放行"} << "" << "" << "" << "2024/05/02";
        QTest::newRow("X ignores method") << "X" << QStringList{t1, "C1通關方式"} << "C9" << "" << "C9" << "";
        QTest::newRow("pipe stays") << "I" << QStringList{t1, "A|B=C通關方式"} << "" << "" << "A|B=C" << "";
    }
    void interpretation()
    {
        QFETCH(QString, ieType);
        QFETCH(QStringList, rows);
        QFETCH(QString, appWayIn);
        QFETCH(QString, rlDateIn);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        QStringList times, statuses;
        for (int i = 0; i + 1 < rows.size(); i += 2) {
            times << rows[i];
            statuses << rows[i + 1];
        }
        QString a = appWayIn, r = rlDateIn;
        interpret(ieType, times, statuses, a, r);
        QCOMPARE(a, appWay);
        QCOMPARE(r, rlDate);
    }

    void resultCodes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<QString>("rlDate");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<int>("code");
        QTest::newRow("Auto nothing") << "Auto" << "" << "" << false << 0;
        QTest::newRow("Auto nothing read-back") << "Auto" << "" << "" << true << 0;
        QTest::newRow("Auto method") << "Auto" << "C1" << "" << false << 1;
        QTest::newRow("Auto date read-back") << "Auto" << "" << "D" << true << 6;
        QTest::newRow("auto lower case") << "auto" << "" << "" << false << 1;
        QTest::newRow("NotDo nothing") << "NotDo" << "" << "" << false << 1;
        QTest::newRow("other read-back") << "" << "" << "" << true << 6;
    }
    void resultCodes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        QFETCH(bool, readBack);
        QFETCH(int, code);
        QCOMPARE(resultCode(mode, appWay, rlDate, readBack), code);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("okVisible");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("showOK");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<int>("fromWhat");
        QTest::addColumn<bool>("okAfter");
        QTest::addColumn<bool>("readBackAfter");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK shown: nothing") << true << "" << true << "" << 1 << true << false << false;
        QTest::newRow("OK shown Auto: nothing") << true << "Auto" << true << "" << 1 << true << false << false;
        QTest::newRow("Auto no method: confirm") << false << "Auto" << false << "" << 1 << false << false << true;
        QTest::newRow("Auto method: stays hidden") << false << "Auto" << false << "C1" << 1 << false << false << false;
        QTest::newRow("Auto method ShowOKBtn") << false << "Auto" << true << "C1" << 1 << true << true << false;
        QTest::newRow("NotDo") << false << "NotDo" << false << "" << 1 << false << false << false;
        QTest::newRow("other FromWhat 1") << false << "" << false << "" << 1 << true << true << false;
        QTest::newRow("other FromWhat 0") << false << "Manual" << false << "" << 0 << true << false << false;
        QTest::newRow("other FromWhat 2") << false << "auto" << false << "" << 2 << true << false << false;
    }
    void buttons()
    {
        QFETCH(bool, okVisible);
        QFETCH(QString, mode);
        QFETCH(bool, showOK);
        QFETCH(QString, appWay);
        QFETCH(int, fromWhat);
        QFETCH(bool, okAfter);
        QFETCH(bool, readBackAfter);
        QFETCH(bool, confirm);
        const ButtonOutcome out = buttonRule(okVisible, false, mode, showOK, appWay, fromWhat);
        QCOMPARE(out.okVisible, okAfter);
        QCOMPARE(out.readBackVisible, readBackAfter);
        QCOMPARE(out.confirmNow, confirm);
    }
};

QTEST_GUILESS_MAIN(TestClearanceStatusRules)
#include "test_clearance_status_rules.moc"
