#include "dialogs/ClearanceStatusDialog.h"

#include "automation/GridColumns.h"
#include "automation/ResultText.h"
#include "automation/ScaledWaits.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QLabel>
#include <optional>
#include <QPushButton>

namespace dialogs {

namespace page = status::page;

namespace {

// Ready waits: a pager that may be the answer is there (whether it is this query's, the looks decide).
QString pagerReady()
{
    return js::invoke(QStringLiteral("pagerReady"),
                      {js::finder(page::pager), js::finder(page::gridLoading), js::checker(page::overlay)});
}

// The grid's header cells: its own header table's, else the body table's header row.
QString gridHeaders() { return js::invoke(QStringLiteral("gridHeaders"), {js::finderOfAll(page::headerCells), js::finder(page::rows)}); }

// How long a pager that shows what stood before the query must stand, uncovered and unchanged,
// before it is taken for the answer: the designed wait before the pager is read.
constexpr int kUnchangedMs = 1000;
// With ready waits, a result that shows no count yet is looked at again this soon.
constexpr int kReadyLookMs = 50;

// What a look found, as one text to compare: the pager's and the first row's text.
QString shownText(const automation::PagedHarvest::Shown &shown)
{
    return shown.pager.value_or(QStringLiteral("(no pager)")) + QLatin1Char('\n')
        + shown.firstRow.value_or(QStringLiteral("(no rows)"));
}

// The hint at the end of a failure's box: what the user can do.
const QString kLeaveHint = QStringLiteral("請重新查詢，或按「離 開(X)」結束。");

automation::PagedHarvest::Grid statusGrid(int rowsPerPage)
{
    automation::PagedHarvest::Grid grid;
    grid.rowsPerPage = rowsPerPage;
    grid.rowScript = [](int row) { return js::element(page::rows) + QStringLiteral(".rows[%1].innerText;").arg(row); };
    grid.nextPageScript = js::click(page::nextPage);
    grid.pagerElement = js::element(page::pager);
    grid.firstRowElement = js::element(page::rows) + QStringLiteral(".rows[0]");
    grid.busy = js::exists(page::overlay);
    return grid;
}

// The look at the result area: its pager and first row, and whether the page is covered.
QString resultState() { return automation::PagedHarvest::stateScript(statusGrid(status::kRowsPerPage)); }

// An import declaration on GB301, attended (nothing confirms by itself), so its grid stays shown.
exchange::PairList sampleParameters(const QString &value, QString *error)
{
    if (value.trimmed().isEmpty()) {
        *error = QStringLiteral("a declaration number, e.g. AA/14/001/00051");
        return {};
    }
    return {{QStringLiteral("SeaOrAir"), QStringLiteral("1")}, {QStringLiteral("VCode"), QString()},
            {QStringLiteral("OPMode"), QStringLiteral("0")},  {QStringLiteral("ShowOKBtn"), QStringLiteral("Y")},
            {QStringLiteral("FromWhat"), QStringLiteral("0")}, {QStringLiteral("IEType"), QStringLiteral("I")},
            {QStringLiteral("AppNo"), value.trimmed()}};
}

} // namespace

Lookup ClearanceStatusDialog::lookup()
{
    static const QString section = QStringLiteral("TovrinStatus");
    // The four pages share one grid: the sample runs on GB301, the first of them.
    return {.name = QStringLiteral("status"),
            .section = section,
            .create = &makeDialog<ClearanceStatusDialog>,
            .pages = &status::pages,
            .carriesModalResult = true,
            // Run mode Auto with the OK button hidden: the harvest's end confirms by itself.
            .endsByItself =
                [](const exchange::ExchangeFile &file) {
                    QString runMode, showOkButton;
                    file.read(section, {exchange::bind(QStringLiteral("VCode"), &runMode),
                                                              exchange::bind(QStringLiteral("ShowOKBtn"), &showOkButton)});
                    return runMode == QLatin1String("Auto") && showOkButton == QLatin1String("N");
                },
            .sample = {.form = QStringLiteral("a declaration number, run on GB301"), .parameters = &sampleParameters}};
}

ClearanceStatusDialog::ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context, lookup(),
                   {.objectName = QStringLiteral("ReadDXStatusFrm"),
                    .browserName = QStringLiteral("EdgeBrowserStatus"),
                    .stepTimer = QStringLiteral("TimerLoad"),
                    .stepInterval = 4000,
                    .leaveButton = QStringLiteral("離 開(X)"),
                    .frame = {.caption = QStringLiteral("報單通關流程查詢(單一窗口)"),
                              .title = QStringLiteral("報單通關流程查詢"),
                              .clientSize = QSize(784, 533),
                              .sandColour = true,
                              .mainBorder = 5}},
                   parent),
      m_extractTimer(addTimer(QStringLiteral("TimerExtract"), 1000)),
      m_lookTimer(addTimer(QStringLiteral("LookTimer"), kUnchangedMs))
{
    m_seaBoxBtn = addButton(Side::Left, QStringLiteral("SeaBoxBtn"), QStringLiteral("艙單資料(S)"), QSize(105, 26));
    auto *seaLabel = new QLabel;
    seaLabel->setObjectName(QStringLiteral("SeaLabel"));
    addBottomWidget(Side::Left, seaLabel);
    m_seaBoxBtn->hide();
    seaLabel->hide();
    m_readBackBtn = addButton(Side::Right, QStringLiteral("ReadBackBtn"), QStringLiteral("取回資料並寫回DBD檔(K)"),
                              QSize(188, 26), QStringLiteral("取回放行日期及通關方式並寫回 DBD 檔"));
    m_okBtn = addButton(Side::Right, QStringLiteral("OKBtn"), QStringLiteral("取回資料(O)"), QSize(99, 26),
                        QStringLiteral("取回放行日期及通關方式"));
    QPushButton *exitBtn = addButton(Side::Right, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), QSize(99, 26));
    m_readBackBtn->hide();

    connectGuarded(m_extractTimer, &automation::StepTimer::timeout, &ClearanceStatusDialog::onExtractTick);
    connectGuarded(m_lookTimer, &automation::StepTimer::timeout, &ClearanceStatusDialog::onLookTick);
    connectGuarded(m_okBtn, &QPushButton::clicked, &ClearanceStatusDialog::ok);
    connectGuarded(m_readBackBtn, &QPushButton::clicked, &ClearanceStatusDialog::readBack);
    connectGuarded(exitBtn, &QPushButton::clicked, &ClearanceStatusDialog::cancel);
    // The sea-box button does nothing when clicked, and stays hidden.

    onAltKey(QLatin1Char('O'), &ClearanceStatusDialog::ok); // whether the button is visible or not
    onAltKey(QLatin1Char('S'), [this] { return m_seaBoxBtn->isEnabled(); });
    onAltKey(QLatin1Char('X'), &ClearanceStatusDialog::cancel);
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void ClearanceStatusDialog::setUp()
{
    sizeWindow();
    // A bad number stops here with its message; that field and the later ones keep their start values.
    readParams(status::parameters(m_params));
}

