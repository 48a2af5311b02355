#pragma once
// The vessel registration lookup: queries a vessel call on the sea-freight clearance database's
// registration page, by registration code or by ship name and voyage, and on "取得資料(G)" checks
// the page's transport type, reads the eight result cells and writes them back with 6.

#include "automation/PageFacts.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

#include <QStringList>

class QCheckBox;

namespace dialogs {

class VesselRegistrationDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kDesignedInterval = 3900;
    // How the call is looked up; decided when the dialog is first shown.
    enum SearchType { NoSearch = 0, ByRegCode = 1, ByShipName = 2 };

    VesselRegistrationDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();
    // What the lookup relies on in the page it drives.
    static QList<automation::PageFacts> pages();

private:
    void setUp() override;
    void firstShown() override;
    void firstActivated() override;
    void navigationCompleted(bool success) override;

    void getData();
    void checkTransport(const Answer &transType);
    void takeResults(const Answers &values);
    // A result element of the search made: after a ship-name search its id carries "p".
    automation::PageItem shownCell(const automation::PageItem &item) const;

    QCheckBox *m_imoNoBox;

    SearchType m_searchType = NoSearch;
    QString m_regCode;
    QString m_voyage;
    QString m_shipName;
    Request m_press; // what "取得資料(G)" reads: its check, then its cells
};

} // namespace dialogs
