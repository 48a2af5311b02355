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

// The result cells, in the order read.
const QList<automation::PageValue> &resultCells()
{
    static const QList<automation::PageValue> cells{
        {page::shipCo, QStringLiteral("VesselNo")},        {page::resultShipName, QStringLiteral("VesselName")},
        {page::voyageNo, QStringLiteral("ExVoyageNo")},    {page::voyageFlightNo, QStringLiteral("VoyageNo")},
        {page::callSign, QStringLiteral("VCode")},         {page::wharf, QStringLiteral("StockCode")},
        {page::imoNo, QStringLiteral("IMONo")},            {page::resultRegCode, QStringLiteral("RegCode")},
    };
    return cells;
}

// The order of the written pair list; IMONoCBox and ModalResult follow.
const QStringList kWriteOrder{QStringLiteral("RegCode"),    QStringLiteral("VesselNo"), QStringLiteral("VesselName"),
                              QStringLiteral("VoyageNo"),   QStringLiteral("ExVoyageNo"), QStringLiteral("VCode"),
                              QStringLiteral("IMONo"),      QStringLiteral("StockCode")};

// By registration code: the result cells then carry their plain ids.
exchange::PairList sampleParameters(const QString &value, QString *error)
{
    if (value.trimmed().isEmpty() || value.contains(QLatin1Char(','))) {
        *error = QStringLiteral("a vessel registration code, e.g. KHH2401");
        return {};
    }
    return {{QStringLiteral("RegCode"), value.trimmed()}, {QStringLiteral("ShipNo"), QString()},
            {QStringLiteral("ShipName"), QString()},      {QStringLiteral("IMONoCBox"), QStringLiteral("N")}};
}

} // namespace

