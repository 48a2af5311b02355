#pragma once
// The clearance status lookup: fills one of the single-window status pages (GB301, GB307, GB309,
// GB321) from section TovrinStatus, reads the result grid page by page, works out the clearance
// method and the release date and writes them back.

#include "automation/StepCounter.h"
#include "automation/StepTimer.h"
#include "dialogs/StatusRules.h"
#include "exchange/IniTools.h"
#include "dialogs/LookupContext.h"

#include <QDialog>

class QPushButton;

namespace automation {
class Browser;
} // namespace automation

namespace dialogs {

class TReadDXStatusFrm : public QDialog {
    Q_OBJECT
public:
    TReadDXStatusFrm(automation::Browser *browser, const LookupContext &context, QWidget *parent = nullptr);
    ~TReadDXStatusFrm() override;

    // Handlers, named as the form binds them.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void EdgeBrowserStatusNavigationCompleted(bool success);
    void TimerLoadTimer();
    void TimerExtractTimer();
    void EdgeBrowserStatusExecuteScript(const QString &json);
    void ContainerScript();
    void OKBtnClick(QObject *sender);
    void ExitBtnClick();
    void SeaBoxBtnClick();
    void FormClose();
    // An Alt-letter key; true when the dialog took it.
    bool CMDialogChar(QChar letter);

    // State for tests and the window.
    const status::Params &params() const { return m_params; }
    const QString &gbNo() const { return FGBNo; }
    const status::QueryList &queryList() const { return QueryList; }
    int startStep() const { return iStart; }
    const QString &search() const { return Search; }
    int accessNum() const { return FAccessNum; }
    const QStringList &responseList() const { return ResponseList; }
    const QStringList &accessTime() const { return FAccessTime; }
    const QStringList &accessStrs() const { return FAccessStrs; }
    bool harvested() const { return m_harvested; }
    automation::Browser *browser() const { return m_browser; }
    automation::StepTimer *timerLoad() { return &TimerLoad; }
    automation::StepTimer *timerExtract() { return &TimerExtract; }
    QPushButton *okBtn() const { return OKBtn; }
    QPushButton *exitBtn() const { return ExitBtn; }
    QPushButton *readBackBtn() const { return ReadBackBtn; }
    QPushButton *seaBoxBtn() const { return SeaBoxBtn; }

    // The title bar's close box: code 2, nothing written.
    void reject() override;
    void done(int code) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Marks of the harvest scripts, handed back with their completions (0: none of them).
    enum class Harvest { None, Pager, Row, PageTurn };

    void fillStep(bool testForCheck);
    void issueHarvest(Harvest kind, const QString &script);
    void takePager(const QString &json);
    void endHarvest();
    void writeBack(const exchange::PairList &pairs);
    void closeWith(int code, const exchange::PairList &pairs);

    automation::Browser *m_browser;
    LookupContext m_context;
    automation::StepCounter m_steps;
    automation::StepTimer TimerLoad;
    automation::StepTimer TimerExtract;

    QPushButton *SeaBoxBtn = nullptr;
    QPushButton *ExitBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *ReadBackBtn = nullptr;

    // Set-up
    bool FirstRun = true;
    status::Params m_params;
    QString FGBNo;
    status::QueryList QueryList;
    int iStart = 0;
    QString Search;

    // Harvest
    bool Container = false;
    QStringList ResponseList;
    int FAccessNum = 0;
    QStringList FAccessTime;
    QStringList FAccessStrs;
    bool m_harvested = false;

    bool m_shown = false;
    bool m_closed = false;
};

} // namespace dialogs