void ClearanceStatusDialog::firstShown() { m_okBtn->setVisible(m_params.showOkButton); }

// The step table: one step per page field, then the query; the harvest begins once the query has
// been answered.
void ClearanceStatusDialog::firstActivated()
{
    m_readBackBtn->hide();
    // Both stay hidden; the enabled state only decides what Alt+S does.
    m_seaBoxBtn->setEnabled(!m_params.regCode.isEmpty() && !m_params.manifest.isEmpty());
    if (m_params.seaAir.isEmpty())
        m_params.seaAir = QStringLiteral("S");

    const status::PageChoice choice = status::choosePage(m_params);
    m_gbNo = choice.gbNo;
    m_layout = status::designedLayout(m_gbNo);
    if (m_gbNo.isEmpty())
        return; // no page: a blank browser, the user leaves or confirms
    if (m_gbNo == QLatin1String(status::kGB322)) {
        showFailure(QStringLiteral("未開發GB322"), QStringLiteral("請聯絡Zelvoni"));
        done(2);
        return;
    }

    if (!choice.fields.isEmpty())
        setFocusFields({choice.fields.first().field});
    QList<Step> table;
    for (int i = 0; i < choice.fields.size(); ++i) {
        const status::QueryItem item = choice.fields.at(i);
        table.append({.name = QStringLiteral("fill %1").arg(item.field.id),
                      .wait = i == 0 ? Wait::keep().orWhenReady(js::loadedWith(item.field)) : Wait::fixed(1),
                      .script = [item] { return item.check ? js::check(item.field) : js::setValue(item.field, item.value); }});
    }
    table.append({.name = automation::kQueryStep,
                  .wait = choice.fields.isEmpty() ? Wait::keep() : Wait::fixed(1),
                  .script = [search = choice.search] { return search; },
                  // What the result area shows before this query, so that it is not taken for its answer.
                  .before =
                      [this] {
                          page().read(QStringLiteral("result before the query"), resultState(),
                                      [this](const Answer &state) { rememberWhatStood(state); });
                      },
                  .after = [this] { startExtract(); },
                  .last = true,
                  // A query that loads a new page is never sent again from it.
                  .once = true});
    // The first step waits for the form: a menu page brings it into its document well after its
    // load. The designed first wait stays; then the form is looked for until it is there.
    m_form = choice.form();
    table.first().needs = js::exists(m_form);
    steps().setNeedsWait(automation::waits::lateFormMs(context().delayFactor), context().clock,
                         [this](const Step &) { formNeverCame(); });
    steps().setSteps(table);
    navigateTo(status::pageFor(m_gbNo));
}

