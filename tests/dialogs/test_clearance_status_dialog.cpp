// The clearance status dialog driven through a fake browser: filling sequences, harvest with
// page turns and pauses, the button rule, the ways out and their write-backs.

#include "automation/ResultText.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "tests/support/DialogTest.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using dialogs::ClearanceStatusDialog;

namespace {

// The name of the step that issues scripts[i] of a status page's filling (a field's, "fill <id>";
// the last, the query); empty past them.
QString stepName(const QStringList &scripts, int i)
{
    if (i >= scripts.size())
        return QString();
    if (i == scripts.size() - 1)
        return automation::kQueryStep;
    static const QRegularExpression id(QStringLiteral("getElementById\\('([^']+)'\\)"));
    return QStringLiteral("fill ") + id.match(scripts.at(i)).captured(1);
}

const QString kNextPage = QStringLiteral("document.querySelector('[title=\"下一頁\"]').click()");

// The harvest's look at the result area (its pager, its first row, whether the page is covered)
// and its read of the grid's header cells.
bool isLook(const QString &script) { return script.contains(QLatin1String("function (pager, firstRow, busy)")); }
bool isHeadersRead(const QString &script) { return script.contains(QLatin1String("function (headerCells, rows)")); }
// When the looks found no count: whether the result area and rows are there.
const QStringList kNoCountReads{QStringLiteral("!!document.getElementById('queryResult')"),
                                QStringLiteral("document.getElementById('queryResult').querySelector('tbody[role=\"rowgroup\"]')"
                                               ".rows.length>0")};

// What a look finds: the pager and the first row (JSON: a string or null), whether the page is
// covered now, and how often it has covered itself so far.
QString looked(const QString &pagerJson, const QString &firstRowJson, bool busy = false, int covers = 0)
{
    return QStringLiteral("{\"pager\":%1,\"firstRow\":%2,\"busy\":%3,\"covers\":%4}")
        .arg(pagerJson, firstRowJson, busy ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(covers);
}
// A look at a grid that shows a pager: its first row is the running number 1.
QString lookedAt(const QString &pagerJson, bool busy = false, int covers = 0)
{
    return looked(pagerJson, pagerJson == QLatin1String("null") ? QStringLiteral("null") : QStringLiteral("\"1\\tX\""), busy,
                  covers);
}

QString rowRead(int j)
{
    return QStringLiteral("document.getElementById('queryResult').querySelector('tbody[role=\"rowgroup\"]').rows[%1]."
                          "innerText;")
        .arg(j);
}

QString row(const QStringList &cells) { return QLatin1Char('"') + cells.join(QStringLiteral("\\t")) + QLatin1Char('"'); }

QString pager(int n) { return QStringLiteral("\"1 - %1 共 %2 筆\"").arg(qMin(n, 50)).arg(n); }

bool isRowRead(const QString &script) { return script.contains(QLatin1String(".rows[")) && script.endsWith(QLatin1String("innerText;")); }

// The look for the page's form before the first filling step: its first field, or the page's query
// function where nothing is filled.
bool isFormProbe(const QString &script)
{
    static const QRegularExpression probe(QStringLiteral("^(!!document\\.getElementById\\('[A-Za-z0-9_]+'\\)|typeof \\w+==='function')$"));
    return probe.match(script).hasMatch();
}

} // namespace

class TestClearanceStatusDialog : public DialogTest {
    Q_OBJECT

    FakeBrowser *m_browser = nullptr;

    QByteArray exchangeBytes() const { return m_fx->exchangeBytes(); }
    QString written(const char *key) const { return m_fx->written(QStringLiteral("TovrinStatus"), QLatin1String(key)); }
    static QPushButton *button(const QObject *dlg, const char *name) { return DialogFixture::control<QPushButton>(dlg, QLatin1String(name)); }
    static automation::StepTimer *timerLoad(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("TimerLoad")); }
    static automation::StepTimer *timerExtract(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("TimerExtract")); }
    // A tick of the filling timer. The look for the form that the first step sends before it fills
    // is answered at once: the form is there.
    void tickLoad(const QObject *dlg)
    {
        DialogFixture::tick(dlg, QStringLiteral("TimerLoad"));
        if (m_browser->pending().size() == 1 && isFormProbe(m_browser->pending().first()))
            m_browser->complete(QStringLiteral("true"));
    }
    static void tickExtract(const QObject *dlg) { DialogFixture::tick(dlg, QStringLiteral("TimerExtract")); }

    void writeExchange(const QStringList &lines)
    {
        QByteArray bytes = "[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n[TovrinStatus]\r\n";
        for (const QString &line : lines)
            bytes += line.toUtf8() + "\r\n";
        bytes += "[Other]\r\nKeep=1\r\n";
        m_fx->writeExchange(bytes);
    }

    // Creation with these parameters; the number keys default to 0 unless given.
    std::unique_ptr<ClearanceStatusDialog> make(QStringList lines)
    {
        for (const char *key : {"SeaOrAir", "OPMode", "FromWhat"}) {
            bool given = false;
            for (const QString &l : lines)
                given = given || l.startsWith(QLatin1String(key) + QLatin1Char('='));
            if (!given)
                lines << QLatin1String(key) + QStringLiteral("=0");
        }
        writeExchange(lines);
        auto dlg = m_fx->make<ClearanceStatusDialog>();
        m_browser = m_fx->browser;
        return dlg;
    }

    // Shown and activated, as the modal showing does it.
    std::unique_ptr<ClearanceStatusDialog> open(const QStringList &lines)
    {
        auto dlg = make(lines);
        DialogFixture::open(dlg.get());
        return dlg;
    }

    // Navigation completes, then ticks and completions until the query has completed.
    QStringList fillToQuery(ClearanceStatusDialog &dlg)
    {
        m_browser->finishNavigation();
        for (int guard = 0; guard < 20 && !m_fx->passed(automation::kQueryStep); ++guard) {
            tickLoad(&dlg);
            m_browser->completeAll();
        }
        return m_browser->scripts;
    }

    // Query sent and answered; the harvest starts with the pager script.
    void startHarvest(ClearanceStatusDialog &dlg)
    {
        fillToQuery(dlg);
        QVERIFY(m_fx->passed(automation::kQueryStep));
        tickExtract(&dlg);
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isLook(m_browser->pending().first()));
    }

    // A grid that shows the page asked for by the time it is looked at: page p once p next-page
    // clicks have been issued.
    void gridTurnsInTime(int total)
    {
        m_browser->evaluate = [this, total](const QString &) {
            const int page = int(m_browser->scripts.count(kNextPage));
            const int first = page * 50 + 1;
            return std::optional<QString>(QStringLiteral("{\"pager\":\"%1 - %2 共 %3 筆\",\"firstRow\":\"%1\\t2024/05/02\\tS\"}")
                                              .arg(first).arg(qMin(first + 49, total)).arg(total));
        };
    }

    // The look's answer, a grid that shows this pager (JSON); then the header cells the grid
    // shows (none: the designed cells), whose answer issues the row reads, pausing between pages.
    // With turnsInTime the grid shows each page asked for when it is looked at.
    void answerPager(const QString &json, bool turnsInTime = true, const QString &headers = QStringLiteral("null"))
    {
        const auto count = automation::text::pagerCount(json, QStringLiteral("筆"), dialogs::status::kMaxRows);
        if (count.ok() && turnsInTime)
            gridTurnsInTime(count.count);
        m_fx->complete(lookedAt(json));
        QCoreApplication::processEvents();
        if (!m_browser->pending().isEmpty() && isHeadersRead(m_browser->pending().first()))
            m_fx->complete(headers);
        QCoreApplication::processEvents();
    }

    // Completes every outstanding read with rows made by the function (row index over all pages).
    void answerRows(const std::function<QString(int)> &rowJson)
    {
        int n = 0;
        while (!m_browser->pending().isEmpty()) {
            const QString script = m_browser->pending().first();
            m_browser->complete(script == kNextPage ? QStringLiteral("null") : rowJson(n++));
        }
    }

    // The scripts issued but the look for the form and the look at what stands before the query.
    QStringList stepScripts() const
    {
        QStringList out;
        for (const QString &script : std::as_const(m_browser->scripts)) {
            if (!isFormProbe(script) && !isLook(script))
                out << script;
        }
        return out;
    }

    // A tick of the timer that looks at the result area again, the clock moved on by its interval.
    void tickLook(const QObject *dlg)
    {
        automation::StepTimer *look = DialogFixture::timer(dlg, QStringLiteral("LookTimer"));
        QVERIFY(look->isEnabled());
        m_fx->now += look->interval();
        look->fire();
    }
    int looksIssued() const { return int(std::count_if(m_browser->scripts.begin(), m_browser->scripts.end(), isLook)); }

    int rowReadsIssued() const { return int(std::count_if(m_browser->scripts.begin(), m_browser->scripts.end(), isRowRead)); }

    void setUpFixture(DialogFixture &fx) override
    {
        for (const char *role : {"GB301", "GB307", "GB309", "GB321"})
            fx.context.settings.pages.insert(QLatin1String(role), QStringLiteral("http://replica.test/APGQ/") + QLatin1String(role));
    }

