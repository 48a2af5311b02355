// The company dialog driven through the fake browser: navigation completions fill the number and
// look at the result page, the timer opens the basic-data view and reads every row of the values
// table until it shows the asked company and holds still (two reads apart agree), "確 定" reads it
// once more and writes the nine fields each from the row whose label is its own; the table of
// label and row cases, the pop-up layout, another company's number, what is said where nothing
// can be confirmed, a repeated query, the read failures and the ways out.

#include "chrome/Sizing.h"
#include "dialogs/CompanyDialog.h"
#include "tests/support/DialogTest.h"
#include "tests/support/ExchangeBytes.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using dialogs::CompanyDialog;

namespace {

const QString kPage = QStringLiteral("http://127.0.0.1:1/fb/web/queryBasicf.do");
const QString kReadFailed = QStringLiteral("E:網頁取值失敗，請重試！");
const QString kCall = QStringLiteral("kdbase_showPopBasic('90000015');");

// The look at the page after the user's query: the result table (its bodies and rows), the form,
// the result list, the site's error box.
bool isResultLook(const QString &script)
{
    return script.contains(QLatin1String("function(){return document.getElementById('t1');}"))
        && script.contains(QLatin1String("tBodies"))
        && script.contains(QLatin1String("function(){return !!document.getElementById('q_BanNo');}"))
        && script.contains(QLatin1String("function(){return !!document.getElementById('listContainer');}"))
        && script.contains(QLatin1String("document.querySelectorAll('div.alert-danger')"));
}

// The one read of the values table (t1, else the pop-up's table): every body's rows, every cell.
bool isValuesRead(const QString &script) { return script == CompanyDialog::valuesRead(); }

QString resultPage(bool table, int bodies, int rows, bool form, bool list, const QString &siteError = QString())
{
    QJsonObject o{{QStringLiteral("resultTable"), table},
                  {QStringLiteral("bodies"), table ? QJsonValue(bodies) : QJsonValue()},
                  {QStringLiteral("rows"), table ? QJsonValue(rows) : QJsonValue()},
                  {QStringLiteral("form"), form},
                  {QStringLiteral("list"), list},
                  {QStringLiteral("siteError"), siteError.isEmpty() ? QJsonValue() : QJsonValue(siteError)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
// The designed result page: the form and t1 with that many rows in one body.
QString t1Page(int rows = 15) { return resultPage(true, 1, rows, true, false); }
// The page as the site shows it today: the form and a result list.
const QString kListPage = resultPage(false, 0, 0, true, true);

const QList<QByteArray> kWrittenKeys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1",
                                        "TelNo2", "FaxNo", "EMail", "ModalResult"};
const QStringList kKeys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"};

QString fill(const QString &literal) { return QStringLiteral("document.getElementById('q_BanNo').value=%1;").arg(literal); }

// Values of t1 as a script delivers them (the text of each JSON string: escapes standing).
const QStringList kCompany15 = {
    "90000015", "核准設立", "2015/06/01", "範例國際貿易股份有限公司", "SAMPLE INTERNATIONAL TRADING CO., LTD.",
    "臺北市中正區重慶南路一段 122 號", "No. 122, Sec. 1, Chongqing S. Rd., Zhongzheng Dist., Taipei City", "林大同",
    "02-2345-6789", "02-2345-6790", "02-2345-6791", "有", "有", "1998/03/12", "trade@sample-intl.example"};
const QStringList kCompany11 = {
    "90000011", "核准設立", "2019/11/20", "小港報關行有限公司", "SIAOGANG CUSTOMS BROKER CO., LTD.",
    "高雄市小港區中山四路 2 號", "No. 2, Zhongshan 4th Rd., Xiaogang Dist., Kaohsiung City", "陳美玲", "07-801-2345",
    "", "07-801-2346"};
const QStringList kCompany22 = {
    "90000022", "核准設立", "2021/02/03", "\\\"好運\\\"國際貿易有限公司", "LUCKY \\\"GOOD\\\" TRADING CO., LTD.",
    "臺北市大安區忠孝東路四段 1 號\\n3 樓之 1", "3F.-1, No. 1, Sec. 4, Zhongxiao E. Rd.,\\nDa'an Dist., Taipei City",
    "王\\\"小明\\\"", "02-2700-0001 #12", "0912-345-678", "02-2700-0002", "有", "無", "2021/02/03",
    "info@lucky-good.example"};
const QList<int> kDesigned{3, 4, 7, 5, 6, 8, 9, 10, 14};

// The labels of t1's rows on the page as designed.
const QStringList kT1Labels = {"統一編號",   "登記現況",   "核發日期", "廠商中文名稱", "廠商英文名稱",
                               "中文營業地址", "英文營業地址", "代表人",   "電話號碼1",   "電話號碼2",
                               "傳真號碼",   "進口資格",   "出口資格", "原登記日期",   "電子信箱"};

QString json(const QString &readBack) { return QLatin1Char('"') + readBack + QLatin1Char('"'); }

// A cell of a values read: its text's JSON as the page gives it.
QString cell(const QString &textJson, bool header = false, int columns = 1)
{
    return QStringLiteral("{\"columns\":%1,\"header\":%2,\"text\":%3}")
        .arg(columns)
        .arg(header ? QStringLiteral("true") : QStringLiteral("false"), textJson);
}
// A values read's answer from rows written as their cells joined by " | ": "text" a td, "th:text"
// a th, "*2:text" a td across two columns (texts as a script delivers them, escapes standing).
QString rowsAnswer(const QStringList &rows)
{
    QStringList out;
    for (const QString &r : rows) {
        QStringList cells;
        for (QString c : r.split(QStringLiteral(" | "))) {
            const bool header = c.startsWith(QLatin1String("th:"));
            if (header)
                c = c.mid(3);
            int columns = 1;
            if (c.startsWith(QLatin1Char('*'))) {
                columns = c.mid(1, c.indexOf(QLatin1Char(':')) - 1).toInt();
                c = c.mid(c.indexOf(QLatin1Char(':')) + 1);
            }
            cells << cell(json(c), header, columns);
        }
        out << QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}
// t1's rows: each label with its value.
QStringList labelled(const QStringList &labels, const QStringList &values)
{
    QStringList rows;
    for (int i = 0; i < values.size(); ++i)
        rows << labels.value(i) + QStringLiteral(" | ") + values.at(i);
    return rows;
}
QString t1Answer(const QStringList &values) { return rowsAnswer(labelled(kT1Labels, values)); }

// The caller's file: other sections, comments, a stray line, an earlier result and keys of ours in
// another order; all of it but our ten keys must stay byte for byte.
const QByteArray kExchange = "; brokerage exchange\r\n[System]\r\nSection=TovrinTWCO\r\nDelayTime=1\r\n\r\n"
                             "[TovrinTWCO]\r\nEMail=old@example\r\nTWCOCode=90000015\r\n; caller's note\r\n"
                             "ModalResult=6\r\nstray line\r\nCName=舊名稱\r\n\r\n[Other]\r\nCName=keep\r\n";

QByteArray exchangeWith(const QByteArray &code)
{
    QByteArray bytes = kExchange;
    return bytes.replace("TWCOCode=90000015", "TWCOCode=" + code);
}

} // namespace

class TestCompanyDialog : public DialogTest {
    Q_OBJECT

    FakeBrowser *m_browser = nullptr;

    static QPushButton *okBtn(const QObject *dlg) { return DialogFixture::control<QPushButton>(dlg, QStringLiteral("OkBtn")); }
    static QPushButton *cancelBtn(const QObject *dlg) { return DialogFixture::control<QPushButton>(dlg, QStringLiteral("CancelBtn")); }
    static QLabel *note(const QObject *dlg) { return DialogFixture::control<QLabel>(dlg, QStringLiteral("PageNote")); }
    static QString noteShown(const QWidget *dlg) { return note(dlg)->isVisibleTo(dlg) ? note(dlg)->text() : QString(); }
    static automation::StepTimer *timer(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("CheckResultTimer")); }
    static void tick(const QObject *dlg) { DialogFixture::tick(dlg, QStringLiteral("CheckResultTimer")); }
    static automation::StepTimer *readAgainTimer(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("ReadAgainTimer")); }
    QString written(const char *key) const { return m_fx->written(QStringLiteral("TovrinTWCO"), QLatin1String(key)); }

    std::unique_ptr<CompanyDialog> open(const QByteArray &exchange = kExchange)
    {
        m_fx->writeExchange(exchange);
        auto dlg = m_fx->make<CompanyDialog>();
        m_browser = m_fx->browser;
        DialogFixture::open(dlg.get());
        return dlg;
    }

    // The page loads and is filled; the user's query leads to the result page, which is looked at.
    void reachResult(const QString &shown)
    {
        m_browser->finishNavigation();
        m_browser->complete(QStringLiteral("\"90000015\"")); // a value-setting script yields its value
        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY2(isResultLook(m_browser->pending().first()), qPrintable(m_browser->pending().first()));
        m_browser->complete(shown);
    }

    // The two timer steps: the basic-data view, then the first read of the values.
    void callAndRead(CompanyDialog *dlg)
    {
        tick(dlg);
        QCOMPARE(m_browser->pending(), QStringList{kCall});
        m_browser->complete();
        tick(dlg);
    }

    // The result page with t1, the call, and the first read out.
    void reachValues(CompanyDialog *dlg, const QString &shown = t1Page())
    {
        reachResult(shown);
        callAndRead(dlg);
    }

    // The values read out is answered; true when the dialog reads again (100 ms later, on the
    // clock) and that read is out.
    bool answerRead(CompanyDialog *dlg, const QString &rows)
    {
        if (m_browser->pending().size() != 1 || !isValuesRead(m_browser->pending().first()))
            qFatal("no values read out: %s", qPrintable(m_browser->pending().join(QLatin1Char('\n'))));
        m_browser->complete(rows);
        if (!readAgainTimer(dlg)->isTicking())
            return false;
        if (!m_browser->pending().isEmpty())
            qFatal("a read before the 100 ms are up");
        m_fx->now += 100;
        DialogFixture::tick(dlg, QStringLiteral("ReadAgainTimer"));
        return true;
    }

    // The table shows these rows, read twice 100 ms apart: the values are taken.
    void answerSettled(CompanyDialog *dlg, const QString &rows)
    {
        QVERIFY(answerRead(dlg, rows));
        QVERIFY(!okBtn(dlg)->isEnabled()); // one read is not enough
        QVERIFY(!answerRead(dlg, rows));
    }

    // 確 定 pressed: its read of the values answered with these rows.
    void confirmWith(CompanyDialog *dlg, const QString &rows)
    {
        okBtn(dlg)->click();
        QVERIFY(!okBtn(dlg)->isEnabled());
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isValuesRead(m_browser->pending().first()));
        m_browser->complete(rows);
    }