void ClearanceStatusDialog::formNeverCame()
{
    if (m_formMissing)
        return;
    m_formMissing = true;
    const int seconds = automation::waits::lateFormMs(context().delayFactor) / 1000;
    const QString line = QStringLiteral("no %1 (%2) on page %3 within %4 s of its load; nothing was filled. If the site "
                                        "has changed, run tovrin-lookup --check-pages")
                             .arg(m_form.label, m_form.locator(), m_gbNo)
                             .arg(seconds);
    trace(QStringLiteral("missing"), line);
    // Nobody watches an unattended run: a line for its caller's log. A person is told in a box.
    if (isUnattended())
        noteFailure(line);
    else
        showFailure(QStringLiteral("查詢頁面載入後 %1 秒內沒有出現%2，無法填入查詢資料。").arg(seconds).arg(m_form.label));
    // Nothing was queried: the harvest ends as one without rows does.
    endHarvest({});
}

void ClearanceStatusDialog::navigationCompleted(bool success)
{
    // The steps run all the same; a caller's log must still tell a page that never loaded from
    // an answer without rows.
    if (!success && isUnattended())
        logFailedNavigation();
    // Scales whatever interval the timer has now: 4000 at first, 1 once the filling has begun.
    steps().timer().setInterval(scaled(steps().timer().interval()));
    steps().timer().setEnabled(true);
    steps().navigated();
}

// ---- Harvest -------------------------------------------------------------------------------

void ClearanceStatusDialog::rememberWhatStood(const Answer &state)
{
    // A page that went meanwhile showed nothing of this query; the looks start from nothing.
    const automation::PagedHarvest::Shown shown = automation::PagedHarvest::shown(state.json);
    m_shownBefore = shownText(shown);
    m_covers = shown.covers;
}

void ClearanceStatusDialog::startExtract()
{
    m_extractTimer->setEnabled(true);
    steps().tickWhenReady(m_extractTimer, pagerReady());
}

void ClearanceStatusDialog::onExtractTick()
{
    if (!steps().hasPassed(automation::kQueryStep))
        return;
    m_extractTimer->setEnabled(false);
    // The answer is this query's only: what stood before it is taken only once it has stood for
    // the designed wait, and nothing while the page covers itself.
    m_watch.emplace(m_shownBefore.value_or(shownText({})), kUnchangedMs);
    m_looksUntil = context().clock()
        + automation::waits::readsAgain(context().settings.timing.pagerRetry, context().delayFactor, 1);
    look();
}

