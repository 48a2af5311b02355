#pragma once
// The clearance status lookup: fills one of the single-window status pages (GB301, GB307, GB309,
// GB321) from section TovrinStatus, reads the result grid page by page, works out the clearance
// method and the release date and writes them back. Run mode "Auto" runs unattended.

#include "automation/PagedHarvest.h"
#include "dialogs/ClearanceStatusRules.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

#include <QPushButton>

namespace dialogs {

class ClearanceStatusDialog : public LookupDialog {
    Q_OBJECT
public:
    ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();

private:
    void setUp() override;
    void firstShown() override;
    void firstActivated() override;
    void navigationCompleted(bool success) override;
    QString stillOpenBecause() const override;

    // The page's form did not come within the wait after its load: named, then the harvest ends
    // as one without rows.
    void formNeverCame();
    void startExtract();
    void onExtractTick();
    bool readPagerAgain();
    void takePager(const Answer &pager);
    // An unattended run found no pager at all: says which item is missing, then ends the harvest.
    void missingAfterQuery(const automation::PageItem &item);
    void readRows(int count, int rowsPerPage);
    void takeRows(const automation::PagedHarvest::Rows &rows);
    void endHarvest(const QStringList &rows);
    // The harvest has ended and only a person confirms: what it found is named, and an
    // unattended run ends as "離 開(X)" does.
    void confirmationLeftToPerson();
    void harvestFailed(const QString &reason);

    // The OK operation; the read-back button's answers 6 instead of 1.
    void confirm(bool readBack);
    void ok() { confirm(false); }
    void readBack() { confirm(true); }

    automation::StepTimer *m_extractTimer;
    QPushButton *m_seaBoxBtn = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_readBackBtn = nullptr;

    // Set-up
    status::Params m_params;
    QString m_gbNo;
    automation::PageItem m_form; // what says the page's form is there
    bool m_formMissing = false;

    // Harvest
    int m_pagerRetries = 0;
    bool m_harvested = false; // the button rule has run
    QStringList m_accessTime;
    QStringList m_accessStrs;
};

} // namespace dialogs
