#include "dialogs/VesselRegistrationDialog.h"

#include "automation/Browser.h"
#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>

#include <iterator>

namespace dialogs {

namespace js = automation::scripts;

namespace {

// The result cells, read in this order; after a ship-name search their ids carry the prefix "p".
const char *const kResultIds[] = {"shipCoCd", "shipName", "voyageNo", "voyageFlightNo",
                                  "vslSign",  "wharfCd",  "imoNo",    "vslRegNo"};
constexpr int kResultCount = int(std::size(kResultIds));

} // namespace

VesselRegistrationDialog::VesselRegistrationDialog(automation::Browser *browser, const LookupContext &context,
                                                   QWidget *parent)
    : LookupDialog(browser, context,
                   {QStringLiteral("DXGetVesselRegisterFrm"), QStringLiteral("TovrinVesReg"), QStringLiteral("EdgeBrowser"),
                    {QStringLiteral("船隻掛號資料查詢(關稅總局-海運通關資料庫查詢)"), QString(), QSize(780, 529), false, 0,
                     QStringLiteral("CommandPanel"), 36, false}},
                   parent),
      m_timerInput(addTimer(QStringLiteral("TimerInput"), kDesignedInterval)),
      m_imoNoCBox(new QCheckBox(QStringLiteral("取得船(機)代碼")))
{
    // The form's border width.
    layout()->setContentsMargins(2, 2, 2, 2);
    m_imoNoCBox->setObjectName(QStringLiteral("IMONoCBox"));
    addBottomWidget(Side::Left, m_imoNoCBox);
    QPushButton *getDataBtn =
        addButton(Side::Right, QStringLiteral("GetDataBtn"), QStringLiteral("取得資料(G)"), QSize(112, 25));
    QPushButton *closeBtn = addButton(Side::Right, QStringLiteral("CloseBtn"), QStringLiteral("關 閉(X)"), QSize(80, 25));

    connectGuarded(m_timerInput, &automation::StepTimer::timeout, &VesselRegistrationDialog::TimerInputTimer);
    connectGuarded(getDataBtn, &QPushButton::clicked, &VesselRegistrationDialog::GetDataBtnClick);
    connectGuarded(closeBtn, &QPushButton::clicked, &VesselRegistrationDialog::CloseBtnClick);
    onAltKey(QLatin1Char('G'), [this] {
        GetDataBtnClick();
        return true;
    });
    onAltKey(QLatin1Char('X'), [this] {
        CloseBtnClick();
        return true;
    });
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void VesselRegistrationDialog::formCreate()
{
    const QStringList values = readParams(QStringLiteral("RegCode|ShipNo|ShipName|IMONoCBox"));
    m_regCode = exchange::valueOf(values, QStringLiteral("RegCode"));
    m_shipNo = exchange::valueOf(values, QStringLiteral("ShipNo"));
    m_shipName = exchange::valueOf(values, QStringLiteral("ShipName"));
    m_imoNoCBox->setChecked(exchange::valueOf(values, QStringLiteral("IMONoCBox")) == QLatin1String("Y"));
    sizeWindow();
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(QStringLiteral("VesselRegister"));
}

void VesselRegistrationDialog::formShow()
{
    m_timerInput->setInterval(scaled(kDesignedInterval));
    // A registration code wins over ship name and voyage; a voyage alone selects nothing.
    if (!m_regCode.isEmpty())
        m_sType = ByRegCode;
    else if (!m_shipName.isEmpty())
        m_sType = ByShipName;
    m_prefix = m_sType == ByShipName ? QStringLiteral("p") : QString();
}

void VesselRegistrationDialog::navigationCompleted(bool success)
{
    if (!success) {
        showMessage(automation::MessageIcon::Warning, navigationFailure(QStringLiteral("網頁載入失敗，請重試")));
        done(2);
        return;
    }
    // Every navigation of the page; enabling the running timer changes nothing.
    m_timerInput->setEnabled(true);
    if (scripts().counter() == 0 && m_sType != NoSearch) {
        const QString firstField = m_sType == ByRegCode ? QStringLiteral("qvslRegNo") : QStringLiteral("inlineRadio2");
        tickWhenReady(m_timerInput, QStringLiteral("document.readyState==='complete'&&!!document.getElementById(%1)")
                                        .arg(js::jsString(firstField)));
    }
}

// ---- Filling: the step tables --------------------------------------------------------------
//
//   by code      0 fill qvslRegNo   1 doQuery();   2 stop                  (one interval apart)
//   by ship      0 tick inlineRadio2 (ticks every 1 ms from now on)   1 fill qshipName
//                2 fill qvoyageFlightNo with the voyage   3 stop, doQuery();
//   no search    nothing: the user queries by hand
//
// A tick before the previous step's completion repeats that step; only a step's own completion
// moves the counter, so none is skipped and none runs again after a later one.

void VesselRegistrationDialog::TimerInputTimer()
{
    const int counter = scripts().counter();
    if (m_sType == ByRegCode) {
        switch (counter) {
        case 0:
            scripts().runStep(js::setValueById(QStringLiteral("qvslRegNo"), m_regCode));
            break;
        case 1:
            scripts().runStep(QStringLiteral("doQuery();"));
            break;
        case 2:
            m_timerInput->setEnabled(false);
            break;
        default:
            break;
        }
    } else if (m_sType == ByShipName) {
        switch (counter) {
        case 0:
            m_timerInput->setInterval(1);
            scripts().runStep(js::checkById(QStringLiteral("inlineRadio2")));
            break;
        case 1:
            scripts().runStep(js::setValueById(QStringLiteral("qshipName"), m_shipName));
            break;
        case 2:
            scripts().runStep(js::setValueById(QStringLiteral("qvoyageFlightNo"), m_shipNo));
            break;
        case 3:
            m_timerInput->setEnabled(false);
            scripts().runStep(QStringLiteral("doQuery();"));
            break;
        default:
            break;
        }
    }
}

// ---- Harvest -------------------------------------------------------------------------------

void VesselRegistrationDialog::GetDataBtnClick()
{
    if (isClosed())
        return;
    // A press while the check or the harvest still has reads out is ignored: a second transport
    // answer could otherwise arrive among the result values.
    if (scripts().outstanding(automation::ScriptPurpose::Read) > 0)
        return;
    // Leaves the counter and the timer alone; filling steps still out only move the counter.
    scripts().runRead(js::innerTextById(m_prefix + QStringLiteral("transTypeCd")), TransportRead);
}

void VesselRegistrationDialog::scriptCompleted(const automation::Completion &completion)
{
    if (completion.isRead(TransportRead))
        checkTransport(automation::text::unquote(completion.json));
    else if (completion.isRead(ResultRead))
        takeResult(automation::text::unquote(completion.json));
}

void VesselRegistrationDialog::checkTransport(const QString &transType)
{
    if (transType != QStringLiteral("海") && transType != QStringLiteral("空")) {
        // No result on the page (or not the one expected): the user finishes the query and retries.
        m_timerInput->setEnabled(false);
        showMessage(automation::MessageIcon::Error, QStringLiteral("無預期結果，請重試"));
        return;
    }
    m_responseList.clear();
    for (const char *id : kResultIds)
        scripts().runRead(js::innerTextById(m_prefix + QLatin1String(id)), ResultRead);
}

void VesselRegistrationDialog::takeResult(const QString &value)
{
    m_responseList.append(value);
    if (m_responseList.size() != kResultCount)
        return;
    const QStringList &r = m_responseList;
    const QString vesselNo = r[0], vesselName = r[1], exVoyageNo = r[2], voyageNo = r[3], vCode = r[4],
                  stockCode = r[5], imoNo = r[6];
    // The code the page shows, which may differ from the one asked for.
    m_regCode = r[7];
    closeWith(6, {{QStringLiteral("RegCode"), m_regCode},
                  {QStringLiteral("VesselNo"), vesselNo},
                  {QStringLiteral("VesselName"), vesselName},
                  {QStringLiteral("VoyageNo"), voyageNo},
                  {QStringLiteral("ExVoyageNo"), exVoyageNo},
                  {QStringLiteral("VCode"), vCode},
                  {QStringLiteral("IMONo"), imoNo},
                  {QStringLiteral("StockCode"), stockCode},
                  {QStringLiteral("IMONoCBox"), m_imoNoCBox->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")},
                  {QStringLiteral("ModalResult"), QStringLiteral("6")}});
}

// ---- Ways out ------------------------------------------------------------------------------

void VesselRegistrationDialog::CloseBtnClick()
{
    if (!isClosed())
        closeWith(2, {{QStringLiteral("ModalResult"), QStringLiteral("2")}});
}

} // namespace dialogs
