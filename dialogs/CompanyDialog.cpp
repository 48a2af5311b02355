#include "dialogs/CompanyDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QPushButton>

namespace dialogs {

namespace js = automation::scripts;
namespace text = automation::text;
using automation::PageItem;
using automation::Step;
using automation::Wait;

namespace {

const QString kReadFailed = QStringLiteral("網頁取值失敗，請重試！");

namespace page {
// The query form.
const PageItem number = PageItem::byId(QStringLiteral("q_BanNo"), QStringLiteral("統一編號"));
// The result page.
const PageItem basicData = PageItem::byId(QStringLiteral("t1"), QStringLiteral("廠商基本資料")).afterQuery();
const PageItem showBasicData =
    PageItem::function(QStringLiteral("kdbase_showPopBasic"), QStringLiteral("基本資料")).afterQuery();
const PageItem basicDataView = PageItem::byId(QStringLiteral("popBasic"), QStringLiteral("基本資料視窗")).afterQuery();
} // namespace page

QString rowCountScript()
{
    return js::element(page::basicData)
        + QStringLiteral(".getElementsByTagName('tbody')[0].getElementsByTagName('tr').length;");
}

QString cellScript(int row)
{
    return js::element(page::basicData) + QStringLiteral(".querySelector('tbody').rows[%1].cells[1].innerText;").arg(row);
}

// The basic-data view has had its effect once it shows its answer (or says there is none).
QString basicDataShown()
{
    return QStringLiteral("(function(){var p=%1;return !!p&&/^(shown|empty|error)$/.test(p.getAttribute('data-state')||'');})()")
        .arg(js::element(page::basicDataView));
}

// The written fields, in the order written, with their rows in the result table.
struct Field {
    const char *key;
    int row;
};
constexpr Field kFields[] = {
    {"CName", 3},   {"EName", 4},  {"Boss", 7},  {"CAddress", 5}, {"EAddress", 6},
    {"TelNo1", 8}, {"TelNo2", 9}, {"FaxNo", 10}, {"EMail", 14},
};

} // namespace

QList<automation::PageFacts> CompanyDialog::pages()
{
    return {{QStringLiteral("廠商基本資料查詢"),
             QStringLiteral("CompanyBasic"),
             {page::number, page::basicData, page::showBasicData, page::basicDataView}}};
}

QSize CompanyDialog::windowSizeFor(const QSize &screen)
{
    const int width = screen.width() > 1024 ? 1000 : screen.width() > 900 ? 900 : 780;
    const int height = screen.height() > 980 ? 980 : screen.height() > 700 ? 720 : 580;
    return {width, height};
}

CompanyDialog::CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {.objectName = QStringLiteral("GetTWCOFrm"),
                    .section = QStringLiteral("TovrinTWCO"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .frame = {.caption = QStringLiteral("國內廠商資料查詢(從國貿局經貿資訊網)"),
                              .clientSize = QSize(328, 165),
                              .bottomName = QStringLiteral("CommandPanel"),
                              .bottomHeight = 36,
                              .bottomSunken = true}},
                   parent),
      m_readTimer(addStepTimer(QStringLiteral("CheckResultTimer"), 1))
{
    m_okBtn = addButton(Side::Right, QStringLiteral("OkBtn"), QStringLiteral("確 定"), QSize(80, 25));
    QPushButton *cancelBtn = addButton(Side::Right, QStringLiteral("CancelBtn"), QStringLiteral("取 消"), QSize(80, 25));
    m_okBtn->setEnabled(false);
    connectGuarded(m_okBtn, &QPushButton::clicked, &CompanyDialog::confirm);
    connectGuarded(cancelBtn, &QPushButton::clicked, &CompanyDialog::cancel);
    connectGuarded(m_readTimer, &automation::StepTimer::timeout, &CompanyDialog::onReadTick);

    // Steps 0 and 1 run at every completed navigation (the user starts the query in the page);
    // steps 2 and 3 at the timer's ticks, which the row count starts.
    steps().setSteps({
        {.name = QStringLiteral("fill the number"),
         .script = [this] { return js::setValue(page::number, m_number); },
         .trigger = Step::Trigger::Navigation},
        {.name = QStringLiteral("count the rows"),
         .script = [] { return rowCountScript(); },
         .before = [this] { m_counting = true; },
         .trigger = Step::Trigger::Navigation},
        {.name = QStringLiteral("open the basic data"),
         .script = [this] { return js::call(page::showBasicData, m_number); }},
        {.name = QStringLiteral("read the cells"),
         .wait = Wait::scaled(kReadWait).orWhenReady(basicDataShown()),
         .after = [this] { readCells(); },
         .last = true},
    });
    finishCreation();
}

void CompanyDialog::formCreate()
{
    m_reading = false;
    m_counting = false;
    m_rowCount = 0;
    m_number = exchange::valueOf(readParams(QStringLiteral("TWCOCode")), QStringLiteral("TWCOCode"));
    sizeWindow();
}

void CompanyDialog::formShow() { navigateTo(QStringLiteral("CompanyBasic")); }

// Every navigation, the page's own ones included, whether it succeeded or not.
void CompanyDialog::navigationCompleted(bool /*success*/) { steps().navigated(); }

void CompanyDialog::onReadTick() { steps().tick(); }

void CompanyDialog::scriptCompleted(const automation::Completion &completion)
{
    // The runner has moved the counter for steps; before the count nothing else matters.
    if (!m_counting)
        return;
    if (completion.isStep(1))
        takeRowCount(completion.json);
    else if (m_reading && completion.isRead(CellRead))
        takeCell(completion);
}

void CompanyDialog::takeRowCount(const QString &json)
{
    const std::optional<int> count = text::parseWholeNumber(json);
    if (!count) {
        readFailed();
        return;
    }
    m_rowCount = *count;
    m_readTimer->setEnabled(true);
}

void CompanyDialog::readCells()
{
    m_reading = true;
    m_cells.clear();
    // Only a complete reading of the page shown now may be confirmed.
    m_okBtn->setEnabled(false);
    for (int row = 0; row < m_rowCount; ++row)
        scripts().runRead(cellScript(row), CellRead);
}

void CompanyDialog::takeCell(const automation::Completion &completion)
{
    // A cell that is not there reads as nothing, not as the letters of "null" less its ends.
    const QString value = completion.isNull() ? QString() : text::unquote(text::trimBlanks(completion.json));
    if (m_cells.isEmpty() && value.isEmpty()) {
        readFailed();
        return;
    }
    m_cells.append(value);
    if (m_cells.size() == m_rowCount) {
        m_okBtn->setEnabled(true);
        // A further query starts over; this round's steps can no longer move the counter.
        steps().setCounter(0);
    }
}

void CompanyDialog::readFailed()
{
    showMessage(automation::MessageIcon::Error, kReadFailed);
    done(2);
}

void CompanyDialog::confirm()
{
    exchange::PairList pairs;
    for (const Field &field : kFields)
        pairs.append({QLatin1String(field.key), text::trimBlanks(m_cells.value(field.row))});
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("1")});
    closeWith(1, pairs);
}

} // namespace dialogs
