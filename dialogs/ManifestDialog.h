#pragma once
// The manifest lookup: opens the brokers' manifest query from the sea-freight database's entry
// page, fills the vessel registration and manifest numbers from section TovrinMFT and starts the
// query; on Save it reads the manifest values and every container row, page by page, and writes
// them back with the save options the user chose.

#include "automation/PageFacts.h"
#include "automation/PagedHarvest.h"
#include "dialogs/LookupDialog.h"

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

    // What the lookup relies on in the pages it drives.
    static QList<automation::PageFacts> pages();

private:
    // Read kinds: the thirteen harvest reads are their own index (0 to 12); the pager is the last.
    enum Read { PagerRead = 12, HarvestReads = 13, RowRead = 100 };
    enum class Harvest { None, Values, Rows, Failed, Written };

    void formCreate() override;
    void formClose() override;
    void contentLoading() override;
    void navigationCompleted(bool success) override;
    void scriptCompleted(const automation::Completion &completion) override;
    void webMessage(const QString &text) override;

    void onFillTick();
    void save();
    void leave();

    void takeValue(const automation::Completion &completion);
    void takePager(const QString &json);
    void readContainers();
    void takeRow(const automation::Completion &completion);
    void writeResults();
    void harvestFailed(const QString &text);

    // Controls
    automation::StepTimer *m_fillTimer;
    QPushButton *m_saveBtn = nullptr;
    QRadioButton *m_save1RBtn = nullptr;
    QRadioButton *m_save2RBtn = nullptr;
    QRadioButton *m_save3RBtn = nullptr;
    QCheckBox *m_getContainerCBox = nullptr;
    QCheckBox *m_advanceSaveCBox = nullptr;

    // Parameters, later the numbers the result page shows
    QString m_regCode;
    QString m_manifest;
    int m_saveMode = 0;
    // Save waits for the user's own click on the page's query control.
    bool m_waitForPageQuery = false;
    // Save has been pressed: the filling is over for good.
    bool m_saved = false;

    // Harvest
    Harvest m_harvest = Harvest::None;
    QString m_advanceSave;
    QString m_saveBtnValue;
    QString m_getContainer;
    QList<std::optional<QString>> m_values; // the thirteen reads' texts by read index; none for nothing found
    int m_containerCount = 0;
    int m_rowsPerPage = kRowsPerPage;
    automation::PagedHarvest m_rows;
};

} // namespace dialogs
