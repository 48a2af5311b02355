#pragma once
// The domestic company lookup: fills the unified business number into the trade bureau's
// basic-data query page and leaves the query to the user. Once the result page has loaded it counts
// the rows of the values table (the result table, or where the page lists its result, the table of
// its basic-data pop-up), opens the page's basic-data view for the number, reads every row's label
// with its value and offers "確 定", which writes the names, addresses and contacts back, each
// from the row whose label is its own.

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

    // One row of the values table: its label and its value's answer (JSON text as delivered).
    struct Row {
        QString label;
        Answer value;
    };
    // The rows of a values read ([[label, value], ...]); nothing when the answer is not that.
    static std::optional<QList<Row>> rowsOf(const QString &json);
    // The written keys, in the order written, each from the row whose label is its own; a key
    // whose label is in no row from its designed position when no other row's label stands there,
    // empty beyond the table's end. problem names the keys that could not be placed (no row of
    // their own and a known row at their position, or more than one row of their own), with the
    // labels found, and is empty when every key was.
    struct Reading {
        exchange::PairList values;
        QString problem;
    };
    static Reading readByLabel(const QList<Row> &rows);

private:
    void setUp() override;
    void firstShown() override;
    void navigationCompleted(bool success) override;
    QSize windowSize(const QSize &screen) const override { return windowSizeFor(screen); }

    void takeRowCount(const Answer &count);
    void takeCount(int rows);
    void takePageShown(const Answer &shown);
    void readValues();
    void readCells();
    void takeRows(const Answer &rows);
    // The values cannot be read: the site's own error where it shows one, else ours; nothing written.
    void readFailed();
    void failWith(const QString &siteError);
    void confirm();

    automation::StepTimer *m_readAgainTimer;
    QPushButton *m_okBtn;
    QLabel *m_pageNote;

    QString m_number; // the unified business number looked up
    int m_rowCount = 0; // rows of the values table
    // While the values are read: when the first reading began, for how long they may still come.
    std::optional<qint64> m_readingSince;
    exchange::PairList m_values; // the last complete reading, by key, in the order written
};

} // namespace dialogs
