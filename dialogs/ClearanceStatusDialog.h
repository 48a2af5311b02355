#pragma once
// The clearance status lookup: fills one of the single-window status pages (GB301, GB307, GB309,
// GB321) from section TovrinStatus, reads the result grid page by page, works out the clearance
// method and the release date and writes them back. Run mode "Auto" runs unattended.

#include "automation/AnswerWatch.h"
#include "automation/PagedHarvest.h"
#include "dialogs/ClearanceStatusRules.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupDialog.h"

#include <QPushButton>

namespace dialogs {

class ClearanceStatusDialog : public LookupDialog {
    Q_OBJECT
public:
    ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    static Lookup lookup();

private:
    void setUp() override;
    void firstShown() override;
    void firstActivated() override;
    void navigationCompleted(bool success) override;

    // The page's form did not come within the wait after its load: named, then the harvest ends
    // as one without rows.
    void formNeverCame();
    // What the result area showed when the query was sent.
    void rememberWhatStood(const Answer &state);
    void startExtract();
    void onExtractTick();
    // A look at the result area; the watch decides whether it shows this query's answer.
    void look();
    void onLookTick();
    void lookAgain(int ms);
    bool looksLeft() const;
    void takeLook(const Answer &state);
    void takePager(const std::optional<QString> &pager);
    // The looks are over and the pager shows no count: rows without one fail; a page without either
    // is named (unattended) or a person is told.
    void noCount(const std::optional<QString> &pager);
    // A count that cannot be used is never "nothing found".
    void countFailed(const QString &reason);
    // The page stayed covered while its query ran, beyond the looks' time.
    void coveredTooLong();
    // An unattended run found no pager at all: says which item is missing, then ends the harvest
    // (as one without rows, or, where the page shows rows, as 離 開(X) does).
    void missingAfterQuery(const automation::PageItem &item, bool rowsShown = false);
    // Which cell is which, from the grid's header cells; then the rows.
    void readHeaders(int count, int rowsPerPage);
    void readRows(int count, int rowsPerPage);
    void takeRows(const automation::PagedHarvest::Rows &rows);
    void endHarvest(const QStringList &rows);
    // The harvest has ended and only a person confirms: what it found is named, and an
    // unattended run ends as "離 開(X)" does.
    void confirmationLeftToPerson();
    void harvestFailed(const QString &reason);

    // The OK operation; the read-back button's answers 6 instead of 1.
    void confirm(bool readBack);
    void ok() { confirm(false); }
    void readBack() { confirm(true); }

    automation::StepTimer *m_extractTimer;
    automation::StepTimer *m_lookTimer; // our own: the looks after the designed extract tick
    QPushButton *m_seaBoxBtn = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_readBackBtn = nullptr;

    // Set-up
    status::Params m_params;
    QString m_gbNo;
    automation::PageItem m_form; // what says the page's form is there
    bool m_formMissing = false;

    // Harvest
    std::optional<QString> m_shownBefore; // what the result area showed when the query was sent
    std::optional<int> m_covers;          // how often the page had covered itself at the last look
    std::optional<automation::AnswerWatch> m_watch;
    qint64 m_looksUntil = 0;
    bool m_tracedCovered = false;
    status::RowLayout m_layout;
    QStringList m_accessTime;
    QStringList m_accessStrs;
};

} // namespace dialogs
