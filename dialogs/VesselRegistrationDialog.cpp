#include "dialogs/VesselRegistrationDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>

namespace dialogs {

namespace {

namespace page {
// The query form.
const PageItem regCode = PageItem::byId(QStringLiteral("qvslRegNo"), QStringLiteral("船舶掛號"));
const PageItem byShipName = PageItem::byId(QStringLiteral("inlineRadio2"), QStringLiteral("依船名及航次"));
const PageItem shipName = PageItem::byId(QStringLiteral("qshipName"), QStringLiteral("船名"));
const PageItem voyage = PageItem::byId(QStringLiteral("qvoyageFlightNo"), QStringLiteral("航次"));
const PageItem query = PageItem::function(QStringLiteral("doQuery"), QStringLiteral("查詢"));
// The result cells of a search by registration code. A search by ship name shows the same cells
// under ids with shipNamePrefix before them (the page check's --sample searches by code).
const PageItem transType = PageItem::byId(QStringLiteral("transTypeCd"), QStringLiteral("運輸方式")).afterQuery();
const PageItem shipCo = PageItem::byId(QStringLiteral("shipCoCd"), QStringLiteral("船(機)代碼")).afterQuery();
const PageItem resultShipName = PageItem::byId(QStringLiteral("shipName"), QStringLiteral("船(機)名")).afterQuery();
const PageItem voyageNo = PageItem::byId(QStringLiteral("voyageNo"), QStringLiteral("出口航次")).afterQuery();
const PageItem voyageFlightNo = PageItem::byId(QStringLiteral("voyageFlightNo"), QStringLiteral("進口航次")).afterQuery();
const PageItem callSign = PageItem::byId(QStringLiteral("vslSign"), QStringLiteral("船舶呼號")).afterQuery();
const PageItem wharf = PageItem::byId(QStringLiteral("wharfCd"), QStringLiteral("碼頭代碼")).afterQuery();
const PageItem imoNo = PageItem::byId(QStringLiteral("imoNo"), QStringLiteral("IMO 號碼")).afterQuery();
const PageItem resultRegCode = PageItem::byId(QStringLiteral("vslRegNo"), QStringLiteral("船舶掛號")).afterQuery();
// The page's word that its query found nothing, in its result block.
const PageItem nothingFound =
    PageItem::byId(QStringLiteral("queryResult"), QStringLiteral("查無資料")).showsWhenNothingFound(QStringLiteral("查無資料"));
const QChar shipNamePrefix = QLatin1Char('p');
} // namespace page

// The result cells, read in this order.
const QList<PageItem> &resultCells()
{
    static const QList<PageItem> cells{page::shipCo,  page::resultShipName, page::voyageNo, page::voyageFlightNo,
                                       page::callSign, page::wharf,         page::imoNo,    page::resultRegCode};
    return cells;
}

} // namespace

QList<automation::PageFacts> VesselRegistrationDialog::pages()
{
    using namespace page;
    return {{QStringLiteral("船舶掛號資料查詢"),
             QStringLiteral("VesselRegister"),
             {regCode, byShipName, shipName, voyage, query, transType, shipCo, resultShipName, voyageNo, voyageFlightNo,
              callSign, wharf, imoNo, resultRegCode, nothingFound}}};
}

VesselRegistrationDialog::VesselRegistrationDialog(automation::Browser *browser, const LookupContext &context,
                                                   QWidget *parent)
    : LookupDialog(browser, context,
                   {.objectName = QStringLiteral("DXGetVesselRegisterFrm"),
                    .section = QStringLiteral("TovrinVesReg"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .frame = {.caption = QStringLiteral("船隻掛號資料查詢(關稅總局-海運通關資料庫查詢)"),
                              .clientSize = QSize(780, 529),
                              .bottomName = QStringLiteral("CommandPanel"),
                              .bottomHeight = 36}},
                   parent),
      m_fillTimer(addStepTimer(QStringLiteral("TimerInput"), kDesignedInterval)),
      m_imoNoCBox(new QCheckBox(QStringLiteral("取得船(機)代碼")))
{
    // The form's border width.
    layout()->setContentsMargins(2, 2, 2, 2);
    m_imoNoCBox->setObjectName(QStringLiteral("IMONoCBox"));
    addBottomWidget(Side::Left, m_imoNoCBox);
    QPushButton *getDataBtn =
        addButton(Side::Right, QStringLiteral("GetDataBtn"), QStringLiteral("取得資料(G)"), QSize(112, 25));
    QPushButton *closeBtn = addButton(Side::Right, QStringLiteral("CloseBtn"), QStringLiteral("關 閉(X)"), QSize(80, 25));

    connectGuarded(m_fillTimer, &automation::StepTimer::timeout, &VesselRegistrationDialog::onFillTick);
    connectGuarded(getDataBtn, &QPushButton::clicked, &VesselRegistrationDialog::getData);
    connectGuarded(closeBtn, &QPushButton::clicked, &VesselRegistrationDialog::cancel);
    onAltKey(QLatin1Char('G'), &VesselRegistrationDialog::getData);
    onAltKey(QLatin1Char('X'), &VesselRegistrationDialog::cancel);
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void VesselRegistrationDialog::formCreate()
{
    const QStringList values = readParams(QStringLiteral("RegCode|ShipNo|ShipName|IMONoCBox"));
    m_regCode = exchange::valueOf(values, QStringLiteral("RegCode"));
    m_voyage = exchange::valueOf(values, QStringLiteral("ShipNo"));
    m_shipName = exchange::valueOf(values, QStringLiteral("ShipName"));
    m_imoNoCBox->setChecked(exchange::valueOf(values, QStringLiteral("IMONoCBox")) == QLatin1String("Y"));
    sizeWindow();
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(QStringLiteral("VesselRegister"));
}

// The step tables, one interval apart; with no search type the user queries by hand. A tick
// before the previous step's completion repeats that step.
void VesselRegistrationDialog::formShow()
{
    m_fillTimer->setInterval(scaled(kDesignedInterval));
    // A registration code wins over ship name and voyage; a voyage alone selects nothing.
    if (!m_regCode.isEmpty())
        m_searchType = ByRegCode;
    else if (!m_shipName.isEmpty())
        m_searchType = ByShipName;

    if (m_searchType == ByRegCode) {
        steps().setSteps({
            {.name = QStringLiteral("fill the registration code"),
             .wait = Wait::keep().orWhenReady(js::loadedWith(page::regCode)),
             .script = [this] { return js::setValue(page::regCode, m_regCode); }},
            // A query that loads a new page is never sent again from it.
            {.name = automation::kQueryStep, .script = [] { return js::call(page::query); }, .once = true},
            {.name = QStringLiteral("stop"), .last = true},
        });
    } else if (m_searchType == ByShipName) {
        steps().setSteps({
            {.name = QStringLiteral("search by ship name"),
             .wait = Wait::keep().orWhenReady(js::loadedWith(page::byShipName)),
             .script = [] { return js::check(page::byShipName); }},
            {.name = QStringLiteral("fill the ship name"),
             .wait = Wait::fixed(1),
             .script = [this] { return js::setValue(page::shipName, m_shipName); }},
            {.name = QStringLiteral("fill the voyage"), .script = [this] { return js::setValue(page::voyage, m_voyage); }},
            {.name = automation::kQueryStep, .script = [] { return js::call(page::query); }, .last = true, .once = true},
        });
    }
}

void VesselRegistrationDialog::navigationCompleted(bool success)
{
    if (!success) {
        showMessage(automation::MessageIcon::Warning, navigationFailure(QStringLiteral("網頁載入失敗，請重試")));
        done(2);
        return;
    }
    // Every navigation of the page; enabling the running timer changes nothing.
    m_fillTimer->setEnabled(true);
    steps().navigated();
}

void VesselRegistrationDialog::onFillTick() { steps().tick(); }

// ---- Harvest -------------------------------------------------------------------------------

PageItem VesselRegistrationDialog::shownCell(const PageItem &item) const
{
    PageItem shown = item;
    if (m_searchType == ByShipName)
        shown.id.prepend(page::shipNamePrefix);
    return shown;
}

void VesselRegistrationDialog::getData()
{
    if (isClosed())
        return;
    // A press while the check or the harvest still has reads out is ignored: a second transport
    // answer could otherwise arrive among the result values.
    if (scripts().outstanding(automation::ScriptPurpose::Read) > 0)
        return;
    // Leaves the counter and the timer alone; filling steps still out only move the counter.
    scripts().runRead(js::innerText(shownCell(page::transType)), TransportRead);
}

void VesselRegistrationDialog::scriptCompleted(const automation::Completion &completion)
{
    if (completion.isRead(TransportRead))
        checkTransport(automation::text::unquote(completion.json));
    else if (completion.isRead(ResultRead))
        takeResult(completion);
}

void VesselRegistrationDialog::checkTransport(const QString &transType)
{
    if (transType != QStringLiteral("海") && transType != QStringLiteral("空")) {
        // No result on the page (or not the one expected): the user finishes the query and retries.
        m_fillTimer->setEnabled(false);
        showMessage(automation::MessageIcon::Error, QStringLiteral("無預期結果，請重試"));
        return;
    }
    m_results.clear();
    for (const PageItem &cell : resultCells())
        scripts().runRead(js::innerText(shownCell(cell)), ResultRead);
}

void VesselRegistrationDialog::takeResult(const automation::Completion &completion)
{
    // A cell the page does not have is never a value (its text would be "null" less its ends).
    m_results.append(completion.isNull() ? std::nullopt : std::optional<QString>(automation::text::unquote(completion.json)));
    if (m_results.size() != resultCells().size())
        return;
    QList<PageItem> missing;
    for (int i = 0; i < m_results.size(); ++i) {
        if (!m_results.at(i))
            missing << shownCell(resultCells().at(i));
    }
    if (!missing.isEmpty()) {
        // Nothing is written; "取得資料(G)" may be pressed again, its reads are all back.
        m_results.clear();
        showMessage(automation::MessageIcon::Error,
                    automation::missingValuesMessage(missing)
                        + QStringLiteral("請確認查詢結果完整顯示後再按「取得資料(G)」，或按「關 閉(X)」離開。"));
        return;
    }
    const auto r = [this](int i) { return *m_results.at(i); };
    const QString vesselNo = r(0), vesselName = r(1), exVoyageNo = r(2), voyageNo = r(3), callSign = r(4),
                  stockCode = r(5), imoNo = r(6);
    // The code the page shows, which may differ from the one asked for.
    m_regCode = r(7);
    closeWith(6, {{QStringLiteral("RegCode"), m_regCode},
                  {QStringLiteral("VesselNo"), vesselNo},
                  {QStringLiteral("VesselName"), vesselName},
                  {QStringLiteral("VoyageNo"), voyageNo},
                  {QStringLiteral("ExVoyageNo"), exVoyageNo},
                  {QStringLiteral("VCode"), callSign},
                  {QStringLiteral("IMONo"), imoNo},
                  {QStringLiteral("StockCode"), stockCode},
                  {QStringLiteral("IMONoCBox"), m_imoNoCBox->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")},
                  {QStringLiteral("ModalResult"), QStringLiteral("6")}});
}

} // namespace dialogs
