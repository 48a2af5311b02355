#include "dialogs/ClearanceStatusDialog.h"

#include "automation/ResultText.h"
#include "automation/ScaledWaits.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QLabel>
#include <QPushButton>

namespace dialogs {

namespace page = status::page;

namespace {

// Ready waits: the pager that was there before the query is marked; the answer is a pager without
// the mark that shows a count, on a grid that is not loading.
QString markOldPager()
{
    return QStringLiteral("(function(){var p=%1;if(p)p.setAttribute('data-tovrin-before','1');return null;})()")
        .arg(js::element(page::pager));
}

QString pagerReady()
{
    return QStringLiteral("(function(){var p=%1;return !!p&&!p.hasAttribute('data-tovrin-before')&&/共\\s*\\d/.test(p.innerText)"
                          "&&!%2;})()")
        .arg(js::element(page::pager), js::element(page::gridLoading));
}

automation::PagedHarvest::Grid statusGrid(int rowsPerPage)
{
    automation::PagedHarvest::Grid grid;
    grid.rowsPerPage = rowsPerPage;
    grid.rowScript = [](int row) { return js::element(page::rows) + QStringLiteral(".rows[%1].innerText;").arg(row); };
    grid.nextPageScript = js::click(page::nextPage);
    grid.pagerElement = js::element(page::pager);
    grid.firstRowElement = js::element(page::rows) + QStringLiteral(".rows[0]");
    return grid;
}

} // namespace

ClearanceStatusDialog::ClearanceStatusDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {.objectName = QStringLiteral("ReadDXStatusFrm"),
                    .section = QStringLiteral("TovrinStatus"),
                    .browserName = QStringLiteral("EdgeBrowserStatus"),
                    .frame = {.caption = QStringLiteral("報單通關流程查詢(單一窗口)"),
                              .title = QStringLiteral("報單通關流程查詢"),
                              .clientSize = QSize(784, 533),
                              .sandColour = true,
                              .mainBorder = 5}},
                   parent),
      m_fillTimer(addStepTimer(QStringLiteral("TimerLoad"), 4000)),
      m_extractTimer(addTimer(QStringLiteral("TimerExtract"), 1000)),
      m_harvest(scripts(), *browser, pauser(), RowRead)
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

    connectGuarded(m_fillTimer, &automation::StepTimer::timeout, &ClearanceStatusDialog::onFillTick);
    connectGuarded(m_extractTimer, &automation::StepTimer::timeout, &ClearanceStatusDialog::onExtractTick);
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

void ClearanceStatusDialog::formCreate()
{
    sizeWindow();
    const QStringList values = readParams(QLatin1String(status::kKeyList));
    // Known before the numbers are converted, so that even a damaged number's box closes by itself.
    if (exchange::valueOf(values, QStringLiteral("VCode")) == QLatin1String("Auto"))
        runUnattended([this] { cancel(); });
    // A bad number stops here with its message; that field and the later ones keep their start values.
    status::readParams(values, m_params);
}

void ClearanceStatusDialog::formShow() { m_okBtn->setVisible(m_params.showOkButton); }

// The step table: one step per page field, then the query. The counter starts at 1 − n for n
// fields, so the query is always step 1; the harvest begins at 2.
void ClearanceStatusDialog::formActivate()
{
    m_readBackBtn->hide();
    // Both stay hidden; the enabled state only decides what Alt+S does.
    m_seaBoxBtn->setEnabled(!m_params.regCode.isEmpty() && !m_params.manifest.isEmpty());
    if (m_params.seaAir.isEmpty())
        m_params.seaAir = QStringLiteral("S");

    const status::PageChoice choice = status::choosePage(m_params);
    m_gbNo = choice.gbNo;
    if (m_gbNo.isEmpty())
        return; // no page: a blank browser, the user leaves or confirms
    if (m_gbNo == QLatin1String(status::kGB322)) {
        showMessage(automation::MessageIcon::Error, QStringLiteral("未開發GB322，請聯絡Zelvoni"));
        done(2);
        return;
    }

    const int first = 1 - int(choice.fields.size());
    QList<Step> table;
    for (int i = 0; i < choice.fields.size(); ++i) {
        const status::QueryItem item = choice.fields.at(i);
        // Only a first step at -2 ticks its radio button (the page table's one radio comes first).
        const bool tick = item.check && first + i == -2;
        table.append({.name = QStringLiteral("fill %1").arg(item.field.id),
                      .wait = i == 0 ? Wait::keep().orWhenReady(js::loadedWith(item.field)) : Wait::fixed(1),
                      .script = [item, tick] { return tick ? js::check(item.field) : js::setValue(item.field, item.value); }});
    }
    table.append({.name = automation::kQueryStep,
                  .wait = choice.fields.isEmpty() ? Wait::keep() : Wait::fixed(1),
                  .script = [search = choice.search] { return search; },
                  // So that a pager shown before this query is not taken for its answer.
                  .before = [this] { if (readyWaits()) scripts().runClick(markOldPager()); },
                  .after = [this] { startExtract(); },
                  .last = true,
                  // A query that loads a new page is never sent again from it.
                  .once = true});
    steps().setSteps(table, first);
    steps().setCounter(first);
    navigateTo(m_gbNo);
}

void ClearanceStatusDialog::navigationCompleted(bool success)
{
    // The steps run all the same; a caller's log must still tell a page that never loaded from
    // an answer without rows.
    if (!success && unattended())
        logFailedNavigation();
    // Scales whatever interval the timer has now: 4000 at first, 1 once the filling has begun.
    m_fillTimer->setInterval(scaled(m_fillTimer->interval()));
    m_fillTimer->setEnabled(true);
    steps().navigated();
}

