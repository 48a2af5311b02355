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

const QString kReadFailed = QStringLiteral("網頁取值失敗");
// The steps a page of the user's query starts over at.
const QString kFillNumber = QStringLiteral("fill the number");
const QString kCountRows = QStringLiteral("count the rows");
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

// The values table's rows the lookup reads, in the order written, each with its designed position
// and the labels the sites give it. A label is compared whole, without its blanks (U+3000 and
// U+00A0 too) and a trailing colon.
struct ValueRow {
    const char *key;
    int row;
    QStringList labels;
};
const QList<ValueRow> valueRows = {
    {"CName", 3, {QStringLiteral("廠商中文名稱"), QStringLiteral("中文名稱")}},
    {"EName", 4, {QStringLiteral("廠商英文名稱"), QStringLiteral("英文名稱")}},
    {"Boss", 7, {QStringLiteral("代表人"), QStringLiteral("負責人")}},
    {"CAddress", 5, {QStringLiteral("中文營業地址"), QStringLiteral("中文地址"), QStringLiteral("廠商中文地址")}},
    {"EAddress", 6, {QStringLiteral("英文營業地址"), QStringLiteral("英文地址"), QStringLiteral("廠商英文地址")}},
    {"TelNo1", 8, {QStringLiteral("電話號碼1"), QStringLiteral("電話1")}},
    {"TelNo2", 9, {QStringLiteral("電話號碼2"), QStringLiteral("電話2")}},
    {"FaxNo", 10, {QStringLiteral("傳真號碼"), QStringLiteral("傳真")}},
    {"EMail", 14, {QStringLiteral("電子信箱"), QStringLiteral("電子郵件")}},
};
// The labels of the rows it does not read: no value is ever taken from one of them.
const QStringList otherRows = {
    QStringLiteral("統一編號"),   QStringLiteral("登記現況"),     QStringLiteral("核發日期"),   QStringLiteral("原始登記日期"),
    QStringLiteral("原登記日期"), QStringLiteral("原中文名稱"),   QStringLiteral("廠商原中文名稱"), QStringLiteral("原英文名稱"),
    QStringLiteral("廠商原英文名稱"), QStringLiteral("網址"),     QStringLiteral("網站"),       QStringLiteral("廠商網址"),
    QStringLiteral("進口資格"),   QStringLiteral("出口資格"),     QStringLiteral("營業項目"),
};
} // namespace page

QString rowCountScript()
{
    return js::element(page::basicData)
        + QStringLiteral(".getElementsByTagName('tbody')[0].getElementsByTagName('tr').length;");
}

// The values table: t1 where the page has it, else the basic-data pop-up's.
QString valuesTable()
{
    return QStringLiteral("function(){return %1||%2;}").arg(js::element(page::basicData), js::element(page::popUpValues));
}

// Every row of the values table as [label, value].
QString valuesScript() { return js::invoke(QStringLiteral("labelledRows"), {valuesTable()}); }

// The text of the site's error box where one is shown, else null.
QString siteErrorScript() { return js::invoke(QStringLiteral("shownText"), {js::finderOfAll(page::siteError)}); }

// What a page without rows to count shows: the result table, the query form, the pop-up's rows
// where a result is listed, the site's error.
QString pageShownScript()
{
    return js::invoke(QStringLiteral("companyPage"), {js::checker(page::basicData), js::checker(page::number),
                                                      js::checker(page::resultList), js::finder(page::popUpValues),
                                                      siteErrorScript()});
}

// The basic data has arrived once the values table's first value cell shows a value (what the
// page shows, nothing of our own).
QString valuesShown() { return js::invoke(QStringLiteral("valuesShown"), {valuesTable()}); }

// A cell that is not there reads as nothing, not as the letters of "null" less its ends.
QString cellValue(const Answer &cell)
{
    return cell.isNull() ? QString() : text::unquote(text::trimSpacesAndControls(cell.json));
}

