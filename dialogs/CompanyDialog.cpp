#include "dialogs/CompanyDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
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
QString valuesShown() { return js::invoke(QStringLiteral("valuesShown"), {js::finder(page::basicData)}); }

// The written fields, in the order written, with their rows in the result table.
struct Field {
    const char *key;
    int row;
};
constexpr Field kFields[] = {
    {"CName", 3},   {"EName", 4},  {"Boss", 7},  {"CAddress", 5}, {"EAddress", 6},
    {"TelNo1", 8}, {"TelNo2", 9}, {"FaxNo", 10}, {"EMail", 14},
};

// A cell that is not there reads as nothing, not as the letters of "null" less its ends.
QString cellValue(const Answer &cell)
{
    return cell.isNull() ? QString() : text::unquote(text::trimSpacesAndControls(cell.json));
}

} // namespace

Lookup CompanyDialog::lookup()
{
    return {.name = QStringLiteral("company"),
            .section = QStringLiteral("TovrinTWCO"),
            .create = &makeDialog<CompanyDialog>,
            .pages = &pages,
            .carriesModalResult = true,
            .sample = {.refusal = QStringLiteral("--sample is refused for company: its query is started by the user on "
                                                 "the trade bureau's page, never by the tool; check its result page by hand")}};
}

QList<automation::PageFacts> CompanyDialog::pages()
{
    return {{QStringLiteral("廠商基本資料查詢"),
             QStringLiteral("CompanyBasic"),
             {page::number, page::basicData, page::showBasicData},
             QStringLiteral("https://fbfh.trade.gov.tw/fb/web/queryBasicf.do")}};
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
                    .stepTimer = QStringLiteral("CheckResultTimer"),
                    .stepInterval = 1,
                    .leaveButton = QStringLiteral("取 消"),
                    .frame = {.caption = QStringLiteral("國內廠商資料查詢(從國貿局經貿資訊網)"),
                              .clientSize = QSize(328, 165),
                              .bottomName = QStringLiteral("CommandPanel"),
                              .bottomHeight = 36,
                              .bottomSunken = true}},
                   parent),
      m_readAgainTimer(addTimer(QStringLiteral("ReadAgainTimer"), kReadAgainMs))
{
    m_okBtn = addButton(Side::Right, QStringLiteral("OkBtn"), QStringLiteral("確 定"), QSize(80, 25));
    QPushButton *cancelBtn = addButton(Side::Right, QStringLiteral("CancelBtn"), QStringLiteral("取 消"), QSize(80, 25));
    m_okBtn->setEnabled(false);
    // Says so when the page the user's query brought shows neither a result nor the form.
    m_pageNote = new QLabel(QStringLiteral("此頁沒有查詢結果，請在網頁上重新查詢。"));
    m_pageNote->setObjectName(QStringLiteral("PageNote"));
    m_pageNote->hide();
    addBottomWidget(Side::Left, m_pageNote);
    connectGuarded(m_okBtn, &QPushButton::clicked, &CompanyDialog::confirm);
    connectGuarded(cancelBtn, &QPushButton::clicked, &CompanyDialog::cancel);
    connectGuarded(m_readAgainTimer, &automation::StepTimer::timeout, &CompanyDialog::readCells);

    // Steps 0 and 1 run at every completed navigation (the user starts the query in the page);
    // steps 2 and 3 at the timer's ticks, which the row count starts.
    steps().setSteps({
        {.name = QStringLiteral("fill the number"),
         .script = [this] { return js::setValue(page::number, m_number); },
         .trigger = Step::Trigger::Navigation},
        {.name = QStringLiteral("count the rows"),
         .script = [] { return rowCountScript(); },
         .answered = [this](const Answer &count) { takeRowCount(count); },
         .trigger = Step::Trigger::Navigation},
        {.name = QStringLiteral("open the basic data"),
         .script = [this] { return js::call(page::showBasicData, m_number); }},
        {.name = QStringLiteral("read the cells"),
         .wait = Wait::scaled(kReadWait).orWhenReady(valuesShown()),
         .after = [this] { readValues(); },
         .last = true},
    });
    finishCreation();
}

