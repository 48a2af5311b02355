// The company dialog driven through the fake browser: navigation completions fill the number and
// count the result rows, the timer opens the basic-data view and reads every row's label with its
// value, "確 定" writes the nine fields each from the row whose label is its own; the table of label
// cases, the pop-up layout, a repeated query, the read failures and the ways out.

#include "chrome/Sizing.h"
#include "dialogs/CompanyDialog.h"
#include "tests/support/DialogTest.h"
#include "tests/support/ExchangeBytes.h"

#include <QFrame>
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
const QString kRowCount =
    QStringLiteral("document.getElementById('t1').getElementsByTagName('tbody')[0].getElementsByTagName('tr').length;");
const QString kReadFailed = QStringLiteral("E:網頁取值失敗，請重試！");
// The look at a page that showed no rows to count: the result table, the form, the result list
// with the pop-up's table, the site's error box.
bool isPageLook(const QString &script)
{
    return script.contains(QLatin1String("!!document.getElementById('t1')"))
        && script.contains(QLatin1String("!!document.getElementById('q_BanNo')"))
        && script.contains(QLatin1String("!!document.getElementById('listContainer')"))
        && script.contains(QLatin1String("document.querySelector('#popBasicCardBody table')"))
        && script.contains(QLatin1String("document.querySelectorAll('div.alert-danger')"));
}

// The one read of the values table (t1, else the pop-up's table), every row as [label, value].
bool isValuesRead(const QString &script)
{
    return script.contains(QLatin1String(
               "function(){return document.getElementById('t1')||document.querySelector('#popBasicCardBody table');}"))
        && script.contains(QLatin1String(".rows[i].cells")) && script.contains(QLatin1String("c[1].innerText"));
}

const QList<QByteArray> kWrittenKeys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1",
                                        "TelNo2", "FaxNo", "EMail", "ModalResult"};


QString fill(const QString &literal) { return QStringLiteral("document.getElementById('q_BanNo').value=%1;").arg(literal); }

// Second cells of t1 as a script receives them (JSON string less its quotes).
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

QString json(const QString &readBack) { return QLatin1Char('"') + readBack + QLatin1Char('"'); }

// The labels of t1's rows on the page as designed.
const QStringList kT1Labels = {"統一編號",   "登記現況",   "核發日期", "廠商中文名稱", "廠商英文名稱",
                               "中文營業地址", "英文營業地址", "代表人",   "電話號碼1",   "電話號碼2",
                               "傳真號碼",   "進口資格",   "出口資格", "原登記日期",   "電子信箱"};