// A JSON string's text, decoded (for what a person reads: a label, an error); empty for anything else.
QString decoded(const QString &json)
{
    return QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array().at(0).toString();
}

// A label as compared: without blanks of any kind and without a trailing colon.
QString comparable(const QString &label)
{
    QString out;
    for (const QChar c : label) {
        if (!c.isSpace())
            out += c;
    }
    if (out.endsWith(QStringLiteral("：")) || out.endsWith(QLatin1Char(':')))
        out.chop(1);
    return out;
}

bool isKnownLabel(const QString &label)
{
    return page::otherRows.contains(label)
        || std::any_of(page::valueRows.begin(), page::valueRows.end(),
                       [&](const page::ValueRow &row) { return row.labels.contains(label); });
}

} // namespace

std::optional<QList<CompanyDialog::Row>> CompanyDialog::rowsOf(const QString &json)
{
    const std::optional<QStringList> items = text::arrayItems(json);
    if (!items)
        return std::nullopt;
    QList<Row> rows;
    for (const QString &item : *items) {
        const std::optional<QHash<QString, QString>> cells = text::objectFields(item);
        if (!cells || !cells->contains(QStringLiteral("label")) || !cells->contains(QStringLiteral("value")))
            return std::nullopt;
        rows.append({decoded(cells->value(QStringLiteral("label"))), Answer::value(cells->value(QStringLiteral("value")))});
    }
    return rows;
}