void CompanyDialog::setUp()
{
    readParams({exchange::bind(QStringLiteral("TWCOCode"), &m_number)});
    sizeWindow();
}

void CompanyDialog::firstShown() { navigateTo(QStringLiteral("CompanyBasic")); }

// Every navigation, the page's own ones included, whether it succeeded or not.
void CompanyDialog::navigationCompleted(bool /*success*/)
{
    // A new page while the values are read: that reading is over (its reads went to the old page);
    // the new page is counted.
    if (m_readingSince) {
        m_readingSince.reset();
        m_readAgainTimer->setEnabled(false);
        steps().setCounter(1);
    }
    steps().navigated();
}

void CompanyDialog::takeRowCount(const Answer &count)
{
    // No table to count: a page without a result (the form back, say), told apart by a look at it.
    if (count.isNull()) {
        // Answered also when the page goes meanwhile (null): the page shown then is counted.
        page().read(pageShownScript(), [this](const Answer &shown) { takePageShown(shown); }, automation::Browser::Reach::Page);
        return;
    }
    const std::optional<int> rows = text::parseWholeNumber(count.json);
    if (!rows) {
        readFailed();
        return;
    }
    m_rowCount = *rows;
    m_pageNote->hide();
    steps().timer().setEnabled(true);
}

void CompanyDialog::takePageShown(const Answer &shown)
{
    const QJsonArray found = QJsonDocument::fromJson(shown.json.toUtf8()).array();
    if (found.size() != 2) {
        // The page went while it was looked at: count the one shown now.
        steps().startOver(1);
        return;
    }
    if (found.at(0).toBool()) {
        // A result table whose rows cannot be counted: the page's values cannot be read.
        readFailed();
        return;
    }
    // No result: not a failed read. Where the form is back the number goes in again and the
    // user's next query is waited for; any other page waits for the next one.
    const bool formBack = found.at(1).toBool();
    trace(QStringLiteral("page"), formBack ? QStringLiteral("the query form again, no result") : QStringLiteral("no result"));
    m_pageNote->setVisible(!formBack);
    if (formBack)
        steps().startOver(0);
    else
        steps().setCounter(1);
}

void CompanyDialog::readValues()
{
    // Only a complete reading of the page shown now may be confirmed.
    m_okBtn->setEnabled(false);
    if (m_rowCount <= 0)
        return;
    m_readingSince = context().clock();
    readCells();
}

void CompanyDialog::readCells()
{
    m_readAgainTimer->setEnabled(false);
    QStringList reads;
    for (int row = 0; row < m_rowCount; ++row)
        reads << cellScript(row);
    page().readAll(reads, [this](const QList<Answer> &cells) { takeCells(cells); });
}

void CompanyDialog::takeCells(const QList<Answer> &cells)
{
    if (cellValue(cells.first()).isEmpty()) {
        // The values may come later than the page: read again, at most every 100 ms, for a while.
        if (context().clock() - *m_readingSince < scaled(kReadAgainForMs)) {
            trace(QStringLiteral("retry"), QStringLiteral("the first value was empty: the cells are read again"));
            m_readAgainTimer->setEnabled(true);
            return;
        }
        readFailed();
        return;
    }
    m_readingSince.reset();
    m_values.clear();
    for (const Field &field : kFields)
        m_values.append({QLatin1String(field.key), field.row < cells.size() ? cellValue(cells.at(field.row)) : QString()});
    trace(QStringLiteral("values"), QStringLiteral("%1 cells read, 確 定 enabled").arg(cells.size()));
    m_okBtn->setEnabled(true);
    // A further query starts over; this round's steps can no longer move the counter.
    steps().setCounter(0);
}

void CompanyDialog::readFailed()
{
    showFailure(kReadFailed);
    done(2);
}

void CompanyDialog::confirm()
{
    exchange::PairList pairs;
    for (const auto &[key, value] : std::as_const(m_values))
        pairs.append({key, text::trimSpacesAndControls(value)});
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("1")});
    closeWith(1, pairs);
}

} // namespace dialogs