Lookup VesselRegistrationDialog::lookup()
{
    return {.name = QStringLiteral("vessel"),
            .section = QStringLiteral("TovrinVesReg"),
            .create = &makeDialog<VesselRegistrationDialog>,
            .pages = &pages,
            .carriesModalResult = true,
            .sample = {.form = QStringLiteral("a vessel registration code"), .parameters = &sampleParameters}};
}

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
    : LookupDialog(browser, context, lookup(),
                   {.objectName = QStringLiteral("DXGetVesselRegisterFrm"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .stepTimer = QStringLiteral("TimerInput"),
                    .stepInterval = kDesignedInterval,
                    .leaveButton = QStringLiteral("關 閉(X)"),
                    .frame = {.caption = QStringLiteral("船隻掛號資料查詢(關稅總局-海運通關資料庫查詢)"),
                              .clientSize = QSize(780, 529),
                              .bottomName = QStringLiteral("CommandPanel"),
                              .bottomHeight = 36}},
                   parent),
      m_imoNoBox(new QCheckBox(QStringLiteral("取得船(機)代碼")))
{
    // The form's border width.
    layout()->setContentsMargins(2, 2, 2, 2);
    m_imoNoBox->setObjectName(QStringLiteral("IMONoCBox"));
    addBottomWidget(Side::Left, m_imoNoBox);
    QPushButton *getDataBtn =
        addButton(Side::Right, QStringLiteral("GetDataBtn"), QStringLiteral("取得資料(G)"), QSize(112, 25));
    QPushButton *closeBtn = addButton(Side::Right, QStringLiteral("CloseBtn"), QStringLiteral("關 閉(X)"), QSize(80, 25));

    connectGuarded(getDataBtn, &QPushButton::clicked, &VesselRegistrationDialog::getData);
    connectGuarded(closeBtn, &QPushButton::clicked, &VesselRegistrationDialog::cancel);
    onAltKey(QLatin1Char('G'), &VesselRegistrationDialog::getData);
    onAltKey(QLatin1Char('X'), &VesselRegistrationDialog::cancel);
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void VesselRegistrationDialog::setUp()
{
    bool imoNo = false;
    readParams({exchange::bind(QStringLiteral("RegCode"), &m_regCode), exchange::bind(QStringLiteral("ShipNo"), &m_voyage),
                exchange::bind(QStringLiteral("ShipName"), &m_shipName),
                exchange::bindFlag(QStringLiteral("IMONoCBox"), &imoNo, QStringLiteral("Y"))});
    m_imoNoBox->setChecked(imoNo);
    sizeWindow();
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(pages().constFirst());
}

// The step tables, one interval apart; with no search type the user queries by hand. A tick
// before the previous step's completion repeats that step.
void VesselRegistrationDialog::firstShown()
{
    steps().timer().setInterval(scaled(kDesignedInterval));
    // A registration code wins over ship name and voyage; a voyage alone selects nothing.
    if (!m_regCode.isEmpty())
        m_searchType = ByRegCode;
    else if (!m_shipName.isEmpty())
        m_searchType = ByShipName;

    // "取得資料(G)" is the user's, once the page shows the registration.
    const auto getData = [this](const Answer &) {
        awaitPerson(QStringLiteral("press 取得資料(G) once the registration is shown"));
    };
    if (m_searchType == ByRegCode) {
        setFocusFields({page::regCode});
        steps().setSteps({
            {.name = QStringLiteral("fill the registration code"),
             .wait = Wait::keep().orWhenReady(js::loadedWith(page::regCode)),
             .script = [this] { return js::setValue(page::regCode, m_regCode); }},
            // A query that loads a new page is never sent again from it.
            {.name = automation::kQueryStep, .script = [] { return js::call(page::query); }, .answered = getData, .once = true},
            {.name = QStringLiteral("stop"), .last = true},
        });
    } else if (m_searchType == ByShipName) {
        setFocusFields({page::shipName, page::regCode});
        steps().setSteps({
            {.name = QStringLiteral("search by ship name"),
             .wait = Wait::keep().orWhenReady(js::loadedWith(page::byShipName)),
             .script = [] { return js::check(page::byShipName); }},
            {.name = QStringLiteral("fill the ship name"),
             .wait = Wait::fixed(1),
             .script = [this] { return js::setValue(page::shipName, m_shipName); }},
            {.name = QStringLiteral("fill the voyage"), .script = [this] { return js::setValue(page::voyage, m_voyage); }},
            {.name = automation::kQueryStep,
             .script = [] { return js::call(page::query); },
             .answered = getData,
             .last = true,
             .once = true},
        });
    } else {
        setFocusFields({page::regCode});
    }
}

void VesselRegistrationDialog::firstActivated()
{
    // Nothing to search by: the user fills in the page's form.
    if (m_searchType == NoSearch)
        awaitPerson(QStringLiteral("fill in and query the page (neither RegCode nor ShipName given), then press 取得資料(G)"));
}

void VesselRegistrationDialog::navigationCompleted(bool success)
{
    if (!success) {
        showFailedNavigation();
        done(2);
        return;
    }
    // Every navigation of the page; enabling the running timer changes nothing.
    steps().timer().setEnabled(true);
    steps().navigated();
}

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
    // A press while the check or the cells of an earlier one are still out is ignored. The
    // counter and the timer stay as they are; filling steps still out only move the counter.
    if (isClosed() || m_press.isPending())
        return;
    m_press = page().read(page::transType.id, js::innerText(shownCell(page::transType)),
                          [this](const Answer &transType) { checkTransport(transType); });
}

void VesselRegistrationDialog::checkTransport(const Answer &transType)
{
    // A page that went while it was read showed no result in time, as one without a result.
    if (transType.isGone() || (transType.text() != QStringLiteral("海") && transType.text() != QStringLiteral("空"))) {
        // No result on the page (or not the one expected): the user finishes the query and retries.
        steps().timer().setEnabled(false);
        showFailure(QStringLiteral("無預期結果"), QStringLiteral("請重試"));
        return;
    }
    Reads reads;
    for (const automation::PageValue &cell : resultCells())
        reads.append({cell.key, js::innerText(shownCell(cell.item))});
    m_press = page().readAll(reads, [this](const Answers &values) { takeResults(values); });
}

void VesselRegistrationDialog::takeResults(const Answers &values)
{
    if (values.anyGone()) {
        // The page went while its cells were read; "取得資料(G)" may be pressed again.
        showFailure(QStringLiteral("無預期結果"), QStringLiteral("請重試"));
        return;
    }
    // A cell the page does not have is never a value (its text would be "null" less its ends).
    QList<PageItem> missing;
    for (const automation::PageValue &cell : resultCells()) {
        if (values[cell.key].isNull())
            missing << shownCell(cell.item);
    }
    if (!missing.isEmpty()) {
        // Nothing is written; "取得資料(G)" may be pressed again.
        showFailure(automation::missingValuesMessage(missing),
                    QStringLiteral("請確認查詢結果完整顯示後再按「取得資料(G)」，或按「關 閉(X)」離開。"));
        return;
    }
    // RegCode is the code the page shows, which may differ from the one asked for.
    exchange::PairList pairs;
    for (const QString &key : kWriteOrder)
        pairs.append({key, values[key].text()});
    pairs.append({QStringLiteral("IMONoCBox"), m_imoNoBox->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")});
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("6")});
    closeWith(6, pairs);
}

} // namespace dialogs
