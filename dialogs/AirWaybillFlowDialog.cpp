#include "dialogs/AirWaybillFlowDialog.h"

#include "automation/Browser.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QPushButton>

namespace dialogs {

namespace js = automation::scripts;

AirWaybillFlowDialog::AirWaybillFlowDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {QStringLiteral("ReadDXGB319Frm"), QStringLiteral("TovrinGB319"), QStringLiteral("EdgeBrowser"),
                    {QStringLiteral("報單通關流程查詢(單一窗口)"), QStringLiteral("報單通關流程查詢"), QSize(764, 529), true, 5}},
                   parent),
      m_timerInput(addTimer(QStringLiteral("TimerInput"), kDesignedInterval))
{
    QPushButton *exitBtn = addButton(Side::Right, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), QSize(99, 26));
    connectGuarded(exitBtn, &QPushButton::clicked, &AirWaybillFlowDialog::ExitBtnClick);
    connectGuarded(m_timerInput, &automation::StepTimer::timeout, &AirWaybillFlowDialog::TimerInputTimer);
    onAltKey(QLatin1Char('X'), [this] {
        ExitBtnClick();
        return true;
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

void AirWaybillFlowDialog::formShow() { m_timerInput->setInterval(scaled(kDesignedInterval)); }

void AirWaybillFlowDialog::navigationCompleted(bool /*success*/)
{
    // Every navigation, failed or not; enabling the running timer changes nothing.
    m_timerInput->setEnabled(true);
    tickWhenReady(m_timerInput, QStringLiteral("document.readyState==='complete'&&!!document.getElementById('mawb')"));
}

// The step table. A tick before the previous step's completion repeats that step; setting a field
// twice is harmless. The timer is never stopped: from step 3 on its ticks do nothing.
void AirWaybillFlowDialog::TimerInputTimer()
{
    switch (scripts().counter()) {
    case 0:
        m_timerInput->setInterval(1);
        scripts().runStep(js::setValueById(QStringLiteral("mawb"), m_mawb));
        break;
    case 1:
        scripts().runStep(js::setValueById(QStringLiteral("hawb"), m_hawb));
        break;
    case 2:
        scripts().runStep(QStringLiteral("doQuery();"));
        break;
    default:
        break;
    }
}

void AirWaybillFlowDialog::ExitBtnClick() { done(2); }

} // namespace dialogs