private slots:

    // ---- Creation and window ---------------------------------------------------------------

    void window()
    {
        auto dlg = make({"IEType=I", "AppNo=A1"});
        QCOMPARE(dlg->windowTitle(), QStringLiteral("報單通關流程查詢(單一窗口)"));
        QCOMPARE(button(dlg.get(), "OKBtn")->text(), QStringLiteral("取回資料(O)"));
        QCOMPARE(button(dlg.get(), "OKBtn")->toolTip(), QStringLiteral("取回放行日期及通關方式"));
        QCOMPARE(button(dlg.get(), "ExitBtn")->text(), QStringLiteral("離 開(X)"));
        QCOMPARE(button(dlg.get(), "ReadBackBtn")->text(), QStringLiteral("取回資料並寫回DBD檔(K)"));
        QCOMPARE(button(dlg.get(), "SeaBoxBtn")->text(), QStringLiteral("艙單資料(S)"));
        QVERIFY(!button(dlg.get(), "ReadBackBtn")->isVisibleTo(dlg.get()));
        QVERIFY(!button(dlg.get(), "SeaBoxBtn")->isVisibleTo(dlg.get()));
        QVERIFY(dlg->findChild<QWidget *>(QStringLiteral("SeaLabel"))->isHidden());
        QVERIFY(!timerLoad(dlg.get())->isEnabled());
        QVERIFY(!timerExtract(dlg.get())->isEnabled());
        QCOMPARE(timerLoad(dlg.get())->interval(), 4000);
        QCOMPARE(timerExtract(dlg.get())->interval(), 1000);
        QVERIFY(m_fx->messages().isEmpty());
    }

    void conversionError_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("OPMode letters") << QStringList{"OPMode=abc", "IEType=I", "AppNo=A1"}
                                        << "E:'abc' is not a valid integer value.";
        QTest::newRow("FromWhat empty") << QStringList{"FromWhat=", "IEType=I", "AppNo=A1"}
                                        << "E:'' is not a valid integer value.";
    }
    void conversionError()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        auto dlg = make(lines);
        QCOMPARE(m_fx->messages(), QStringList{message});
        // Reading stopped: IEType was never read, so no page is chosen; the dialog still opens.
        DialogFixture::open(dlg.get()); // the first activation, posted by the show
        QVERIFY(dlg->isVisible());
        QVERIFY(m_browser->navigations.isEmpty());
        dlg->reject();
    }

    void showOKBtn_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("visible");
        QTest::newRow("N") << "N" << false;
        QTest::newRow("n") << "n" << true;
        QTest::newRow("No") << "No" << true;
        QTest::newRow("absent") << "" << true;
    }
    void showOKBtn()
    {
        QFETCH(QString, value);
        QFETCH(bool, visible);
        auto dlg = open({"IEType=I", "ShowOKBtn=" + value});
        QCOMPARE(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()), visible);
    }

    // ---- First activation and filling ------------------------------------------------------

    void filling_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("scripts");
        const QString doQuery = QStringLiteral("doQuery();");
        QTest::newRow("GB301") << QStringList{"IEType=I", "AppNo=AA/13/001/0001"} << "GB301" 
                               << QStringList{"document.getElementById('declNo').value='AA/13/001/0001';",
                                              "document.getElementById('GB301_SEARCH').click()"};
        QTest::newRow("GB307") << QStringList{"IEType=T", "AppType=G3", "AppNo=N1"} << "GB307" 
                               << QStringList{"document.getElementById('tsApplType').value='G3';",
                                              "document.getElementById('imDeclNo').value='N1';", doQuery};
        QTest::newRow("GB309 OPMode 0") << QStringList{"IEType=E", "OPMode=0", "AppNo=N1"} << "GB309" 
                                        << QStringList{"document.getElementById('qdeclNo').value='N1';", doQuery};
        QTest::newRow("GB309 OPMode 1") << QStringList{"IEType=E", "OPMode=1", "AppNo=N1", "RegCode=R'1", "SONo=S\\2"}
                                        << "GB309" 
                                        << QStringList{"document.getElementById('inlineRadio4').checked=true;",
                                                       "document.getElementById('qvslRegNo').value='R\\'1';",
                                                       "document.getElementById('qsoNo').value='S\\\\2';", doQuery};
        QTest::newRow("GB309 OPMode 2") << QStringList{"IEType=E", "OPMode=2", "AppNo=N1"} << "GB309" 
                                        << QStringList{doQuery};
        QTest::newRow("GB321 empty SeaAir") << QStringList{"IEType=Y", "MAWBNo=M|1", "HAWBNo=H=2"} << "GB321" 
                                            << QStringList{"document.getElementById('transType').value='S';",
                                                           "document.getElementById('MAWB').value='M|1';",
                                                           "document.getElementById('HAWB').value='H=2';", doQuery};
        // A caller value "check" is a value; only the page table's radio button is ticked.
        QTest::newRow("GB321 value check") << QStringList{"IEType=Y", "SeaAir=check", "MAWBNo=M", "HAWBNo="} << "GB321"
                                           
                                           << QStringList{"document.getElementById('transType').value='check';",
                                                          "document.getElementById('MAWB').value='M';",
                                                          "document.getElementById('HAWB').value='';", doQuery};
    }
    void filling()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, page);
        QFETCH(QStringList, scripts);
        auto dlg = open(lines);
        QCOMPARE(m_browser->navigations, QStringList{"http://replica.test/APGQ/" + page});
        QCOMPARE(m_fx->step(), stepName(scripts, 0));
        QVERIFY(m_browser->scripts.isEmpty());
        QVERIFY(!timerLoad(dlg.get())->isEnabled());

        m_browser->finishNavigation();
        QVERIFY(timerLoad(dlg.get())->isEnabled());
        QCOMPARE(timerLoad(dlg.get())->interval(), 4000);

        // One tick, one completion, step by step.
        for (int i = 0; i < scripts.size(); ++i) {
            tickLoad(dlg.get());
            // The query is sent right after a look at what the result area shows before it.
            if (i == scripts.size() - 1) {
                QCOMPARE(m_browser->pending().size(), 2);
                QVERIFY(isLook(m_browser->pending().first()));
                m_browser->complete();
            }
            QCOMPARE(m_browser->pending(), QStringList{scripts[i]});
            if (i < scripts.size() - 1)
                QCOMPARE(timerLoad(dlg.get())->interval(), 1);
            m_browser->complete(QStringLiteral("\"x\""));
            QCOMPARE(m_fx->step(), stepName(scripts, i + 1));
        }
        // The form was looked for once, before the first step.
        QCOMPARE(stepScripts(), scripts);
        QVERIFY(isFormProbe(m_browser->scripts.first()));
        QVERIFY(m_fx->passed(automation::kQueryStep));
        QVERIFY(!timerLoad(dlg.get())->isEnabled());
        QVERIFY(timerExtract(dlg.get())->isEnabled());
        // Later ticks name no step.
        tickLoad(dlg.get());
        QCOMPARE(m_browser->scripts.size(), scripts.size() + 2); // and the look for the form, the look before the query
        QVERIFY(m_fx->messages().isEmpty());
    }

    void noPage_data()
    {
        QTest::addColumn<QString>("ieType");
        QTest::newRow("empty") << "";
        QTest::newRow("lower case") << "i";
        QTest::newRow("unknown") << "Z";
    }
    void noPage()
    {
        QFETCH(QString, ieType);
        auto dlg = open({"IEType=" + ieType, "AppWay=C9", "RLDate=D9"});
        QVERIFY(m_browser->navigations.isEmpty());
        // A stray navigation or tick does nothing harmful.
        m_browser->finishNavigation();
        tickLoad(dlg.get());
        QVERIFY(m_browser->scripts.isEmpty());
        // Confirming writes the caller's own values.
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), QStringLiteral("C9"));
        QCOMPARE(written("RLDate"), QStringLiteral("D9"));
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
        QCOMPARE(dlg->result(), 1);
    }

    void gb322()
    {
        auto dlg = make({"IEType=X", "AppNo=N1", "ModalResult=7"});
        const QByteArray before = exchangeBytes();
        DialogFixture::open(dlg.get());
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("E:未開發GB322，請聯絡Zelvoni")});
        QCOMPARE(dlg->result(), 2);
        QVERIFY(m_browser->navigations.isEmpty());
        QCOMPARE(exchangeBytes(), before);
        dlg->show(); // later activations do nothing
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(dlg.get(), &activate);
        QCoreApplication::processEvents();
        QCOMPARE(m_fx->messages().size(), 1);
    }

    void delayFactorScalesTimerLoad()
    {
        m_fx->context.delayFactor = 3;
        auto dlg = open({"IEType=Y", "MAWBNo=M"});
        m_browser->finishNavigation();
        QCOMPARE(timerLoad(dlg.get())->interval(), 12000);
        tickLoad(dlg.get());
        QCOMPARE(timerLoad(dlg.get())->interval(), 1);
        // A navigation during the filling multiplies what the filling left there.
        m_browser->finishNavigation();
        QCOMPARE(timerLoad(dlg.get())->interval(), 3);

        m_fx->context.delayFactor = 0;
        auto idle = open({"IEType=I", "AppNo=N"});
        m_browser->finishNavigation();
        QCOMPARE(timerLoad(idle.get())->interval(), 0);
        QVERIFY(!timerLoad(idle.get())->isTicking());
    }

    // A tick that comes before its step's completion repeats the step; the two completions carry
    // the counter one step only, and no step is skipped.
    void tickRepeatsStep()
    {
        auto dlg = open({"IEType=Y", "SeaAir=A", "MAWBNo=M", "HAWBNo=H"});
        m_browser->finishNavigation();
        const QString transType = QStringLiteral("document.getElementById('transType').value='A';");
        const QString mawb = QStringLiteral("document.getElementById('MAWB').value='M';");
        const QString hawb = QStringLiteral("document.getElementById('HAWB').value='H';");
        tickLoad(dlg.get());
        tickLoad(dlg.get());
        QCOMPARE(stepScripts(), (QStringList{transType, transType}));
        m_browser->complete(QStringLiteral("\"A\""));
        QCOMPARE(m_fx->step(), QStringLiteral("fill MAWB"));
        tickLoad(dlg.get()); // MAWB while the second transType is outstanding
        m_browser->complete(QStringLiteral("\"A\""));
        QCOMPARE(m_fx->step(), QStringLiteral("fill MAWB"));
        tickLoad(dlg.get());
        m_browser->complete(QStringLiteral("\"M\""));
        m_browser->complete(QStringLiteral("\"M\""));
        QCOMPARE(m_fx->step(), QStringLiteral("fill HAWB"));
        tickLoad(dlg.get());
        tickLoad(dlg.get());
        m_browser->completeAll(QStringLiteral("\"H\""));
        QCOMPARE(m_fx->step(), automation::kQueryStep);
        tickLoad(dlg.get());
        tickLoad(dlg.get()); // not the query again while its completion is outstanding
        m_browser->completeAll();
        QVERIFY(m_fx->passed(automation::kQueryStep));
        QCOMPARE(stepScripts(), (QStringList{transType, transType, mawb, mawb, hawb, hawb, "doQuery();"}));
    }

    // ---- Harvest ---------------------------------------------------------------------------

    void harvestPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("1 row") << 1 << 1 << QList<int>{1};
        QTest::newRow("50 rows") << 50 << 1 << QList<int>{50};
        QTest::newRow("51 rows") << 51 << 2 << QList<int>{50, 1};
        QTest::newRow("100 rows") << 100 << 1 << QList<int>{50, 50};
        QTest::newRow("120 rows factor 0") << 120 << 0 << QList<int>{50, 50, 20};
    }
    void harvestPages()
    {
        QFETCH(int, rows);
        QFETCH(int, factor);
        QFETCH(QList<int>, perPage);
        m_fx->context.delayFactor = factor; // the filling is driven by hand, so factor 0 still gets to the harvest
        // With the OK button hidden and no run mode, the end of the harvest shows it.
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        startHarvest(*dlg);
        const int before = int(m_browser->scripts.size()) + 1; // the look, then the read of the header cells
        // The progress line as each page turn's pause begins: painted although the thread is blocked.
        auto *progress = DialogFixture::control<QLabel>(dlg.get(), QStringLiteral("ProgressNote"));
        QStringList shownAtPauses;
        m_fx->onPause = [&](int) { shownAtPauses << progress->text(); };
        answerPager(pager(rows));
        m_fx->onPause = {};
        QCOMPARE(rowReadsIssued(), rows);
        QStringList expectedShown;
        for (int p = 1, done = 0; p < perPage.size(); ++p)
            expectedShown << QStringLiteral("讀取查詢結果 %1/%2").arg(done += perPage[p - 1]).arg(rows);
        QCOMPARE(shownAtPauses, expectedShown);

        // Reads of every page, page turns with a pause before the next page's reads.
        QStringList expected;
        QList<int> pauseAt;
        for (int p = 0; p < perPage.size(); ++p) {
            if (p > 0) {
                expected << kNextPage;
                pauseAt << before + int(expected.size());
            }
            for (int j = 0; j < perPage[p]; ++j)
                expected << rowRead(j);
        }
        QCOMPARE(m_browser->pending(), expected);
        QCOMPARE(int(m_fx->pauses.size()), perPage.size() - 1);
        for (int i = 0; i < m_fx->pauses.size(); ++i) {
            QCOMPARE(m_fx->pauses[i].ms, factor * 1000);
            QCOMPARE(m_fx->pauses[i].issuedBefore, pauseAt[i]);
            QVERIFY(m_fx->pauses[i].inCompletion);
        }

        // The harvest ends with the last kept row, not before; every row is split into time and
        // status: the first row's time gives the release date, the last row's status the method.
        QVERIFY(!button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
        answerRows([rows](int n) {
            const QString status = n == rows - 1 ? QStringLiteral("C%1 通關方式").arg(n)
                                 : n == 0        ? QStringLiteral("RL 放行")
                                                 : QStringLiteral("S%1").arg(n);
            return row({QString::number(n + 1), n == 0 ? "2024/05/02 10:00:00" : "2024/06/01 08:00:00", status, "R"});
        });
        QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
        QCOMPARE(progress->text(), QString()); // the harvest is over
        QVERIFY(m_fx->messages().isEmpty());
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), QStringLiteral("C%1").arg(rows - 1));
        QCOMPARE(written("RLDate"), rows > 1 ? QStringLiteral("2024/05/02") : QString());
    }

    // With delay factor 0 the pause after a page turn is gone, but not the grid's time to turn: a
    // page that shows a few looks late is read, not taken for a turn that failed.
    void lateTurnWithFactorZero()
    {
        m_fx->context.delayFactor = 0;
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        startHarvest(*dlg);
        int looksAfterTurn = 0;
        m_browser->evaluate = [this, &looksAfterTurn](const QString &) {
            const bool turned = m_browser->scripts.contains(kNextPage) && ++looksAfterTurn > 3;
            return std::optional<QString>(turned ? QStringLiteral("{\"pager\":\"51 - 60 共 60 筆\",\"firstRow\":\"51\\tB\"}")
                                                 : QStringLiteral("{\"pager\":\"1 - 50 共 60 筆\",\"firstRow\":\"1\\tA\"}"));
        };
        answerPager(pager(60), false);
        QCOMPARE(rowReadsIssued(), 60);
        QVERIFY(m_fx->messages().isEmpty());
        // The designed pause is 0; then it looked again and again, a short pause apart.
        QVERIFY(m_fx->pauses.size() >= 4);
        QCOMPARE(m_fx->pauses.first().ms, 0);
        for (const DialogFixture::Pause &pause : m_fx->pauses.mid(1))
            QVERIFY(pause.ms > 0 && pause.ms <= 100);
    }

    // A row read that finds nothing ends the harvest at once as a failed read (fewer rows would
    // never end it): attended, a box names the row and the dialog stays open for the user to leave;
    // unattended, the box closes by itself and the run ends as "離 開(X)" does.
    void missingRowEndsTheHarvest_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("missingRow"); // from 1, across pages
        QTest::newRow("attended, row 2") << "Manual" << 2;
        QTest::newRow("attended, row 51 on page 2") << "Manual" << 51;
        QTest::newRow("unattended, row 1") << "Auto" << 1;
    }
    void missingRowEndsTheHarvest()
    {
        QFETCH(QString, mode);
        QFETCH(int, missingRow);
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=" + mode});
        startHarvest(*dlg);
        answerPager(pager(60));
        int n = 0;
        while (!m_browser->pending().isEmpty() && dlg->isVisible()) {
            const QString script = m_browser->pending().first();
            if (script == kNextPage) {
                m_browser->complete();
                continue;
            }
            ++n;
            m_browser->complete(n == missingRow ? QStringLiteral("null") : row({QString::number(n), "2024/05/02 10:00:00", "RL 放行", "R"}));
        }
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(QStringLiteral("第 %1 筆").arg(missingRow)), qPrintable(m_fx->messages().first()));
        QCOMPARE(written("AppWay"), QString());
        QCOMPARE(written("RLDate"), QString());
        if (mode == QLatin1String("Auto")) {
            QCOMPARE(n, missingRow); // at once: nothing after it was looked at
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
            QCOMPARE(dlg->result(), 2);
            return;
        }
        QVERIFY(dlg->isVisible());
        m_browser->completeAll(row({"9", "2024/05/02 10:00:00", "RL 放行", "R"}));
        QVERIFY(!button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get())); // never a finished harvest
        QCOMPARE(written("ModalResult"), QString());
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('X')));
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
    }

    // The rows a grid page holds come from the pager's range where it shows one: every page's reads
    // are rows[0] on, a page turn and a pause between pages. The designed pages give the designed
    // reads (see harvestPages).
    void rowsPerPageFromThePager_data()
    {
        QTest::addColumn<QString>("pagerText");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("10 a page, 25 rows") << "1 - 10 共 25 筆" << QList<int>{10, 10, 5};
        QTest::newRow("10 a page, 73 rows") << "1 - 10 共 73 筆" << QList<int>{10, 10, 10, 10, 10, 10, 10, 3};
        QTest::newRow("all 73 on one page") << "1 - 73 共 73 筆" << QList<int>{73};
        QTest::newRow("no range: 50") << "共 73 筆" << QList<int>{50, 23};
    }
    void rowsPerPageFromThePager()
    {
        QFETCH(QString, pagerText);
        QFETCH(QList<int>, perPage);
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        startHarvest(*dlg);
        const int size = perPage.first();
        int total = 0;
        for (const int rows : perPage)
            total += rows;
        m_browser->evaluate = [this, size, total](const QString &) {
            const int first = int(m_browser->scripts.count(kNextPage)) * size + 1;
            return std::optional<QString>(QStringLiteral("{\"pager\":\"%1 - %2 共 %3 筆\",\"firstRow\":\"%1\\t2024/05/02\\tS\"}")
                                              .arg(first).arg(qMin(first + size - 1, total)).arg(total));
        };
        answerPager(QLatin1Char('"') + pagerText + QLatin1Char('"'), false);
        QStringList expected;
        for (int p = 0; p < perPage.size(); ++p) {
            if (p > 0)
                expected << kNextPage;
            for (int j = 0; j < perPage[p]; ++j)
                expected << rowRead(j);
        }
        QCOMPARE(m_browser->pending(), expected);
        QCOMPARE(int(m_fx->pauses.size()), perPage.size() - 1);
        answerRows([total](int n) {
            return row({QString::number(n + 1), n == total - 1 ? "2024/06/09 10:00:00" : "2024/06/01 08:00:00",
                        n == total - 1 ? "RL 放行" : "C2 通關方式", "R"});
        });
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), QStringLiteral("C2"));
        QCOMPARE(written("RLDate"), QStringLiteral("2024/06/09"));
    }

    // Only the pager script's own completion is read as the pager; a row holding "共" is a row.
    void rowWithPagerWordIsARow()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        startHarvest(*dlg);
        answerPager(pager(2));
        const int issued = int(m_browser->scripts.size());
        m_browser->complete(row({"1", "2024/05/01 09:00:00", "共 9 筆 共同查驗 通關方式", "R"}));
        m_browser->complete(row({"2", "2024/05/02 09:00:00", "RL 放行", "R"}));
        QCOMPARE(int(m_browser->scripts.size()), issued); // no second round of reads
        QCOMPARE(rowReadsIssued(), 2);
        QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get())); // ended with both rows
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), QStringLiteral("共 9 筆 共同查驗"));
        QCOMPARE(written("RLDate"), QStringLiteral("2024/05/02"));
    }

    // A second issue of the query script that completes after the harvest began is no pager text
    // and does not end the harvest.
    // A query that loads a new page: its navigation re-enables the filling timer (scaled as
    // designed), maybe before the query's completion is back. Nothing is filled on the new page and
    // the query is not sent again from it; the harvest reads the new page.
    void queryThatLoadsAPageGoesOnce_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("fields");
        QTest::newRow("GB301") << QStringList{"IEType=I", "AppNo=N1"} << 1;
        QTest::newRow("GB321") << QStringList{"IEType=Y", "SeaAir=A", "MAWBNo=M", "HAWBNo=H"} << 3;
    }
    void queryThatLoadsAPageGoesOnce()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, fields);
        auto dlg = open(lines + QStringList{"ShowOKBtn=N", "VCode=Manual"});
        m_browser->finishNavigation();
        for (int i = 0; i < fields; ++i) {
            tickLoad(dlg.get());
            m_browser->complete();
        }
        tickLoad(dlg.get());
        tickLoad(dlg.get());
        QCOMPARE(m_fx->step(), automation::kQueryStep);
        QVERIFY(!timerLoad(dlg.get())->isEnabled());
        m_browser->finishNavigation(); // the result page, before the query's completion
        QVERIFY(timerLoad(dlg.get())->isTicking());
        for (int i = 0; i < 3; ++i)
            tickLoad(dlg.get());
        // The look before the query (its page went), then the query's own answer.
        while (!m_browser->pending().isEmpty())
            m_browser->complete();
        QVERIFY(m_fx->passed(automation::kQueryStep));
        m_browser->finishNavigation();
        tickLoad(dlg.get());
        QCOMPARE(stepScripts().size(), fields + 1);
        tickExtract(dlg.get());
        answerPager(pager(1));
        m_browser->complete(fields == 3 ? row({"2024/05/02", "10:00:00", "放行", "R"})
                                        : row({"1", "2024/05/02 10:00:00", "RL 放行", "R"}));
        QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
    }

    void extractWaitsForStepTwo()
    {
        auto dlg = open({"IEType=T", "AppType=A", "AppNo=N"});
        m_browser->finishNavigation();
        tickLoad(dlg.get());
        tickExtract(dlg.get());
        QCOMPARE(stepScripts().size(), 1);
        QCOMPARE(looksIssued(), 0);
    }

    // A menu page brings the form into its document well after its load. The designed first wait
    // stays; then the form is looked for every 100 ms and filled as soon as it is there, within
    // max(10 s, 10 s × the delay factor) of the load. One that never comes is named (a box for a
    // person; stderr and the trace, no box, for an unattended run), nothing is filled or queried,
    // and the run ends as one without rows does.
    void lateForm_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QString>("runMode");
        QTest::addColumn<int>("comesAt"); // ms after the load; -1: never
        QTest::addColumn<int>("limitMs");
        QTest::newRow("there at the designed wait") << 1 << "" << 0 << 10000;
        QTest::newRow("6 s after the load") << 1 << "Auto" << 6000 << 10000;
        QTest::newRow("29 s after the load, factor 3") << 3 << "Auto" << 29000 << 30000;
        QTest::newRow("never, unattended") << 1 << "Auto" << -1 << 10000;
        QTest::newRow("never, attended") << 1 << "" << -1 << 10000;
        QTest::newRow("never, factor 2") << 2 << "" << -1 << 20000;
    }
    void lateForm()
    {
        QFETCH(int, factor);
        QFETCH(QString, runMode);
        QFETCH(int, comesAt);
        QFETCH(int, limitMs);
        const QString tracePath = m_fx->dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        m_fx->context.delayFactor = factor;
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=" + runMode, "ShowOKBtn=N"});
        const QString probe = QStringLiteral("!!document.getElementById('declNo')");
        const QString fill = QStringLiteral("document.getElementById('declNo').value='N1';");
        m_fx->now = 1000;
        m_browser->finishNavigation();
        QCOMPARE(timerLoad(dlg.get())->interval(), 4000 * factor);
        QVERIFY(m_browser->pending().isEmpty());
        m_fx->now += 4000 * factor;
        DialogFixture::tick(dlg.get(), QStringLiteral("TimerLoad"));
        int looks = 0;
        for (;;) {
            QTRY_COMPARE(m_browser->pending(), QStringList{probe});
            ++looks;
            const bool there = comesAt >= 0 && m_fx->now - 1000 >= comesAt;
            // A tick while the form is looked for sends no second look and fills nothing.
            DialogFixture::tick(dlg.get(), QStringLiteral("TimerLoad"));
            QCOMPARE(m_browser->pending(), QStringList{probe});
            m_browser->complete(there ? QStringLiteral("true") : QStringLiteral("false"));
            if (there || !dlg->isVisible() || !m_fx->messages().isEmpty())
                break;
            QVERIFY(m_browser->pending().isEmpty());
            m_fx->now += 1000;
        }
        if (comesAt >= 0) {
            QCOMPARE(m_browser->pending(), QStringList{fill});
            QCOMPARE(looks, qMax(1, (comesAt - 4000 * factor) / 1000 + 1));
            QCOMPARE(timerLoad(dlg.get())->interval(), 1);
            m_browser->complete(QStringLiteral("\"N1\""));
            tickLoad(dlg.get());
            QCOMPARE(m_browser->pending().size(), 2);
            QVERIFY(isLook(m_browser->pending().first()));
            QCOMPARE(m_browser->pending().last(), QStringLiteral("document.getElementById('GB301_SEARCH').click()"));
            QVERIFY(m_fx->messages().isEmpty());
            dlg->reject();
            return;
        }
        // Never: looked for up to the limit after the load, then named.
        QCOMPARE(m_fx->now - 1000, qint64(limitMs));
        QVERIFY(!m_browser->scripts.contains(fill));
        QVERIFY(!timerLoad(dlg.get())->isEnabled());
        QVERIFY(!timerExtract(dlg.get())->isEnabled());
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(trace.readAll());
        const QString named = QStringLiteral("no 報單號碼 (#declNo) on page GB301 within %1 s of its load; nothing was filled. "
                                             "If the site has changed, run tovrin-lookup --check-pages")
                                  .arg(limitMs / 1000);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral(" missing +") + QRegularExpression::escape(named))),
                 qPrintable(text.right(600)));
        if (runMode == QLatin1String("Auto")) {
            QVERIFY(m_fx->messages().isEmpty());
            QCOMPARE(written("ModalResult"), QStringLiteral("0"));
            QCOMPARE(dlg->result(), 2);
        } else {
            QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("E:查詢頁面載入後 %1 秒內沒有出現報單號碼，無法填入查詢資料。")
                                                        .arg(limitMs / 1000)});
            // The harvest is over without rows: the user confirms the caller's values or leaves.
            QVERIFY(dlg->isVisible());
            QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
            tickLoad(dlg.get());
            QVERIFY(m_browser->pending().isEmpty());
            dlg->reject();
        }
    }

    // The look for the form starts over on a new document: its limit counts from that load.
    void lateFormCountsFromTheLastLoad()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=Auto", "ShowOKBtn=N"});
        m_browser->finishNavigation();
        m_fx->now = 9000;
        DialogFixture::tick(dlg.get(), QStringLiteral("TimerLoad"));
        m_browser->complete(QStringLiteral("false"));
        m_browser->finishNavigation(); // the page loads again
        m_fx->now = 12000;
        QTRY_COMPARE(m_browser->pending().size(), 1);
        m_browser->complete(QStringLiteral("false"));
        QVERIFY(dlg->isVisible());
        QTRY_COMPARE(m_browser->pending().size(), 1);
        m_browser->complete(QStringLiteral("true"));
        QCOMPARE(m_browser->pending(), QStringList{"document.getElementById('declNo').value='N1';"});
        dlg->reject();
    }

    // What the result area showed when the query was sent is not this query's answer. Each look
    // finds the earlier answer ("old"), this query's ("new"), or the page covered ("covered"; "~"
    // after a text: covered since the look before, as the page's own watch counted); the clock
    // moves on by each wait. The look whose pager is taken, and how long after the first look.
    void earlierAnswerIsNotTaken_data()
    {
        QTest::addColumn<QStringList>("looks");
        QTest::addColumn<int>("takenAt"); // from 1
        QTest::addColumn<qint64>("after");
        QTest::newRow("something new at once") << QStringList{"new"} << 1 << qint64(0);
        QTest::newRow("the earlier answer, standing for the designed wait") << QStringList{"old", "old"} << 2 << qint64(1000);
        QTest::newRow("the earlier answer, then the new one") << QStringList{"old", "new"} << 2 << qint64(1000);
        QTest::newRow("covered, then new: two looks apart") << QStringList{"covered", "new", "new"} << 3 << qint64(200);
        QTest::newRow("covered between two looks") << QStringList{"old", "old~", "new", "new"} << 4 << qint64(1200);
        QTest::newRow("flickering over the earlier answer")
            << QStringList{"covered", "old", "old~", "covered", "new~", "new", "new"} << 7 << qint64(600);
    }
    void earlierAnswerIsNotTaken()
    {
        QFETCH(QStringList, looks);
        QFETCH(int, takenAt);
        QFETCH(qint64, after);
        const QString oldPager = QStringLiteral("\"1 - 50 共 50 筆\"");
        const QString oldRow = QStringLiteral("\"1\\t2024/03/04 08:30:00\\t報單收單\"");
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        // The query is sent while the page shows an earlier answer.
        m_browser->finishNavigation();
        for (int guard = 0; guard < 20 && !m_fx->passed(automation::kQueryStep); ++guard) {
            tickLoad(dlg.get());
            while (!m_browser->pending().isEmpty())
                m_browser->complete(isLook(m_browser->pending().first()) ? looked(oldPager, oldRow) : QStringLiteral("null"));
        }
        tickExtract(dlg.get());
        const qint64 first = m_fx->now;
        int covers = 0;
        for (int i = 0; i < looks.size(); ++i) {
            QCOMPARE(m_browser->pending().size(), 1);
            QVERIFY(isLook(m_browser->pending().first()));
            const QString look = looks.at(i);
            if (look.endsWith(QLatin1Char('~')))
                ++covers;
            if (look == QLatin1String("covered"))
                m_fx->complete(looked(oldPager, oldRow, true, ++covers));
            else if (look.startsWith(QLatin1String("old")))
                m_fx->complete(looked(oldPager, oldRow, false, covers));
            else
                m_fx->complete(looked(pager(51), QStringLiteral("\"1\\t2024/03/05 08:30:00\\t報單收單\""), false, covers));
            if (i + 1 < takenAt) {
                QVERIFY2(m_browser->pending().isEmpty(), qPrintable(look));
                tickLook(dlg.get());
            }
        }
        QCOMPARE(m_fx->now - first, after);
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isHeadersRead(m_browser->pending().first()));
        gridTurnsInTime(looks.last().startsWith(QLatin1String("old")) ? 50 : 51);
        m_fx->complete(QStringLiteral("null"));
        QCOMPARE(rowReadsIssued(), looks.last().startsWith(QLatin1String("old")) ? 50 : 51);
        dlg->reject();
    }

    // An overlay that never lifts: nothing is read from under it. Once the looks' time is over
    // (the pager's retry time), a box says so (unattended: it closes by itself, its text on stderr)
    // and the run ends as "離 開(X)" ends it, attended too.
    void overlayThatNeverLifts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("attended") << "Manual";
        QTest::newRow("unattended") << "Auto";
    }
    void overlayThatNeverLifts()
    {
        QFETCH(QString, mode);
        m_fx->context.settings.timing.pagerRetry = 1;
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=" + mode});
        startHarvest(*dlg);
        int looks = 0;
        while (looks < 100 && !m_browser->pending().isEmpty() && isLook(m_browser->pending().first())) {
            ++looks;
            m_fx->complete(lookedAt(pager(51), true, looks));
            if (dlg->isVisible())
                tickLook(dlg.get());
        }
        QCOMPARE(looks, 11); // every 100 ms for the retry time
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(QStringLiteral("一直被頁面的查詢中遮蓋（div.blockUI.blockOverlay）")),
                 qPrintable(m_fx->messages().first()));
        QCOMPARE(rowReadsIssued(), 0);
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(written("AppWay"), QString());
        QCOMPARE(dlg->result(), 2);
    }

    // Rows are neither read nor turned while the overlay covers the page; a page that covered
    // itself during its turn counts as shown once two looks about 100 ms apart find it uncovered.
    void rowsWaitForTheOverlay()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=Manual"});
        startHarvest(*dlg);
        const auto state = [](int page, bool busy) {
            const int first = page * 50 + 1;
            return QStringLiteral("{\"pager\":\"%1 - %2 共 51 筆\",\"firstRow\":\"%1\\t2024/05/02\\tS\",\"busy\":%3,\"covers\":0}")
                .arg(first)
                .arg(qMin(first + 49, 51))
                .arg(busy ? QStringLiteral("true") : QStringLiteral("false"));
        };
        // Before page 1's reads: covered twice; before the turn: covered twice; after it, covered
        // twice, then page 2.
        const QStringList states{state(0, true), state(0, true), state(0, false), state(0, true), state(0, true),
                                 state(0, false), state(0, true), state(0, true), state(1, false)};
        int looks = 0;
        m_browser->evaluate = [&](const QString &) -> std::optional<QString> { return states.at(qMin(looks++, int(states.size()) - 1)); };
        answerPager(pager(51), false);
        QCOMPARE(rowReadsIssued(), 51);
        QCOMPARE(looks, 10);
        QList<int> pauses;
        for (const DialogFixture::Pause &pause : std::as_const(m_fx->pauses))
            pauses << pause.ms;
        QCOMPARE(pauses, (QList<int>{50, 50, 50, 50, 1000, 50, 50, 100}));
        const int turn = int(m_browser->scripts.indexOf(kNextPage));
        QCOMPARE(m_browser->scripts.at(turn - 50), rowRead(0));
        QCOMPARE(m_browser->scripts.at(turn + 1), rowRead(0));
        answerRows([](int n) { return row({QString::number(n + 1), "2024/05/02 10:00:00", n == 50 ? "RL 放行" : "S", "R"}); });
        QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("RLDate"), QStringLiteral("2024/05/02"));
    }

    // A page that stays covered after a page turn beyond the grace time: no row is read from under
    // it; the harvest fails (attended, the dialog stays usable; unattended, the run ends with 2).
    void pageTurnStaysCovered_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("modalResult");
        QTest::newRow("attended") << "Manual" << "";
        QTest::newRow("unattended") << "Auto" << "2";
    }
    void pageTurnStaysCovered()
    {
        QFETCH(QString, mode);
        QFETCH(QString, modalResult);
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=" + mode});
        startHarvest(*dlg);
        m_browser->evaluate = [this](const QString &) -> std::optional<QString> {
            const bool turned = m_browser->scripts.contains(kNextPage);
            return QStringLiteral("{\"pager\":\"%1\",\"firstRow\":\"%2\\tS\",\"busy\":%3,\"covers\":0}")
                .arg(turned ? QStringLiteral("51 - 51 共 51 筆") : QStringLiteral("1 - 50 共 51 筆"))
                .arg(turned ? 51 : 1)
                .arg(turned ? QStringLiteral("true") : QStringLiteral("false"));
        };
        answerPager(pager(51), false);
        QCOMPARE(rowReadsIssued(), 50);
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(QStringLiteral("翻頁時一直被頁面的查詢中遮蓋")), qPrintable(m_fx->messages().first()));
        QCOMPARE(written("ModalResult"), modalResult);
        QCOMPARE(written("AppWay"), QString());
        if (mode == QLatin1String("Manual"))
            dlg->reject();
    }

    // A count that cannot be used is never "nothing found": a box names what the pager showed;
    // unattended, the run ends as "離 開(X)" ends it (ModalResult 2); attended, the dialog stays
    // open and 取回資料(O) writes the caller's own values, as for a harvest without rows. A count of
    // 0 is the page's answer: nothing found.
    void countsThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::newRow("zero") << "Auto" << "\"0 - 0 共 0 筆\"" << "";
        QTest::newRow("letters") << "Auto" << "\"1 - 50 共 abc 筆\"" << "筆數無法辨識（頁面顯示「1 - 50 共 abc 筆」）";
        QTest::newRow("dashes") << "Auto" << "\"1 - 50 共 -- 筆\"" << "筆數無法辨識（頁面顯示「1 - 50 共 -- 筆」）";
        QTest::newRow("no 筆") << "Auto" << "\"共 12\"" << "筆數無法辨識（頁面顯示「共 12」）";
        QTest::newRow("beyond the limit") << "Auto" << "\"1 - 50 共 12,000 筆\"" << "筆數不合理（頁面顯示「1 - 50 共 12,000 筆」，最多 10000 筆）";
        QTest::newRow("beyond 32 bits") << "Auto" << "\"共 2000000000000 筆\"" << "筆數不合理";
        QTest::newRow("attended, dashes") << "Manual" << "\"1 - 50 共 -- 筆\"" << "筆數無法辨識（頁面顯示「1 - 50 共 -- 筆」）";
        QTest::newRow("attended, beyond the limit") << "Manual" << "\"共 10001 筆\"" << "筆數不合理";
    }
    void countsThatCannotBeUsed()
    {
        QFETCH(QString, mode);
        QFETCH(QString, json);
        QFETCH(QString, box);
        const bool attended = mode != QLatin1String("Auto");
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=" + mode, "ShowOKBtn=N", attended ? "AppWay=C9" : "RLDate="});
        startHarvest(*dlg);
        answerPager(json);
        QCOMPARE(rowReadsIssued(), 0);
        if (box.isEmpty()) {
            QVERIFY(m_fx->messages().isEmpty());
            QCOMPARE(written("ModalResult"), QStringLiteral("0")); // nothing found
            return;
        }
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(box), qPrintable(m_fx->messages().first()));
        if (!attended) {
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
            QCOMPARE(written("AppWay"), QString());
            QCOMPARE(dlg->result(), 2);
            return;
        }
        QVERIFY(dlg->isVisible());
        QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), QStringLiteral("C9"));
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
    }

    // No pager yet (a slow query): the result area is looked at again at the extract timer's pace,
    // for the retry time scaled by the delay factor, before nothing counts as found.
    void slowQueryIsReadAgain_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("answerAt"); // the look that shows the pager; 0: never
        QTest::addColumn<int>("looks");
        QTest::newRow("third look") << 1 << 3 << 3;
        QTest::newRow("never") << 1 << 0 << 11;
        QTest::newRow("never, factor 2") << 2 << 0 << 21;
    }
    void slowQueryIsReadAgain()
    {
        QFETCH(int, factor);
        QFETCH(int, answerAt);
        QFETCH(int, looks);
        m_fx->context.delayFactor = factor;
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=Auto", "ShowOKBtn=N"});
        startHarvest(*dlg);
        for (int look = 1; look <= 30 && !m_browser->pending().isEmpty(); ++look) {
            // Once the looks are over: is the result area there, are rows shown?
            if (!isLook(m_browser->pending().first())) {
                QCOMPARE(m_browser->pending(), kNoCountReads);
                m_fx->complete(QStringLiteral("true"));
                m_fx->complete(QStringLiteral("false"));
                break;
            }
            answerPager(look == answerAt ? pager(1) : QStringLiteral("null"));
            if (look == answerAt)
                break;
            if (m_browser->pending().isEmpty())
                tickLook(dlg.get());
        }
        QCOMPARE(looksIssued() - 1, looks); // the look before the query is none of them
        if (answerAt) {
            QCOMPARE(rowReadsIssued(), 1);
            QCOMPARE(written("ModalResult"), QString());
        } else {
            QCOMPARE(written("ModalResult"), QStringLiteral("0"));
            QCOMPARE(dlg->result(), 2);
        }
    }

    // The looks are over and no count came. Unattended, a pager that never came is named in the
    // trace and on stderr (the result area when the page has none, else the pager) and the run
    // ends as nothing found; rows shown without a count are no such answer (a box, ModalResult 2).
    // Attended, a box says there is no count and the user decides. A pager that shows no count
    // over no rows is the page's word that nothing was found: nothing named.
    void noCountAfterTheLooks_data()
    {
        QTest::addColumn<QString>("runMode");
        QTest::addColumn<QString>("lastPager");  // what the last look found
        QTest::addColumn<QString>("area");       // the answers to the probes for the result area and rows
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("named");      // in the trace; empty: nothing
        QTest::addColumn<QString>("box");        // empty: none
        QTest::addColumn<QString>("modalResult");
        const QString pagerItem = QStringLiteral("筆數 (#queryResult span[class=\"k-pager-info k-label\"]) on page GB301");
        QTest::newRow("no pager") << "Auto" << "null" << "true" << "false" << "no " + pagerItem << "" << "0";
        QTest::newRow("no result area") << "Auto" << "null" << "false" << "false" << "no 查詢結果 (#queryResult) on page GB301"
                                        << "" << "0";
        QTest::newRow("no pager, rows shown") << "Auto" << "null" << "true" << "true" << "no " + pagerItem + " after the query, which shows rows"
                                              << "" << "2";
        QTest::newRow("attended, no pager, rows shown") << "" << "null" << "true" << "true" << "" << "查詢結果有資料，卻沒有顯示筆數" << "";
        QTest::newRow("a pager without a count, rows shown") << "Auto" << "\"\"" << "true" << "true" << ""
                                                             << "查詢結果有資料，卻沒有顯示筆數（頁面顯示「」）" << "2";
        QTest::newRow("a pager without a count") << "Auto" << "\"\"" << "true" << "false" << "" << "" << "0";
        QTest::newRow("attended, no pager") << "" << "null" << "true" << "false" << "" << "查詢結果沒有顯示筆數（頁面上沒有筆數" << "";
    }
    void noCountAfterTheLooks()
    {
        QFETCH(QString, runMode);
        QFETCH(QString, lastPager);
        QFETCH(QString, area);
        QFETCH(QString, rows);
        QFETCH(QString, named);
        QFETCH(QString, box);
        QFETCH(QString, modalResult);
        const QString tracePath = m_fx->dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        m_fx->context.settings.timing.pagerRetry = 1;
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=" + runMode, "ShowOKBtn=N"});
        startHarvest(*dlg);
        while (!m_browser->pending().isEmpty() && isLook(m_browser->pending().first())) {
            answerPager(lastPager);
            if (m_browser->pending().isEmpty())
                tickLook(dlg.get());
        }
        QCOMPARE(m_browser->pending(), kNoCountReads);
        m_fx->complete(area);
        m_fx->complete(rows);
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(trace.readAll());
        if (named.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("--check-pages")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral(" missing +") + QRegularExpression::escape(named)
                                                      + QStringLiteral("(?: after the query)?; nothing was read\\. If the "
                                                                       "site has changed, run tovrin-lookup --check-pages"))),
                     qPrintable(text));
        }
        if (box.isEmpty()) {
            QVERIFY(m_fx->messages().isEmpty());
        } else {
            QCOMPARE(m_fx->messages().size(), 1);
            QVERIFY2(m_fx->messages().first().contains(box), qPrintable(m_fx->messages().first()));
        }
        QCOMPARE(rowReadsIssued(), 0);
        QCOMPARE(written("ModalResult"), modalResult);
        if (runMode.isEmpty()) {
            // The dialog stays open: the user confirms (the caller's values) or leaves.
            QVERIFY(dlg->isVisible());
            QVERIFY(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()));
            dlg->reject();
        }
    }

    // Which cell is which comes from the grid's header cells (Kendo's header table, or the body
    // table's header row): a grid whose columns moved is read under its headers; one whose headers
    // name a column twice, or name another column on the designed cell of a missing one, is not
    // read at all (a box, ModalResult 2, attended too).
    void columnsByTheirHeaders_data()
    {
        QTest::addColumn<QString>("gbNo");
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QStringList>("cells"); // of the one row, in the page's order
        QTest::addColumn<QString>("appWay");    // written; "2" in rlDate: no result, ModalResult 2
        QTest::addColumn<QString>("rlDate");
        const QString kendo = QStringLiteral(
            R"([{"field":"seqNo","title":"序號","text":"序號"},{"field":"custCd","title":"處理關別","text":"處理關別"},)"
            R"({"field":"proDateTime","title":"處理日期時間","text":"處理日期時間"},)"
            R"({"field":"procEventCodeStr","title":"通關狀態代號","text":"通關狀態代號"},{"field":"progDesc","title":"處理說明","text":"處理說明"}])");
        QTest::newRow("designed, no header") << "GB301" << "null" << QStringList{"1", "2024/05/02 10:00:00", "C2 通關方式", "R"}
                                             << "C2" << "";
        QTest::newRow("Kendo, an office column before the time")
            << "GB301" << kendo << QStringList{"1", "臺北關", "2024/05/02 10:00:00", "RL 放行", "R"} << "" << "2024/05/02";
        QTest::newRow("the body table's header row, time first")
            << "GB307" << R"([{"text":"處理時間"},{"text":"序號"},{"text":"通關狀態"},{"text":"備註"}])"
            << QStringList{"2024/05/02 10:00:00", "1", "RL 放行", "R"} << "" << "2024/05/02";
        QTest::newRow("GB321, Kendo, an office column first")
            << "GB321"
            << R"([{"field":"custCd","text":"處理關別"},{"field":"proDate","text":"處理日期"},{"field":"proTime","text":"處理時間"},)"
               R"({"field":"proType","text":"處理狀況"},{"field":"memo","text":"備註"}])"
            << QStringList{"臺北快遞", "2024/05/02", "10:00:00", "通關方式", ": C2"} << "C2" << "";
        QTest::newRow("a name on two cells")
            << "GB301" << R"([{"text":"序號"},{"text":"處理時間"},{"text":"通關狀態"},{"text":"處理日期時間"}])"
            << QStringList{"1", "2024/05/02 10:00:00", "RL 放行", "2024/05/02 10:00:00"} << "" << "2";
        QTest::newRow("no time column, the status on its cell")
            << "GB301" << R"([{"text":"序號"},{"text":"通關狀態"},{"text":"備註"}])" << QStringList{"1", "RL 放行", "R"} << ""
            << "2";
    }
    void columnsByTheirHeaders()
    {
        QFETCH(QString, gbNo);
        QFETCH(QString, headers);
        QFETCH(QStringList, cells);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        const QStringList lines = gbNo == QLatin1String("GB321") ? QStringList{"IEType=Y", "SeaAir=A", "MAWBNo=M", "HAWBNo=H"}
                                  : gbNo == QLatin1String("GB307") ? QStringList{"IEType=T", "AppType=T1", "AppNo=N1"}
                                                                   : QStringList{"IEType=I", "AppNo=N1"};
        auto dlg = open(lines + QStringList{"VCode=Manual", "ShowOKBtn=Y"});
        startHarvest(*dlg);
        answerPager(pager(1), true, headers);
        if (rlDate == QLatin1String("2")) {
            QCOMPARE(rowReadsIssued(), 0);
            QCOMPARE(m_fx->messages().size(), 1);
            QVERIFY2(m_fx->messages().first().startsWith(QStringLiteral("E:查詢結果的欄位與預期不符")), qPrintable(m_fx->messages().first()));
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
            QCOMPARE(dlg->result(), 2);
            return;
        }
        QCOMPARE(rowReadsIssued(), 1);
        m_browser->complete(row(cells));
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(written("AppWay"), appWay);
        QCOMPARE(written("RLDate"), rlDate);
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
    }

    // A release date that would be written must read as a date (yyyy/mm/dd or the ROC yyy/mm/dd,
    // "-" or "." too), and is written as the page shows it; anything else (a running number read
    // from a moved column) is no release date: a box and ModalResult 2, nothing written as one.
    void releaseDateIsADate_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("written"); // empty: none, ModalResult 2
        QTest::newRow("yyyy/mm/dd") << "2024/05/02 10:00:00" << "2024/05/02";
        QTest::newRow("ROC with dashes") << "113-05-02 10:00:00" << "113-05-02";
        QTest::newRow("dots") << "2024.05.02" << "2024.05.02";
        QTest::newRow("a running number") << "51" << "";
        QTest::newRow("a time") << "10:00:00" << "";
        QTest::newRow("no such day") << "2024/02/30 10:00:00" << "";
    }
    void releaseDateIsADate()
    {
        QFETCH(QString, time);
        QFETCH(QString, written);
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=Auto", "ShowOKBtn=N"});
        startHarvest(*dlg);
        answerPager(pager(2));
        m_browser->complete(row({"1", "2024/05/01 09:00:00", "C2 通關方式", "R"}));
        m_browser->complete(row({"2", time, "RL 放行", "R"}));
        if (!written.isEmpty()) {
            QVERIFY(m_fx->messages().isEmpty());
            QCOMPARE(this->written("RLDate"), written);
            QCOMPARE(this->written("ModalResult"), QStringLiteral("1"));
            return;
        }
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(QStringLiteral("放行日期「%1」不是日期").arg(time.section(QLatin1Char(' '), 0, 0))),
                 qPrintable(m_fx->messages().first()));
        QCOMPARE(this->written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(this->written("RLDate"), QString());
        QCOMPARE(this->written("AppWay"), QString());
    }

    // Run mode "Auto" is a run nobody watches: its boxes close by themselves (even one about a
    // damaged number, raised before the run mode is known to the dialog), and after the run
    // deadline (five minutes at least, one hour at most, whatever the delay factor) it ends as the
    // exit does.
    void unattendedRunEnds_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("seconds"); // [Timing] RunDeadline
        QTest::addColumn<int>("deadline");
        QTest::newRow("factor 1") << QStringList{"IEType=I", "AppNo=N1"} << 1 << 300 << 300000;
        QTest::newRow("factor 0") << QStringList{"IEType=I", "AppNo=N1"} << 0 << 300 << 300000;
        QTest::newRow("factor 3") << QStringList{"IEType=I", "AppNo=N1"} << 3 << 300 << 900000;
        QTest::newRow("factor 12: an hour") << QStringList{"IEType=I", "AppNo=N1"} << 12 << 300 << 3600000;
        QTest::newRow("factor 13: held at an hour") << QStringList{"IEType=I", "AppNo=N1"} << 13 << 300 << 3600000;
        // DelayTime=99999999999 gives the largest factor there is.
        QTest::newRow("largest factor") << QStringList{"IEType=I", "AppNo=N1"} << std::numeric_limits<qint32>::max() << 300
                                        << 3600000;
        QTest::newRow("a day set, factor 1") << QStringList{"IEType=I", "AppNo=N1"} << 1 << 86400 << 3600000;
        QTest::newRow("largest setting, largest factor") << QStringList{"IEType=I", "AppNo=N1"}
                                                         << std::numeric_limits<qint32>::max()
                                                         << std::numeric_limits<int>::max() << 3600000;
        QTest::newRow("damaged number") << QStringList{"SeaOrAir=x1", "IEType=I"} << 1 << 300 << 300000;
    }
    void unattendedRunEnds()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, factor);
        QFETCH(int, seconds);
        QFETCH(int, deadline);
        m_fx->context.delayFactor = factor;
        m_fx->context.settings.timing.runDeadline = seconds;
        auto dlg = open(lines + QStringList{"VCode=Auto", "ShowOKBtn=N"});
        QCOMPARE(m_fx->context.messages->autoClose() > 0, true);
        automation::StepTimer *runDeadline = DialogFixture::timer(dlg.get(), QStringLiteral("RunDeadline"));
        QVERIFY(runDeadline->isTicking());
        QCOMPARE(runDeadline->interval(), deadline);
        // A damaged number is reported (in a box that closes by itself) and the run goes on.
        QCOMPARE(m_fx->messages().size(), lines.first().startsWith(QLatin1String("SeaOrAir=x")) ? 1 : 0);
        QCOMPARE(written("ModalResult"), QString());
        runDeadline->fire();
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(dlg->result(), 2);
    }

    // A page that does not load: the steps still run (the designed result follows), and the trace
    // names the page and why; the browser's own address wins over the one asked for (a redirect).
    void failedNavigationIsNamed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("named");
        QTest::newRow("refused") << "http://replica.test/APGQ/GB301" << "connection refused"
                                 << "failed http://replica.test/APGQ/GB301: connection refused";
        QTest::newRow("redirected, HTTP status") << "http://other.test/x" << "HTTP status 500"
                                                 << "failed http://other.test/x: HTTP status 500";
        QTest::newRow("browser names nothing") << "" << "" << "failed http://replica.test/APGQ/GB301: the load failed";
    }
    void failedNavigationIsNamed()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString tracePath = dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=Auto", "ShowOKBtn=N"});
        m_browser->finishNavigation(false, address, reason);
        QVERIFY(timerLoad(dlg.get())->isEnabled());
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(trace.readAll());
        QVERIFY2(text.contains(named + QLatin1Char('\n')), qPrintable(text));
    }

    void attendedRunHasNoDeadline()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "VCode=Manual"});
        QVERIFY(!dlg->findChild<automation::StepTimer *>(QStringLiteral("RunDeadline")));
        QCOMPARE(m_fx->context.messages->autoClose(), 0);
    }

    // ---- End of the harvest: button rule and automatic confirmation -------------------------

    void buttonRule_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<QString>("modalResult"); // written by itself; empty: nothing written
        QTest::newRow("ShowOKBtn shown") << QStringList{"VCode=Auto", "FromWhat=1"} << true << false << "";
        QTest::newRow("Auto no AppWay") << QStringList{"VCode=Auto", "ShowOKBtn=N"} << false << false << "1";
        // Nobody watches run mode Auto with ShowOKBtn=N, and only a person would confirm: it ends as "離 開(X)".
        QTest::newRow("Auto with AppWay") << QStringList{"VCode=Auto", "ShowOKBtn=N", "AppWay=C2", "FromWhat=1"} << false
                                          << false << "2";
        QTest::newRow("NotDo") << QStringList{"VCode=NotDo", "ShowOKBtn=N", "FromWhat=1"} << false << false << "";
        QTest::newRow("other FromWhat 1") << QStringList{"ShowOKBtn=N", "FromWhat=1"} << true << true << "";
        QTest::newRow("other FromWhat 0") << QStringList{"VCode=Manual", "ShowOKBtn=N"} << true << false << "";
    }
    void buttonRule()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, ok);
        QFETCH(bool, readBack);
        QFETCH(QString, modalResult);
        auto dlg = open(lines + QStringList{"IEType=I", "AppNo=N1"});
        startHarvest(*dlg);
        answerPager(pager(2));
        const bool okBefore = button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get());
        m_browser->complete(row({"1", "2024/05/02 10:00:00", "貨物查驗", "R"}));
        // Not ended before the last row: nothing written, the buttons as they were.
        QCOMPARE(written("ModalResult"), QString());
        QCOMPARE(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()), okBefore);
        QVERIFY(!button(dlg.get(), "ReadBackBtn")->isVisibleTo(dlg.get()));
        m_browser->complete(row({"2", "2024/05/04 11:00:00", "RL 放行", "R"}));
        QCOMPARE(written("ModalResult"), modalResult);
        if (modalResult == QLatin1String("2")) {
            QCOMPARE(written("AppWay"), QStringLiteral("C2")); // the caller's, untouched
            QCOMPARE(dlg->result(), 2);
            return;
        }
        if (!modalResult.isEmpty()) {
            QCOMPARE(written("AppWay"), QStringLiteral("C3"));
            QCOMPARE(written("RLDate"), QStringLiteral("2024/05/04"));
            QCOMPARE(dlg->result(), 1);
            return;
        }
        QCOMPARE(button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get()), ok);
        QCOMPARE(button(dlg.get(), "ReadBackBtn")->isVisibleTo(dlg.get()), readBack);
        QCOMPARE(dlg->result(), 0);
    }

    // Once the harvest has ended and only a person can confirm (run mode NotDo, which hides the
    // button; Auto with ShowOKBtn=N and the caller's AppWay; a shown 取回資料(O) with no display),
    // a run nobody watches ends at once as "離 開(X)" does: ModalResult 2 alone, and a line in the
    // trace (and on stderr) naming the step and what the rows gave, which is not written. With
    // somebody there the dialog waits for them.
    void confirmationLeftToNobody_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("read");
        const QString found = QStringLiteral("2 rows: AppWay C3, RLDate 2024/05/04, not written");
        QTest::newRow("NotDo") << QStringList{"VCode=NotDo", "ShowOKBtn=N"} << true
                               << "confirm with Alt+O (run mode NotDo keeps 取回資料(O) hidden)" << found;
        QTest::newRow("Auto with AppWay") << QStringList{"VCode=Auto", "ShowOKBtn=N", "AppWay=C2"} << true
                                          << "confirm with Alt+O (run mode Auto, ShowOKBtn=N, AppWay C2 from the caller)"
                                          << found;
        QTest::newRow("button shown, no display") << QStringList{"VCode=Auto"} << true << "confirm with 取回資料(O)" << found;
        QTest::newRow("NotDo, somebody there") << QStringList{"VCode=NotDo", "ShowOKBtn=N"} << false
                                               << "confirm with Alt+O (run mode NotDo keeps 取回資料(O) hidden)" << QString();
    }
    void confirmationLeftToNobody()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, unattended);
        QFETCH(QString, step);
        QFETCH(QString, read);
        m_fx->context.unattended = unattended;
        m_fx->context.trace = std::make_shared<automation::Trace>();
        auto dlg = open(lines + QStringList{"IEType=I", "AppNo=N1", "RLDate=2020/01/01"});
        startHarvest(*dlg);
        answerPager(pager(2));
        m_browser->complete(row({"1", "2024/05/02 10:00:00", "貨物查驗", "R"}));
        m_browser->complete(row({"2", "2024/05/04 11:00:00", "RL 放行", "R"}));
        const QStringList trace = m_fx->context.trace->lines();
        if (!unattended) {
            QVERIFY(dlg->isVisible());
            QCOMPARE(trace.filter(QStringLiteral("waiting for the user to ") + step).size(), 1);
            QCOMPARE(written("ModalResult"), QString());
            dlg->reject();
            return;
        }
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(written("RLDate"), QStringLiteral("2020/01/01")); // the caller's, untouched
        const QString line = QStringLiteral("nobody is there to %1 (read: %2); it ends as \u300c離 開(X)\u300d does.")
                                 .arg(step, read);
        QVERIFY2(trace.filter(line).size() == 1, qPrintable(trace.join(QLatin1Char('\n'))));
    }

    // ---- Ways out --------------------------------------------------------------------------

    void okWritesInterpretation_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("appWay");
        QTest::addColumn<QString>("rlDate");
        QTest::addColumn<QString>("code");
        QTest::newRow("OK") << QStringList{"IEType=I"} << "OKBtn" << "C3" << "2024/05/04" << "1";
        QTest::newRow("read-back") << QStringList{"IEType=I", "ShowOKBtn=N", "FromWhat=1"} << "ReadBackBtn" << "C3"
                                   << "2024/05/04" << "6";
        QTest::newRow("caller values overwritten") << QStringList{"IEType=I", "AppWay=C1", "RLDate=2020/01/01"} << "OKBtn"
                                                   << "C3" << "2024/05/04" << "1";
    }
    void okWritesInterpretation()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, button);
        QFETCH(QString, appWay);
        QFETCH(QString, rlDate);
        QFETCH(QString, code);
        auto dlg = open(lines + QStringList{"AppNo=N1", "Keep=me"});
        startHarvest(*dlg);
        answerPager(pager(3));
        m_browser->complete(row({"1", "2024/05/02 10:00:00", "貨物查驗", "R"}));
        m_browser->complete(row({"2", "2024/05/04 11:00:00", "RL 放行", "R"}));
        m_browser->complete(row({"3", "2024/05/05 11:00:00", "RL", "R"}));
        auto *sender = dlg->findChild<QPushButton *>(button);
        QVERIFY(sender && sender->isVisibleTo(dlg.get()));
        sender->click();
        QCOMPARE(written("AppWay"), appWay);
        QCOMPARE(written("RLDate"), rlDate);
        QCOMPARE(written("ModalResult"), code);
        QCOMPARE(written("Keep"), QStringLiteral("me"));
        QCOMPARE(dlg->result(), code.toInt());
        QVERIFY(exchangeBytes().endsWith("[Other]\r\nKeep=1\r\n"));
    }

    // Alt+O while the rows are still arriving confirms with the caller's values; the reads that
    // complete afterwards change nothing.
    void altOWhileReading_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("result");
        QTest::newRow("caller values") << QStringList{"AppWay=C9", "RLDate=D9"} << "1" << 1;
        QTest::newRow("Auto nothing") << QStringList{"VCode=Auto", "ShowOKBtn=N"} << "0" << 2;
    }
    void altOWhileReading()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, code);
        QFETCH(int, result);
        auto dlg = open(lines + QStringList{"IEType=I", "AppNo=N1"});
        startHarvest(*dlg);
        answerPager(pager(100));
        for (int i = 0; i < 10; ++i)
            m_browser->complete(row({QString::number(i), "2024/05/02 10:00:00", "RL 放行", "R"}));
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('o')));
        QCOMPARE(dlg->result(), result);
        QCOMPARE(written("ModalResult"), code);
        QCOMPARE(written("AppWay"), exchange::valueOf(lines, QStringLiteral("AppWay")));
        QCOMPARE(written("RLDate"), exchange::valueOf(lines, QStringLiteral("RLDate")));
        const QByteArray after = exchangeBytes();
        answerRows([](int) { return row({"1", "2024/06/01 10:00:00", "RL 放行 免審免驗", "R"}); });
        QCOMPARE(exchangeBytes(), after);
    }

    // A grid that never turns to its next page: the rows of the page before are never read again as
    // the next page's. Attended, the user is told and the dialog stays usable; unattended, the run
    // ends as the exit does, with no result claimed.
    void pageNeverTurns_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("modalResult");
        QTest::newRow("attended") << "Manual" << "";
        QTest::newRow("unattended") << "Auto" << "2";
    }
    void pageNeverTurns()
    {
        QFETCH(QString, mode);
        QFETCH(QString, modalResult);
        auto dlg = open({"IEType=I", "AppNo=N1", "ShowOKBtn=N", "VCode=" + mode});
        startHarvest(*dlg);
        answerPager(pager(100), false); // a grid that stays on its first page
        QCOMPARE(rowReadsIssued(), 50);
        QVERIFY(m_browser->scripts.contains(kNextPage));
        QCOMPARE(written("ModalResult"), modalResult);
        QCOMPARE(written("AppWay"), QString());
        // The box (unattended, one that closed by itself) says why.
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages().first().startsWith(QStringLiteral("E:查詢結果未能翻到下一頁")));
        if (mode == QLatin1String("Manual")) {
            QVERIFY(dlg->isVisible());
            answerRows([](int n) { return row({QString::number(n + 1), "2024/05/02 10:00:00", "RL 放行", "R"}); });
            QVERIFY(!button(dlg.get(), "OKBtn")->isVisibleTo(dlg.get())); // never a finished harvest
            QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('X')));
            QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        }
    }

    // Left while a page turns: no read of a later page is issued.
    void closedDuringAPause()
    {
        auto dlg = open({"IEType=I", "AppNo=N1"});
        startHarvest(*dlg);
        m_fx->onPause = [&](int) { button(dlg.get(), "ExitBtn")->click(); };
        const int look = int(m_browser->scripts.size()) - 1;
        answerPager(pager(120), false);
        QStringList expected;
        for (int j = 0; j < 50; ++j)
            expected << rowRead(j);
        expected << kNextPage;
        QVERIFY(isHeadersRead(m_browser->scripts.at(look + 1)));
        QCOMPARE(m_browser->scripts.mid(look + 2), expected);
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
    }

    void exitWritesTwo()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "AppWay=C1", "ModalResult=1"});
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('X')));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("ModalResult"), QStringLiteral("2"));
        QCOMPARE(written("AppWay"), QStringLiteral("C1"));
        QCOMPARE(written("RLDate"), QString());
        QVERIFY(!exchangeBytes().contains("RLDate"));
    }

    void closeBoxWritesNothing()
    {
        auto dlg = open({"IEType=I", "AppNo=N1", "ModalResult=1"});
        const QByteArray before = exchangeBytes();
        dlg->show();
        dlg->close();
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(exchangeBytes(), before);
    }

    // A refused write: a dialog that has settled its code closes after the report; without a code of
    // its own (run mode "Auto", nothing found) it stays open, and the exit still acts.
    void refusedWrite_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("resultAfterOk");
        QTest::newRow("code 1") << QStringList{"IEType=I", "AppNo=N1"} << 1;
        QTest::newRow("no code of its own") << QStringList{"IEType=I", "AppNo=N1", "VCode=Auto"} << 0;
    }
    void refusedWrite()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, resultAfterOk);
        auto dlg = open(lines);
        QVERIFY(QFile::setPermissions(m_fx->exchangePath(), QFile::ReadOwner)); // read-only from now on
        button(dlg.get(), "OKBtn")->click();
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages()[0].startsWith(QStringLiteral("E:Unable to write to ")));
        QCOMPARE(dlg->result(), resultAfterOk);
        if (resultAfterOk == 0) {
            button(dlg.get(), "ExitBtn")->click();
            QCOMPARE(m_fx->messages().size(), 2);
            QCOMPARE(dlg->result(), 2);
        }
        QFile::setPermissions(m_fx->exchangePath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void altKeys_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<bool>("taken");
        QTest::newRow("S enabled") << QStringList{"RegCode=R", "Manifest=M"} << QChar('S') << true;
        QTest::newRow("s enabled") << QStringList{"RegCode=R", "Manifest=M"} << QChar('s') << true;
        QTest::newRow("S no manifest") << QStringList{"RegCode=R"} << QChar('S') << false;
        QTest::newRow("K") << QStringList{} << QChar('K') << false;
        QTest::newRow("G") << QStringList{} << QChar('G') << false;
    }
    void altKeys()
    {
        QFETCH(QStringList, lines);
        QFETCH(QChar, letter);
        QFETCH(bool, taken);
        auto dlg = open(lines + QStringList{"IEType=I"});
        const QByteArray before = exchangeBytes();
        QCOMPARE(DialogFixture::altKey(dlg.get(), letter), taken);
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(exchangeBytes(), before);
    }

    // Real key events on the shown dialog: Alt+O confirms even with the OK button hidden; a plain
    // O does nothing.
    void altOKeyEvent()
    {
        auto dlg = make({"IEType=Z", "ShowOKBtn=N", "VCode=NotDo", "AppWay=C2"});
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QVERIFY(!button(dlg.get(), "OKBtn")->isVisible());
        QTest::keyClick(dlg.get(), Qt::Key_O);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(dlg->isVisible());
        QTest::keyClick(dlg.get(), Qt::Key_O, Qt::AltModifier);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(written("AppWay"), QStringLiteral("C2"));
        QCOMPARE(written("ModalResult"), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestClearanceStatusDialog)
#include "test_clearance_status_dialog.moc"