CompanyDialog::Reading CompanyDialog::readByLabel(const QList<Row> &rows)
{
    QStringList labels;
    for (const Row &row : rows)
        labels << comparable(row.label);
    Reading reading;
    QStringList missing;
    for (const page::ValueRow &field : page::valueRows) {
        const auto isOwn = [&](const QString &label) { return field.labels.contains(label); };
        const auto own = std::find_if(labels.cbegin(), labels.cend(), isOwn);
        const auto ownRows = std::count_if(labels.cbegin(), labels.cend(), isOwn);
        const QString named = QStringLiteral("%1 的欄位（%2）").arg(QLatin1String(field.key), field.labels.join(QStringLiteral("／")));
        QString value;
        if (ownRows > 1) {
            // Which of them holds its value the page does not say.
            missing << QStringLiteral("有 %1 列是 %2，無法判斷").arg(ownRows).arg(named);
        } else if (own != labels.cend()) {
            value = cellValue(rows.at(own - labels.cbegin()).value);
        } else if (field.row < rows.size()) {
            // No row of its own: its designed position, unless a row the lookup knows stands there.
            if (isKnownLabel(labels.at(field.row)))
                missing << QStringLiteral("找不到 %1").arg(named);
            else
                value = cellValue(rows.at(field.row).value);
        } // beyond the table's end: empty, as designed
        reading.values.append({QLatin1String(field.key), value});
    }
    if (!missing.isEmpty()) {
        QStringList shown;
        for (const Row &row : rows)
            shown << (row.label.simplified().isEmpty() ? QStringLiteral("（空白）") : row.label.simplified());
        reading.problem = QStringLiteral("查詢結果的欄位與預期不符，未存檔：\n%1\n頁面上的欄位：%2")
                              .arg(missing.join(QLatin1Char('\n')), shown.join(QStringLiteral("、")));
    }
    return reading;
}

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

    // The first two run at every completed navigation (the user starts the query in the page);
    // the other two at the timer's ticks, which the row count starts.
    steps().setSteps({
        // On the query form; the query is the user's (with nobody there, the lookup ends as "取 消").
        {.name = kFillNumber,
         .script = [this] { return js::setValue(page::number, m_number); },
         .answered = [this](const Answer &) { awaitPerson(kUsersQuery); },
         .trigger = Step::Trigger::Navigation},
        {.name = kCountRows,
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
    // the new page is counted.
    if (m_readingSince) {
        m_readingSince.reset();
        m_readAgainTimer->setEnabled(false);
        steps().setCounter(kCountRows);
    }
    steps().navigated();
}

void CompanyDialog::takeRowCount(const Answer &count)
{
    // No table to count: a page without a result (the form back, say), or the result as a list
    // with the values in the pop-up, told apart by a look at it.
    if (count.isNull()) {
        page().read(QStringLiteral("page shown"), pageShownScript(), [this](const Answer &shown) { takePageShown(shown); });
        return;
    }
    const std::optional<int> rows = text::parseWholeNumber(count.json);
    if (!rows) {
        readFailed();
        return;
    }
    takeCount(*rows);
}

void CompanyDialog::takeCount(int rows)
{
    m_rowCount = rows;
    m_pageNote->hide();
    steps().timer().setEnabled(true);
}

void CompanyDialog::takePageShown(const Answer &shown)
{
    const QJsonObject found = QJsonDocument::fromJson(shown.json.toUtf8()).object();
    if (shown.isGone() || found.isEmpty()) {
        // The page went while it was looked at: count the one shown now.
        steps().startOver(kCountRows);
        return;
    }
    const QString siteError = found.value(QStringLiteral("siteError")).toString();
    if (found.value(QStringLiteral("resultTable")).toBool()) {
        // A result table whose rows cannot be counted: the page's values cannot be read.
        failWith(siteError);
        return;
    }
    if (const QJsonValue listRows = found.value(QStringLiteral("listRows")); listRows.isDouble()) {
        // The result as a list: the values come into the pop-up's table, counted here.
        trace(QStringLiteral("page"), QStringLiteral("a result list: the basic-data pop-up's table is counted and read"));
        takeCount(listRows.toInt());
        return;
    }
    // No result: not a failed read. Where the form is back (a wrong picture code, or the site's
    // "查無資料" above its form) the number goes in again and the user's next query is waited for;
    // any other page waits for the next one.
    const bool formBack = found.value(QStringLiteral("form")).toBool();
    trace(QStringLiteral("page"), (formBack ? QStringLiteral("the query form again, no result") : QStringLiteral("no result"))
                                      + (siteError.isEmpty() ? QString() : QStringLiteral(": ") + siteError));
    m_pageNote->setVisible(!formBack);
    if (formBack)
        steps().startOver(kFillNumber);
    else if (!awaitPerson(kUsersQuery))
        steps().setCounter(kCountRows);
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
    page().read(QStringLiteral("values"), valuesScript(), [this](const Answer &rows) { takeRows(rows); });
}

void CompanyDialog::takeRows(const Answer &answer)
{
    // A new page is coming: its navigation counts it.
    if (answer.isGone())
        return;
    const std::optional<QList<Row>> rows = rowsOf(answer.json);
    if (!rows || rows->isEmpty() || cellValue(rows->first().value).isEmpty()) {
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
    // Each key from the row whose label is its own: a site that adds or moves a row must not put
    // a value under another key.
    const Reading reading = readByLabel(*rows);
    if (!reading.problem.isEmpty()) {
        trace(QStringLiteral("labels"), reading.problem);
        showFailure(reading.problem);
        // No earlier run's result code may stand for this one.
        cancel();
        return;
    }
    m_values = reading.values;
    trace(QStringLiteral("values"), QStringLiteral("%1 cells read, 確 定 enabled").arg(rows->size()));
    m_okBtn->setEnabled(true);
    // A further query starts over; this round's steps can no longer move the counter.
    steps().setCounter(kFillNumber);
    awaitPerson(QStringLiteral("confirm the values with 確 定"), QStringLiteral("%1 rows of the values table").arg(rows->size()));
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

void CompanyDialog::confirm()
{
    exchange::PairList pairs;
    for (const auto &[key, value] : std::as_const(m_values))
        pairs.append({key, text::trimSpacesAndControls(value)});
    pairs.append({QStringLiteral("ModalResult"), QStringLiteral("1")});
    closeWith(1, pairs);
}

} // namespace dialogs
