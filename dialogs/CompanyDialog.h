#pragma once
// The domestic company lookup: fills the unified business number into the trade bureau's
// basic-data query page and leaves the query to the user. Once the result page has loaded it counts
// the rows of the result table, opens the page's basic-data view for the number, reads the second
// cell of every row and offers "確 定", which writes the names, addresses and contacts back.

#include "automation/PageFacts.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

#include <optional>

class QLabel;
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

    static Lookup lookup();
    // What the lookup relies on in the pages it drives.
    static QList<automation::PageFacts> pages();
    // The window's outer size on a screen of that size: the company window has its own bands.
    static QSize windowSizeFor(const QSize &screen);

private:
    void setUp() override;
    void firstShown() override;
    void navigationCompleted(bool success) override;
    QSize windowSize(const QSize &screen) const override { return windowSizeFor(screen); }

    void takeRowCount(const Answer &count);
    void takePageShown(const Answer &shown);
    void readValues();
    void readCells();
    void takeCells(const QList<Answer> &cells);
    void readFailed();
    void confirm();

    automation::StepTimer *m_readAgainTimer;
    QPushButton *m_okBtn;
    QLabel *m_pageNote;

    QString m_number; // the unified business number looked up
    int m_rowCount = 0; // rows of the result table
    // While the values are read: when the first reading began, for how long they may still come.
    std::optional<qint64> m_readingSince;
    exchange::PairList m_values; // the last complete reading, by key, in the order written
};

} // namespace dialogs