    void expectUntouched() const { QCOMPARE(m_fx->exchangeBytes(), kExchange); }
    // ModalResult 2 alone: the caller's earlier values and code do not pass for this run's.
    void expectTwoAlone() const
    {
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(m_fx->exchangeBytes(), "TovrinTWCO", {"ModalResult"}),
                 exchangebytes::otherLines(kExchange, "TovrinTWCO", {"ModalResult"}));
    }

    void setUpFixture(DialogFixture &fx) override
    {
        fx.context.exchange = exchange::ExchangeFile(fx.exchangePath(), "UTF-8");
        fx.context.settings.pages.insert(QStringLiteral("CompanyBasic"), kPage);
    }

private slots:

    // ---- Window ----------------------------------------------------------------------------

    void window()
    {
        m_fx->writeExchange(kExchange);
        auto dlg = m_fx->make<CompanyDialog>();
        m_browser = m_fx->browser;
        QVERIFY(m_browser->navigations.isEmpty()); // the page is asked for when shown
        QCOMPARE(dlg->objectName(), QStringLiteral("GetTWCOFrm"));
        QCOMPARE(m_browser->objectName(), QStringLiteral("EdgeBrowser"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("國內廠商資料查詢(從國貿局經貿資訊網)"));
        QVERIFY(!dlg->findChild<QWidget *>(QStringLiteral("TitlePanel")));
        QVERIFY(!dlg->autoFillBackground());

        auto *panel = DialogFixture::control<QFrame>(dlg.get(), QStringLiteral("CommandPanel"));
        QCOMPARE(panel->height(), 36);
        QCOMPARE(panel->frameShadow(), QFrame::Sunken);
        QPushButton *ok = okBtn(dlg.get());
        QPushButton *cancel = cancelBtn(dlg.get());
        QCOMPARE(ok->text(), QStringLiteral("確 定"));
        QCOMPARE(cancel->text(), QStringLiteral("取 消"));
        QCOMPARE(ok->size(), QSize(80, 25));
        QCOMPARE(cancel->size(), QSize(80, 25));
        QVERIFY(!ok->isEnabled());
        QVERIFY(cancel->isEnabled());
        QVERIFY(!timer(dlg.get())->isEnabled());
        QCOMPARE(timer(dlg.get())->interval(), 1);

        dlg->show();
        QCOMPARE(m_browser->navigations, QStringList{kPage});
        QVERIFY(noteShown(dlg.get()).isEmpty());
        const QRect screen = dlg->screen()->geometry();
        QTRY_COMPARE(dlg->frameGeometry().size(), CompanyDialog::windowSizeFor(screen.size()));
        // Both buttons stay at the panel's right edge, OK left of Cancel, whatever the width.
        for (const QSize size : {QSize(700, 500), QSize(1200, 800)}) {
            dlg->resize(size);
            QCoreApplication::processEvents();
            QVERIFY(ok->geometry().right() < cancel->geometry().left());
            QVERIFY2(panel->width() - cancel->geometry().right() < 20, "cancel button not at the right edge");
            QCOMPARE(panel->mapTo(dlg.get(), QPoint(0, panel->height())).y(), dlg->height());
        }
        // No Alt-letter keys of its own.
        for (const QChar letter : {QLatin1Char('O'), QLatin1Char('X'), QLatin1Char('C'), QLatin1Char('S')})
            QVERIFY(!DialogFixture::altKey(dlg.get(), letter));
        QVERIFY(dlg->isVisible());
        expectUntouched();
        dlg->reject();
    }

    void sizeBands_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1000, 980);
        QTest::newRow("1025x981") << QSize(1025, 981) << QSize(1000, 980);
        QTest::newRow("1280x720") << QSize(1280, 720) << QSize(1000, 720);
        QTest::newRow("1024x980") << QSize(1024, 980) << QSize(900, 720);
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(900, 720);
        QTest::newRow("901x720") << QSize(901, 720) << QSize(900, 720);
        QTest::newRow("901x701") << QSize(901, 701) << QSize(900, 720);
        QTest::newRow("900x700") << QSize(900, 700) << QSize(780, 580);
        QTest::newRow("800x600") << QSize(800, 600) << QSize(780, 580);
        QTest::newRow("640x480") << QSize(640, 480) << QSize(780, 580);
    }
    void sizeBands()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QCOMPARE(CompanyDialog::windowSizeFor(screen), window);
    }

    // ---- The whole lookup ------------------------------------------------------------------

    void lookupWritesTheNineFields_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("expected"); // CName, EName, Boss, CAddress, EAddress, TelNo1, TelNo2, FaxNo, EMail
        QTest::newRow("15 rows") << kCompany15
                                 << QStringList{kCompany15[3], kCompany15[4], kCompany15[7], kCompany15[5], kCompany15[6],
                                                kCompany15[8], kCompany15[9], kCompany15[10], kCompany15[14]};
        QStringList eleven = kCompany11;
        eleven[0] = QStringLiteral("90000015");
        QTest::newRow("11 rows: no e-mail") << eleven
                                            << QStringList{kCompany11[3], kCompany11[4], kCompany11[7], kCompany11[5],
                                                           kCompany11[6], kCompany11[8], "", kCompany11[10], ""};
        QStringList escapes = kCompany22;
        escapes[0] = QStringLiteral("90000015");
        QTest::newRow("escapes kept") << escapes
                                      << QStringList{"\\\"好運\\\"國際貿易有限公司", "LUCKY \\\"GOOD\\\" TRADING CO., LTD.",
                                                     "王\\\"小明\\\"", "臺北市大安區忠孝東路四段 1 號\\n3 樓之 1",
                                                     "3F.-1, No. 1, Sec. 4, Zhongxiao E. Rd.,\\nDa'an Dist., Taipei City",
                                                     "02-2700-0001 #12", "0912-345-678", "02-2700-0002",
                                                     "info@lucky-good.example"};
        QTest::newRow("8 rows: later positions empty")
            << kCompany15.mid(0, 8)
            << QStringList{kCompany15[3], kCompany15[4], kCompany15[7], kCompany15[5], kCompany15[6], "", "", "", ""};
        QStringList blanks = kCompany15;
        blanks[3] = "  範例  ";
        blanks[14] = " mail@x.example\\t\\n ";
        QTest::newRow("blanks around values trimmed, escapes kept")
            << blanks
            << QStringList{"範例", kCompany15[4], kCompany15[7], kCompany15[5], kCompany15[6], kCompany15[8],
                           kCompany15[9], kCompany15[10], "mail@x.example\\t\\n"};
    }

    void lookupWritesTheNineFields()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, expected);
        auto dlg = open();
        QCOMPARE(m_browser->navigations, QStringList{kPage});

        m_browser->finishNavigation(false); // the success flag is not looked at
        QCOMPARE(m_browser->scripts, QStringList{fill("'90000015'")});
        m_browser->complete(QStringLiteral("\"90000015\""));
        QCOMPARE(m_fx->step(), QStringLiteral("look at the result"));
        QVERIFY(m_browser->pending().isEmpty()); // the user starts the query

        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isResultLook(m_browser->pending().first()));
        QVERIFY(!timer(dlg.get())->isEnabled());
        m_browser->complete(t1Page(int(cells.size())));
        QVERIFY(timer(dlg.get())->isTicking());
        QCOMPARE(timer(dlg.get())->interval(), 1);

        tick(dlg.get());
        QCOMPARE(m_browser->pending(), QStringList{kCall});
        QCOMPARE(timer(dlg.get())->interval(), 600);
        QVERIFY(timer(dlg.get())->isTicking());
        m_browser->complete();
        tick(dlg.get());
        QVERIFY(!timer(dlg.get())->isEnabled());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        answerSettled(dlg.get(), t1Answer(cells));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_fx->step(), QStringLiteral("fill the number"));
        expectUntouched();

        QSignalSpy finished(dlg.get(), &QDialog::finished);
        confirmWith(dlg.get(), t1Answer(cells));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 1);
        for (int i = 0; i < kKeys.size(); ++i)
            QCOMPARE(written(qPrintable(kKeys[i])), expected[i]);
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        const QByteArray after = m_fx->exchangeBytes();
        QCOMPARE(exchangebytes::otherLines(after, "TovrinTWCO", kWrittenKeys),
                 exchangebytes::otherLines(kExchange, "TovrinTWCO", kWrittenKeys));
        // New keys come in the written order after the ones the caller had.
        const QByteArray section = after.mid(after.indexOf("[TovrinTWCO]"), after.indexOf("[Other]") - after.indexOf("[TovrinTWCO]"));
        qsizetype last = section.indexOf("CName=");
        for (const char *key : {"EName=", "Boss=", "CAddress=", "EAddress=", "TelNo1=", "TelNo2=", "FaxNo="}) {
            const qsizetype at = section.indexOf(key);
            QVERIFY2(at > last, key);
            last = at;
        }
    }

    // The number enters the page only as an escaped literal, exactly as the file holds it.
    void numberEscaped_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << QByteArray("12345675") << "'12345675'";
        QTest::newRow("quotes and backslash") << QByteArray("1'2\"3\\4") << "'1\\'2\\\"3\\\\4'";
        QTest::newRow("script attempt") << QByteArray("');alert(1);//") << "'\\');alert(1);//'";
        QTest::newRow("empty") << QByteArray() << "''";
    }
    void numberEscaped()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, literal);
        auto dlg = open(exchangeWith(code));
        m_browser->finishNavigation();
        QCOMPARE(m_browser->scripts.last(), fill(literal));
        m_browser->complete();
        m_browser->finishNavigation();
        m_browser->complete(t1Page());
        tick(dlg.get());
        QCOMPARE(m_browser->scripts.last(), QStringLiteral("kdbase_showPopBasic(%1);").arg(literal));
        dlg->reject();
    }

    // ---- Which row gives each key ----------------------------------------------------------

    // The rows as pages a little different from ours write them: each key from the row whose label
    // is its own (the label cell is the one that holds a known label, th or td, first or second),
    // one-cell rows "label：value", header rows skipped, every body read; what cannot be placed is
    // refused with a box naming the key and the labels found, and ModalResult=2 alone.
    void rowCases_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("missing"); // the keys the box names; empty: every key from its designed row's value
        QStringList values = kCompany15;
        const QStringList t1 = labelled(kT1Labels, values);
        QTest::newRow("t1 as designed") << t1 << QStringList();

        QStringList format = t1;
        const QList<QChar> invisible{QChar(0x200B), QChar(0x00AD), QChar(0xFEFF), QChar(0x2060)};
        for (int i = 0; i < format.size(); ++i)
            format[i].insert(1, invisible.at(i % invisible.size()));
        format.insert(3, QStringLiteral("公\u200B司狀態 | 新增欄位內容"));
        QTest::newRow("format characters in every label, an unknown row at the name's place") << format << QStringList();

        QStringList swapped = t1;
        swapped[3] = kCompany15[3] + QStringLiteral(" | 廠商中文名稱");
        swapped[7] = kCompany15[7] + QStringLiteral(" | th:代表人");
        QTest::newRow("cells the other way round") << swapped << QStringList();

        QStringList numbered;
        for (int i = 0; i < t1.size(); ++i)
            numbered << QString::number(i + 1) + QStringLiteral(" | ") + t1.at(i);
        QTest::newRow("a number column") << numbered << QStringList();

        QStringList oneCell = t1;
        oneCell[3] = QStringLiteral("*2:廠商中文名稱：") + kCompany15[3];
        oneCell[14] = QStringLiteral("*2:電子信箱 : ") + kCompany15[14];
        QTest::newRow("one-cell rows") << oneCell << QStringList();

        QStringList headers = t1;
        headers.insert(8, QStringLiteral("*2:聯絡資料"));
        headers.insert(0, QStringLiteral("th*2:廠商基本資料"));
        QTest::newRow("header rows") << headers << QStringList();

        QStringList popUp;
        for (const QString &row : t1)
            popUp << QStringLiteral("th:") + row;
        QTest::newRow("th labels, as in the pop-up") << popUp << QStringList();

        QStringList twice = t1;
        twice.insert(3, QStringLiteral("電子郵件 | X"));
        QTest::newRow("a key's label on two rows") << twice << QStringList{"EMail"};
        QStringList valueIsLabel = t1;
        valueIsLabel[4] = QStringLiteral("廠商英文名稱 | 代表人");
        QTest::newRow("a known label in a value cell") << valueIsLabel << QStringList{"EName", "Boss"};
        QStringList third = numbered;
        third[5] = QStringLiteral("6 | ") + kCompany15[5] + QStringLiteral(" | 中文營業地址");
        QTest::newRow("a label in the third cell") << third << QStringList{"CAddress"};
        QStringList gone = t1;
        gone.removeAt(8); // 電話號碼1 gone: 電話號碼2 moves into its place
        QTest::newRow("a row gone, a known row in its place") << gone << QStringList{"TelNo1"};
    }
    void rowCases()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, missing);
        auto dlg = open();
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        reachValues(dlg.get());
        const QString answer = rowsAnswer(rows);
        if (missing.isEmpty()) {
            answerSettled(dlg.get(), answer);
            QVERIFY(okBtn(dlg.get())->isEnabled());
            confirmWith(dlg.get(), answer);
            for (int i = 0; i < kKeys.size(); ++i)
                QCOMPARE(written(qPrintable(kKeys[i])), kCompany15[kDesigned[i]]);
            QCOMPARE(written("ModalResult"), QStringLiteral("1"));
            QVERIFY(m_fx->messages().isEmpty());
            return;
        }
        QVERIFY(answerRead(dlg.get(), answer));
        QVERIFY(m_fx->messages().isEmpty()); // not before two reads agree
        QVERIFY(!answerRead(dlg.get(), answer));
        QCOMPARE(m_fx->messages().size(), 1);
        const QString box = m_fx->messages().first();
        QVERIFY2(box.startsWith(QStringLiteral("E:查詢結果的欄位與預期不符，未存檔：\n")), qPrintable(box));
        for (const QString &key : kKeys)
            QCOMPARE(box.contains(QStringLiteral(" %1 的欄位（").arg(key)), missing.contains(key));
        QVERIFY2(box.contains(QStringLiteral("頁面上的欄位：統一編號、")), qPrintable(box));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        expectTwoAlone();
    }

    // ---- The asked company's values only ---------------------------------------------------

    // The pop-up shows the company looked at before until the data request answers: its values are
    // read again and never taken; the asked company's, once they are there and hold still, are.
    void popUpHoldingTheCompanyBefore()
    {
        auto dlg = open();
        reachValues(dlg.get(), kListPage);
        QStringList before = kCompany22;
        before[0] = QStringLiteral("90000022");
        for (int round = 0; round < 5; ++round)
            QVERIFY(answerRead(dlg.get(), t1Answer(before)));
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("EMail"), kCompany15[14]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A number that stays another company's for the whole read-again time: a box naming both
    // numbers, and ModalResult=2 alone.
    void numberThatStaysAnotherCompanys()
    {
        auto dlg = open();
        reachValues(dlg.get(), kListPage);
        const qint64 first = m_fx->now;
        QStringList before = kCompany22;
        before[0] = QStringLiteral("90000022");
        while (m_fx->now - first < 10000)
            QVERIFY(answerRead(dlg.get(), t1Answer(before)));
        QVERIFY(!answerRead(dlg.get(), t1Answer(before)));
        QCOMPARE(m_fx->messages().size(), 1);
        const QString box = m_fx->messages().first();
        QVERIFY2(box.startsWith(QLatin1String("E:")) && box.contains(QLatin1String("90000022")) && box.contains(QLatin1String("90000015")),
                 qPrintable(box));
        QCOMPARE(dlg->result(), 2);
        expectTwoAlone();
    }

    // Values that come one after another: a number shown at once, the others later, or a table that
    // changes between two reads, are not taken until two reads 100 ms apart show the same values.
    void valuesTakenOnceTheyHoldStill_data()
    {
        QTest::addColumn<QStringList>("looks"); // the table's values at each read ("" for empty)
        QStringList numberOnly(15, QString());
        numberOnly[0] = QStringLiteral("90000015");
        QStringList half = kCompany15;
        for (int i = 8; i < 15; ++i)
            half[i] = QString();
        QTest::newRow("the number at once, the others later")
            << QStringList{numberOnly.join(QLatin1Char('|')), numberOnly.join(QLatin1Char('|')), kCompany15.join(QLatin1Char('|'))};
        QTest::newRow("half the values, then all")
            << QStringList{half.join(QLatin1Char('|')), kCompany15.join(QLatin1Char('|'))};
    }
    void valuesTakenOnceTheyHoldStill()
    {
        QFETCH(QStringList, looks);
        auto dlg = open();
        reachValues(dlg.get());
        for (const QString &look : looks) {
            QVERIFY(answerRead(dlg.get(), t1Answer(look.split(QLatin1Char('|')))));
            QVERIFY(!okBtn(dlg.get())->isEnabled());
        }
        QVERIFY(!answerRead(dlg.get(), t1Answer(kCompany15))); // the same as the read before
        QVERIFY(okBtn(dlg.get())->isEnabled());
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("TelNo1"), kCompany15[8]);
        QCOMPARE(written("EMail"), kCompany15[14]);
    }

    // At 確 定 the values are read again: what is written is what the page shows then. Another
    // company's values, or other values, are not written: the table is read again until it holds
    // still, and 確 定 is offered again (or the refusal comes, as while reading).
    void confirmReadsAgain_data()
    {
        QTest::addColumn<QString>("atConfirm"); // the number the table shows when 確 定 is pressed
        QTest::addColumn<bool>("comesBack");    // the asked company's values come back
        QTest::newRow("other values of the asked company") << "90000015" << true;
        QTest::newRow("another company's, then the asked one's again") << "90000022" << true;
        QTest::newRow("another company's for good") << "90000022" << false;
    }
    void confirmReadsAgain()
    {
        QFETCH(QString, atConfirm);
        QFETCH(bool, comesBack);
        auto dlg = open();
        reachValues(dlg.get());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QStringList changed = kCompany22;
        changed[0] = atConfirm;
        okBtn(dlg.get())->click();
        QCOMPARE(m_browser->pending().size(), 1);
        okBtn(dlg.get())->click(); // a second press while its read is out does nothing more
        QCOMPARE(m_browser->pending().size(), 1);
        m_browser->complete(t1Answer(changed));
        QVERIFY(dlg->isVisible());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        QVERIFY(noteShown(dlg.get()).contains(QStringLiteral("再按「確 定」")));
        expectUntouched();
        if (!comesBack) {
            const qint64 first = m_fx->now;
            while (m_fx->now - first < 10000)
                QVERIFY(answerRead(dlg.get(), t1Answer(changed)));
            QVERIFY(!answerRead(dlg.get(), t1Answer(changed)));
            QCOMPARE(m_fx->messages().size(), 1);
            QVERIFY(m_fx->messages().first().contains(QLatin1String("90000022")));
            expectTwoAlone();
            return;
        }
        QStringList now = atConfirm == QLatin1String("90000015") ? changed : kCompany15;
        answerSettled(dlg.get(), t1Answer(now));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        confirmWith(dlg.get(), t1Answer(now));
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(written("CName"), now[3]);
        QCOMPARE(written("Boss"), now[7]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A new page while 確 定's read is out (the user queried again meanwhile): nothing is written
    // from the page that went, and the new page is read as a further query is.
    void newPageWhileConfirming()
    {
        auto dlg = open();
        reachValues(dlg.get());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        okBtn(dlg.get())->click();
        QCOMPARE(m_browser->pending().size(), 1);
        m_browser->finishNavigation();
        QVERIFY(dlg->isVisible());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        expectUntouched();
        QCOMPARE(m_browser->pending().last(), fill("'90000015'"));
        m_browser->completeAll(t1Answer(kCompany15)); // whatever the old read would have said
        QVERIFY(dlg->isVisible());
        expectUntouched();
        m_browser->finishNavigation();
        m_browser->complete(t1Page());
        callAndRead(dlg.get());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(written("CName"), kCompany15[3]);
    }

    // ---- Nothing silent --------------------------------------------------------------------

    // The result page as the site shows it today, a list: the basic-data call, then the pop-up's
    // table looked for whether the page had it before or the call brings it later.
    void popUpTableTheCallBrings()
    {
        auto dlg = open();
        reachResult(kListPage);
        QVERIFY(timer(dlg.get())->isTicking());
        QVERIFY(noteShown(dlg.get()).isEmpty());
        callAndRead(dlg.get());
        QVERIFY(answerRead(dlg.get(), QStringLiteral("null"))); // no table yet
        QVERIFY(answerRead(dlg.get(), QStringLiteral("[]")));
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QVERIFY(m_fx->messages().isEmpty());
        dlg->reject();
    }

    // Whatever the page shows, once the read-again time is over the dialog has said what it saw:
    // a result table without rows in a note (the dialog stays for another query or 取 消); values
    // that never came in a box, and nothing written.
    void whatTheReadAgainTimeEndsWith_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("rows"); // what every read of the values table gives
        QTest::addColumn<QString>("box");  // empty: a note instead, the dialog open
        QTest::newRow("t1 without rows") << t1Page(0) << "[]" << "";
        QTest::newRow("t1 of 15 rows gone") << t1Page(15) << "null" << kReadFailed;
        QTest::newRow("t1 whose rows never get values")
            << t1Page() << t1Answer(QStringList(15, QString())) << kReadFailed;
        QTest::newRow("the number but never a name")
            << t1Page() << t1Answer(QStringList{"90000015"} + QStringList(14, QString())) << kReadFailed;
        QTest::newRow("a listed result whose pop-up table never comes") << kListPage << "null" << kReadFailed;
        QTest::newRow("a pop-up table without rows") << kListPage << "[]" << kReadFailed;
    }
    void whatTheReadAgainTimeEndsWith()
    {
        QFETCH(QString, shown);
        QFETCH(QString, rows);
        QFETCH(QString, box);
        auto dlg = open();
        reachValues(dlg.get(), shown);
        const qint64 first = m_fx->now;
        while (m_fx->now - first < 10000)
            QVERIFY(answerRead(dlg.get(), rows));
        QVERIFY(!answerRead(dlg.get(), rows));
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        if (!box.isEmpty()) {
            QCOMPARE(m_fx->messages(), QStringList{box});
            QCOMPARE(dlg->result(), 2);
            expectUntouched();
            return;
        }
        QVERIFY(m_fx->messages().isEmpty());
        QVERIFY2(noteShown(dlg.get()).contains(QStringLiteral("沒有任何資料")), qPrintable(noteShown(dlg.get())));
        QVERIFY(dlg->isVisible());
        QVERIFY(m_browser->pending().isEmpty());
        QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
        cancelBtn(dlg.get())->click();
        QCOMPARE(dlg->result(), 2);
        expectTwoAlone();
    }

    // A page after the user's query that shows no result is no failed read, but it is said: the
    // site's error, or that the form came back with neither a result nor an error, or that the page
    // has no result. Where the form is back the number is filled in again and the next query
    // waited for; another page waits for the next one; a page that went while it was looked at is
    // looked at again as it stands. No box, and the lookup goes on.
    void pageWithoutResultSaysSo_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("note");     // a part of the note shown
        QTest::addColumn<QStringList>("issued"); // at once, after the look
        QTest::newRow("the form back alone") << resultPage(false, 0, 0, true, false) << "沒有查詢結果，只有查詢表單"
                                             << QStringList{fill("'90000015'")};
        QTest::newRow("the form back with the site's error") << resultPage(false, 0, 0, true, false, QStringLiteral("驗證碼錯誤"))
                                                             << "網頁顯示「驗證碼錯誤」" << QStringList{fill("'90000015'")};
        QTest::newRow("neither form nor result") << resultPage(false, 0, 0, false, false) << "此頁沒有查詢結果" << QStringList{};
        QTest::newRow("neither, with the site's error")
            << resultPage(false, 0, 0, false, false, QStringLiteral("查無資料")) << "網頁顯示「查無資料」" << QStringList{};
        QTest::newRow("the page went") << "null" << "" << QStringList{QStringLiteral("look")};
    }
    void pageWithoutResultSaysSo()
    {
        QFETCH(QString, shown);
        QFETCH(QString, note);
        QFETCH(QStringList, issued);
        auto dlg = open();
        reachResult(shown);
        if (issued == QStringList{QStringLiteral("look")}) {
            QCOMPARE(m_browser->pending().size(), 1);
            QVERIFY(isResultLook(m_browser->pending().first()));
            issued.clear();
        } else {
            QCOMPARE(m_browser->pending(), issued);
        }
        QVERIFY(dlg->isVisible());
        QVERIFY(!timer(dlg.get())->isEnabled());
        QVERIFY2(noteShown(dlg.get()).contains(note), qPrintable(noteShown(dlg.get())));
        if (!issued.isEmpty()) {
            m_browser->complete(QStringLiteral("\"90000015\""));
            QCOMPARE(m_fx->step(), QStringLiteral("look at the result"));
            m_browser->finishNavigation(); // the user's next query, the right code this time
        } else if (!note.isEmpty()) {
            m_browser->finishNavigation(); // the user's next page is looked at
        }
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isResultLook(m_browser->pending().first()));
        m_browser->complete(t1Page());
        QVERIFY(noteShown(dlg.get()).isEmpty()); // the next page's result takes the word away
        callAndRead(dlg.get());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Values that come later than the page: while the table shows no values after the designed
    // wait, it is read again, every 100 ms, until they are there or 10 s × the delay factor have
    // passed since the first read; only then the failure.
    void lateValuesAreReadAgain_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("emptyRounds");
        QTest::addColumn<int>("lastEmptyAt"); // ms since the first read when the last empty round is answered
        QTest::addColumn<bool>("arrive");
        QTest::newRow("early: there at the designed read") << 1 << 0 << 0 << true;
        QTest::newRow("late: after three rounds") << 1 << 3 << 300 << true;
        QTest::newRow("late, factor 3: beyond 10 s") << 3 << 1 << 25000 << true;
        QTest::newRow("never") << 1 << 4 << 10000 << false;
    }
    void lateValuesAreReadAgain()
    {
        QFETCH(int, factor);
        QFETCH(int, emptyRounds);
        QFETCH(int, lastEmptyAt);
        QFETCH(bool, arrive);
        m_fx->context.delayFactor = factor;
        auto dlg = open();
        reachValues(dlg.get());
        const qint64 firstRead = m_fx->now;
        QCOMPARE(readAgainTimer(dlg.get())->interval(), 100);
        // The page's labels are there, its values not yet.
        const QString empty = t1Answer(QStringList(15, QString()));
        for (int round = 0; round < emptyRounds; ++round) {
            if (round == emptyRounds - 1)
                m_fx->now = firstRead + lastEmptyAt - 100;
            if (!arrive && round == emptyRounds - 1) {
                m_fx->now += 100;
                m_browser->complete(empty);
                break;
            }
            QVERIFY(answerRead(dlg.get(), empty));
            QVERIFY(!okBtn(dlg.get())->isEnabled());
        }
        if (!arrive) {
            QCOMPARE(m_fx->messages(), QStringList{kReadFailed});
            QCOMPARE(dlg->result(), 2);
            expectUntouched();
            return;
        }
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
        QCOMPARE(int(std::count_if(m_browser->scripts.begin(), m_browser->scripts.end(), isValuesRead)), emptyRounds + 2);
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("EMail"), kCompany15[14]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A result table without a body: its values cannot be read. Where the site shows its own error
    // the box says that instead of "網頁取值失敗"; a hidden or empty error box (null) leaves ours.
    void unreadablePageClosesWithoutWriting_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("siteError"); // what the look at the error box finds when the values never came
        QTest::addColumn<QString>("box");
        QTest::newRow("t1 without a body") << resultPage(true, 0, 0, true, false) << "" << kReadFailed;
        QTest::newRow("t1 without a body, the site's error")
            << resultPage(true, 0, 0, true, false, QStringLiteral("資料錯誤")) << "" << "E:資料錯誤";
        QTest::newRow("values never came, the site's error") << t1Page() << "\"查無資料\"" << "E:查無資料";
        QTest::newRow("values never came, no error shown") << t1Page() << "null" << kReadFailed;
    }
    void unreadablePageClosesWithoutWriting()
    {
        QFETCH(QString, shown);
        QFETCH(QString, siteError);
        QFETCH(QString, box);
        auto dlg = open();
        m_browser->evaluate = [&](const QString &script) -> std::optional<QString> {
            if (script.contains(QLatin1String("document.querySelectorAll('div.alert-danger')")) && !siteError.isEmpty())
                return siteError;
            return std::nullopt;
        };
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        reachResult(shown);
        if (!siteError.isEmpty()) {
            callAndRead(dlg.get());
            m_fx->now += 10000;
            m_browser->complete(t1Answer(QStringList(15, QString())));
        }
        QCOMPARE(m_fx->messages(), QStringList{box});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        // Whatever still arrives changes nothing.
        m_browser->completeAll(json(QStringLiteral("x")));
        m_browser->finishNavigation();
        QVERIFY(!timer(dlg.get())->isEnabled());
        QCOMPARE(m_fx->messages().size(), 1);
        expectUntouched();
    }

    // A new page while the values are read again (the user queried once more): that reading is
    // over, the read-again timer is stopped, its late answers are no values, and the new page is
    // looked at.
    void newPageWhileReadingAgain()
    {
        auto dlg = open();
        reachValues(dlg.get());
        m_browser->complete(t1Answer(QStringList(15, QString())));
        QVERIFY(readAgainTimer(dlg.get())->isTicking());
        m_browser->finishNavigation(); // while the read-again timer is armed
        QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isResultLook(m_browser->pending().first()));
        m_browser->complete(t1Page(11));
        callAndRead(dlg.get());
        QStringList eleven = kCompany11;
        eleven[0] = QStringLiteral("90000015");
        answerSettled(dlg.get(), t1Answer(eleven));
        confirmWith(dlg.get(), t1Answer(eleven));
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("FaxNo"), kCompany11[10]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A new page while the next read again is due (the values were not there yet, the user queried
    // once more before the 100 ms were up): nothing is read from the new page before it has been
    // looked at, however long the look takes, and the new page is then read as any other.
    void newPageBeforeTheReadAgain()
    {
        auto dlg = open();
        reachValues(dlg.get());
        m_browser->complete(t1Answer(QStringList(15, QString())));
        QVERIFY(m_browser->pending().isEmpty()); // the read again is due in 100 ms
        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isResultLook(m_browser->pending().first()));
        // Well past the read again's time (and the first look's): their timers tick in the event loop.
        QTest::qWait(700);
        QCOMPARE(m_browser->pending().size(), 1);
        m_browser->complete(t1Page(11));
        callAndRead(dlg.get());
        QStringList eleven = kCompany11;
        eleven[0] = QStringLiteral("90000015");
        answerSettled(dlg.get(), t1Answer(eleven));
        QVERIFY(m_browser->pending().isEmpty());
        confirmWith(dlg.get(), t1Answer(eleven));
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("FaxNo"), kCompany11[10]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Cells that read nothing are empty values, never the letters of null.
    void missingCellIsEmpty()
    {
        auto dlg = open();
        reachValues(dlg.get());
        QStringList rows;
        for (int i = 0; i < kT1Labels.size(); ++i)
            rows << QStringLiteral("[%1,%2]").arg(cell(json(kT1Labels[i]), true), cell(i == 4 ? QStringLiteral("null") : json(kCompany15[i])));
        const QString answer = QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
        answerSettled(dlg.get(), answer);
        confirmWith(dlg.get(), answer);
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("EName"), QString());
        QCOMPARE(written("EMail"), kCompany15[14]);
    }

    // ---- Timer steps -----------------------------------------------------------------------

    // Ticks that come before the completion of the basic-data call repeat it; the read is issued
    // once, only after it has completed, and ticks before the look do nothing.
    void earlyTicksRepeatButNeverSkip()
    {
        auto dlg = open();
        tick(dlg.get());
        m_browser->finishNavigation();
        tick(dlg.get());
        m_browser->complete();
        m_browser->finishNavigation();
        tick(dlg.get());
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isResultLook(m_browser->pending().first()));
        m_browser->complete(t1Page(11));
        tick(dlg.get());
        tick(dlg.get());
        QCOMPARE(m_browser->pending(), QStringList(2, kCall));
        m_browser->complete();
        QCOMPARE(m_fx->step(), QStringLiteral("read the cells"));
        m_browser->finishNavigation(); // a navigation between the steps does nothing
        tick(dlg.get());
        QCOMPARE(m_browser->pending().size(), 1 + 1);
        m_browser->complete(); // the second call's completion is no value
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(m_browser->pending().isEmpty());
        QVERIFY(okBtn(dlg.get())->isEnabled());
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("CName"), kCompany15[3]);
    }

    void delayFactor_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("0: stops after the call") << 0 << 0 << false;
        QTest::newRow("1") << 1 << 600 << true;
        QTest::newRow("3") << 3 << 1800 << true;
    }
    void delayFactor()
    {
        QFETCH(int, factor);
        QFETCH(int, interval);
        QFETCH(bool, ticking);
        m_fx->context.delayFactor = factor;
        auto dlg = open();
        reachResult(t1Page());
        QCOMPARE(timer(dlg.get())->interval(), 1); // the first tick is not scaled
        QVERIFY(timer(dlg.get())->isTicking());
        tick(dlg.get());
        m_browser->complete();
        QCOMPARE(timer(dlg.get())->interval(), interval);
        QCOMPARE(timer(dlg.get())->isTicking(), ticking);
        if (!ticking) {
            QTest::qWait(50); // no wait the clock could end
            QVERIFY(m_browser->pending().isEmpty());
            QVERIFY(!okBtn(dlg.get())->isEnabled());
        }
        dlg->reject();
    }

    // With ready waits the reads follow as soon as the values table shows text in its first row's
    // last cell; by design nothing asks the page and the timer decides.
    void readyWaitEndsTheWaitEarly()
    {
        m_fx->context.settings.timing.readyWaits = true;
        auto dlg = open();
        reachResult(t1Page());
        tick(dlg.get());
        m_browser->complete();
        QTRY_COMPARE(m_browser->pending().size(), 1);
        const QString probe = m_browser->pending().first();
        // It looks at what the live page shows, t1 (else the pop-up's table) in every body, and at
        // nothing of the replica's own (its overlay #popBasic, its data-state).
        QVERIFY2(probe.contains(QLatin1String("document.getElementById('t1')||document.querySelector('#popBasicCardBody table')"))
                     && probe.contains(QLatin1String("tBodies")) && probe.contains(QLatin1String("innerText")),
                 qPrintable(probe));
        QVERIFY2(!probe.contains(QLatin1String("'popBasic'")) && !probe.contains(QLatin1String("#popBasic'"))
                     && !probe.contains(QLatin1String("data-state")),
                 qPrintable(probe));
        m_browser->complete(QStringLiteral("false"));
        QTRY_COMPARE(m_browser->pending().size(), 1);
        QCOMPARE(m_browser->pending().first(), probe);
        m_browser->complete(QStringLiteral("true"));
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isValuesRead(m_browser->pending().first()));
        QVERIFY(timer(dlg.get())->interval() == 600 && !timer(dlg.get())->isEnabled());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        dlg->reject();
    }

    void designedWaitAsksNothingEarly()
    {
        auto dlg = open();
        reachResult(t1Page());
        tick(dlg.get());
        m_browser->complete();
        QTest::qWait(150);
        QVERIFY(m_browser->pending().isEmpty());
        dlg->reject();
    }

    // The first of the two looks that must agree comes 100 ms before the designed read, so values
    // already there are taken at the designed read, not a read later; values that came between
    // the two are read again. A delay factor of 0 reads nothing, as designed.
    void firstLookBeforeTheDesignedRead_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("firstLookAt"); // ms after the call; 0: none
        QTest::addColumn<bool>("thereAtTheFirstLook");
        QTest::newRow("there at the first look") << 1 << 500 << true;
        QTest::newRow("there only at the designed read") << 1 << 500 << false;
        QTest::newRow("factor 3") << 3 << 1700 << true;
        QTest::newRow("factor 0: no look") << 0 << 0 << true;
    }
    void firstLookBeforeTheDesignedRead()
    {
        QFETCH(int, factor);
        QFETCH(int, firstLookAt);
        QFETCH(bool, thereAtTheFirstLook);
        m_fx->context.delayFactor = factor;
        auto dlg = open();
        reachResult(t1Page());
        tick(dlg.get());
        m_browser->complete();
        automation::StepTimer *firstLook = DialogFixture::timer(dlg.get(), QStringLiteral("FirstLookTimer"));
        QCOMPARE(firstLook->interval(), firstLookAt);
        QCOMPARE(firstLook->isTicking(), firstLookAt > 0);
        if (!firstLookAt) {
            dlg->reject();
            return;
        }
        m_fx->now += firstLookAt;
        DialogFixture::tick(dlg.get(), QStringLiteral("FirstLookTimer"));
        QVERIFY(!firstLook->isEnabled());
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isValuesRead(m_browser->pending().first()));
        m_browser->complete(thereAtTheFirstLook ? t1Answer(kCompany15) : t1Answer(QStringList(15, QString())));
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        QVERIFY(m_browser->pending().isEmpty());
        m_fx->now += 100;
        tick(dlg.get()); // the designed read
        if (thereAtTheFirstLook) {
            QVERIFY(!answerRead(dlg.get(), t1Answer(kCompany15)));
        } else {
            answerSettled(dlg.get(), t1Answer(kCompany15));
            QCOMPARE(int(std::count_if(m_browser->scripts.begin(), m_browser->scripts.end(), isValuesRead)), 3);
        }
        QVERIFY(okBtn(dlg.get())->isEnabled());
        confirmWith(dlg.get(), t1Answer(kCompany15));
        QCOMPARE(written("CName"), kCompany15[3]);
    }

    // ---- A further query -------------------------------------------------------------------

    // After a reading the user queries again: the fill, the look and the call of that round are
    // steps, never values; the new reading replaces the old one, and "確 定" only ever writes a
    // complete reading.
    void repeatedQueryReadsAgain()
    {
        auto dlg = open();
        reachValues(dlg.get());
        answerSettled(dlg.get(), t1Answer(kCompany15));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        const int firstRound = int(m_browser->scripts.size());

        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending(), QStringList{fill("'90000015'")});
        m_browser->complete(QStringLiteral("\"90000015\"")); // a value, but no cell
        QCOMPARE(m_fx->step(), QStringLiteral("look at the result"));
        m_browser->finishNavigation();
        m_browser->complete(t1Page(11));
        QVERIFY(okBtn(dlg.get())->isEnabled()); // the last complete reading stays confirmable
        // A slow page: the call is repeated, and its second completion comes after the reads began.
        tick(dlg.get());
        tick(dlg.get());
        m_browser->complete(QStringLiteral("\"shown\""));
        tick(dlg.get());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_browser->scripts.size() - firstRound, 1 + 1 + 2 + 1);
        m_browser->complete(QStringLiteral("\"shown\""));
        QStringList eleven = kCompany11;
        eleven[0] = QStringLiteral("90000015");
        answerSettled(dlg.get(), t1Answer(eleven));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_fx->step(), QStringLiteral("fill the number"));
        confirmWith(dlg.get(), t1Answer(eleven));
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("Boss"), kCompany11[7]);
        QCOMPARE(written("TelNo2"), QString());
        QCOMPARE(written("EMail"), QString()); // not the first reading's
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QVERIFY(m_fx->messages().isEmpty());
    }

    // ---- Ways out --------------------------------------------------------------------------

    void waysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("read");
        for (const bool read : {false, true}) {
            const char *stage = read ? " after reading" : " before the page loaded";
            for (const char *way : {"cancel", "close box", "Escape"})
                QTest::addRow("%s%s", way, stage) << QString::fromLatin1(way) << read;
        }
    }
    void waysOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, read);
        auto dlg = open();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        if (read) {
            reachValues(dlg.get());
            answerSettled(dlg.get(), t1Answer(kCompany15));
        }
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        if (way == QLatin1String("cancel")) {
            QTest::mouseClick(cancelBtn(dlg.get()), Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dlg->result(), 2);
            expectTwoAlone();
            QCOMPARE(written("CName"), QStringLiteral("舊名稱"));
            return;
        }
        if (way == QLatin1String("Escape")) {
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
            QVERIFY(dlg->isVisible());
            QCOMPARE(finished.size(), 0);
            dlg->close();
        } else {
            QVERIFY(dlg->close());
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        expectUntouched();
        dlg.reset();
        expectUntouched();
    }
};

QTEST_MAIN(TestCompanyDialog)
#include "test_company_dialog.moc"