void ClearanceStatusDialog::look()
{
    page().read(QStringLiteral("result"), resultState(), [this](const Answer &state) { takeLook(state); });
}

void ClearanceStatusDialog::onLookTick()
{
    m_lookTimer->setEnabled(false);
    look();
}

void ClearanceStatusDialog::lookAgain(int ms)
{
    m_lookTimer->setInterval(std::max(ms, 1));
    m_lookTimer->setEnabled(true);
}

bool ClearanceStatusDialog::looksLeft() const { return context().clock() < m_looksUntil; }

void ClearanceStatusDialog::takeLook(const Answer &state)
{
    const automation::PagedHarvest::Shown shown = automation::PagedHarvest::shown(state.json);
    // A cover that came and went since the last look, as the page's own watch counted it.
    const bool coveredMeanwhile = shown.covers && m_covers && *shown.covers > *m_covers;
    if (shown.covers)
        m_covers = shown.covers;
    const automation::AnswerWatch::Verdict verdict =
        m_watch->look({shown.busy, coveredMeanwhile, shownText(shown)}, context().clock());
    if (verdict.covered && !m_tracedCovered) {
        m_tracedCovered = true;
        trace(QStringLiteral("busy"), QStringLiteral("the page is covered while its query runs"));
    }
    if (verdict.take) {
        takePager(shown.pager);
        return;
    }
    if (verdict.covered && !looksLeft()) {
        coveredTooLong();
        return;
    }
    lookAgain(verdict.lookAgainInMs);
}

void ClearanceStatusDialog::takePager(const std::optional<QString> &pager)
{
    const QString text = pager.value_or(QString());
    const text::PagerCount count = text::pagerCount(text, page::pager.unit, status::kMaxRows);
    switch (count.status) {
    case text::PagerCount::Status::NoCount:
        // Not yet: a query that answers late is looked at again for a while.
        if (looksLeft()) {
            trace(QStringLiteral("retry"), QStringLiteral("the pager shows no count yet: looked at again"));
            lookAgain(readyWaits() ? kReadyLookMs : m_extractTimer->interval());
            return;
        }
        noCount(pager);
        return;
    case text::PagerCount::Status::Unreadable:
        countFailed(QStringLiteral("查詢結果的筆數無法辨識（頁面顯示「%1」），未取回資料。").arg(text.simplified()));
        return;
    case text::PagerCount::Status::OutOfRange:
        countFailed(QStringLiteral("查詢結果的筆數不合理（頁面顯示「%1」，最多 %2 筆），未取回資料。")
                        .arg(text.simplified())
                        .arg(status::kMaxRows));
        return;
    case text::PagerCount::Status::Count:
        break;
    }
    // A count of 0 is the page's answer: nothing found.
    if (count.count == 0) {
        endHarvest({});
        return;
    }
    // The grid's own page size where its pager shows it; the designed 50 otherwise.
    readHeaders(count.count, text::rowsPerPage(text, count.count, status::kRowsPerPage));
}

void ClearanceStatusDialog::noCount(const std::optional<QString> &pager)
{
    // Rows without a count are no answer "nothing found"; a page without either says which of its
    // items is missing. Asked of the page first.
    const automation::Reads reads{{QStringLiteral("result area"), js::exists(page::resultArea)},
                                  {QStringLiteral("rows shown"), js::element(page::rows) + QStringLiteral(".rows.length>0")}};
    page().readAll(reads, [this, pager](const automation::Answers &shown) {
        const bool area = shown[QStringLiteral("result area")].json == QLatin1String("true");
        const bool rows = shown[QStringLiteral("rows shown")].json == QLatin1String("true");
        const QString text = pager ? QStringLiteral("頁面顯示「%1」").arg(pager->simplified()) : QStringLiteral("頁面上沒有%1").arg(page::pager.labelled());
        if (rows) {
            // Nobody sees the page: a pager gone from it is named, for the caller's log.
            if (!pager && isUnattended()) {
                missingAfterQuery(page::pager, true);
                return;
            }
            countFailed(QStringLiteral("查詢結果有資料，卻沒有顯示筆數（%1），未取回資料。").arg(text));
            return;
        }
        // A pager that shows no count over no rows is the page's own word that nothing was found.
        if (pager) {
            endHarvest({});
            return;
        }
        if (isUnattended()) {
            missingAfterQuery(area ? page::pager : page::resultArea);
            return;
        }
        // A person is told and decides: 取回資料(O) and 離 開(X) as designed.
        showFailure(QStringLiteral("查詢結果沒有顯示筆數（%1），未取回資料。").arg(text), kLeaveHint);
        endHarvest({});
    });
}

