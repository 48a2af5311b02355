#include "dialogs/CompanyDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace dialogs {

namespace {

using company::Verdict;

const QString kReadFailed = QStringLiteral("網頁取值失敗");
// The steps a page of the user's query starts over at.
const QString kFillNumber = QStringLiteral("fill the number");
const QString kLookAtResult = QStringLiteral("look at the result");
// What only the user does on the site's form.
const QString kUsersQuery = QStringLiteral("type the picture code and start the query on the trade bureau's page");
// A look at the page that must come back before the dialog goes on (the page's error, for a box).
constexpr int kLookMs = 2000;

namespace page {
// The query form.
const PageItem number = PageItem::byId(QStringLiteral("q_BanNo"), QStringLiteral("統一編號"));
// The picture code the user types, where the form has one (the live form does): it only takes the
// keyboard focus, so the page check does not ask for it.
const PageItem pictureCode = PageItem::byId(QStringLiteral("verifyCode"), QStringLiteral("驗證碼"));
// The result page as designed: the values table.
const PageItem basicData = PageItem::byId(QStringLiteral("t1"), QStringLiteral("廠商基本資料")).afterQuery();
const PageItem showBasicData =
    PageItem::function(QStringLiteral("kdbase_showPopBasic"), QStringLiteral("基本資料")).afterQuery();
// The result page as the site shows it today: a list of results, and the values in the table of
// the basic-data pop-up, which the same function fills.
const PageItem resultList = PageItem::byId(QStringLiteral("listContainer"), QStringLiteral("查詢結果清單")).afterQuery();
const PageItem popUpValues =
    PageItem::bySelector(QStringLiteral("#popBasicCardBody table"), QStringLiteral("廠商基本資料視窗")).afterQuery();
// The site's own error ("驗證碼錯誤", "查無資料"), where it shows one.
const PageItem siteError = PageItem::bySelector(QStringLiteral("div.alert-danger"), QStringLiteral("錯誤訊息")).afterQuery();
} // namespace page

// The values table: t1 where the page has it, else the basic-data pop-up's, whether the page had it
// before the basic-data call or the call brought it.
QString valuesTable()
{
    return QStringLiteral("function(){return %1||%2;}").arg(js::element(page::basicData), js::element(page::popUpValues));
}

// The text of the site's error box where one is shown, else null.
QString siteErrorScript() { return js::invoke(QStringLiteral("shownText"), {js::finderOfAll(page::siteError)}); }

// What the page after the user's query shows: the result table (its bodies and rows), the query
// form, a result list, the site's error.
QString resultPageScript()
{
    return js::invoke(QStringLiteral("companyPage"), {js::finder(page::basicData), js::checker(page::number),
                                                      js::checker(page::resultList), siteErrorScript()});
}

// The basic data has begun to arrive (what the page shows, nothing of our own).
QString valuesShown() { return js::invoke(QStringLiteral("valuesShown"), {valuesTable()}); }

// A JSON string's text, decoded (for what a person reads: a label, an error); empty for anything else.
QString decoded(const QString &json)
{
    return QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array().at(0).toString();
}

// The reading of a values read's answer (no table: no rows).
company::Reading readingOf(const Answer &answer)
{
    return company::read(company::rowsOf(answer.json).value_or(QList<company::Row>()));
}

// Why the values are read again, for the trace.
QString waitingFor(Verdict verdict, const company::Reading &reading)
{
    switch (verdict) {
    case Verdict::NoRows: return QStringLiteral("no table with rows yet");
    case Verdict::NoNumber: return QStringLiteral("no number shown yet");
    case Verdict::OtherNumber: return QStringLiteral("the table shows %1, another company").arg(reading.number);
    case Verdict::NoName: return QStringLiteral("no Chinese name yet");
    default: return QStringLiteral("the table is still changing");
    }
}

} // namespace

QString CompanyDialog::valuesRead() { return js::invoke(QStringLiteral("tableRows"), {valuesTable()}); }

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
             {page::number, page::basicData, page::showBasicData, page::resultList, page::popUpValues, page::siteError},
             QStringLiteral("https://fbfh.trade.gov.tw/fb/web/queryBasicf.do")}};
}

