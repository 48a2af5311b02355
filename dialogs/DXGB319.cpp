#include "dialogs/DXGB319.h"

#include "automation/AltKeys.h"
#include "automation/Browser.h"
#include "automation/DialogFrame.h"
#include "automation/Messages.h"
#include "automation/Scripts.h"
#include "automation/Sizing.h"
#include "automation/StepTimer.h"
#include "exchange/IniTools.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace dialogs {

namespace {
const QSize kDesignedClientSize(764, 529);
} // namespace

TReadDXGB319Frm::TReadDXGB319Frm(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : QDialog(parent), m_browser(browser), m_context(context), m_steps(*browser)
{
    setObjectName(QStringLiteral("ReadDXGB319Frm"));
    m_browser->setParent(this);
    m_browser->setObjectName(QStringLiteral("EdgeBrowser"));

    const automation::DialogFrame frame = automation::buildDialogFrame(
        this, QStringLiteral("報單通關流程查詢(單一窗口)"), QStringLiteral("報單通關流程查詢"), m_browser->view(),
        kDesignedClientSize);
    m_exitBtn = automation::makeButton(frame.bottomPanel, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), 99);
    frame.bottomRight->addWidget(m_exitBtn);

    m_timerInput = new automation::StepTimer(kDesignedInterval, this);
    m_timerInput->setObjectName(QStringLiteral("TimerInput"));

    connect(m_browser, &automation::Browser::navigationCompleted, this,
            [this](bool success) { automation::guarded([&] { EdgeBrowserNavigationCompleted(success); }); });
    connect(m_browser, &automation::Browser::scriptCompleted, this,
            [this](const QString &json) { automation::guarded([&] { EdgeBrowserExecuteScript(json); }); });
    connect(m_timerInput, &automation::StepTimer::timeout, this,
            [this] { automation::guarded([this] { TimerInputTimer(); }); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { automation::guarded([this] { ExitBtnClick(); }); });

    m_altKeys = new automation::AltKeys(this);
    m_altKeys->on(QLatin1Char('X'), [this] {
        automation::guarded([this] { ExitBtnClick(); });
        return true;
    });

    automation::guarded([this] { FormCreate(); });
}

TReadDXGB319Frm::~TReadDXGB319Frm()
{
    // The browser may still report while it is torn down; nothing of ours may hear it.
    m_browser->disconnect(this);
}

void TReadDXGB319Frm::FormCreate()
{
    automation::applyWindowSize(this, automation::commonWindowSize(automation::screenSize(this), kDesignedClientSize));

    const QStringList values = m_context.exchange.readValues(QStringLiteral("TovrinGB319"), QStringLiteral("MAWBNo|HAWBNo"));
    FMAWB = exchange::valueOf(values, QStringLiteral("MAWBNo"));
    FHAWB = exchange::valueOf(values, QStringLiteral("HAWBNo"));

    // The browser is not ready yet; the navigation starts once it is.
    m_browser->navigate(m_context.settings.page(QStringLiteral("GB319")));
}

void TReadDXGB319Frm::FormShow()
{
    m_timerInput->setInterval(automation::scaledInterval(kDesignedInterval, m_context.delayFactor));
}

void TReadDXGB319Frm::EdgeBrowserNavigationCompleted(bool /*success*/)
{
    // Every navigation, failed or not; enabling the running timer changes nothing.
    m_timerInput->setEnabled(true);
}

void TReadDXGB319Frm::TimerInputTimer()
{
    // A tick before the previous step's completion repeats that step; setting a field twice is harmless.
    switch (m_steps.value()) {
    case 0:
        m_timerInput->setInterval(kFillingInterval);
        m_steps.runStep(automation::scripts::setValueById(QStringLiteral("mawb"), FMAWB));
        break;
    case 1:
        m_steps.runStep(automation::scripts::setValueById(QStringLiteral("hawb"), FHAWB));
        break;
    case 2:
        m_steps.runStep(QStringLiteral("doQuery();"));
        break;
    default:
        break;
    }
}

void TReadDXGB319Frm::EdgeBrowserExecuteScript(const QString & /*json*/)
{
    // Every completion counts; a repeated step never carries the counter past the next one.
    m_steps.advanceOnCompletion();
}

void TReadDXGB319Frm::ExitBtnClick() { done(2); }

void TReadDXGB319Frm::reject() { done(2); }

void TReadDXGB319Frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    automation::centreOnScreen(this);
    automation::guarded([this] { FormShow(); });
}

void TReadDXGB319Frm::keyPressEvent(QKeyEvent *event)
{
    // Escape is no way out of this dialog: only the exit button, Alt+X and the close box end it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dialogs
