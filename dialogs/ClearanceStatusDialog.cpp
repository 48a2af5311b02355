#include "dialogs/ClearanceStatusDialog.h"

#include "automation/Browser.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QLabel>
#include <QPushButton>

namespace dialogs {

namespace js = automation::scripts;

namespace {

const QString kPagerElement =
    QStringLiteral("document.getElementById('queryResult').querySelector('span[class=\"k-pager-info k-label\"]')");
const QString kRowGroup = QStringLiteral("document.getElementById('queryResult').querySelector('tbody[role=\"rowgroup\"]')");

// Ready waits: the pager that was there before the query is marked; the answer is a pager without
// the mark that shows a count, on a grid that is not loading.
const QString kMarkOldPager =
    QStringLiteral("(function(){var p=%1;if(p)p.setAttribute('data-tovrin-before','1');return null;})()").arg(kPagerElement);
const QString kPagerReady = QStringLiteral(
    "(function(){var p=%1;return !!p&&!p.hasAttribute('data-tovrin-before')&&/共\\s*\\d/.test(p.innerText)"
    "&&!document.querySelector('#queryResult .k-state-loading');})()")
                                .arg(kPagerElement);

automation::PagedHarvest::Grid statusGrid()
{
    automation::PagedHarvest::Grid grid;
    grid.rowsPerPage = status::kRowsPerPage;
    grid.rowScript = [](int row) { return kRowGroup + QStringLiteral(".rows[%1].innerText;").arg(row); };
    grid.nextPageScript = js::clickByTitle(QStringLiteral("下一頁"));
    grid.pagerElement = kPagerElement;
    grid.firstRowElement = kRowGroup + QStringLiteral(".rows[0]");
    return grid;
}

} // namespace

ClearanceStatusDialog::ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {QStringLiteral("ReadDXStatusFrm"), QStringLiteral("TovrinStatus"), QStringLiteral("EdgeBrowserStatus"),
                    {QStringLiteral("報單通關流程查詢(單一窗口)"), QStringLiteral("報單通關流程查詢"), QSize(784, 533), true, 5}},
                   parent),
      m_timerLoad(addTimer(QStringLiteral("TimerLoad"), 4000)),
      m_timerExtract(addTimer(QStringLiteral("TimerExtract"), 1000)),
      m_harvest(scripts(), *browser, [this](int ms) { LookupDialog::context().pause(ms); }, RowRead)
{
    m_seaBoxBtn = addButton(Side::Left, QStringLiteral("SeaBoxBtn"), QStringLiteral("艙單資料(S)"), QSize(105, 26));
    auto *seaLabel = new QLabel;
    seaLabel->setObjectName(QStringLiteral("SeaLabel"));
    addBottomWidget(Side::Left, seaLabel);
    m_seaBoxBtn->hide();
    seaLabel->hide();
    m_readBackBtn = addButton(Side::Right, QStringLiteral("ReadBackBtn"), QStringLiteral("取回資料並寫回DBD檔(K)"),
                              QSize(188, 26), QStringLiteral("取回放行日期及通關方式並寫回 DBD 檔"));
    m_okBtn = addButton(Side::Right, QStringLiteral("OKBtn"), QStringLiteral("取回資料(O)"), QSize(99, 26),
                        QStringLiteral("取回放行日期及通關方式"));
    m_exitBtn = addButton(Side::Right, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), QSize(99, 26));
    m_readBackBtn->hide();

    connectGuarded(m_timerLoad, &automation::StepTimer::timeout, &ClearanceStatusDialog::TimerLoadTimer);
    connectGuarded(m_timerExtract, &automation::StepTimer::timeout, &ClearanceStatusDialog::TimerExtractTimer);
    connectGuarded(m_okBtn, &QPushButton::clicked, &ClearanceStatusDialog::okClicked);
    connectGuarded(m_readBackBtn, &QPushButton::clicked, &ClearanceStatusDialog::readBackClicked);
    connectGuarded(m_exitBtn, &QPushButton::clicked, &ClearanceStatusDialog::ExitBtnClick);
    // The sea-box button does nothing when clicked, and stays hidden.

    onAltKey(QLatin1Char('O'), [this] {
        OKBtnClick(nullptr); // whether the button is visible or not
        return true;
    });
    onAltKey(QLatin1Char('S'), [this] { return m_seaBoxBtn->isEnabled(); });
    onAltKey(QLatin1Char('X'), [this] {
        ExitBtnClick();
        return true;
    });
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void ClearanceStatusDialog::formCreate()
{
    sizeWindow();
    const QStringList values = readParams(QLatin1String(status::kKeyList));
    // Known before the numbers are converted, so that even a damaged number's box closes by itself.
    if (exchange::valueOf(values, QStringLiteral("VCode")) == QLatin1String("Auto"))
        runUnattended([this] { ExitBtnClick(); });
    // A bad number stops here with its message; that field and the later ones keep their start values.
    status::readParams(values, m_params);
}

