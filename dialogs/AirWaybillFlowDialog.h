#pragma once
// The air waybill clearance flow lookup: fills the master and house air waybill numbers into the
// single-window GB319 page, starts its query and lets the user read the flow. Writes nothing back.

#include "automation/PageFacts.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

namespace dialogs {

class AirWaybillFlowDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kDesignedInterval = 3800;

    AirWaybillFlowDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();
    // What the lookup relies on in the page it drives.
    static QList<automation::PageFacts> pages();

private:
    void setUp() override;
    void firstShown() override;
    void navigationCompleted(bool success) override;
    // Writes nothing: the flow was only shown.
    void leave() override;

    QString m_mawb;
    QString m_hawb;
};

} // namespace dialogs
