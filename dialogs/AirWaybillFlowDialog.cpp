#include "dialogs/AirWaybillFlowDialog.h"

#include "automation/Scripts.h"
#include "dialogs/ClearanceStatusRules.h"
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

// A master air waybill number, or master and house joined by a comma.
exchange::PairList sampleParameters(const QString &value, QString *error)
{
    const QStringList parts = value.split(QLatin1Char(','));
    const QString mawb = parts.value(0).trimmed();
    if (parts.size() > 2 || mawb.isEmpty()) {
        *error = QStringLiteral("MASTER or MASTER,HOUSE air waybill numbers, e.g. 297-12345675,TPE12345678");
        return {};
    }
    return {{QStringLiteral("MAWBNo"), mawb}, {QStringLiteral("HAWBNo"), parts.value(1).trimmed()}};
}

} // namespace

Lookup AirWaybillFlowDialog::lookup()
{
    return {.name = QStringLiteral("gb319"),
            .section = QStringLiteral("TovrinGB319"),
            .create = &makeDialog<AirWaybillFlowDialog>,
            .pages = &pages,
            .sample = {.form = QStringLiteral("MASTER or MASTER,HOUSE air waybill numbers"), .parameters = &sampleParameters}};
}

QList<automation::PageFacts> AirWaybillFlowDialog::pages()
{
    return {{QStringLiteral("空運貨物通關流程查詢"), QStringLiteral("GB319"),
             {page::mawb, page::hawb, page::query, page::result, page::nothingFound},
             status::kPortal + QStringLiteral("GB319")}};
}

AirWaybillFlowDialog::AirWaybillFlowDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context, lookup(),
                   {.objectName = QStringLiteral("ReadDXGB319Frm"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .stepTimer = QStringLiteral("TimerInput"),
                    .stepInterval = kDesignedInterval,
                    .leaveButton = QStringLiteral("離 開(X)"),
                    .frame = {.caption = QStringLiteral("報單通關流程查詢(單一窗口)"),
                              .title = QStringLiteral("報單通關流程查詢"),
                              .clientSize = QSize(764, 529),
                              .sandColour = true,
                              .mainBorder = 5}},
                   parent)
{
    QPushButton *exitBtn = addButton(Side::Right, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), QSize(99, 26));
    connectGuarded(exitBtn, &QPushButton::clicked, &AirWaybillFlowDialog::leave);
    onAltKey(QLatin1Char('X'), &AirWaybillFlowDialog::leave);

    // A tick before the previous step's completion repeats that step; setting a field twice is
    // harmless. The timer is never stopped: from step 3 on its ticks do nothing.
    steps().setSteps({
        {.name = QStringLiteral("fill the master air waybill number"),
         .wait = Wait::keep().orWhenReady(js::loadedWith(page::mawb)),
         .script = [this] { return js::setValue(page::mawb, m_mawb); }},
        {.name = QStringLiteral("fill the house air waybill number"),
         .wait = Wait::fixed(1),
         .script = [this] { return js::setValue(page::hawb, m_hawb); }},
        // A query that loads a new page is never sent again from it. The flow it shows is for a
        // person to read.
        {.name = automation::kQueryStep,
         .wait = Wait::keep(),
         .script = [] { return js::call(page::query); },
         .answered = [this](const Answer &) { awaitPerson(QStringLiteral("read the flow on the page and leave with 離 開(X)")); },
         .once = true},
    });
    setFocusFields({page::mawb});
    finishCreation();
}

void AirWaybillFlowDialog::setUp()
{
    sizeWindow();
    readParams({exchange::bind(QStringLiteral("MAWBNo"), &m_mawb), exchange::bind(QStringLiteral("HAWBNo"), &m_hawb)});
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(pages().constFirst());
}

void AirWaybillFlowDialog::firstShown() { steps().timer().setInterval(scaled(kDesignedInterval)); }

void AirWaybillFlowDialog::navigationCompleted(bool /*success*/)
{
    // Every navigation, failed or not; enabling the running timer changes nothing.
    steps().timer().setEnabled(true);
    steps().navigated();
}

void AirWaybillFlowDialog::leave() { done(2); }

} // namespace dialogs
