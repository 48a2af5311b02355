#pragma once
// The vessel registration lookup: queries a vessel call on the sea-freight clearance database's
// registration page, by registration code or by ship name and voyage, and on "取得資料(G)" checks
// the page's transport type, reads the eight result cells and writes them back with 6.

#include "automation/PageFacts.h"
#include "dialogs/LookupDialog.h"

#include <QStringList>

#include <optional>

class QCheckBox;

namespace dialogs {

class VesselRegistrationDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kDesignedInterval = 3900;
    // How the call is looked up; decided when the dialog is first shown.
    enum SearchType { NoSearch = 0, ByRegCode = 1, ByShipName = 2 };

    VesselRegistrationDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    // What the lookup relies on in the page it drives.
    static QList<automation::PageFacts> pages();

private:
    enum Read { TransportRead = 1, ResultRead };

    void formCreate() override;
    void formShow() override;
    void navigationCompleted(bool success) override;
    void scriptCompleted(const automation::Completion &completion) override;

    void onFillTick();
    void getData();
    void checkTransport(const QString &transType);
    void takeResult(const automation::Completion &completion);
    // A result element of the search made: after a ship-name search its id carries "p".
    automation::PageItem shownCell(const automation::PageItem &item) const;

    automation::StepTimer *m_fillTimer;
    QCheckBox *m_imoNoCBox;

    SearchType m_searchType = NoSearch;
    QString m_regCode;
    QString m_voyage;
    QString m_shipName;
    QList<std::optional<QString>> m_results; // result values in the order of the reads; none: not on the page
};

} // namespace dialogs
