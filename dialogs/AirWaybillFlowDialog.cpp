#include "dialogs/AirWaybillFlowDialog.h"

#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QPushButton>

namespace dialogs {

namespace {

namespace page {
const PageItem mawb = PageItem::byId(QStringLiteral("mawb"), QStringLiteral("主提單號碼"));
const PageItem hawb = PageItem::byId(QStringLiteral("hawb"), QStringLiteral("分提單號碼"));
const PageItem query = PageItem::function(QStringLiteral("doQuery"), QStringLiteral("查詢"));
// What the query shows the user: the dialog reads nothing of it, the page check looks for it.
const PageItem result = PageItem::byId(QStringLiteral("queryResult"), QStringLiteral("通關流程")).afterQuery();
const PageItem nothingFound =
    PageItem::byId(QStringLiteral("queryResult"), QStringLiteral("查無資料")).showsWhenNothingFound(QStringLiteral("查無資料"));
} // namespace page

} // namespace

QList<automation::PageFacts> AirWaybillFlowDialog::pages()
{
    return {{QStringLiteral("空運貨物通關流程查詢"), QStringLiteral("GB319"), {page::mawb, page::hawb, page::query, page::result, page::nothingFound}}};
}

AirWaybillFlowDialog::AirWaybillFlowDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {.objectName = QStringLiteral("ReadDXGB319Frm"),
                    .section = QStringLiteral("TovrinGB319"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .frame = {.caption = QStringLiteral("報單通關流程查詢(單一窗口)"),
                              .title = QStringLiteral("報單通關流程查詢"),
                              .clientSize = QSize(764, 529),
                              .sandColour = true,
                              .mainBorder = 5}},
                   parent),
      m_fillTimer(addStepTimer(QStringLiteral("TimerInput"), kDesignedInterval))
{
    QPushButton *exitBtn = addButton(Side::Right, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), QSize(99, 26));
    connectGuarded(exitBtn, &QPushButton::clicked, &AirWaybillFlowDialog::exit);
    connectGuarded(m_fillTimer, &automation::StepTimer::timeout, &AirWaybillFlowDialog::onFillTick);
    onAltKey(QLatin1Char('X'), &AirWaybillFlowDialog::exit);

    // A tick before the previous step's completion repeats that step; setting a field twice is
    // harmless. The timer is never stopped: from step 3 on its ticks do nothing.
    steps().setSteps({
        {.name = QStringLiteral("fill the master air waybill number"),
         .wait = Wait::keep().orWhenReady(js::loadedWith(page::mawb)),
         .script = [this] { return js::setValue(page::mawb, m_mawb); }},
        {.name = QStringLiteral("fill the house air waybill number"),
         .wait = Wait::fixed(1),
         .script = [this] { return js::setValue(page::hawb, m_hawb); }},
        // A query that loads a new page is never sent again from it.
        {.name = automation::kQueryStep, .wait = Wait::keep(), .script = [] { return js::call(page::query); }, .once = true},
    });
    finishCreation();
}

void AirWaybillFlowDialog::formCreate()
{
    sizeWindow();
    const QStringList values = readParams(QStringLiteral("MAWBNo|HAWBNo"));
    m_mawb = exchange::valueOf(values, QStringLiteral("MAWBNo"));
    m_hawb = exchange::valueOf(values, QStringLiteral("HAWBNo"));
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(QStringLiteral("GB319"));
}

void AirWaybillFlowDialog::formShow() { m_fillTimer->setInterval(scaled(kDesignedInterval)); }

void AirWaybillFlowDialog::navigationCompleted(bool /*success*/)
{
    // Every navigation, failed or not; enabling the running timer changes nothing.
    m_fillTimer->setEnabled(true);
    steps().navigated();
}

void AirWaybillFlowDialog::onFillTick() { steps().tick(); }

void AirWaybillFlowDialog::exit() { done(2); }

} // namespace dialogs
