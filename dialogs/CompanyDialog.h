#pragma once
// The domestic company lookup: fills the unified business number into the trade bureau's
// basic-data query page and leaves the query to the user. Once the result page has loaded it looks
// at what the page shows (the result table, or a list with the values in the basic-data pop-up,
// or the form again), opens the page's basic-data view for the number and reads every row of the
// values table until it shows the asked company and holds still; then "確 定" is offered, which
// reads the table once more and writes the names, addresses and contacts back, each from the row
// whose label is its own. What it cannot read it says: a note, or a box.

#include "automation/PageFacts.h"
#include "automation/Settling.h"
#include "dialogs/CompanyRules.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

#include <optional>

class QLabel;
class QPushButton;

namespace dialogs {

class CompanyDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kReadWait = 600; // from the basic-data call until the values may be taken, scaled
    // The values are read again this often until they show the asked company and hold still, ...
    static constexpr int kReadAgainMs = automation::Settling::kApartMs;
    // ... until this has passed since the first read, scaled.
    static constexpr int kReadAgainForMs = 10000;

    CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();
    // What the lookup relies on in the pages it drives.
    static QList<automation::PageFacts> pages();
    // The window's outer size on a screen of that size: the company window has its own bands.
    static QSize windowSizeFor(const QSize &screen);
    // The read of the values table (t1 where the page has it, else the basic-data pop-up's): every
    // row of every body, each cell's text, kind and span, as company::rowsOf takes them.
    static QString valuesRead();

private:
    void setUp() override;
    void firstShown() override;
    void navigationCompleted(bool success) override;
    QSize windowSize(const QSize &screen) const override { return windowSizeFor(screen); }

    void takeResultPage(const Answer &shown);
    void readValues();
    void readCells();
    void takeFirstLookNow();
    void takeFirstLook(const Answer &rows);
    void takeValues(const Answer &rows);
    // The read-again time is over and the table never showed the asked company's values.
    void endReading(company::Verdict verdict, const company::Reading &reading);
    // The values cannot be read: the site's own error where it shows one, else ours; nothing written.
    void readFailed();
    void failWith(const QString &siteError);
    void refuse(const QString &box);
    void confirm();
    void takeConfirmRead(const Answer &rows);
    // A line on the dialog about what the page shows; empty: none.
    void note(const QString &text);

    // The first of the two looks that must agree, taken that much before the designed read, so
    // that values already there are taken when the design takes them.
    automation::StepTimer *m_firstLookTimer;
    automation::StepTimer *m_readAgainTimer;
    QPushButton *m_okBtn;
    QLabel *m_pageNote;

    QString m_number; // the unified business number looked up
    // The result table showed no rows when the page was looked at: a reading without rows is that
    // page's answer, said in a note, not a failed read.
    bool m_emptyResultTable = false;
    // While the values are read: when the first read began, for how long they may still come, and
    // whether two reads apart agree.
    std::optional<qint64> m_readingSince;
    automation::Settling m_settling;
    bool m_confirming = false; // 確 定's read of the values is out
    exchange::PairList m_values; // the last complete reading, by key, in the order written
};

} // namespace dialogs
