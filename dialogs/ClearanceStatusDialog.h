#pragma once
// The clearance status lookup: fills one of the single-window status pages (GB301, GB307, GB309,
// GB321) from section TovrinStatus, reads the result grid page by page, works out the clearance
// method and the release date and writes them back. Run mode "Auto" runs unattended.

#include "automation/PagedHarvest.h"
#include "dialogs/ClearanceStatusRules.h"
#include "dialogs/LookupDialog.h"

#include <QPushButton>

namespace dialogs {

class ClearanceStatusDialog : public LookupDialog {
    Q_OBJECT
public:
    ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

private:
    enum Read { PagerRead = 1, RowRead };

    void formCreate() override;
    void formShow() override;
    void formActivate() override;
    void navigationCompleted(bool success) override;
    void scriptCompleted(const automation::Completion &completion) override;

    void TimerLoadTimer();
    void fillStep(bool tickRadio);
    void TimerExtractTimer();
    bool readPagerAgain();
    void takePager(const QString &json);
    void ContainerScript();
    void endHarvest();
    void harvestFailed();

    void OKBtnClick(QObject *sender);
    void okClicked() { OKBtnClick(m_okBtn); }
    void readBackClicked() { OKBtnClick(m_readBackBtn); }
    void ExitBtnClick();
    bool unattended() const { return m_params.EY95Str == QLatin1String("Auto"); }

    automation::StepTimer *m_timerLoad;
    automation::StepTimer *m_timerExtract;
    QPushButton *m_seaBoxBtn = nullptr;
    QPushButton *m_exitBtn = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_readBackBtn = nullptr;

    // Set-up
    status::Params m_params;
    QString m_gbNo;
    status::QueryList m_queryList;
    int m_startStep = 0;
    QString m_search;

    // Harvest
    automation::PagedHarvest m_harvest;
    bool m_harvested = false;
    int m_pagerRetries = 0;
    QStringList m_accessTime;
    QStringList m_accessStrs;
};

} // namespace dialogs
