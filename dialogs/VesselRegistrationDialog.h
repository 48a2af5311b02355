#pragma once
// The vessel registration lookup: queries a vessel call on the sea-freight clearance database's
// registration page, by registration code or by ship name and voyage, and on "取得資料(G)" reads
// the transport type and the eight result cells in one look; it writes them back with 6 only when
// the panel shows a sea or air call and that call is the one asked for.

#include "automation/PageFacts.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"
#include "dialogs/VesselCallRules.h"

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
    // The call asked for is known (or none is): reads the panel that shows its result.
    void readResult(const std::optional<vessel::Asked> &asked);
    void takeResult(const std::optional<vessel::Asked> &asked, bool byShipName, const Answer &result);
    // A press that writes nothing says why, and what the user can do; the filling goes on once the
    // box is answered.
    void refuse(const QString &text, const QString &hint);

    QCheckBox *m_imoNoBox;

    SearchType m_searchType = NoSearch;
    QString m_regCode;
    QString m_voyage;
    QString m_shipName;
    Request m_press; // what "取得資料(G)" reads: the form of a query made by hand, then the result
};

} // namespace dialogs
