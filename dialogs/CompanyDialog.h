#pragma once
// The domestic company lookup: fills the unified business number into the trade bureau's
// basic-data query page and leaves the query to the user. Once the result page has loaded it counts
// the rows of the result table, opens the page's basic-data view for the number, reads the second
// cell of every row and offers "確 定", which writes the names, addresses and contacts back.

#include "dialogs/LookupDialog.h"

#include <QStringList>

class QPushButton;

namespace dialogs {

class CompanyDialog : public LookupDialog {
    Q_OBJECT
public:
    static constexpr int kReadWait = 600; // before the cell reads, scaled

    CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);

    // The number looked up and the results taken when "確 定" is pressed.
    QString TWCOCode;
    QString CName, EName, Boss, CAddress, EAddress, TelNo1, TelNo2, FaxNo, EMail;

private:
    enum Read { CellRead = 1 };

    void formCreate() override;
    void formShow() override;
    void navigationCompleted(bool success) override;
    void scriptCompleted(const automation::Completion &completion) override;

    void CheckResultTimerTimer();
    void ContainerScript();
    void takeRowCount(const QString &json);
    void takeCell(const QString &json);
    void readFailed();
    void OkBtnClick();
    void CancelBtnClick();

    automation::StepTimer *m_checkResultTimer;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;

    bool m_response = false; // the row count has been asked for: completions are looked at
    bool m_getValue = false; // the cell reads have begun
    int m_readCnt = 0;       // rows of the result table; -1: the page's answer was no whole number
    QStringList m_resultList;
};

} // namespace dialogs