void ClearanceStatusDialog::formShow() { m_okBtn->setVisible(m_params.ShowOKBtn); }

void ClearanceStatusDialog::formActivate()
{
    m_readBackBtn->hide();
    // Both stay hidden; the enabled state only decides what Alt+S does.
    m_seaBoxBtn->setEnabled(!m_params.FRegCode.isEmpty() && !m_params.FManifest.isEmpty());
    if (m_params.FSeaAir.isEmpty())
        m_params.FSeaAir = QStringLiteral("S");

    const status::PageChoice page = status::choosePage(m_params);
    m_gbNo = page.gbNo;
    if (m_gbNo.isEmpty())
        return; // no page: a blank browser, the user leaves or confirms
    if (m_gbNo == QLatin1String(status::kGB322)) {
        showMessage(automation::MessageIcon::Error, QStringLiteral("未開發GB322，請聯絡Zelvoni"));
        done(2);
        return;
    }

    m_queryList = page.fields;
    m_search = page.search;
    m_startStep = 1 - int(m_queryList.size());
    scripts().setCounter(m_startStep);
    navigateTo(m_gbNo);
}

void ClearanceStatusDialog::navigationCompleted(bool success)
{
    // The steps run all the same; a caller's log must still tell a page that never loaded from
    // an answer without rows.
    if (!success && unattended())
        logFailedNavigation();
    // Scales whatever interval the timer has now: 4000 at first, 1 once the filling has begun.
    m_timerLoad->setInterval(scaled(m_timerLoad->interval()));
    m_timerLoad->setEnabled(true);
    if (scripts().counter() == m_startStep && !m_queryList.isEmpty())
        tickWhenReady(m_timerLoad, QStringLiteral("document.readyState==='complete'&&!!document.getElementById(%1)")
                                       .arg(js::jsString(m_queryList.first().id)));
}

// ---- Filling: the step table ---------------------------------------------------------------
//
//   counter  action
//   -2       fill (or tick) item counter - start, ticks every 1 ms from now on
//   -1, 0    fill item counter - start
//    1       stop TimerLoad, start TimerExtract, run the query
//   other    nothing (2 and above belong to the harvest)

void ClearanceStatusDialog::TimerLoadTimer()
{
    switch (scripts().counter()) {
    case -2:
        fillStep(true);
        break;
    case -1:
    case 0:
        fillStep(false);
        break;
    case 1:
        m_timerLoad->setEnabled(false);
        if (readyWaits())
            scripts().runClick(kMarkOldPager); // so that a pager shown before this query is not taken for its answer
        m_timerExtract->setEnabled(true);
        tickWhenReady(m_timerExtract, kPagerReady);
        scripts().runStep(m_search);
        break;
    default:
        break;
    }
}

void ClearanceStatusDialog::fillStep(bool tickRadio)
{
    const int index = scripts().counter() - m_startStep;
    if (index < 0 || index >= m_queryList.size())
        return; // a counter that names no field (no page was chosen) is no step
    m_timerLoad->setInterval(1);
    const status::QueryItem &item = m_queryList.at(index);
    if (tickRadio && item.check)
        scripts().runStep(js::checkById(item.id));
    else
        scripts().runStep(js::setValueById(item.id, item.value));
}

// ---- Harvest -------------------------------------------------------------------------------

void ClearanceStatusDialog::TimerExtractTimer()
{
    if (scripts().counter() != 2)
        return;
    scripts().runRead(QStringLiteral("%1.innerText;").arg(kPagerElement), PagerRead);
    m_timerExtract->setEnabled(false);
}

