// The vessel registration dialog driven through the fake browser: the search type and its step
// table under early and repeated ticks, the one look at the result, the transport check, the asked
// call against the one the panel shows (and the filling going on after a press that wrote
// nothing), the write-back, completions that must not be taken for the result, and the ways out.

#include "dialogs/VesselRegistrationDialog.h"
#include "tests/support/DialogTest.h"
#include "tests/support/ExchangeBytes.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using dialogs::VesselRegistrationDialog;

namespace {

const QString kPage = QStringLiteral("http://replica.test/DBQ/vesselRegister");
const char kSection[] = "TovrinVesReg";
const QList<QByteArray> kWrittenKeys{"RegCode", "VesselNo", "VesselName", "VoyageNo", "ExVoyageNo",
                                     "VCode",   "IMONo",    "StockCode",  "IMONoCBox", "ModalResult"};
// The result cells in the order they are read.
const QStringList kResultIds{"shipCoCd", "shipName", "voyageNo", "voyageFlightNo",
                             "vslSign",  "wharfCd",  "imoNo",    "vslRegNo"};

QByteArray exchangeWith(const QByteArray &entries)
{
    return "; exchange file of the brokerage application\r\n"
           "[System]\r\nSection=TovrinVesReg\r\nDelayTime=1\r\n\r\n"
           "[TovrinVesReg]\r\n"
           + entries
           + "; the caller's own note\r\n"
             "\r\n[Other]\r\nVesselNo=keep\r\nModalResult=5\r\nNote = a|b=c  \r\n"
             "; \xe5\x91\xbc\xe5\x8f\xab\xe7\xab\xaf\r\n";
}

// The look at the result: the transport type and the eight cells, under the ids of the search made.
bool isResultLook(const QString &script, const QString &prefix)
{
    for (const QString &id : QStringList{QStringLiteral("transTypeCd")} + kResultIds) {
        if (!script.contains(QStringLiteral("function(){return document.getElementById('%1%2');}").arg(prefix, id)))
            return false;
    }
    return script.endsWith(QLatin1String(",false)"));
}

// The look at the query form, for a query made by hand.
bool isFormLook(const QString &script)
{
    for (const char *id : {"inlineRadio2", "qvslRegNo", "qshipName", "qvoyageFlightNo"}) {
        if (!script.contains(QStringLiteral("function(){return document.getElementById('%1');}").arg(QLatin1String(id))))
            return false;
    }
    return script.endsWith(QLatin1String(",true)"));
}

// The keys the eight cells are read by, in read order (kResultIds).
const QStringList kCellKeys{"VesselNo", "VesselName", "ExVoyageNo", "VoyageNo", "VCode", "StockCode", "IMONo", "RegCode"};

QString json(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The look's answer: the transport type and the cells (JSON texts: a string in quotes, or null).
QString resultJsonOf(const QString &transport, const QStringList &cells)
{
    QStringList members{QStringLiteral("\"transTypeCd\":") + transport};
    for (int i = 0; i < kCellKeys.size(); ++i)
        members << QStringLiteral("\"%1\":%2").arg(kCellKeys[i], cells.value(i, QStringLiteral("null")));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
// The same with text values (escapes standing, as the page's JSON has them).
QString resultJson(const QString &transport, const QStringList &texts)
{
    QStringList cells;
    for (const QString &text : texts)
        cells << json(text);
    return resultJsonOf(json(transport), cells);
}

// The form as its look answers it.
QString formJson(bool byShip, const QString &code, const QString &ship = {}, const QString &voyage = {})
{
    return QStringLiteral("{\"byShip\":%1,\"code\":\"%2\",\"ship\":\"%3\",\"voyage\":\"%4\"}")
        .arg(byShip ? QStringLiteral("true") : QStringLiteral("false"), code, ship, voyage);
}

// The cells of the calls used below, in read order.
const QStringList kEverAce{"EGL", "EVER ACE", "0125W", "0124E", "9V7987", "KHH070", "9893890", "KHH2401"};
const QStringList kEverAceEarlier{"EGL", "EVER ACE", "0098W", "0097E", "9V7987", "KHH068", "9893890", "KHH2318"};
const QStringList kChinaAirlines{"CAL", "CHINA AIRLINES", "CI5102", "CI5101", "B18701", "TPE", "", "TPE2402"};

// One letter per script: filling steps R (registration code), Q (query), 2 (ship-name mode),
// N (ship name), V (voyage); r the look at the result, f the look at the form.
QString labelOf(const QString &script)
{
    static const QList<QPair<QString, QString>> kinds{
        {"document.getElementById('qvslRegNo').value=", "R"},
        {"doQuery();", "Q"},
        {"document.getElementById('inlineRadio2').checked=true;", "2"},
        {"document.getElementById('qshipName').value=", "N"},
        {"document.getElementById('qvoyageFlightNo').value=", "V"},
    };
    for (const auto &[start, label] : kinds) {
        if (script.startsWith(start))
            return label;
    }
    if (isResultLook(script, QString()) || isResultLook(script, QStringLiteral("p")))
        return QStringLiteral("r");
    if (isFormLook(script))
        return QStringLiteral("f");
    return QStringLiteral("?");
}

QString labels(const QStringList &scripts)
{
    QString out;
    for (const QString &script : scripts)
        out += labelOf(script);
    return out;
}

} // namespace

class TestVesselRegistrationDialog : public DialogTest {
    Q_OBJECT

    FakeBrowser *m_browser = nullptr;
    QByteArray m_before;

    static automation::StepTimer *timerInput(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("TimerInput")); }
    static QCheckBox *imoBox(const QObject *dlg) { return DialogFixture::control<QCheckBox>(dlg, QStringLiteral("IMONoCBox")); }
    static void getData(const QObject *dlg) { DialogFixture::click(dlg, QStringLiteral("GetDataBtn")); }

    // Ticks as the clock gives them: only while the timer is enabled.
    static void tick(const QObject *dlg)
    {
        if (timerInput(dlg)->isEnabled())
            timerInput(dlg)->fire();
    }

    std::unique_ptr<VesselRegistrationDialog> make(const QByteArray &entries)
    {
        m_before = exchangeWith(entries);
        m_fx->writeExchange(m_before);
        auto dlg = m_fx->make<VesselRegistrationDialog>();
        m_browser = m_fx->browser;
        return dlg;
    }

    // Created, shown and its page loaded.
    std::unique_ptr<VesselRegistrationDialog> loaded(const QByteArray &entries)
    {
        auto dlg = make(entries);
        DialogFixture::open(dlg.get());
        m_browser->finishNavigation();
        return dlg;
    }

    // T tick, C the oldest script completes (null), N a navigation completes, G 取得資料(G).
    void play(VesselRegistrationDialog *dlg, const QString &events)
    {
        for (const QChar event : events) {
            switch (event.unicode()) {
            case 'T': tick(dlg); break;
            case 'C': m_fx->complete(); break;
            case 'N': m_browser->finishNavigation(); break;
            case 'G': getData(dlg); break;
            default: QFAIL("unknown event");
            }
        }
    }

    // Ticks and completions until the filling has stopped (or, with no search, a few ticks).
    void fillToEnd(VesselRegistrationDialog *dlg)
    {
        for (int guard = 0; guard < 10 && timerInput(dlg)->isEnabled(); ++guard) {
            tick(dlg);
            m_browser->completeAll();
        }
    }

    QString written(const char *key) const { return m_fx->written(QLatin1String(kSection), QLatin1String(key)); }
    QList<QByteArray> otherLines(const QByteArray &file, const QList<QByteArray> &keys = kWrittenKeys) const
    {
        return exchangebytes::otherLines(file, kSection, keys);
    }

    // The lines of our section as the file now holds them, without line ends.
    QStringList sectionLines() const
    {
        QStringList out;
        bool in = false;
        for (const QString &line : QString::fromUtf8(m_fx->exchangeBytes()).split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1Char('[')))
                in = line == QLatin1String("[TovrinVesReg]");
            else if (in && !line.isEmpty() && !line.startsWith(QLatin1Char(';')))
                out << line;
        }
        return out;
    }

    // Answers the look at the result, the one script out.
    void answerHarvest(const QString &transport, const QStringList &values)
    {
        QCOMPARE(m_browser->pending().size(), 1);
        QCOMPARE(labelOf(m_browser->pending().first()), QStringLiteral("r"));
        m_fx->complete(resultJson(transport, values));
    }

    void setUpFixture(DialogFixture &fx) override
    {
        fx.context.exchange = exchange::ExchangeFile(fx.exchangePath(), "UTF-8");
        fx.context.settings.pages.insert(QStringLiteral("VesselRegister"), kPage);
    }