void ClearanceStatusDialog::countFailed(const QString &reason)
{
    // Never "nothing found": unattended, the run ends as 離 開(X) ends it; a person is told and
    // decides (取回資料(O) writes the caller's own values, as for a harvest without rows).
    showFailure(reason, kLeaveHint);
    if (isUnattended()) {
        cancel();
        return;
    }
    endHarvest({});
}

void ClearanceStatusDialog::coveredTooLong()
{
    // What shows beneath an overlay may be an earlier answer: nothing is taken from under it.
    const int seconds = automation::waits::readsAgain(context().settings.timing.pagerRetry, context().delayFactor, 1000);
    showFailure(QStringLiteral("查詢結果一直被頁面的%1遮蓋（%2），%3 秒後仍未顯示，未取回資料。")
                    .arg(page::overlay.label, page::overlay.locator())
                    .arg(seconds));
    cancel();
}

void ClearanceStatusDialog::missingAfterQuery(const automation::PageItem &item, bool rowsShown)
{
    const QString text = QStringLiteral("no %1 (%2) on page %3 after the query%4; nothing was read. If the site has "
                                        "changed, run tovrin-lookup --check-pages")
                             .arg(item.label, item.locator(), m_gbNo,
                                  rowsShown ? QStringLiteral(", which shows rows") : QString());
    trace(QStringLiteral("missing"), text);
    noteFailure(text);
    // Rows without a count are no answer "nothing found": the run ends as 離 開(X) ends it.
    if (rowsShown)
        cancel();
    else
        endHarvest({});
}

void ClearanceStatusDialog::readHeaders(int count, int rowsPerPage)
{
    page().read(QStringLiteral("headers"), gridHeaders(), [this, count, rowsPerPage](const Answer &headers) {
        // A grid without readable header cells is read by its designed cells.
        const QList<automation::grid::HeaderCell> cells =
            automation::grid::headerCells(headers.json).value_or(QList<automation::grid::HeaderCell>{});
        const status::LayoutFound found = status::rowLayout(cells, m_gbNo);
        if (!found.layout) {
            trace(QStringLiteral("columns"), found.problem.section(QLatin1Char('\n'), 0, 1).simplified());
            // Which cell is which the page does not say: no guess.
            showFailure(found.problem);
            cancel();
            return;
        }
        m_layout = *found.layout;
        trace(QStringLiteral("columns"), found.found);
        readRows(count, rowsPerPage);
    });
}

void ClearanceStatusDialog::readRows(int count, int rowsPerPage)
{
    // Run from the pager's completion: the completions of the reads are then handled only after
    // the last page's reads have been issued, in the order of issue.
    const automation::PagedHarvest::Waits waits = pageTurnWaits(1000);
    const auto outcome = pagedHarvest(QStringLiteral("讀取查詢結果")).read(count, statusGrid(rowsPerPage), waits, [this] { return isClosed(); },
                                             [this](const automation::PagedHarvest::Rows &rows) { takeRows(rows); });
    if (outcome == automation::PagedHarvest::Outcome::PageNeverShown) {
        // Rows of an earlier page read again would give a wrong result that looks right.
        page().endRound();
        harvestFailed(QStringLiteral("查詢結果未能翻到下一頁，無法取得完整資料。"));
    } else if (outcome == automation::PagedHarvest::Outcome::PageCovered) {
        page().endRound();
        harvestFailed(QStringLiteral("查詢結果翻頁時一直被頁面的%1遮蓋（%2），無法取得完整資料。")
                          .arg(page::overlay.label, page::overlay.locator()));
    }
}

