#include "dialogs/VesselRegistrationDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"
#include "dialogs/OneLook.h"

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

// The transport type's name in the look at the result.
const QString kTransport = page::transType.id;

// The query form as the user left it, for a query made by hand.
const QString kByShipName = QStringLiteral("byShip");
const look::Named kForm{{kByShipName, page::byShipName},
                        {QStringLiteral("code"), page::regCode},
                        {QStringLiteral("ship"), page::shipName},
                        {QStringLiteral("voyage"), page::voyage}};

const QString kLeaveHint = QStringLiteral("請確認查詢結果完整顯示後再按「取得資料(G)」，或按「關 閉(X)」離開。");

// A result element of a search: after one by ship name its id carries "p".
PageItem shownCell(const PageItem &item, bool byShipName)
{
    PageItem shown = item;
    if (byShipName)
        shown.id.prepend(page::shipNamePrefix);
    return shown;
}

// The transport type and the eight cells, read in one look: the page cannot show another call's
// panel between two of them.
look::Named resultLook(bool byShipName)
{
    look::Named cells{{kTransport, shownCell(page::transType, byShipName)}};
    for (const automation::PageValue &cell : resultCells())
        cells.append({cell.key, shownCell(cell.item, byShipName)});
    return cells;
}

// A text the page shows, as a person reads it (escapes decoded); empty where there is none.
QString shown(const Answer &answer) { return text::decodedString(answer.json).value_or(QString()); }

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
    if (const auto asked = vessel::askedByParameters(m_regCode, m_shipName, m_voyage))
        m_searchType = asked->by == vessel::AskedBy::RegCode ? ByRegCode : ByShipName;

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

void VesselRegistrationDialog::refuse(const QString &text, const QString &hint)
{
    // While the box waits for the user no answer of the page reaches the steps, so a tick would
    // only send its step again (every millisecond between the ship-name steps): the filling holds
    // still until the box is answered, then goes on where it stood.
    const bool filling = steps().timer().isEnabled();
    steps().timer().setEnabled(false);
    showFailure(text, hint);
    if (filling && !isClosed())
        steps().timer().setEnabled(true);
}

void VesselRegistrationDialog::getData()
{
    // A press while an earlier one still reads is ignored. The counter and the timer stay as they
    // are; filling steps still out only move the counter.
    if (isClosed() || m_press.isPending())
        return;
    if (m_searchType != NoSearch) {
        readResult(vessel::askedByParameters(m_regCode, m_shipName, m_voyage));
        return;
    }
    // A query made by hand asks for what its form holds.
    m_press = page().read(QStringLiteral("form"), look::script(kForm, look::Of::FieldValue), [this](const Answer &form) {
        const auto fields = look::answers(kForm, form);
        if (!fields) {
            readResult(std::nullopt);
            return;
        }
        readResult(vessel::askedByForm(
            {(*fields)[kByShipName].json == QLatin1String("true"),
             {shown((*fields)[QStringLiteral("code")]), shown((*fields)[QStringLiteral("ship")]),
              shown((*fields)[QStringLiteral("voyage")])}}));
    });
}

void VesselRegistrationDialog::readResult(const std::optional<vessel::Asked> &asked)
{
    const bool byShipName = asked ? asked->by == vessel::AskedBy::ShipName : m_searchType == ByShipName;
    m_press = page().read(QStringLiteral("result"), look::script(resultLook(byShipName), look::Of::Text),
                          [this, asked, byShipName](const Answer &result) { takeResult(asked, byShipName, result); });
}

void VesselRegistrationDialog::takeResult(const std::optional<vessel::Asked> &asked, bool byShipName, const Answer &result)
{
    const auto values = look::answers(resultLook(byShipName), result);
    // No result on the page (or not the one expected; a page that went while it was read showed
    // none in time): the user may press again once it shows. The filling goes on meanwhile.
    const QString transport = values ? (*values)[kTransport].text() : QString();
    if (transport != QStringLiteral("海") && transport != QStringLiteral("空")) {
        refuse(QStringLiteral("無預期結果"), QStringLiteral("請重試"));
        return;
    }
    // A cell the page does not have is never a value (its text would be "null" less its ends).
    QList<PageItem> missing;
    for (const automation::PageValue &cell : resultCells()) {
        if ((*values)[cell.key].isNull())
            missing << shownCell(cell.item, byShipName);
    }
    if (!missing.isEmpty()) {
        // Nothing is written; "取得資料(G)" may be pressed again.
        refuse(automation::missingValuesMessage(missing), kLeaveHint);
        return;
    }
    // The panel may still show an earlier query's call (the page opens with one): its values are
    // no answer to this one.
    const vessel::Call call{shown((*values)[QStringLiteral("RegCode")]), shown((*values)[QStringLiteral("VesselName")]),
                            shown((*values)[QStringLiteral("VoyageNo")])};
    if (!asked || !vessel::showsAskedCall(*asked, call)) {
        refuse(vessel::notShownMessage(asked, call), kLeaveHint);
        return;
    }
    // RegCode is the code as the page writes it.
    exchange::PairList pairs;
    for (const QString &key : kWriteOrder)
        pairs.append({key, (*values)[key].text()});
    pairs.append({QStringLiteral("IMONoCBox"), m_imoNoBox->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")});
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("6")});
    closeWith(6, pairs);
}

} // namespace dialogs
