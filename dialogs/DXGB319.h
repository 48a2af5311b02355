#pragma once
// The air waybill clearance flow dialog: fills the master and house air waybill numbers into the
// single-window GB319 page, starts its query and lets the user read the flow. Writes nothing back.

#include "automation/StepCounter.h"
#include "dialogs/LookupContext.h"

#include <QDialog>
#include <QString>

class QPushButton;

namespace automation {
class AltKeys;
class Browser;
class StepTimer;
} // namespace automation

namespace dialogs {

class TReadDXGB319Frm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignedInterval = 3800;
    static constexpr int kFillingInterval = 1;

    // Takes ownership of the browser.
    TReadDXGB319Frm(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);
    ~TReadDXGB319Frm() override;

    // Event handlers, public so that tests can drive them one by one.
    void FormCreate();
    void FormShow();
    void EdgeBrowserNavigationCompleted(bool success);
    void TimerInputTimer();
    void EdgeBrowserExecuteScript(const QString &json);
    void ExitBtnClick();

    automation::Browser *EdgeBrowser() const { return m_browser; }
    automation::StepTimer *TimerInput() const { return m_timerInput; }
    QPushButton *ExitBtn() const { return m_exitBtn; }
    automation::AltKeys *altKeys() const { return m_altKeys; }
    QString mawb() const { return FMAWB; }
    QString hawb() const { return FHAWB; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    // The title bar's close box: modal result 2, nothing written.
    void reject() override;

private:
    automation::Browser *m_browser;
    LookupContext m_context;
    automation::StepCounter m_steps;
    automation::StepTimer *m_timerInput = nullptr;
    automation::AltKeys *m_altKeys = nullptr;
    QPushButton *m_exitBtn = nullptr;
    bool m_shown = false;

    QString FMAWB;
    QString FHAWB;
};

} // namespace dialogs