QSize CompanyDialog::windowSizeFor(const QSize &screen)
{
    const int width = screen.width() > 1024 ? 1000 : screen.width() > 900 ? 900 : 780;
    const int height = screen.height() > 980 ? 980 : screen.height() > 700 ? 720 : 580;
    return {width, height};
}

CompanyDialog::CompanyDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context, lookup(),
                   {.objectName = QStringLiteral("GetTWCOFrm"),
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
      m_firstLookTimer(addTimer(QStringLiteral("FirstLookTimer"), kReadWait - kReadAgainMs)),
      m_readAgainTimer(addTimer(QStringLiteral("ReadAgainTimer"), kReadAgainMs))
{
    m_okBtn = addButton(Side::Right, QStringLiteral("OkBtn"), QStringLiteral("確 定"), QSize(80, 25));
    QPushButton *cancelBtn = addButton(Side::Right, QStringLiteral("CancelBtn"), QStringLiteral("取 消"), QSize(80, 25));
    m_okBtn->setEnabled(false);
    // Says what the page shows where it gives no values to confirm.
    m_pageNote = new QLabel;
    m_pageNote->setObjectName(QStringLiteral("PageNote"));
    // A note never widens the window: at its narrowest it is cut short, its tip holding it whole.
    m_pageNote->setMinimumWidth(1);
    m_pageNote->hide();
    addBottomWidget(Side::Left, m_pageNote);
    connectGuarded(m_okBtn, &QPushButton::clicked, &CompanyDialog::confirm);
    connectGuarded(cancelBtn, &QPushButton::clicked, &CompanyDialog::cancel);
    connectGuarded(m_readAgainTimer, &automation::StepTimer::timeout, &CompanyDialog::readCells);
    connectGuarded(m_firstLookTimer, &automation::StepTimer::timeout, &CompanyDialog::takeFirstLookNow);

    // The first two run at every completed navigation (the user starts the query in the page);
    // the other two at the timer's ticks, which the look at the result page starts.
    steps().setSteps({
        // On the query form; the query is the user's (with nobody there, the lookup ends as "取 消").
        {.name = kFillNumber,
         .script = [this] { return js::setValue(page::number, m_number); },
         .answered = [this](const Answer &) { awaitPerson(kUsersQuery); },
         .trigger = Step::Trigger::Navigation},
        {.name = kLookAtResult,
         .script = [] { return resultPageScript(); },
         .answered = [this](const Answer &shown) { takeResultPage(shown); },
         .trigger = Step::Trigger::Navigation},
        {.name = QStringLiteral("open the basic data"),
         .script = [this] { return js::call(page::showBasicData, m_number); },
         .after =
             [this] {
                 // A look a little before the designed read: the design's read can then be the
                 // second of the two that must agree. None with a delay factor of 0 (no read).
                 m_settling.reset();
                 m_firstLookTimer->setInterval(std::max(0, scaled(kReadWait) - kReadAgainMs));
                 m_firstLookTimer->setEnabled(true);
             }},
        {.name = QStringLiteral("read the cells"),
         .wait = Wait::scaled(kReadWait).orWhenReady(valuesShown()),
         .after = [this] { readValues(); },
         .last = true},
    });
    // What the user types goes into the picture code, or the number where the form has none.
    setFocusFields({page::pictureCode, page::number});
    finishCreation();
}

void CompanyDialog::setUp()
{
    readParams({exchange::bind(QStringLiteral("TWCOCode"), &m_number)});
    sizeWindow();
}

void CompanyDialog::firstShown() { navigateTo(pages().constFirst()); }

// Every navigation, the page's own ones included, whether it succeeded or not.
void CompanyDialog::navigationCompleted(bool /*success*/)
{
    // A new page while the values are read: that reading is over (its reads went to the old page);
    // the new page is looked at. One while 確 定's read was out: nothing is written from the old one.
    if (m_readingSince) {
        m_readingSince.reset();
        m_readAgainTimer->setEnabled(false);
        steps().setCounter(kLookAtResult);
    }
    m_firstLookTimer->setEnabled(false);
    m_confirming = false;
    steps().navigated();
}

void CompanyDialog::takeResultPage(const Answer &shown)
{
    const std::optional<QHash<QString, QString>> found = text::objectFields(shown.json);
    if (shown.isNull() || !found) {
        // The page went while it was looked at: look at the one shown now.
        steps().startOver(kLookAtResult);
        return;
    }
    const QString siteError = decoded(found->value(QStringLiteral("siteError")));
    const bool resultTable = found->value(QStringLiteral("resultTable")) == QLatin1String("true");
    m_emptyResultTable = resultTable && found->value(QStringLiteral("rows")) == QLatin1String("0");
    if (resultTable && found->value(QStringLiteral("bodies")) == QLatin1String("0")) {
        // A result table without a body: the page's values cannot be read.
        failWith(siteError);
        return;
    }
    if (resultTable || found->value(QStringLiteral("list")) == QLatin1String("true")) {
        // The values are in the result table, or, where the page lists its result, come into the
        // pop-up's table, which the basic-data call may bring: read once it has been called.
        trace(QStringLiteral("page"), resultTable ? QStringLiteral("the result table: %1 rows").arg(found->value(QStringLiteral("rows")))
                                                    : QStringLiteral("a result list: the basic-data pop-up's table is read"));
        note(QString());
        steps().timer().setEnabled(true);
        return;
    }
    // No result: not a failed read, but said. Where the form is back (a wrong picture code, the
    // site's "查無資料", or nothing at all) the number goes in again and the user's next query is
    // waited for; any other page waits for the next one.
    const bool formBack = found->value(QStringLiteral("form")) == QLatin1String("true");
    trace(QStringLiteral("page"), (formBack ? QStringLiteral("the query form again, no result") : QStringLiteral("no result"))
                                      + (siteError.isEmpty() ? QString() : QStringLiteral(": ") + siteError));
    if (!siteError.isEmpty())
        note(QStringLiteral("網頁顯示「%1」，請在網頁上重新查詢。").arg(siteError));
    else if (formBack)
        note(QStringLiteral("查詢後的網頁沒有查詢結果，只有查詢表單，請在網頁上重新查詢。"));
    else
        note(QStringLiteral("此頁沒有查詢結果，請在網頁上重新查詢。"));
    if (formBack)
        steps().startOver(kFillNumber);
    else if (!awaitPerson(kUsersQuery))
        steps().setCounter(kLookAtResult);
}

void CompanyDialog::takeFirstLookNow()
{
    m_firstLookTimer->setEnabled(false);
    page().read(QStringLiteral("first look"), valuesRead(), [this](const Answer &rows) { takeFirstLook(rows); });
}

void CompanyDialog::takeFirstLook(const Answer &rows)
{
    // Only before the reading begins: then its own reads are the looks.
    if (!rows.isGone() && !m_readingSince)
        m_settling.settledWith(rows.json, context().clock());
}

void CompanyDialog::readValues()
{
    // Only a reading of the page shown now may be confirmed.
    m_okBtn->setEnabled(false);
    m_firstLookTimer->setEnabled(false);
    m_readingSince = context().clock();
    readCells();
}

void CompanyDialog::readCells()
{
    m_readAgainTimer->setEnabled(false);
    page().read(QStringLiteral("values"), valuesRead(), [this](const Answer &rows) { takeValues(rows); });
}

void CompanyDialog::takeValues(const Answer &answer)
{
    // A new page is coming: its navigation looks at it.
    if (answer.isGone() || !m_readingSince)
        return;
    const qint64 now = context().clock();
    const company::Reading reading = readingOf(answer);
    const Verdict verdict = company::judge(reading, m_number);
    // What the table shows is taken once two reads apart agree: values that arrive one after
    // another, or a pop-up that still shows the company before, are not an answer.
    const bool settled = m_settling.settledWith(answer.json, now);
    if (settled && verdict == Verdict::Refused) {
        m_readingSince.reset();
        trace(QStringLiteral("labels"), company::refusal(reading));
        refuse(company::refusal(reading));
        return;
    }
    if (settled && verdict == Verdict::Values) {
        m_readingSince.reset();
        m_values = reading.values;
        trace(QStringLiteral("values"), QStringLiteral("%1 rows read, 確 定 enabled").arg(reading.rows));
        m_okBtn->setEnabled(true);
        // A further query starts over; this round's steps can no longer move the counter.
        steps().setCounter(kFillNumber);
        awaitPerson(QStringLiteral("confirm the values with 確 定"), QStringLiteral("%1 rows of the values table").arg(reading.rows));
        return;
    }
    if (now - *m_readingSince >= scaled(kReadAgainForMs)) {
        m_readingSince.reset();
        endReading(settled ? verdict : Verdict::Refused, reading);
        return;
    }
    // The values may come later than the page, or still be the company's before: read again.
    if (verdict != Verdict::Values)
        trace(QStringLiteral("retry"), waitingFor(verdict, reading) + QStringLiteral(": the table is read again"));
    m_readAgainTimer->setEnabled(true);
}

void CompanyDialog::endReading(Verdict verdict, const company::Reading &reading)
{
    trace(QStringLiteral("page"), waitingFor(verdict, reading) + QStringLiteral(" after the read-again time"));
    if (verdict == Verdict::OtherNumber) {
        // Another company's values under the asked number: never.
        refuse(company::otherCompany(m_number, reading.number));
        return;
    }
    if (verdict == Verdict::NoRows && m_emptyResultTable) {
        // The result table has nothing in it: the page's answer, for the user to see.
        note(QStringLiteral("查詢結果的表格沒有任何資料，請確認統一編號後重新查詢。"));
        if (!awaitPerson(kUsersQuery))
            steps().setCounter(kFillNumber);
        return;
    }
    readFailed();
}

void CompanyDialog::readFailed()
{
    // The site's own word for what went wrong, where it shows one, says more than ours.
    const std::optional<QString> shown = browser().evaluateBlocking(siteErrorScript(), kLookMs);
    failWith(shown ? decoded(*shown) : QString());
}

void CompanyDialog::failWith(const QString &siteError)
{
    // The site's own words need no hint of ours.
    showFailure(siteError.isEmpty() ? kReadFailed : siteError, siteError.isEmpty() ? QStringLiteral("請重試！") : QString());
    done(2);
}

void CompanyDialog::refuse(const QString &box)
{
    showFailure(box);
    // No earlier run's result code may stand for this one.
    cancel();
}

void CompanyDialog::confirm()
{
    if (m_confirming)
        return;
    // What is written is what the page shows now: read once more.
    m_confirming = true;
    m_okBtn->setEnabled(false);
    page().read(QStringLiteral("at 確 定"), valuesRead(), [this](const Answer &rows) { takeConfirmRead(rows); });
}

void CompanyDialog::takeConfirmRead(const Answer &answer)
{
    if (answer.isGone() || !m_confirming)
        return; // a new page: its navigation looks at it
    m_confirming = false;
    const company::Reading reading = readingOf(answer);
    if (company::judge(reading, m_number) == Verdict::Values && reading.values == m_values) {
        exchange::PairList pairs = m_values;
        pairs.append({QStringLiteral("ModalResult"), QStringLiteral("1")});
        closeWith(1, pairs);
        return;
    }
    // The page shows something else now: read it again until it holds still, then confirm again.
    trace(QStringLiteral("changed"), QStringLiteral("at 確 定 the table shows other than it did: read again"));
    note(QStringLiteral("按「確 定」時網頁上的資料已變動，已重新讀取，請再按「確 定」。"));
    m_settling.reset();
    readValues();
}

void CompanyDialog::note(const QString &text)
{
    m_pageNote->setText(text);
    m_pageNote->setToolTip(text);
    m_pageNote->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        trace(QStringLiteral("note"), text);
}

} // namespace dialogs