void ClearanceStatusDialog::onFillTick() { steps().tick(); }

// ---- Harvest -------------------------------------------------------------------------------

void ClearanceStatusDialog::startExtract()
{
    m_extractTimer->setEnabled(true);
    steps().tickWhenReady(m_extractTimer, pagerReady());
}

void ClearanceStatusDialog::onExtractTick()
{
    if (steps().counter() != 2)
        return;
    scripts().runRead(js::innerText(page::pager), PagerRead);
    m_extractTimer->setEnabled(false);
}

bool ClearanceStatusDialog::readPagerAgain()
{
    // A query that answers later than the extract tick would otherwise read as "nothing found".
    const int retries = automation::waits::readsAgain(context().settings.timing.pagerRetry, context().delayFactor,
                                                      m_extractTimer->interval());
    if (m_pagerRetries >= retries)
        return false;
    ++m_pagerRetries;
    trace(QStringLiteral("retry"), QStringLiteral("pager read %1 of %2").arg(m_pagerRetries).arg(retries));
    startExtract();
    return true;
}

void ClearanceStatusDialog::scriptCompleted(const automation::Completion &completion)
{
    // Filling steps only move the counter (the runner did); page turns give nothing to keep.
    if (m_harvested)
        return;
    if (completion.isRead(PagerRead)) {
        takePager(completion);
        return;
    }
    if (completion.isRead(ResultAreaRead)) {
        missingAfterQuery(completion.json == QLatin1String("true") ? page::pager : page::resultArea);
        return;
    }
    if (!m_harvest.take(completion))
        return;
    // A row that reads nothing ends the harvest at once: fewer rows would never end it.
    if (const int missing = m_harvest.firstMissingRow()) {
        harvestFailed(QStringLiteral("查詢結果第 %1 筆讀不到資料，無法取得完整資料。請重新查詢，或按「離 開(X)」結束。")
                          .arg(missing));
        return;
    }
    if (m_harvest.complete())
        endHarvest();
}

void ClearanceStatusDialog::takePager(const automation::Completion &completion)
{
    // No pager yet, or one without a count: read again for a while. A count, 0 included, is an answer.
    const automation::text::PagerCount count =
        automation::text::pagerCount(completion.json, page::pager.unit, status::kMaxRows);
    if (count.status == automation::text::PagerCount::Status::NoCount && readPagerAgain())
        return;
    // Nobody sees the page of an unattended run: a pager that never came is named, for whoever
    // looks at its output, before the run ends as designed (nothing found). Which one is missing,
    // the result area or only its pager, is asked of the page first.
    if (count.status == automation::text::PagerCount::Status::NoCount && completion.isNull() && unattended()) {
        if (!scripts().runRead(js::exists(page::resultArea), ResultAreaRead))
            missingAfterQuery(page::pager);
        return;
    }
    // No count, or none to read: the harvest ends with no rows.
    if (count.count == 0) {
        endHarvest();
        return;
    }
    // The grid's own page size where its pager shows it; the designed 50 otherwise.
    readRows(count.count, automation::text::rowsPerPage(completion.json, count.count, status::kRowsPerPage));
}

void ClearanceStatusDialog::missingAfterQuery(const automation::PageItem &item)
{
    const QString text = QStringLiteral("no %1 (%2) on page %3 after the query; nothing was read. If the site has "
                                        "changed, run tovrin-lookup --check-pages")
                             .arg(item.label, item.locator(), m_gbNo);
    trace(QStringLiteral("missing"), text);
    messages().note(text);
    endHarvest();
}

void ClearanceStatusDialog::readRows(int count, int rowsPerPage)
{
    // Run from the pager's completion: the completions of the reads are then handled only after
    // the last page's reads have been issued, in the order of issue.
    const automation::PagedHarvest::Waits waits = pageTurnWaits(1000);
    if (m_harvest.issue(count, statusGrid(rowsPerPage), waits, [this] { return isClosed(); })
        == automation::PagedHarvest::Outcome::PageNeverShown)
        // Rows of an earlier page read again would give a wrong result that looks right.
        harvestFailed(QStringLiteral("查詢結果未能翻到下一頁，無法取得完整資料。請重新查詢，或按「離 開(X)」結束。"));
}

void ClearanceStatusDialog::harvestFailed(const QString &reason)
{
    // No result rather than one from part of the rows. Unattended, the box closes by itself (its
    // text goes to stderr and the trace) and the run ends as "離 開(X)" ends it.
    m_harvested = true;
    showMessage(automation::MessageIcon::Error, reason);
    if (unattended())
        cancel();
}

void ClearanceStatusDialog::endHarvest()
{
    m_harvested = true;
    for (const QString &row : m_harvest.rows()) {
        const status::RowTexts texts = status::splitRow(row, m_gbNo);
        m_accessTime.append(texts.time);
        m_accessStrs.append(texts.status);
    }
    const status::ButtonOutcome buttons =
        status::buttonRule(m_okBtn->isVisibleTo(this), m_readBackBtn->isVisibleTo(this), m_params.runMode,
                           m_params.showOkButton, m_params.appWay, m_params.fromWhat);
    m_okBtn->setVisible(buttons.okVisible);
    m_readBackBtn->setVisible(buttons.readBackVisible);
    if (buttons.confirmNow)
        ok();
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
        // No code of its own: the dialog closes (as cancelled) only once its write has gone through.
        writeBack(pairs);
        done(2);
        return;
    }
    closeWith(code, pairs);
}

} // namespace dialogs