bool ClearanceStatusDialog::readPagerAgain()
{
    // A query that answers later than the extract tick would otherwise read as "nothing found".
    const int retries = scaled(context().settings.timing.pagerRetry * 1000) / m_timerExtract->interval();
    if (m_pagerRetries >= retries)
        return false;
    ++m_pagerRetries;
    trace(QStringLiteral("retry"), QStringLiteral("pager read %1 of %2").arg(m_pagerRetries).arg(retries));
    m_timerExtract->setEnabled(true);
    tickWhenReady(m_timerExtract, kPagerReady);
    return true;
}

void ClearanceStatusDialog::scriptCompleted(const automation::Completion &completion)
{
    // Filling steps only move the counter (the router did); page turns give nothing to keep.
    if (m_harvested)
        return;
    if (completion.isRead(PagerRead))
        takePager(completion.json);
    else if (m_harvest.take(completion) && m_harvest.complete())
        endHarvest();
}

void ClearanceStatusDialog::takePager(const QString &json)
{
    // No pager yet, or one without a count: read again for a while. A count, 0 included, is an answer.
    if (!json.contains(QStringLiteral("共")) && readPagerAgain())
        return;
    // Only this one completion is the pager; a row that happens to hold "共" is a row.
    const int count = status::pagerCount(json).value_or(0);
    if (count == 0) {
        endHarvest(); // no count, or none to read: the harvest ends with no rows
        return;
    }
    // Run from this handler: the completions of the reads are then handled only after the last
    // page's reads have been issued, in the order of issue.
    const automation::PagedHarvest::Waits waits = pageTurnWaits(1000);
    if (m_harvest.issue(count, statusGrid(), waits, [this] { return isClosed(); })
        == automation::PagedHarvest::Outcome::PageNeverShown)
        harvestFailed();
}

void ClearanceStatusDialog::harvestFailed()
{
    // Rows of an earlier page read again would give a wrong result that looks right.
    m_harvested = true;
    if (unattended()) {
        ExitBtnClick();
        return;
    }
    showMessage(automation::MessageIcon::Error,
                QStringLiteral("查詢結果未能翻到下一頁，無法取得完整資料。請重新查詢，或按「離 開(X)」結束。"));
}

void ClearanceStatusDialog::endHarvest()
{
    m_harvested = true;
    for (const QString &row : m_harvest.rows()) {
        const status::RowTexts texts = status::splitRow(row, m_gbNo);
        m_accessTime.append(texts.time);
        m_accessStrs.append(texts.status);
    }
    const status::ButtonOutcome buttons =
        status::buttonRule(m_okBtn->isVisibleTo(this), m_readBackBtn->isVisibleTo(this), m_params.EY95Str,
                           m_params.ShowOKBtn, m_params.FAppWay, m_params.FromWhat);
    m_okBtn->setVisible(buttons.okVisible);
    m_readBackBtn->setVisible(buttons.readBackVisible);
    if (buttons.confirmNow)
        OKBtnClick(nullptr);
}

// ---- Ways out ------------------------------------------------------------------------------

void ClearanceStatusDialog::OKBtnClick(QObject *sender)
{
    if (isClosed())
        return;
    status::interpret(m_params.FIEType, m_accessTime, m_accessStrs, m_params.FAppWay, m_params.FRLDate);
    const bool readBack = sender && sender->objectName() == QLatin1String("ReadBackBtn");
    const int code = status::resultCode(m_params.EY95Str, m_params.FAppWay, m_params.FRLDate, readBack);
    const exchange::PairList pairs{{QStringLiteral("AppWay"), m_params.FAppWay},
                                   {QStringLiteral("RLDate"), m_params.FRLDate},
                                   {QStringLiteral("ModalResult"), QString::number(code)}};
    if (code == 0) {
        // No code of its own: the dialog closes (as cancelled) only once its write has gone through.
        writeBack(pairs);
        done(2);
        return;
    }
    closeWith(code, pairs);
}

void ClearanceStatusDialog::ExitBtnClick()
{
    if (!isClosed())
        closeWith(2, {{QStringLiteral("ModalResult"), QStringLiteral("2")}});
}

} // namespace dialogs