void ClearanceStatusDialog::takeRows(const automation::PagedHarvest::Rows &rows)
{
    // A row that reads nothing fails the harvest: fewer rows would never end it.
    if (rows.firstMissing) {
        harvestFailed(QStringLiteral("查詢結果第 %1 筆讀不到資料，無法取得完整資料。").arg(rows.firstMissing));
        return;
    }
    endHarvest(rows.kept);
}

void ClearanceStatusDialog::harvestFailed(const QString &reason)
{
    // No result rather than one from part of the rows. Unattended, the box closes by itself (its
    // text goes to stderr and the trace) and the run ends as "離 開(X)" ends it.
    endProgress();
    showFailure(reason, kLeaveHint);
    if (isUnattended())
        cancel();
}

void ClearanceStatusDialog::endHarvest(const QStringList &rows)
{
    endProgress();
    trace(QStringLiteral("harvest"), QStringLiteral("%1 rows").arg(rows.size()));
    for (const QString &row : rows) {
        const status::RowTexts texts = status::splitRow(row, m_gbNo, m_layout);
        m_accessTime.append(texts.time);
        m_accessStrs.append(texts.status);
    }
    // A release date that is no date (a running number, an office under a moved column) is no
    // release date: nothing is written as one.
    const status::Found found = status::interpretRows(m_params.ieType, m_accessTime, m_accessStrs);
    if (found.rlDate && !status::readsAsDate(*found.rlDate)) {
        showFailure(QStringLiteral("查詢結果的放行日期「%1」不是日期，無法判斷放行日期，未取回資料。").arg(*found.rlDate));
        cancel();
        return;
    }
    const status::ButtonOutcome buttons =
        status::buttonRule(m_okBtn->isVisibleTo(this), m_readBackBtn->isVisibleTo(this), m_params.runMode,
                           m_params.showOkButton, m_params.appWay, m_params.fromWhat);
    m_okBtn->setVisible(buttons.okVisible);
    m_readBackBtn->setVisible(buttons.readBackVisible);
    if (buttons.confirmNow)
        ok();
    else
        confirmationLeftToPerson();
}

void ClearanceStatusDialog::confirmationLeftToPerson()
{
    QString step = QStringLiteral("confirm with 取回資料(O)");
    if (!m_okBtn->isVisibleTo(this)) {
        step = m_params.runMode == QLatin1String("NotDo")
                   ? QStringLiteral("confirm with Alt+O (run mode NotDo keeps 取回資料(O) hidden)")
                   : QStringLiteral("confirm with Alt+O (run mode %1, ShowOKBtn=N, AppWay %2 from the caller)")
                         .arg(m_params.runMode, m_params.appWay);
    }
    // What the OK operation would write now, for the caller's log: nothing of it is written.
    QString appWay = m_params.appWay;
    QString rlDate = m_params.rlDate;
    status::interpret(m_params.ieType, m_accessTime, m_accessStrs, appWay, rlDate);
    const auto shown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("(none)") : value; };
    awaitPerson(step, QStringLiteral("%1 rows: AppWay %2, RLDate %3, not written")
                          .arg(m_accessStrs.size())
                          .arg(shown(appWay), shown(rlDate)));
}

// ---- Ways out ------------------------------------------------------------------------------

void ClearanceStatusDialog::confirm(bool readBack)
{
    if (isClosed())
        return;
    status::interpret(m_params.ieType, m_accessTime, m_accessStrs, m_params.appWay, m_params.rlDate);
    const int code = status::resultCode(m_params.runMode, m_params.appWay, m_params.rlDate, readBack);
    const exchange::PairList pairs{{QStringLiteral("AppWay"), m_params.appWay},
                                   {QStringLiteral("RLDate"), m_params.rlDate},
                                   {QStringLiteral("ModalResult"), QString::number(code)}};
    if (code == 0) {
        // No code of its own: the dialog closes (as cancelled) only once its write has gone through;
        // an unattended run ends at once all the same, as nobody is there to try again.
        if (write(pairs) == Written::Yes || isUnattended())
            done(2);
        return;
    }
    closeWith(code, pairs);
}

} // namespace dialogs
