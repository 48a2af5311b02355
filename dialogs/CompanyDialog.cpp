#include "dialogs/CompanyDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QPushButton>

namespace dialogs {

namespace js = automation::scripts;
namespace text = automation::text;

namespace {

const QString kReadFailed = QStringLiteral("網頁取值失敗，請重試！");

const QString kRowCount =
    QStringLiteral("document.getElementById('t1').getElementsByTagName('tbody')[0].getElementsByTagName('tr').length;");

QString cellScript(int row)
{
    return QStringLiteral("document.getElementById('t1').querySelector('tbody').rows[%1].cells[1].innerText;").arg(row);
}

// The basic-data view has had its effect once it shows its answer (or says there is none).
const QString kBasicDataShown = QStringLiteral(
    "(function(){var p=document.getElementById('popBasic');"
    "return !!p&&/^(shown|empty|error)$/.test(p.getAttribute('data-state')||'');})()");

// Result list positions (the table's rows) of the written fields, in the order they are written.
struct Field {
    const char *key;
    int position;
    QString CompanyDialog::*member;
};
const Field kFields[] = {
    {"CName", 3, &CompanyDialog::CName},
    {"EName", 4, &CompanyDialog::EName},
    {"Boss", 7, &CompanyDialog::Boss},
    {"CAddress", 5, &CompanyDialog::CAddress},
    {"EAddress", 6, &CompanyDialog::EAddress},
    {"TelNo1", 8, &CompanyDialog::TelNo1},
    {"TelNo2", 9, &CompanyDialog::TelNo2},
    {"FaxNo", 10, &CompanyDialog::FaxNo},
    {"EMail", 14, &CompanyDialog::EMail},
};

} // namespace

CompanyDialog::CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {QStringLiteral("GetTWCOFrm"), QStringLiteral("TovrinTWCO"), QStringLiteral("EdgeBrowser"),
                    {QStringLiteral("國內廠商資料查詢(從國貿局經貿資訊網)"), QString(), QSize(328, 165), false, 0,
                     QStringLiteral("CommandPanel"), 36, true},
                    SizeRule::Company},
                   parent),
      m_checkResultTimer(addTimer(QStringLiteral("CheckResultTimer"), 1))
{
    m_okBtn = addButton(Side::Right, QStringLiteral("OkBtn"), QStringLiteral("確 定"), QSize(80, 25));
    m_cancelBtn = addButton(Side::Right, QStringLiteral("CancelBtn"), QStringLiteral("取 消"), QSize(80, 25));
    m_okBtn->setEnabled(false);
    connectGuarded(m_okBtn, &QPushButton::clicked, &CompanyDialog::OkBtnClick);
    connectGuarded(m_cancelBtn, &QPushButton::clicked, &CompanyDialog::CancelBtnClick);
    connectGuarded(m_checkResultTimer, &automation::StepTimer::timeout, &CompanyDialog::CheckResultTimerTimer);
    finishCreation();
}

void CompanyDialog::formCreate()
{
    m_getValue = false;
    m_response = false;
    m_readCnt = 0;
    TWCOCode = exchange::valueOf(readParams(QStringLiteral("TWCOCode")), QStringLiteral("TWCOCode"));
    sizeWindow();
}

void CompanyDialog::formShow() { navigateTo(QStringLiteral("CompanyBasic")); }

// Every navigation, the page's own ones included, whether it succeeded or not:
//   counter 0  fill in the number (the user then starts the query)
//   counter 1  the query's result page: count the rows of t1
//   other      nothing
void CompanyDialog::navigationCompleted(bool /*success*/)
{
    switch (scripts().counter()) {
    case 0:
        scripts().runStep(js::setValueById(QStringLiteral("q_BanNo"), TWCOCode));
        break;
    case 1:
        m_response = true;
        scripts().runStep(kRowCount);
        break;
    default:
        break;
    }
}

void CompanyDialog::scriptCompleted(const automation::Completion &completion)
{
    // The router has moved the counter for steps; before the count nothing else matters.
    if (!m_response)
        return;
    if (completion.isStep(1))
        takeRowCount(completion.json);
    else if (m_getValue && completion.isRead(CellRead))
        takeCell(completion.json);
}

void CompanyDialog::takeRowCount(const QString &json)
{
    m_readCnt = text::parseWholeNumber(json).value_or(-1);
    if (m_readCnt == -1) {
        readFailed();
        return;
    }
    m_checkResultTimer->setEnabled(true);
}

//   counter 2  wait 600 × delay factor from now on, open the basic-data view for the number
//   counter 3  stop, read the second cell of every row
//   other      nothing
void CompanyDialog::CheckResultTimerTimer()
{
    switch (scripts().counter()) {
    case 2:
        m_checkResultTimer->setInterval(scaled(kReadWait));
        scripts().runStep(QStringLiteral("kdbase_showPopBasic(%1);").arg(js::jsString(TWCOCode)));
        tickWhenReady(m_checkResultTimer, kBasicDataShown);
        break;
    case 3:
        m_checkResultTimer->setEnabled(false);
        m_getValue = true;
        m_resultList.clear();
        // Only a complete reading of the page shown now may be confirmed.
        m_okBtn->setEnabled(false);
        ContainerScript();
        break;
    default:
        break;
    }
}

void CompanyDialog::ContainerScript()
{
    for (int row = 0; row < m_readCnt; ++row)
        scripts().runRead(cellScript(row), CellRead);
}

void CompanyDialog::takeCell(const QString &json)
{
    const QString trimmed = text::trimBlanks(json);
    // A cell that is not there reads as nothing, not as the letters of "null" less its ends.
    const QString value = trimmed == QLatin1String("null") ? QString() : text::unquote(trimmed);
    if (m_resultList.isEmpty() && value.isEmpty()) {
        readFailed();
        return;
    }
    m_resultList.append(value);
    if (m_resultList.size() == m_readCnt) {
        m_okBtn->setEnabled(true);
        // A further query starts over; this round's steps can no longer move the counter.
        scripts().setCounter(0);
    }
}

void CompanyDialog::readFailed()
{
    showMessage(automation::MessageIcon::Error, kReadFailed);
    done(2);
}

void CompanyDialog::OkBtnClick()
{
    exchange::PairList pairs;
    for (const Field &field : kFields) {
        this->*field.member = text::trimBlanks(m_resultList.value(field.position));
        pairs.append({QLatin1String(field.key), this->*field.member});
    }
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("1")});
    closeWith(1, pairs);
}

void CompanyDialog::CancelBtnClick() { closeWith(2, {{QStringLiteral("ModalResult"), QStringLiteral("2")}}); }

} // namespace dialogs
