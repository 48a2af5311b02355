#pragma once
// The domestic company lookup: fills the unified business number into the trade bureau's
// basic-data query page and leaves the query to the user. Once the result page has loaded it counts
// the rows of the result table, opens the page's basic-data view for the number, reads the second
// cell of every row and offers "確 定", which writes the names, addresses and contacts back.

#include "automation/PageFacts.h"
#include "dialogs/LookupDialog.h"

#include <QStringList>

class QPushButton;

namespace dialogs {

class CompanyDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kReadWait = 600; // before the cell reads, scaled
    // Values still empty after that wait are read again, no more often than this, ...
    static constexpr int kReadAgainMs = 100;
    // ... until this has passed since the first read, scaled.
    static constexpr int kReadAgainForMs = 10000;

    CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    // What the lookup relies on in the pages it drives.
    static QList<automation::PageFacts> pages();
    // The window's outer size on a screen of that size: the company window has its own bands.
    static QSize windowSizeFor(const QSize &screen);

private:
    enum Read { CellRead = 1, PageShownRead };

    void formCreate() override;
    void formShow() override;
    void navigationCompleted(bool success) override;
    void scriptCompleted(const automation::Completion &completion) override;
    QSize windowSize(const QSize &screen) const override { return windowSizeFor(screen); }

    void onReadTick();
    void readCells();
    void readAgain();
    void readTimeUp();
    void stopReading();
    void takeRowCount(const automation::Completion &completion);
    void takePageShown(const automation::Completion &completion);
    void takeCell(const automation::Completion &completion);
    void readFailed();
    void confirm();

    automation::StepTimer *m_readTimer;
    automation::StepTimer *m_readAgainTimer;
    automation::StepTimer *m_readDeadline; // ticking while empty values may still be read again
    QPushButton *m_okBtn;

    QString m_number;        // the unified business number looked up
    bool m_counting = false; // the row count has been asked for: completions are looked at
    bool m_reading = false;  // the cell reads have begun
    bool m_readingAgain = false; // the first value was empty: the cells are read again
    int m_skipCells = 0;     // completions of cell reads that belong to a reading given up
    int m_rowCount = 0;      // rows of the result table
    QStringList m_cells;
};

} // namespace dialogs