// A values read's answer: each row's label with its value's JSON as the page gives it.
QString rowsAnswer(const QStringList &labels, const QStringList &valueJson)
{
    QStringList rows;
    for (int i = 0; i < valueJson.size(); ++i)
        rows << QStringLiteral("{\"label\":\"%1\",\"value\":%2}").arg(labels.value(i), valueJson.at(i));
    return QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
}
// ... with the values as a script receives them (JSON strings less their quotes).
QString rowsOfValues(const QStringList &labels, const QStringList &values)
{
    QStringList quoted;
    for (const QString &value : values)
        quoted << json(value);
    return rowsAnswer(labels, quoted);
}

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

    // The page loads and is filled; the user's query leads to the result page, whose rows are counted.
    void reachCount(const QString &countJson)
    {
        m_browser->finishNavigation();
        m_browser->complete(QStringLiteral("\"90000015\"")); // a value-setting script yields its value
        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        m_browser->complete(countJson);
    }

    // The two timer steps: the basic-data view, then the cell reads.
    void callAndRead(CompanyDialog *dlg)
    {
        tick(dlg);
        m_browser->complete();
        tick(dlg);
    }

    // The values read answered: t1's rows with these values.
    void answer(const QStringList &cells)
    {
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY2(isValuesRead(m_browser->pending().first()), qPrintable(m_browser->pending().first()));
        m_browser->complete(rowsOfValues(kT1Labels, cells));
    }

    void expectUntouched() const { QCOMPARE(m_fx->exchangeBytes(), kExchange); }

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
        QTest::newRow("11 rows: no e-mail") << kCompany11
                                            << QStringList{kCompany11[3], kCompany11[4], kCompany11[7], kCompany11[5],
                                                           kCompany11[6], kCompany11[8], "", kCompany11[10], ""};
        QTest::newRow("escapes kept") << kCompany22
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
        blanks[14] = "\t mail@x.example \t";
        QTest::newRow("blanks and tabs around values trimmed")
            << blanks
            << QStringList{"範例", kCompany15[4], kCompany15[7], kCompany15[5], kCompany15[6], kCompany15[8],
                           kCompany15[9], kCompany15[10], "mail@x.example"};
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
        QCOMPARE(m_fx->step(), QStringLiteral("count the rows"));
        QVERIFY(m_browser->pending().isEmpty()); // the user starts the query

        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        QVERIFY(!timer(dlg.get())->isEnabled());
        m_browser->complete(QString::number(cells.size()));
        QVERIFY(timer(dlg.get())->isTicking());
        QCOMPARE(timer(dlg.get())->interval(), 1);

        tick(dlg.get());
        QCOMPARE(m_browser->pending(), QStringList{"kdbase_showPopBasic('90000015');"});
        QCOMPARE(timer(dlg.get())->interval(), 600);
        QVERIFY(timer(dlg.get())->isTicking());
        m_browser->complete();
        tick(dlg.get());
        QVERIFY(!timer(dlg.get())->isEnabled());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        answer(cells);
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_fx->step(), QStringLiteral("fill the number"));
        expectUntouched();

        QSignalSpy finished(dlg.get(), &QDialog::finished);
        okBtn(dlg.get())->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 1);
        const QStringList keys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(written(qPrintable(keys[i])), expected[i]);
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
        m_browser->complete(QStringLiteral("15"));
        tick(dlg.get());
        QCOMPARE(m_browser->scripts.last(), QStringLiteral("kdbase_showPopBasic(%1);").arg(literal));
        dlg->reject();
    }

    // ---- Failures --------------------------------------------------------------------------

    // Only a result page whose values cannot be read fails: a table whose rows cannot be counted,
    // or a first value still empty once the late values have been waited for.
    void unreadablePageClosesWithoutWriting_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("shown");     // the look at a page without rows to count; empty: none
        QTest::addColumn<QString>("firstCell"); // empty: the count alone fails
        QTest::newRow("t1 without a body") << "null" << "{\"resultTable\":true,\"form\":true,\"listRows\":null,\"siteError\":null}" << "";
        QTest::newRow("count as text") << "\"15\"" << "" << "";
        QTest::newRow("fractional count") << "1.5" << "" << "";
        QTest::newRow("first cell empty") << "15" << "" << "\"\"";
        QTest::newRow("first cell missing") << "15" << "" << "null";
        QTest::newRow("first cell only blanks around quotes") << "15" << "" << " \"\" \n";
        QTest::newRow("the table gone") << "15" << "" << "no table";
    }
    void unreadablePageClosesWithoutWriting()
    {
        QFETCH(QString, count);
        QFETCH(QString, shown);
        QFETCH(QString, firstCell);
        auto dlg = open();
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        reachCount(count);
        if (!shown.isEmpty()) {
            QCOMPARE(m_browser->pending().size(), 1);
            QVERIFY(isPageLook(m_browser->pending().first()));
            m_browser->complete(shown);
        }
        if (!firstCell.isEmpty()) {
            QVERIFY(m_fx->messages().isEmpty());
            callAndRead(dlg.get());
            m_fx->now += 10000; // the values have been waited for
            QStringList values{firstCell};
            for (const QString &cell : kCompany15.mid(1))
                values << json(cell);
            m_browser->complete(firstCell == QLatin1String("no table") ? QStringLiteral("null") : rowsAnswer(kT1Labels, values));
        }
        QCOMPARE(m_fx->messages(), QStringList{kReadFailed});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        // Whatever still arrives changes nothing.
        m_browser->completeAll(json(QStringLiteral("x")));
        m_browser->finishNavigation();
        QVERIFY(!timer(dlg.get())->isEnabled());
        QCOMPARE(m_fx->messages().size(), 1);
        expectUntouched();
    }

    // A page after the user's query that shows no result table is no failed read: where the query
    // form is back (a wrong picture code, say) the number is filled in again and the next query
    // waited for; another page waits for the next one; a page that went while it was looked at is
    // counted again as it stands. No box, and the lookup goes on.
    void pageWithoutResultStartsOver_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("issued"); // at once, after the look
        QTest::newRow("the form is back") << "{\"resultTable\":false,\"form\":true,\"listRows\":null,\"siteError\":null}" << QStringList{fill("'90000015'")};
        // The site's own error above the form (a wrong picture code, "查無資料"): the same.
        QTest::newRow("the form is back with the site's error")
            << "{\"resultTable\":false,\"form\":true,\"listRows\":null,\"siteError\":\"驗證碼錯誤\"}" << QStringList{fill("'90000015'")};
        QTest::newRow("neither form nor result") << "{\"resultTable\":false,\"form\":false,\"listRows\":null,\"siteError\":null}" << QStringList{};
        QTest::newRow("neither, with the site's error") << "{\"resultTable\":false,\"form\":false,\"listRows\":null,\"siteError\":\"查無資料\"}" << QStringList{};
        QTest::newRow("the page went") << "null" << QStringList{kRowCount};
    }
    void pageWithoutResultStartsOver()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, issued);
        auto dlg = open();
        reachCount(QStringLiteral("null"));
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isPageLook(m_browser->pending().first()));
        m_browser->complete(shown);
        QCOMPARE(m_browser->pending(), issued);
        QVERIFY(dlg->isVisible());
        QVERIFY(!timer(dlg.get())->isEnabled());
        // A page that shows neither a result nor the form is said so on the dialog, not waited on
        // without a word; the next page's result takes the word away.
        auto *note = DialogFixture::control<QLabel>(dlg.get(), QStringLiteral("PageNote"));
        QCOMPARE(note->isVisibleTo(dlg.get()), shown.startsWith(QLatin1String("{\"resultTable\":false,\"form\":false")));
        if (issued.isEmpty()) {
            m_browser->finishNavigation(); // the user's next page is counted
            QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        } else if (issued.first() != kRowCount) {
            m_browser->complete(QStringLiteral("\"90000015\""));
            QCOMPARE(m_fx->step(), QStringLiteral("count the rows"));
            m_browser->finishNavigation(); // the user's next query, the right code this time
            QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        }
        m_browser->complete(QStringLiteral("15"));
        QVERIFY(!note->isVisibleTo(dlg.get()));
        callAndRead(dlg.get());
        answer(kCompany15);
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Values that come later than the page: while the first value is empty after the designed
    // wait, every cell is read again, at most every 100 ms, until it has a value or 10 s × the delay
    // factor have passed since the first read; only then the failure. The rest of an empty round
    // is no value.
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
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        const qint64 firstRead = m_fx->now;
        QCOMPARE(readAgainTimer(dlg.get())->interval(), 100);
        for (int round = 0; round < emptyRounds; ++round) {
            QCOMPARE(m_browser->pending().size(), 1);
            QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
            if (round == emptyRounds - 1)
                m_fx->now = firstRead + lastEmptyAt;
            // The page's labels are there, its values not yet.
            QStringList values(15, QString());
            values[3] = QStringLiteral("stale");
            m_browser->complete(rowsOfValues(kT1Labels, values));
            if (!arrive && round == emptyRounds - 1)
                break;
            QVERIFY(readAgainTimer(dlg.get())->isTicking());
            QVERIFY(m_browser->pending().isEmpty()); // no read before the 100 ms are up
            QVERIFY(!okBtn(dlg.get())->isEnabled());
            DialogFixture::tick(dlg.get(), QStringLiteral("ReadAgainTimer"));
        }
        if (!arrive) {
            QCOMPARE(m_fx->messages(), QStringList{kReadFailed});
            QCOMPARE(dlg->result(), 2);
            expectUntouched();
            return;
        }
        answer(kCompany15);
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
        QCOMPARE(int(std::count_if(m_browser->scripts.begin(), m_browser->scripts.end(), isValuesRead)), emptyRounds + 1);
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("EMail"), kCompany15[14]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // ---- Labels ----------------------------------------------------------------------------

    // Each key from the row whose label is its own, whatever the rows' order, wording and blanks;
    // a key without a row of its own from its designed position only where no known row's label
    // stands there (beyond the table's end: empty). Otherwise a box names the key and the labels
    // found, and only ModalResult=2 is written, so the caller's earlier code does not stand.
    void labelCases_data()
    {
        QTest::addColumn<QStringList>("labels");  // row i's value is "V<i>"
        QTest::addColumn<QList<int>>("rows");     // the row each key comes from (-1: empty), in the written order
        QTest::addColumn<QStringList>("missing"); // the keys the box names; empty: no box
        const QList<int> designed{3, 4, 7, 5, 6, 8, 9, 10, 14};
        QTest::newRow("t1 as designed") << kT1Labels << designed << QStringList();
        QStringList above = kT1Labels;
        above.insert(3, QStringLiteral("公司狀態"));
        QTest::newRow("a new row above the names") << above << QList<int>{4, 5, 8, 6, 7, 9, 10, 11, 15} << QStringList();
        const QStringList popUp{"統一編號",   "核發日期",   "原始登記日期", "廠商中文名稱", "廠商英文名稱", "中文營業地址",
                                "英文營業地址", "代表人",     "電話號碼 1",   "電話號碼 2",   "傳真號碼",     "廠商原中文名稱",
                                "原英文名稱", "廠商網址",   "電子信箱",     "進口資格",     "出口資格",     "營業項目"};
        QTest::newRow("the pop-up's rows") << popUp << designed << QStringList();
        QTest::newRow("rows moved") << QStringList{"代表人", "電話號碼2", "電話號碼1", "統一編號", "廠商英文名稱", "廠商中文名稱",
                                                   "傳真號碼", "電子信箱", "英文營業地址", "中文營業地址"}
                                    << QList<int>{5, 4, 0, 9, 8, 2, 1, 6, 7} << QStringList();
        // In reverse order, so that no key could be read from its designed position.
        QTest::newRow("labels without 廠商, blanks, U+3000, U+00A0, colons, reversed")
            << QStringList{"\t電子郵件\n", "網址", "原英文名稱", "原中文名稱", QStringLiteral("傳\u00a0真："),
                           QStringLiteral("電話\u30002"), "電話 1", "負責人", "英文地址", "中文地址", "英 文 名 稱:",
                           "中文名稱：", "原始登記日期", "核發日期", " 統一編號 "}
            << QList<int>{11, 10, 7, 9, 8, 6, 5, 4, 0} << QStringList();
        QTest::newRow("a former name above the name") << QStringList{"統一編號", "原中文名稱", "原英文名稱", "廠商中文名稱",
                                                                     "廠商英文名稱", "中文營業地址", "英文營業地址", "代表人",
                                                                     "電話號碼1", "電話號碼2", "傳真號碼", "電子信箱"}
                                                      << QList<int>{3, 4, 7, 5, 6, 8, 9, 10, 11} << QStringList();
        QStringList unknown = kT1Labels;
        unknown[7] = QStringLiteral("Representative");
        unknown[14] = QString();
        QTest::newRow("unknown labels at designed positions") << unknown << designed << QStringList();
        QTest::newRow("a label missing beyond the table's end")
            << kT1Labels.mid(0, 11) << QList<int>{3, 4, 7, 5, 6, 8, 9, 10, -1} << QStringList();
        QTest::newRow("a label missing, a known row in its place")
            << kT1Labels.mid(0, 14) + QStringList{"營業項目"} << QList<int>() << QStringList{"EMail"};
        QStringList former = kT1Labels;
        former[3] = QStringLiteral("原中文名稱");
        former[4] = QStringLiteral("廠商原英文名稱");
        QTest::newRow("former names only: no containment") << former << QList<int>() << QStringList{"CName", "EName"};
        QStringList swapped = kT1Labels;
        swapped.removeAt(8); // 電話號碼1 gone: 電話號碼2 stands at its place
        QTest::newRow("a telephone row gone, the next one moved up") << swapped << QList<int>() << QStringList{"TelNo1"};
        QStringList twice = kT1Labels;
        twice.insert(3, QStringLiteral("電子郵件"));
        QTest::newRow("a key's label on two rows") << twice << QList<int>() << QStringList{"EMail"};
    }
    void labelCases()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, missing);
        auto dlg = open();
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        reachCount(QString::number(labels.size()));
        callAndRead(dlg.get());
        QStringList values;
        for (int i = 0; i < labels.size(); ++i)
            values << QStringLiteral("V%1").arg(i);
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isValuesRead(m_browser->pending().first()));
        m_browser->complete(rowsOfValues(labels, values));
        const QStringList keys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"};
        if (missing.isEmpty()) {
            QVERIFY(m_fx->messages().isEmpty());
            QVERIFY(okBtn(dlg.get())->isEnabled());
            okBtn(dlg.get())->click();
            for (int i = 0; i < keys.size(); ++i)
                QCOMPARE(written(qPrintable(keys[i])), rows[i] < 0 ? QString() : QStringLiteral("V%1").arg(rows[i]));
            QCOMPARE(written("ModalResult"), QStringLiteral("1"));
            return;
        }
        QCOMPARE(m_fx->messages().size(), 1);
        const QString box = m_fx->messages().first();
        QVERIFY2(box.startsWith(QStringLiteral("E:查詢結果的欄位與預期不符，未存檔：\n")), qPrintable(box));
        for (const QString &key : keys)
            QCOMPARE(box.contains(QStringLiteral(" %1 的欄位（").arg(key)), missing.contains(key));
        QStringList shown;
        for (const QString &label : labels)
            shown << label.simplified();
        QVERIFY2(box.endsWith(QStringLiteral("頁面上的欄位：") + shown.join(QStringLiteral("、"))), qPrintable(box));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        // ModalResult 2 alone: the caller's earlier values and code do not pass for this run's.
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(m_fx->exchangeBytes(), "TovrinTWCO", {"ModalResult"}),
                 exchangebytes::otherLines(kExchange, "TovrinTWCO", {"ModalResult"}));
    }

    // The site as it is today: after the query no t1 but a result list, and the values come late
    // into the basic-data pop-up's table (its own labels and rows): counted there, opened by the
    // same call, waited for and read as t1 would be; the same nine values as the page as designed.
    void popUpLayout()
    {
        auto dlg = open();
        reachCount(QStringLiteral("null"));
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isPageLook(m_browser->pending().first()));
        m_browser->complete(QStringLiteral("{\"resultTable\":false,\"form\":true,\"listRows\":18,\"siteError\":null}"));
        QVERIFY(timer(dlg.get())->isTicking());
        QTRY_COMPARE(m_browser->pending(), QStringList{"kdbase_showPopBasic('90000015');"});
        m_browser->complete();
        tick(dlg.get());
        const QStringList labels{"統一編號",   "核發日期",   "原始登記日期", "廠商中文名稱", "廠商英文名稱", "中文營業地址",
                                 "英文營業地址", "代表人",     "電話號碼 1",   "電話號碼 2",   "傳真號碼",     "原中文名稱",
                                 "原英文名稱", "網站",       "電子信箱",     "進口資格",     "出口資格",     "營業項目"};
        // The pop-up is shown before its values: read again until they are there.
        QVERIFY(isValuesRead(m_browser->pending().value(0)));
        m_browser->complete(rowsOfValues(labels, QStringList(17, QString())));
        QVERIFY(readAgainTimer(dlg.get())->isTicking());
        DialogFixture::tick(dlg.get(), QStringLiteral("ReadAgainTimer"));
        QStringList values = kCompany15.mid(0, 11);
        values[1] = QStringLiteral("2015/06/01");
        values[2] = QStringLiteral("1998/03/12");
        values << "範例貿易有限公司" << "SAMPLE TRADING CO., LTD." << "https://www.sample-intl.example" << kCompany15[14] << "有"
               << "有" << "F401010 國際貿易業";
        m_browser->complete(rowsOfValues(labels, values));
        QVERIFY(okBtn(dlg.get())->isEnabled());
        okBtn(dlg.get())->click();
        const QStringList keys = {"CName", "EName", "Boss", "CAddress", "EAddress", "TelNo1", "TelNo2", "FaxNo", "EMail"};
        const QList<int> designed{3, 4, 7, 5, 6, 8, 9, 10, 14};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(written(qPrintable(keys[i])), kCompany15[designed[i]]);
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Where the site shows its own error in a visible box, a read that fails says that instead of
    // "網頁取值失敗"; a hidden or empty box (null) leaves ours.
    void siteErrorInsteadOfReadFailed_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("shown");     // the look at a page without rows to count; empty: none
        QTest::addColumn<QString>("siteError"); // what the look at the error box finds
        QTest::addColumn<QString>("box");
        QTest::newRow("values never came, the site's error") << "15" << "" << "\"查無資料\"" << "E:查無資料";
        QTest::newRow("values never came, no error shown") << "15" << "" << "null" << kReadFailed;
        QTest::newRow("a count that is no number") << "\"x\"" << "" << "\"系統忙碌中，請稍後再試\"" << "E:系統忙碌中，請稍後再試";
        QTest::newRow("t1 without a body") << "null" << "{\"resultTable\":true,\"form\":true,\"listRows\":null,\"siteError\":\"資料錯誤\"}" << "" << "E:資料錯誤";
    }
    void siteErrorInsteadOfReadFailed()
    {
        QFETCH(QString, count);
        QFETCH(QString, shown);
        QFETCH(QString, siteError);
        QFETCH(QString, box);
        auto dlg = open();
        m_browser->evaluate = [&](const QString &script) -> std::optional<QString> {
            if (script.contains(QLatin1String("document.querySelectorAll('div.alert-danger')")) && !siteError.isEmpty())
                return siteError;
            return std::nullopt;
        };
        reachCount(count);
        if (!shown.isEmpty())
            m_browser->complete(shown);
        if (count == QLatin1String("15")) {
            callAndRead(dlg.get());
            m_fx->now += 10000;
            m_browser->complete(rowsOfValues(kT1Labels, QStringList(15, QString())));
        }
        QCOMPARE(m_fx->messages(), QStringList{box});
        QCOMPARE(dlg->result(), 2);
        expectUntouched();
    }

    // A new page while the cells are read again (the user queried once more): that reading is
    // over, its late completions are no values, and the new page is counted.
    void newPageWhileReadingAgain()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        m_browser->complete(rowsOfValues(kT1Labels, QStringList(15, QString())));
        DialogFixture::tick(dlg.get(), QStringLiteral("ReadAgainTimer"));
        m_browser->finishNavigation(); // before the second round's read is answered
        QVERIFY(!readAgainTimer(dlg.get())->isEnabled());
        QCOMPARE(m_browser->pending().size(), 1 + 1);
        QCOMPARE(m_browser->pending().last(), kRowCount);
        m_browser->complete(rowsOfValues(kT1Labels, QStringList(15, QStringLiteral("old page"))));
        m_browser->complete(QStringLiteral("11"));
        callAndRead(dlg.get());
        answer(kCompany11);
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("FaxNo"), kCompany11[10]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A new page while the next read again is due (the first value was empty, the user queried
    // once more before the 100 ms were up): nothing is read from the new page before its rows are
    // counted, however long the count takes, and the new page is then read as any other.
    void newPageBeforeTheReadAgain()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        m_browser->complete(rowsOfValues(kT1Labels, QStringList(15, QString())));
        QVERIFY(m_browser->pending().isEmpty()); // the read again is due in 100 ms
        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        // Well past the read again's time: its timer ticks in the event loop.
        QTest::qWait(500);
        QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        m_browser->complete(QStringLiteral("11"));
        callAndRead(dlg.get());
        answer(kCompany11);
        QVERIFY(m_browser->pending().isEmpty());
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("FaxNo"), kCompany11[10]);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Later cells that read nothing are empty values, never the letters of null.
    void missingLaterCellIsEmpty()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        QStringList values;
        for (const QString &cell : kCompany15)
            values << json(cell);
        values[4] = QStringLiteral("null"); // EName
        m_browser->complete(rowsAnswer(kT1Labels, values));
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany15[3]);
        QCOMPARE(written("EName"), QString());
        QCOMPARE(written("EMail"), kCompany15[14]);
    }

    void tableWithoutRowsLeavesOnlyCancel()
    {
        auto dlg = open();
        reachCount(QStringLiteral("0"));
        callAndRead(dlg.get());
        QVERIFY(m_browser->pending().isEmpty());
        QVERIFY(!timer(dlg.get())->isEnabled());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        QVERIFY(m_fx->messages().isEmpty());
        cancelBtn(dlg.get())->click();
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(exchangebytes::otherLines(m_fx->exchangeBytes(), "TovrinTWCO", {"ModalResult"}),
                 exchangebytes::otherLines(kExchange, "TovrinTWCO", {"ModalResult"}));
    }

    // ---- Timer steps -----------------------------------------------------------------------

    // Ticks that come before the completion of the basic-data call repeat it; the reads are
    // issued once, only after it has completed, and ticks before the count do nothing.
    void earlyTicksRepeatButNeverSkip()
    {
        auto dlg = open();
        tick(dlg.get());
        m_browser->finishNavigation();
        tick(dlg.get());
        m_browser->complete();
        m_browser->finishNavigation();
        tick(dlg.get());
        QCOMPARE(m_browser->pending(), QStringList{kRowCount});
        m_browser->complete(QStringLiteral("11"));
        tick(dlg.get());
        tick(dlg.get());
        QCOMPARE(m_browser->pending(), QStringList(2, QStringLiteral("kdbase_showPopBasic('90000015');")));
        m_browser->complete();
        QCOMPARE(m_fx->step(), QStringLiteral("read the cells"));
        m_browser->finishNavigation(); // a navigation between the steps does nothing
        tick(dlg.get());
        QCOMPARE(m_browser->pending().size(), 1 + 1);
        m_browser->complete(); // the second call's completion is no cell
        answer(kCompany11);
        QVERIFY(m_browser->pending().isEmpty());
        QVERIFY(okBtn(dlg.get())->isEnabled());
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("FaxNo"), kCompany11[10]);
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
        reachCount(QStringLiteral("15"));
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

    // With ready waits the reads follow as soon as the table's first value cell shows a value; by
    // design nothing asks the page and the timer decides.
    void readyWaitEndsTheWaitEarly()
    {
        m_fx->context.settings.timing.readyWaits = true;
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        tick(dlg.get());
        m_browser->complete();
        QTRY_COMPARE(m_browser->pending().size(), 1);
        const QString probe = m_browser->pending().first();
        // It looks at what the live page shows, the first value cell of t1 (else of the pop-up's
        // table), and at nothing of the replica's own (its overlay #popBasic, its data-state).
        QVERIFY2(probe.contains(QLatin1String("document.getElementById('t1')||document.querySelector('#popBasicCardBody table')"))
                     && probe.contains(QLatin1String("cells[1].innerText")),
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
        answer(kCompany15);
        QVERIFY(okBtn(dlg.get())->isEnabled());
        dlg->reject();
    }

    void designedWaitAsksNothing()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        tick(dlg.get());
        m_browser->complete();
        QTest::qWait(150);
        QVERIFY(m_browser->pending().isEmpty());
        dlg->reject();
    }

    // ---- A further query -------------------------------------------------------------------

    // After a reading the user queries again: the fill, the count and the call of that round are
    // steps, never cell values; the new reading replaces the old one, and "確 定" only ever writes a
    // complete reading.
    void repeatedQueryReadsAgain()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        answer(kCompany15);
        QVERIFY(okBtn(dlg.get())->isEnabled());
        const int firstRound = int(m_browser->scripts.size());

        m_browser->finishNavigation();
        QCOMPARE(m_browser->pending(), QStringList{fill("'90000015'")});
        m_browser->complete(QStringLiteral("\"90000015\"")); // a value, but no cell
        QCOMPARE(m_fx->step(), QStringLiteral("count the rows"));
        m_browser->finishNavigation();
        m_browser->complete(QStringLiteral("11"));
        QVERIFY(okBtn(dlg.get())->isEnabled()); // the last complete reading stays confirmable
        // A slow page: the call is repeated, and its second completion comes after the reads began.
        tick(dlg.get());
        tick(dlg.get());
        m_browser->complete(QStringLiteral("\"shown\""));
        tick(dlg.get());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_browser->scripts.size() - firstRound, 1 + 1 + 2 + 1);
        m_browser->complete(QStringLiteral("\"shown\""));
        answer(kCompany11);
        QVERIFY(okBtn(dlg.get())->isEnabled());
        QCOMPARE(m_fx->step(), QStringLiteral("fill the number"));
        okBtn(dlg.get())->click();
        QCOMPARE(written("CName"), kCompany11[3]);
        QCOMPARE(written("Boss"), kCompany11[7]);
        QCOMPARE(written("TelNo2"), QString());
        QCOMPARE(written("EMail"), QString()); // not the first reading's
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A further query whose table has no rows: nothing complete to confirm.
    void repeatedQueryWithoutRows()
    {
        auto dlg = open();
        reachCount(QStringLiteral("15"));
        callAndRead(dlg.get());
        answer(kCompany15);
        reachCount(QStringLiteral("0"));
        callAndRead(dlg.get());
        QVERIFY(m_browser->pending().isEmpty());
        QVERIFY(!okBtn(dlg.get())->isEnabled());
        dlg->close();
        QCOMPARE(dlg->result(), 2);
        expectUntouched();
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
            reachCount(QStringLiteral("15"));
            callAndRead(dlg.get());
            answer(kCompany15);
        }
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        if (way == QLatin1String("cancel")) {
            QTest::mouseClick(cancelBtn(dlg.get()), Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dlg->result(), 2);
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
            QCOMPARE(exchangebytes::otherLines(m_fx->exchangeBytes(), "TovrinTWCO", {"ModalResult"}),
                     exchangebytes::otherLines(kExchange, "TovrinTWCO", {"ModalResult"}));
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
