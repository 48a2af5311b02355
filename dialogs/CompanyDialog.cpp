#include "dialogs/CompanyDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

namespace dialogs {

namespace {

const QString kReadFailed = QStringLiteral("網頁取值失敗，請重試！");

namespace page {
// The query form.
const PageItem number = PageItem::byId(QStringLiteral("q_BanNo"), QStringLiteral("統一編號"));
// The result page.
const PageItem basicData = PageItem::byId(QStringLiteral("t1"), QStringLiteral("廠商基本資料")).afterQuery();
const PageItem showBasicData =
    PageItem::function(QStringLiteral("kdbase_showPopBasic"), QStringLiteral("基本資料")).afterQuery();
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

// What a page without rows to count shows: [the result table, the query form].
QString pageShownScript() { return QStringLiteral("[%1,%2]").arg(js::exists(page::basicData), js::exists(page::number)); }

// The basic data has arrived once the table's first value cell shows a value (what the page shows,
// nothing of our own).
QString valuesShown()
{
    return QStringLiteral("(function(){var t=%1;var b=t&&t.querySelector('tbody');var r=b&&b.rows[0];"
                          "return !!r&&r.cells.length>1&&r.cells[1].innerText.trim()!=='';})()")
        .arg(js::element(page::basicData));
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
             {page::number, page::basicData, page::showBasicData}}};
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
      m_readTimer(addStepTimer(QStringLiteral("CheckResultTimer"), 1)),
      m_readAgainTimer(addTimer(QStringLiteral("ReadAgainTimer"), kReadAgainMs)),
      m_readDeadline(addTimer(QStringLiteral("ReadDeadline"), 0))
{
    m_okBtn = addButton(Side::Right, QStringLiteral("OkBtn"), QStringLiteral("確 定"), QSize(80, 25));
    QPushButton *cancelBtn = addButton(Side::Right, QStringLiteral("CancelBtn"), QStringLiteral("取 消"), QSize(80, 25));
    m_okBtn->setEnabled(false);
    connectGuarded(m_okBtn, &QPushButton::clicked, &CompanyDialog::confirm);
    connectGuarded(cancelBtn, &QPushButton::clicked, &CompanyDialog::cancel);
    connectGuarded(m_readTimer, &automation::StepTimer::timeout, &CompanyDialog::onReadTick);
    connectGuarded(m_readAgainTimer, &automation::StepTimer::timeout, &CompanyDialog::readAgain);
    connectGuarded(m_readDeadline, &automation::StepTimer::timeout, &CompanyDialog::readTimeUp);

    // Steps 0 and 1 run at every completed navigation (the user starts the query in the page);
    // steps 2 and 3 at the timer's ticks, which the row count starts. A page after the query that
    // shows no result table starts over: the number again where the form is back, the count at
    // the next page.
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
         .wait = Wait::scaled(kReadWait).orWhenReady(valuesShown()),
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
void CompanyDialog::navigationCompleted(bool /*success*/)
{
    // A new page while the cells are read again: that reading is over; the new page is counted.
    if (m_readingAgain) {
        stopReading();
        steps().setCounter(1);
    }
    steps().navigated();
}

void CompanyDialog::onReadTick() { steps().tick(); }

void CompanyDialog::scriptCompleted(const automation::Completion &completion)
{
    // The runner has moved the counter for steps; before the count nothing else matters.
    if (!m_counting)
        return;
    if (completion.isStep(1))
        takeRowCount(completion);
    else if (completion.isRead(PageShownRead))
        takePageShown(completion);
    else if (completion.isRead(CellRead))
        takeCell(completion);
}

void CompanyDialog::takeRowCount(const automation::Completion &completion)
{
    // No table to count: a page without a result (the form back, say), told apart by a look at it.
    if (completion.isNull()) {
        scripts().runRead(pageShownScript(), PageShownRead);
        return;
    }
    const std::optional<int> count = text::parseWholeNumber(completion.json);
    if (!count) {
        readFailed();
        return;
    }
    m_rowCount = *count;
    m_readTimer->setEnabled(true);
}

void CompanyDialog::takePageShown(const automation::Completion &completion)
{
    const QJsonArray shown = QJsonDocument::fromJson(completion.json.toUtf8()).array();
    if (shown.size() != 2) {
        // The page went while it was looked at: count the one shown now.
        steps().startOver(1);
        return;
    }
    if (shown.at(0).toBool()) {
        // A result table whose rows cannot be counted: the page's values cannot be read.
        readFailed();
        return;
    }
    // No result: not a failed read. Where the form is back the number goes in again and the
    // user's next query is waited for; any other page waits for the next one.
    const bool formBack = shown.at(1).toBool();
    trace(QStringLiteral("page"), formBack ? QStringLiteral("the query form again, no result") : QStringLiteral("no result"));
    if (formBack)
        steps().startOver(0);
    else
        steps().setCounter(1);
}

void CompanyDialog::readCells()
{
    m_reading = true;
    m_cells.clear();
    // Only a complete reading of the page shown now may be confirmed.
    m_okBtn->setEnabled(false);
    if (!m_readingAgain && m_rowCount > 0) {
        // The first reading: values that come later than the designed wait are waited for up to this.
        m_readDeadline->setInterval(scaled(kReadAgainForMs));
        m_readDeadline->setEnabled(true);
    }
    for (int row = 0; row < m_rowCount; ++row)
        scripts().runRead(cellScript(row), CellRead);
}

void CompanyDialog::readAgain()
{
    m_readAgainTimer->setEnabled(false);
    trace(QStringLiteral("retry"), QStringLiteral("the first value was empty: the cells are read again"));
    readCells();
}

void CompanyDialog::readTimeUp() { m_readDeadline->setEnabled(false); }

void CompanyDialog::stopReading()
{
    m_readAgainTimer->setEnabled(false);
    m_readDeadline->setEnabled(false);
    m_readingAgain = false;
    m_reading = false;
    // The reads still out belong to the reading that is over.
    m_skipCells = scripts().outstanding(automation::ScriptPurpose::Read, CellRead);
}

void CompanyDialog::takeCell(const automation::Completion &completion)
{
    if (m_skipCells > 0) {
        --m_skipCells;
        return;
    }
    if (!m_reading)
        return;
    // A cell that is not there reads as nothing, not as the letters of "null" less its ends.
    const QString value = completion.isNull() ? QString() : text::unquote(text::trimBlanks(completion.json));
    if (m_cells.isEmpty() && value.isEmpty()) {
        // The values may come later than the page: read again, at most every 100 ms, for a while.
        if (m_readDeadline->isTicking()) {
            m_readingAgain = true;
            m_skipCells = scripts().outstanding(automation::ScriptPurpose::Read, CellRead);
            m_readAgainTimer->setEnabled(true);
            return;
        }
        readFailed();
        return;
    }
    m_cells.append(value);
    if (m_cells.size() == m_rowCount) {
        stopReading();
        trace(QStringLiteral("values"), QStringLiteral("%1 cells read, 確 定 enabled").arg(m_rowCount));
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
