#pragma once
// The manifest lookup: opens the brokers' manifest query from the sea-freight database's entry
// page, fills the vessel registration and manifest numbers from section TovrinMFT and starts the
// query; on Save, once the page shows the asked manifest, it reads the manifest values and every
// container row, page by page, and writes them back with the save options the user chose.

#include "automation/PageFacts.h"
#include "automation/PagedHarvest.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"
#include "dialogs/ManifestNumberRules.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace dialogs {

class ManifestDialog : public LookupDialog {
    Q_OBJECT
public:
    // The first wait after the entry page has loaded; the delay factor does not stretch it.
    static constexpr int kDesignedInterval = 3800;
    // The wait after the link click, stretched by the delay factor.
    static constexpr int kQueryPageWait = 3300;
    // The pause after each page turn of the container grid, stretched by the delay factor.
    static constexpr int kPageTurnPause = 450;
    // Rows a page of the container grid, where its pager shows no range.
    static constexpr int kRowsPerPage = 10;
    // More containers than any manifest holds: a count above it is a misread pager.
    static constexpr int kMaxContainers = 10000;

    ManifestDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();
    // What the lookup relies on in the pages it drives.
    static QList<automation::PageFacts> pages();

private:
    // Where Save stands: not pressed yet, saving (the values, then the container rows are read;
    // every read ends, with its value or as gone, so saving ends in the handler of the last),
    // failed (Save may be pressed again) or written. While Save reads, no filling step runs; a
    // Save that wrote nothing lets the filling go on where it stood.
    enum class Harvest { None, Saving, Failed, Written };

    void setUp() override;
    void closing() override;
    void contentLoading() override;
    void navigationCompleted(bool success) override;
    void webMessage(const QString &text) override;

    void save();
    // "關 閉": 1, nothing written; the title bar's close box: 2. During a Save, each asks first.
    void leave() override;
    void reject() override;
    // Whether the dialog may close now: no Save is under way, or the user gives it up.
    bool mayClose();

    // Reads what the page's form holds as its query runs: the numbers a Save must then find
    // where the caller gave none.
    void recordQuery();
    void takeValues(const Answer &look);
    void takePager(const Answer &pager);
    void takeRows(const automation::PagedHarvest::Rows &rows);
    void writeResults(const QStringList &rows);
    void harvestFailed(const QString &text);
    void resumeFilling();

    // Controls
    QPushButton *m_saveBtn = nullptr;
    QRadioButton *m_keepAllButton = nullptr;  // every air waybill number as it stands
    QRadioButton *m_skipXxxxButton = nullptr; // not those ending in XXXX
    QRadioButton *m_dropXxxxButton = nullptr; // those ending in XXXX without it
    QCheckBox *m_getContainerBox = nullptr;
    QCheckBox *m_advanceSaveBox = nullptr;

    // Parameters
    QString m_regCode;
    QString m_manifest;
    int m_saveMode = 0;
    // Save waits for the user's own click on the page's query control.
    bool m_waitForPageQuery = false;
    // The form as the page's last query ran with it; a read of it the page took with it when it
    // went (a query that loads a new page) is made again once the new page has loaded.
    std::optional<manifest::Numbers> m_queried;
    bool m_recordOnLoad = false;
    int m_loads = 0; // navigations completed

    // Harvest
    Harvest m_harvest = Harvest::None;
    bool m_fillingHeld = false; // Save stopped the step timer; it runs again if Save writes nothing
    QString m_advanceSave;
    QString m_saveBtnValue;
    QString m_getContainer;
    QHash<QString, QString> m_values; // the page's values by the key they are written under
};

} // namespace dialogs