private slots:

    // ---- Creation and window ---------------------------------------------------------------

    void window()
    {
        auto dlg = make("RegCode=KHH2401\r\n");
        QCOMPARE(dlg->objectName(), QStringLiteral("DXGetVesselRegisterFrm"));
        QCOMPARE(m_browser->objectName(), QStringLiteral("EdgeBrowser"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("船隻掛號資料查詢(關稅總局-海運通關資料庫查詢)"));
        // Navigation is asked for at creation, before the dialog is shown.
        QCOMPARE(m_browser->navigations, QStringList{kPage});
        QVERIFY(!dlg->isVisible());
        QVERIFY(!timerInput(dlg.get())->isEnabled());
        QCOMPARE(timerInput(dlg.get())->interval(), 3900);
        QVERIFY(!dlg->findChild<QWidget *>(QStringLiteral("TitlePanel")));
        QVERIFY(!dlg->autoFillBackground());

        dlg->show();
        auto *panel = DialogFixture::control<QFrame>(dlg.get(), QStringLiteral("CommandPanel"));
        QCOMPARE(panel->height(), 36);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        auto *getBtn = DialogFixture::control<QPushButton>(dlg.get(), QStringLiteral("GetDataBtn"));
        auto *closeBtn = DialogFixture::control<QPushButton>(dlg.get(), QStringLiteral("CloseBtn"));
        QCOMPARE(getBtn->text(), QStringLiteral("取得資料(G)"));
        QCOMPARE(getBtn->size(), QSize(112, 25));
        QCOMPARE(closeBtn->text(), QStringLiteral("關 閉(X)"));
        QCOMPARE(closeBtn->size(), QSize(80, 25));
        QCOMPARE(imoBox(dlg.get())->text(), QStringLiteral("取得船(機)代碼"));
        for (QWidget *w : {static_cast<QWidget *>(getBtn), static_cast<QWidget *>(closeBtn),
                           static_cast<QWidget *>(imoBox(dlg.get()))})
            QCOMPARE(w->parentWidget(), panel);
        // The box at the left edge, the buttons anchored to the right, also when resized.
        for (const QSize size : {QSize(900, 600), QSize(1200, 800)}) {
            dlg->resize(size);
            QCoreApplication::processEvents();
            QVERIFY(imoBox(dlg.get())->geometry().left() < 20);
            QVERIFY(getBtn->geometry().right() < closeBtn->geometry().left());
            QVERIFY2(panel->width() - closeBtn->geometry().right() < 20, "close button not at the right edge");
            QCOMPARE(panel->mapTo(dlg.get(), QPoint(0, panel->height())).y() + 2, dlg->height());
        }
        QVERIFY(m_fx->messages().isEmpty());
        dlg->reject();
    }

    void imoBoxStartsAsGiven_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("Y") << QByteArray("IMONoCBox=Y\r\n") << true;
        QTest::newRow("y") << QByteArray("IMONoCBox=y\r\n") << false;
        QTest::newRow("Yes") << QByteArray("IMONoCBox=Yes\r\n") << false;
        QTest::newRow("N") << QByteArray("IMONoCBox=N\r\n") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void imoBoxStartsAsGiven()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, ticked);
        auto dlg = make("RegCode=KHH2401\r\n" + entry);
        QCOMPARE(imoBox(dlg.get())->isChecked(), ticked);
    }

    // ---- Search type and step tables -------------------------------------------------------

    // The parameters decide the search type at the first show; the events (see play) drive the
    // filling. Every step must run in table order, repeated only while its own script is out.
    void stepTables_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<int>("interval");

        const QByteArray code = "RegCode=KHH2401\r\nShipNo=\r\nShipName=\r\n";
        const QByteArray ship = "RegCode=\r\nShipNo=0124E\r\nShipName=EVER ACE\r\n";
        QTest::newRow("code: one step per tick, then stop") << code << "TCTCTT" << "RQ" << false << 3900;
        QTest::newRow("code: early ticks repeat, never skip") << code << "TTCTCCTT" << "RRQ" << false << 3900;
        QTest::newRow("code: a navigation after the stop") << code << "TCTCTNTT" << "RQ" << false << 3900;
        QTest::newRow("code and ship name: the code wins")
            << QByteArray("RegCode=KHH2401\r\nShipNo=0124E\r\nShipName=EVER ACE\r\n") << "TCTCTT" << "RQ" << false << 3900;
        QTest::newRow("ship: one step per tick, stop with the query") << ship << "TCTCTCTCTT" << "2NVQ" << false << 1;
        QTest::newRow("ship: bursts of early ticks")
            << ship << "TTTCTCCTTCCTCTCTC" << "222NNNVVQ" << false << 1;
        QTest::newRow("ship: a duplicate completes after the next step was issued")
            << ship << "TTCTCCTCTC" << "22NVQ" << false << 1;
        QTest::newRow("ship: navigations mid-filling") << ship << "TCNTCTNCTC" << "2NVQ" << false << 1;
        QTest::newRow("ship: steps stay put until their completion") << ship << "TCTTTT" << "2NNNN" << true << 1;
        QTest::newRow("voyage alone: no search") << QByteArray("ShipNo=0124E\r\n") << "TTTNTT" << "" << true << 3900;
        QTest::newRow("nothing given: no search") << QByteArray() << "TTNTT" << "" << true << 3900;
    }
    void stepTables()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, events);
        QFETCH(QString, steps);
        QFETCH(bool, timerOn);
        QFETCH(int, interval);
        auto dlg = loaded(entries);
        QVERIFY(timerInput(dlg.get())->isTicking());
        play(dlg.get(), events);
        QCOMPARE(labels(m_browser->scripts), steps);
        QCOMPARE(timerInput(dlg.get())->isEnabled(), timerOn);
        QCOMPARE(timerInput(dlg.get())->interval(), interval);
        QVERIFY(m_fx->messages().isEmpty());
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_fx->exchangeBytes(), m_before);
    }

    // Values reach the page exactly: every quote and backslash escaped inside the literal.
    void filledValues_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QStringList>("scripts");
        QTest::newRow("code") << QByteArray("RegCode=KEL'24\\\"03\r\nShipName=ignored\r\n")
                              << QStringList{"document.getElementById('qvslRegNo').value='KEL\\'24\\\\\\\"03';", "doQuery();"};
        QTest::newRow("ship and voyage") << QByteArray("ShipName=立榮\"海峽'輪\r\nShipNo=24\\06N\r\n")
                                         << QStringList{"document.getElementById('inlineRadio2').checked=true;",
                                                        "document.getElementById('qshipName').value='立榮\\\"海峽\\'輪';",
                                                        "document.getElementById('qvoyageFlightNo').value='24\\\\06N';",
                                                        "doQuery();"};
        QTest::newRow("ship without voyage") << QByteArray("ShipName=EVER ACE\r\n")
                                             << QStringList{"document.getElementById('inlineRadio2').checked=true;",
                                                            "document.getElementById('qshipName').value='EVER ACE';",
                                                            "document.getElementById('qvoyageFlightNo').value='';",
                                                            "doQuery();"};
    }
    void filledValues()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QStringList, scripts);
        auto dlg = loaded(entries);
        fillToEnd(dlg.get());
        QCOMPARE(m_browser->scripts, scripts);
    }

    void delayFactor_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("interval");
        QTest::newRow("0 never ticks") << 0 << 0;
        QTest::newRow("1") << 1 << 3900;
        QTest::newRow("2") << 2 << 7800;
    }
    void delayFactor()
    {
        QFETCH(int, factor);
        QFETCH(int, interval);
        m_fx->context.delayFactor = factor;
        auto dlg = make("RegCode=KHH2401\r\n");
        QCOMPARE(timerInput(dlg.get())->interval(), 3900); // scaled when shown
        DialogFixture::open(dlg.get());
        m_browser->finishNavigation();
        QCOMPARE(timerInput(dlg.get())->interval(), interval);
        QVERIFY(timerInput(dlg.get())->isEnabled());
        QCOMPARE(timerInput(dlg.get())->isTicking(), interval > 0);
        // Whatever the clock does, a query made by hand can be harvested.
        getData(dlg.get());
        answerHarvest(QStringLiteral("海"), kEverAce);
        QCOMPARE(dlg->result(), 6);
    }

    // With ready waits the first step comes as soon as its field is there; by design it waits.
    void readyWaitEndsTheFirstWait_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("firstStep");
        QTest::newRow("code") << QByteArray("RegCode=KHH2401\r\n") << "qvslRegNo" << "R" << "fill the registration code";
        QTest::newRow("ship") << QByteArray("ShipName=EVER ACE\r\n") << "inlineRadio2" << "2" << "search by ship name";
    }
    void readyWaitEndsTheFirstWait()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, field);
        QFETCH(QString, step);
        QFETCH(QString, firstStep);
        m_fx->context.settings.timing.readyWaits = true;
        auto dlg = loaded(entries);
        QTRY_COMPARE(m_browser->pending().size(), 1);
        const QString probe = m_browser->pending().first();
        QVERIFY2(probe.contains(QStringLiteral("getElementById('%1')").arg(field)), qPrintable(probe));
        m_fx->complete(QStringLiteral("false"));
        QTRY_COMPARE(m_browser->pending().size(), 1);
        QCOMPARE(m_browser->pending().first(), probe);
        m_fx->complete(QStringLiteral("true"));
        QCOMPARE(m_browser->pending().size(), 1);
        QCOMPARE(labelOf(m_browser->pending().first()), step);
        QCOMPARE(m_fx->step(), firstStep); // polls never move the counter
    }

    void designWaitsAskThePageNothing()
    {
        auto dlg = loaded("RegCode=KHH2401\r\n");
        QTest::qWait(150);
        QVERIFY(m_browser->scripts.isEmpty());
    }

    // ---- Harvest -------------------------------------------------------------------------

    // A query by code reads the plain ids, one by ship name the ids prefixed "p", all in one look;
    // the values are stored by key (the page's voyageNo is ExVoyageNo, its voyageFlightNo
    // VoyageNo) and written as the page gave them, JSON escapes and all, with 6 last. The asked
    // call is compared as a person reads it: RegCode is the code as the page writes it.
    void harvestWritesBack_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("cells"); // in read order: kResultIds
        QTest::addColumn<QStringList>("values"); // RegCode … StockCode, IMONoCBox, as written

        QTest::newRow("code asked otherwise than the page writes it")
            << QByteArray("RegCode=khh 2401\r\nShipNo=\r\nShipName=\r\nIMONoCBox=Y\r\n") << "" << "海" << kEverAce
            << QStringList{"KHH2401", "EGL", "EVER ACE", "0124E", "0125W", "9V7987", "9893890", "KHH070", "Y"};
        QTest::newRow("ship; quotes, tabs and Chinese")
            << QByteArray("RegCode=\r\nShipNo=2406N\r\nShipName=立榮\"海峽\"輪 UNI STRAIT\r\nIMONoCBox=N\r\n") << "p" << "海"
            << QStringList{"長榮海運", "立榮\\\"海峽\\\"輪\\tUNI STRAIT", "2407\\\"S\\\"", "2406N", "BKUS",
                           "臺中港 #26\\t碼頭", "9202522", "TXG2405"}
            << QStringList{"TXG2405", "長榮海運", "立榮\\\"海峽\\\"輪\\tUNI STRAIT", "2406N", "2407\\\"S\\\"", "BKUS",
                           "9202522", "臺中港 #26\\t碼頭", "N"};
        QTest::newRow("air; an empty cell gives an empty key")
            << QByteArray("RegCode=TPE2402\r\n") << "" << "空" << kChinaAirlines
            << QStringList{"TPE2402", "CAL", "CHINA AIRLINES", "CI5101", "CI5102", "B18701", "", "TPE", "N"};
    }
    void harvestWritesBack()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, prefix);
        QFETCH(QString, transport);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, values);
        auto dlg = loaded(entries);
        fillToEnd(dlg.get());
        const int filling = int(m_browser->scripts.size());
        QSignalSpy finished(dlg.get(), &QDialog::finished);

        getData(dlg.get());
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY2(isResultLook(m_browser->pending().first(), prefix), qPrintable(m_browser->pending().first()));
        m_fx->complete(resultJson(transport, cells));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(m_browser->scripts.size(), filling + 1);
        QVERIFY(m_fx->messages().isEmpty());

        values << QStringLiteral("6");
        for (int i = 0; i < kWrittenKeys.size(); ++i)
            QCOMPARE(written(kWrittenKeys[i].constData()), values[i]);
        // Keys the section held stay where they were; the new ones follow in write order.
        QStringList keysInFile;
        for (const QString &line : sectionLines())
            keysInFile << line.section(QLatin1Char('='), 0, 0);
        QStringList given;
        for (const QByteArray &line : entries.split('\n'))
            if (line.contains('='))
                given << QString::fromUtf8(line.left(line.indexOf('=')));
        QStringList order = given;
        for (const QByteArray &key : kWrittenKeys)
            if (!order.contains(QLatin1String(key)))
                order << QString::fromLatin1(key);
        QCOMPARE(keysInFile, order);
        QCOMPARE(otherLines(m_fx->exchangeBytes()), otherLines(m_before));
    }

    // A panel that shows another call than the one asked for (the page opens with an earlier
    // query's result, and keeps it until its own query answers): nothing is written, the box names
    // the asked call and the shown one, the filling goes on where it stood, and a press once the
    // asked call shows writes it. Pressed before the first step, as a user does who presses at once.
    void onlyTheAskedCall_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("steps");       // the filling after the box
        QTest::addColumn<QStringList>("asked"); // the asked call's cells, shown later
        QTest::newRow("code; an earlier call of another ship")
            << QByteArray("RegCode=KHH2401\r\n") << "" << kChinaAirlines
            << "查詢：船舶掛號 KHH2401；頁面顯示：船舶掛號 TPE2402" << "RQ" << kEverAce;
        QTest::newRow("code; a code with a letter more")
            << QByteArray("RegCode=KEL2403\r\n") << ""
            << QStringList{"YML", "YM WELLNESS", "0210S", "0209N", "9HA4521", "KEL011", "9462718", "KEL2403R"}
            << "查詢：船舶掛號 KEL2403；頁面顯示：船舶掛號 KEL2403R" << "RQ"
            << QStringList{"YML", "YM WELLNESS", "0210S", "0209N", "9HA4521", "KEL011", "9462718", "KEL2403"};
        QTest::newRow("ship; the ship's earlier voyage")
            << QByteArray("ShipName=ever ace\r\nShipNo=0124E\r\n") << "p" << kEverAceEarlier
            << "查詢：船名 ever ace、航次 0124E；頁面顯示：船名 EVER ACE、航次 0097E" << "2NVQ" << kEverAce;
        QTest::newRow("ship; another ship, the voyage alike")
            << QByteArray("ShipName=EVER ACE\r\nShipNo=CI5101\r\n") << "p" << kChinaAirlines
            << "查詢：船名 EVER ACE、航次 CI5101；頁面顯示：船名 CHINA AIRLINES、航次 CI5101" << "2NVQ"
            << QStringList{"EGL", "EVER ACE", "CI5102", "CI5101", "9V7987", "KHH070", "9893890", "KHH2499"};
    }
    void onlyTheAskedCall()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, prefix);
        QFETCH(QStringList, shown);
        QFETCH(QString, box);
        QFETCH(QString, steps);
        QFETCH(QStringList, asked);
        auto dlg = loaded(entries);
        getData(dlg.get());
        QVERIFY(isResultLook(m_browser->pending().first(), prefix));
        // While the box is up no step is sent again and again: the filling waits for its answer.
        bool tickingUnderTheBox = true;
        m_fx->onMessage = [&](const QString &) { tickingUnderTheBox = timerInput(dlg.get())->isEnabled(); };
        m_fx->complete(resultJson(QStringLiteral("海"), shown));
        m_fx->onMessage = nullptr;
        QVERIFY(!tickingUnderTheBox);
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("E:頁面尚未顯示所查詢的船次（") + box
                                               + QStringLiteral("），未取得資料。請確認查詢結果完整顯示後再按「取得資料(G)」，"
                                                                "或按「關 閉(X)」離開。")});
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_fx->exchangeBytes(), m_before);
        QVERIFY(timerInput(dlg.get())->isTicking());
        fillToEnd(dlg.get());
        QString filling = labels(m_browser->scripts);
        QCOMPARE(filling.remove(QLatin1Char('r')), steps);

        // The page shows the asked call now (the ship search's in the "p" block).
        getData(dlg.get());
        answerHarvest(QStringLiteral("海"), asked);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("RegCode"), asked.last());
        QCOMPARE(m_fx->messages().size(), 1);
    }

    // A query made by hand (no code or ship name given) asks for what the page's form holds when
    // "取得資料(G)" is pressed, and reads the panel of the form's search mode.
    void queryByHandAsksForTheForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("box"); // empty: written
        QTest::newRow("by code") << formJson(false, QStringLiteral("KHH2401"), QStringLiteral("ignored")) << "" << kEverAce << "";
        QTest::newRow("by ship name") << formJson(true, QStringLiteral("ignored"), QStringLiteral("EVER ACE"), QStringLiteral("0124E"))
                                      << "p" << kEverAce << "";
        QTest::newRow("another code shown") << formJson(false, QStringLiteral("TPE2402")) << "" << kEverAce
                                            << "查詢：船舶掛號 TPE2402；頁面顯示：船舶掛號 KHH2401";
        QTest::newRow("the form empty") << formJson(false, QString()) << "" << kEverAce
                                        << "查詢：（頁面的查詢欄位未填）；頁面顯示：船舶掛號 KHH2401";
        QTest::newRow("no form on the page") << QStringLiteral("null") << "" << kEverAce
                                             << "查詢：（頁面的查詢欄位未填）；頁面顯示：船舶掛號 KHH2401";
    }
    void queryByHandAsksForTheForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, prefix);
        QFETCH(QStringList, shown);
        QFETCH(QString, box);
        auto dlg = loaded("ShipNo=0124E\r\nIMONoCBox=Y\r\n");
        fillToEnd(dlg.get());
        getData(dlg.get());
        QCOMPARE(labels(m_browser->pending()), QStringLiteral("f"));
        m_fx->complete(form);
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY2(isResultLook(m_browser->pending().first(), prefix), qPrintable(m_browser->pending().first()));
        m_fx->complete(resultJson(QStringLiteral("海"), shown));
        if (box.isEmpty()) {
            QCOMPARE(dlg->result(), 6);
            QCOMPARE(written("RegCode"), QStringLiteral("KHH2401"));
            QCOMPARE(written("IMONoCBox"), QStringLiteral("Y"));
            return;
        }
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(box), qPrintable(m_fx->messages().first()));
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_fx->exchangeBytes(), m_before);
    }

    // The box is written as it stands when the result arrives.
    void imoBoxAsItStandsAtWriteBack_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ticked, then cleared") << QByteArray("IMONoCBox=Y\r\n") << "N";
        QTest::newRow("clear, then ticked") << QByteArray("IMONoCBox=N\r\n") << "Y";
    }
    void imoBoxAsItStandsAtWriteBack()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, expected);
        auto dlg = loaded("RegCode=KHH2401\r\n" + entry);
        getData(dlg.get());
        imoBox(dlg.get())->click();
        answerHarvest(QStringLiteral("海"), kEverAce);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("IMONoCBox"), expected);
    }

    // Only "海" or "空", exactly: anything else (a page without a result too) is the error, the
    // dialog stays open and writes nothing, the filling goes on where it stood, and a further
    // press reads again.
    void transportCheckAndRetry_data()
    {
        QTest::addColumn<QString>("answer"); // the transport cell's JSON, or the look's whole answer
        QTest::newRow("陸") << "\"陸\"";
        QTest::newRow("no element") << "null";
        QTest::newRow("empty") << "\"\"";
        QTest::newRow("blank after") << "\"海 \"";
        QTest::newRow("blank before") << "\" 空\"";
        QTest::newRow("longer") << "\"海運\"";
        QTest::newRow("the look failed") << "look:null";
    }
    void transportCheckAndRetry()
    {
        QFETCH(QString, answer);
        // Pressed mid-filling of a ship-name search: the steps not yet done still run.
        auto dlg = loaded("ShipName=EVER ACE\r\nShipNo=0124E\r\n");
        play(dlg.get(), QStringLiteral("TCTC"));
        QCOMPARE(m_fx->step(), QStringLiteral("fill the voyage"));
        getData(dlg.get());
        m_fx->complete(answer.startsWith(QLatin1String("look:")) ? answer.mid(5) : resultJsonOf(answer, {}));
        QCOMPARE(m_fx->messages(), QStringList{"E:無預期結果，請重試"});
        QVERIFY(timerInput(dlg.get())->isTicking());
        QVERIFY(dlg->isVisible());
        QVERIFY(m_browser->pending().isEmpty());
        QCOMPARE(m_fx->step(), QStringLiteral("fill the voyage")); // the failed check moves nothing
        QCOMPARE(m_fx->exchangeBytes(), m_before);

        // The filling finishes the query; the user presses again once it shows.
        fillToEnd(dlg.get());
        getData(dlg.get());
        QVERIFY(isResultLook(m_browser->pending().first(), QStringLiteral("p")));
        answerHarvest(QStringLiteral("海"), kEverAce);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("ExVoyageNo"), QStringLiteral("0125W"));
        QCOMPARE(labels(m_browser->scripts), QStringLiteral("2NrVQr"));
        QCOMPARE(m_fx->messages().size(), 1);
    }

    // A result cell the page does not have is never a value: the box names each missing one
    // (label and id as the page has it), nothing is written, and "取得資料(G)" works again.
    void missingCellsWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QList<int>>("missing"); // positions in the read order (kResultIds)
        QTest::addColumn<QStringList>("named");
        QTest::newRow("no wharf cell") << QByteArray("RegCode=KHH2406\r\n") << QList<int>{5} << QStringList{"碼頭代碼（wharfCd）"};
        QTest::newRow("ship search: first and last missing")
            << QByteArray("ShipName=EVER ACE\r\nShipNo=0124E\r\n") << QList<int>{0, 7}
            << QStringList{"船(機)代碼（pshipCoCd）", "船舶掛號（pvslRegNo）"};
        QTest::newRow("none of them") << QByteArray("RegCode=KHH2406\r\n") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                      << QStringList{"船(機)代碼（shipCoCd）", "船(機)名（shipName）", "出口航次（voyageNo）",
                                                     "進口航次（voyageFlightNo）", "船舶呼號（vslSign）", "碼頭代碼（wharfCd）",
                                                     "IMO 號碼（imoNo）", "船舶掛號（vslRegNo）"};
    }
    void missingCellsWriteNothing()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QList<int>, missing);
        QFETCH(QStringList, named);
        auto dlg = loaded(entries);
        fillToEnd(dlg.get());
        getData(dlg.get());
        QStringList cells;
        for (int i = 0; i < kResultIds.size(); ++i)
            cells << (missing.contains(i) ? QStringLiteral("null") : json(QStringLiteral("v%1").arg(i)));
        m_fx->complete(resultJsonOf(json(QStringLiteral("海")), cells));
        QCOMPARE(m_fx->messages().size(), 1);
        const QString box = m_fx->messages().first();
        QVERIFY2(box.startsWith(QStringLiteral("E:查詢結果頁面上找不到下列資料，未存檔：\n") + named.join(QLatin1Char('\n')) + '\n'),
                 qPrintable(box));
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_fx->exchangeBytes(), m_before);

        // The page shows the whole result now: a further press writes it.
        getData(dlg.get());
        if (entries.contains("EVER ACE")) {
            answerHarvest(QStringLiteral("海"), kEverAce);
            QCOMPARE(dlg->result(), 6);
            return;
        }
        answerHarvest(QStringLiteral("海"), {"WHL", "WAN HAI 288", "0611S", "0610N", "3EZA9", "KHH071", "9483267", "KHH2406"});
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("StockCode"), QStringLiteral("KHH071"));
        QCOMPARE(written("RegCode"), QStringLiteral("KHH2406"));
    }

    // A query that loads a new page: the navigation that follows re-enables the timer, maybe before
    // the query's completion is back; the query is never sent again from the new page, and
    // nothing is filled there.
    void queryThatLoadsAPageGoesOnce_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("scripts");
        QTest::newRow("by code") << QByteArray("RegCode=KHH2401\r\n") << "TCTNTTTCNTT" << "RQ";
        QTest::newRow("by ship name") << QByteArray("ShipName=EVER ACE\r\nShipNo=0124E\r\n") << "TCTCTCTNTTTCNTT"
                                      << "2NVQ";
    }
    void queryThatLoadsAPageGoesOnce()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, events);
        QFETCH(QString, scripts);
        auto dlg = loaded(entries);
        play(dlg.get(), events);
        QCOMPARE(labels(m_browser->scripts), scripts);
        getData(dlg.get());
        answerHarvest(QStringLiteral("海"), kEverAce);
        QCOMPARE(dlg->result(), 6);
    }

    // ---- Completions that are not what they seem -------------------------------------------

    // A ship named "海": the completion of the step that fills its name yields "海" too. Outstanding
    // when the button is pressed, it must not pass for the result's answer.
    void fillingCompletionIsNoResult()
    {
        auto dlg = loaded("ShipName=海\r\nShipNo=1\r\n");
        play(dlg.get(), QStringLiteral("TCTT"));
        getData(dlg.get());
        QCOMPARE(labels(m_browser->pending()), QStringLiteral("NNr"));
        m_fx->complete(json(QStringLiteral("海")));
        m_fx->complete(json(QStringLiteral("海")));
        QCOMPARE(labels(m_browser->pending()), QStringLiteral("r"));
        QCOMPARE(m_fx->step(), QStringLiteral("fill the voyage")); // the steps' own completions did move the counter
        m_fx->complete(QStringLiteral("null"));
        QCOMPARE(m_fx->messages(), QStringList{"E:無預期結果，請重試"});
        QVERIFY(m_browser->pending().isEmpty());
        QCOMPARE(m_fx->exchangeBytes(), m_before);
        // A step issued behind the look completes after it, and is no value either.
        getData(dlg.get());
        tick(dlg.get());
        QCOMPARE(labels(m_browser->pending()), QStringLiteral("rV"));
        m_fx->complete(resultJson(QStringLiteral("海"), {"X", "海", "1", "1", "S", "W", "", "KHH0001"}));
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("VesselName"), QStringLiteral("海"));
        QCOMPARE(written("RegCode"), QStringLiteral("KHH0001"));
    }

    // A page that goes while "取得資料(G)" reads takes the read with it: it ends as gone, whatever
    // the old page answers, nothing is written, the user is told, and a later press (no longer
    // shut out by a read that cannot come) harvests the page shown then.
    void aPageThatGoesWhileReadingEndsThePress()
    {
        auto dlg = loaded("RegCode=KHH2401\r\n");
        fillToEnd(dlg.get());
        getData(dlg.get());
        m_browser->finishNavigation(); // the user queried again, by hand
        QVERIFY(m_fx->messages().isEmpty());
        m_browser->completeAll(resultJson(QStringLiteral("海"), kChinaAirlines));
        QCOMPARE(m_fx->messages(), QStringList{"E:無預期結果，請重試"});
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_fx->exchangeBytes(), m_before);
        getData(dlg.get());
        answerHarvest(QStringLiteral("海"), kEverAce);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(written("VesselName"), QStringLiteral("EVER ACE"));
    }

    // Presses while the look is out are ignored, so no second answer can arrive for the first.
    void repeatedPressWhileReadsAreOut()
    {
        auto dlg = loaded("RegCode=TPE2402\r\n");
        fillToEnd(dlg.get());
        const int filling = int(m_browser->scripts.size());
        getData(dlg.get());
        getData(dlg.get());
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('G')));
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('g')));
        QCOMPARE(labels(m_browser->pending()), QStringLiteral("r"));
        answerHarvest(QStringLiteral("空"), kChinaAirlines);
        QCOMPARE(dlg->result(), 6);
        QCOMPARE(m_browser->scripts.size(), filling + 1);
        QCOMPARE(written("VesselNo"), QStringLiteral("CAL"));
        QCOMPARE(written("RegCode"), QStringLiteral("TPE2402"));
        QCOMPARE(written("IMONo"), QString());
    }

    // Reads never move the step counter: a press before the filling is done skips no step, and
    // one that writes nothing leaves the timer running.
    void readsLeaveTheCounterAlone_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("before");   // events before the press
        QTest::addColumn<QString>("answer");   // the look's answer
        QTest::addColumn<QString>("after");    // events after the answer
        QTest::addColumn<QString>("steps");    // filling steps issued in all
        QTest::newRow("code, failed check, page reloaded")
            << QByteArray("RegCode=KHH2401\r\n") << "" << resultJsonOf(json(QStringLiteral("陸")), {}) << "NTCTC" << "RQ";
        QTest::newRow("code, another call shown")
            << QByteArray("RegCode=KHH2401\r\n") << "" << resultJson(QStringLiteral("空"), kChinaAirlines) << "TCTC" << "RQ";
        QTest::newRow("ship, cells missing mid-filling")
            << QByteArray("ShipName=EVER ACE\r\n") << "TCTC" << resultJsonOf(json(QStringLiteral("海")), {}) << "TCT" << "2NVQ";
    }
    void readsLeaveTheCounterAlone()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, before);
        QFETCH(QString, answer);
        QFETCH(QString, after);
        QFETCH(QString, steps);
        auto dlg = loaded(entries);
        play(dlg.get(), before);
        const QString stepBefore = m_fx->step();
        getData(dlg.get());
        m_fx->complete(answer);
        QCOMPARE(m_fx->step(), stepBefore);
        QCOMPARE(m_fx->messages().size(), 1); // it says why it wrote nothing; that is not what this test is about
        QVERIFY(timerInput(dlg.get())->isTicking());
        play(dlg.get(), after);
        QString filling = labels(m_browser->scripts);
        filling.remove(QLatin1Char('r'));
        QCOMPARE(filling, steps);
    }

    // ---- Ways out ------------------------------------------------------------------------

    // "關 閉(X)" and Alt+X write ModalResult 2 alone, at any stage; the title bar's close box writes
    // nothing. Completions that come after the close write nothing either.
    void leaving_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("stage");
        for (const char *stage : {"before the page loaded", "after the query", "during the harvest"})
            for (const char *way : {"button", "Alt+X", "Alt+x", "close box"})
                QTest::addRow("%s %s", way, stage) << QString::fromLatin1(way) << QString::fromLatin1(stage);
    }
    void leaving()
    {
        QFETCH(QString, way);
        QFETCH(QString, stage);
        auto dlg = make("RegCode=KHH2401\r\nIMONoCBox=Y\r\nModalResult=9\r\n");
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        if (stage != QLatin1String("before the page loaded")) {
            m_browser->finishNavigation();
            fillToEnd(dlg.get());
        }
        if (stage == QLatin1String("during the harvest"))
            getData(dlg.get());
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        auto *closeBtn = DialogFixture::control<QPushButton>(dlg.get(), QStringLiteral("CloseBtn"));
        if (way == QLatin1String("button"))
            QTest::mouseClick(closeBtn, Qt::LeftButton);
        else if (way == QLatin1String("Alt+X"))
            QTest::keyClick(closeBtn, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
        else if (way == QLatin1String("Alt+x"))
            QTest::keyClick(dlg.get(), Qt::Key_X, Qt::AltModifier);
        else
            QVERIFY(dlg->close());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        m_browser->completeAll(resultJson(QStringLiteral("海"), kEverAce));
        const QByteArray after = m_fx->exchangeBytes();
        if (way == QLatin1String("close box")) {
            QCOMPARE(after, m_before);
        } else {
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
            QCOMPARE(otherLines(after, {"ModalResult"}), otherLines(m_before, {"ModalResult"}));
        }
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Alt+G in either case is the button; G alone or with other modifiers is not.
    void altG_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Alt+g") << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+G") << int(Qt::AltModifier | Qt::ShiftModifier) << true;
        QTest::newRow("g") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Alt+G") << int(Qt::AltModifier | Qt::ControlModifier) << false;
    }
    void altG()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, taken);
        auto dlg = loaded("ShipName=EVER ACE\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::keyClick(DialogFixture::control<QPushButton>(dlg.get(), QStringLiteral("CloseBtn")), Qt::Key_G,
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_browser->pending().size(), taken ? 1 : 0);
        if (taken)
            QVERIFY(isResultLook(m_browser->pending().first(), QStringLiteral("p")));
        QVERIFY(dlg->isVisible());
    }

    // A failed navigation, of the first load or a later one, is reported and ends the dialog
    // without writing; with no page address configured the message names the setting.
    void failedNavigation_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("later");
        QTest::addColumn<QString>("message");
        QTest::newRow("first load") << kPage << false << "W:網頁載入失敗，請重試";
        QTest::newRow("a later load") << kPage << true << "W:網頁載入失敗，請重試";
        QTest::newRow("no address set")
            << QString() << false
            << "W:尚未設定查詢網頁的網址（[Pages] VesselRegister），無法查詢。請在 settings.ini 的 [Pages] 填入 VesselRegister= 網頁網址。";
    }
    void failedNavigation()
    {
        QFETCH(QString, page);
        QFETCH(bool, later);
        QFETCH(QString, message);
        m_fx->context.settings.pages.insert(QStringLiteral("VesselRegister"), page);
        auto dlg = make("RegCode=KHH2401\r\nModalResult=9\r\n");
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        DialogFixture::open(dlg.get());
        // No address is never loaded: it fails at once, as a failed load does.
        QCOMPARE(m_browser->navigations, page.isEmpty() ? QStringList() : QStringList{page});
        if (later) {
            m_browser->finishNavigation();
            play(dlg.get(), QStringLiteral("TCT"));
        }
        m_browser->finishNavigation(false);
        QCOMPARE(m_fx->messages(), QStringList{message});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg->result(), 2);
        QVERIFY(!timerInput(dlg.get())->isEnabled());
        m_browser->completeAll();
        QCOMPARE(m_fx->exchangeBytes(), m_before);
    }
};

QTEST_MAIN(TestVesselRegistrationDialog)
#include "test_vessel_registration_dialog.moc"
