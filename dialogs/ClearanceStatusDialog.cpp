#include "dialogs/ClearanceStatusDialog.h"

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

// Ready waits: the pager that was there before the query is marked; the answer is a pager without
// the mark that shows a count, on a grid that is not loading.
QString markOldPager() { return js::invoke(QStringLiteral("markOldPager"), {js::finder(page::pager)}); }

QString pagerReady()
{
    return js::invoke(QStringLiteral("pagerReady"),
                      {js::finder(page::pager), js::finder(page::gridLoading), js::checker(page::overlay)});
}

// A look at the page that must come back before a read goes on.
constexpr int kLookMs = 2000;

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
      m_extractTimer(addTimer(QStringLiteral("TimerExtract"), 1000))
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
    if (m_gbNo.isEmpty())
        return; // no page: a blank browser, the user leaves or confirms
    if (m_gbNo == QLatin1String(status::kGB322)) {
        showFailure(QStringLiteral("未開發GB322，請聯絡Zelvoni"));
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
                  // So that a pager shown before this query is not taken for its answer.
                  .before = [this] { if (readyWaits()) page().run(markOldPager()); },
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
        showFailure(QStringLiteral("查詢頁面載入後 %1 秒內沒有出現%2，無法填入查詢資料。").arg(seconds).arg(m_form.labelled()));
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
    // A page covered while its query runs may still show an earlier answer: its pager is read
    // once it is uncovered, within the time the pager is read again anyway.
    const std::optional<QString> covered = browser().evaluateBlocking(js::exists(page::overlay) + QLatin1Char(';'), kLookMs);
    if (covered && *covered == QLatin1String("true")) {
        trace(QStringLiteral("busy"), QStringLiteral("the page is covered while its query runs"));
        if (readPagerAgain())
            return;
    }
    page().read(QStringLiteral("pager"), js::innerText(page::pager), [this](const Answer &pager) { takePager(pager); });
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

void ClearanceStatusDialog::takePager(const Answer &pager)
{
    // No pager yet, or one without a count: read again for a while. A count, 0 included, is an answer.
    const text::PagerCount count = text::pagerCount(pager.json, page::pager.unit, status::kMaxRows);
    if (count.status == text::PagerCount::Status::NoCount && readPagerAgain())
        return;
    // Nobody sees the page of an unattended run: a pager that never came is named, for whoever
    // looks at its output, before the run ends as designed (nothing found). Which one is missing,
    // the result area or only its pager, is asked of the page first.
    if (count.status == text::PagerCount::Status::NoCount && pager.isNull() && isUnattended()) {
        page().read(QStringLiteral("result area"), js::exists(page::resultArea), [this](const Answer &areaShown) {
            missingAfterQuery(areaShown.json == QLatin1String("true") ? page::pager : page::resultArea);
        });
        return;
    }
    // No count, or none to read: the harvest ends with no rows.
    if (count.count == 0) {
        endHarvest({});
        return;
    }
    // The grid's own page size where its pager shows it; the designed 50 otherwise.
    readRows(count.count, text::rowsPerPage(pager.json, count.count, status::kRowsPerPage));
}

void ClearanceStatusDialog::missingAfterQuery(const automation::PageItem &item)
{
    const QString text = QStringLiteral("no %1 (%2) on page %3 after the query; nothing was read. If the site has "
                                        "changed, run tovrin-lookup --check-pages")
                             .arg(item.label, item.locator(), m_gbNo);
    trace(QStringLiteral("missing"), text);
    noteFailure(text);
    endHarvest({});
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
        harvestFailed(QStringLiteral("查詢結果未能翻到下一頁，無法取得完整資料。請重新查詢，或按「離 開(X)」結束。"));
    }
}

void ClearanceStatusDialog::takeRows(const automation::PagedHarvest::Rows &rows)
{
    // A row that reads nothing fails the harvest: fewer rows would never end it.
    if (rows.firstMissing) {
        harvestFailed(QStringLiteral("查詢結果第 %1 筆讀不到資料，無法取得完整資料。請重新查詢，或按「離 開(X)」結束。")
                          .arg(rows.firstMissing));
        return;
    }
    endHarvest(rows.kept);
}

void ClearanceStatusDialog::harvestFailed(const QString &reason)
{
    // No result rather than one from part of the rows. Unattended, the box closes by itself (its
    // text goes to stderr and the trace) and the run ends as "離 開(X)" ends it.
    endProgress();
    showFailure(reason);
    if (isUnattended())
        cancel();
}

void ClearanceStatusDialog::endHarvest(const QStringList &rows)
{
    endProgress();
    trace(QStringLiteral("harvest"), QStringLiteral("%1 rows").arg(rows.size()));
    for (const QString &row : rows) {
        const status::RowTexts texts = status::splitRow(row, m_gbNo);
        m_accessTime.append(texts.time);
        m_accessStrs.append(texts.status);
    }
    const status::ButtonOutcome buttons =
        status::buttonRule(m_okBtn->isVisibleTo(this), m_readBackBtn->isVisibleTo(this), m_params.runMode,
                           m_params.showOkButton, m_params.appWay, m_params.fromWhat);
    m_okBtn->setVisible(buttons.okVisible);
    m_readBackBtn->setVisible(buttons.readBackVisible);
    m_harvested = true;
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

QString ClearanceStatusDialog::stillOpenBecause() const
{
    if (!m_harvested)
        return LookupDialog::stillOpenBecause();
    if (m_params.runMode == QLatin1String("Auto") && !m_params.showOkButton && !m_params.appWay.isEmpty())
        return QStringLiteral("run mode Auto with ShowOKBtn=N and AppWay given by the caller (%1): the lookup leaves "
                              "the confirmation to the user")
            .arg(m_params.appWay);
    return QStringLiteral("the harvest had ended, but run mode %1 leaves the confirmation to the user")
        .arg(m_params.runMode.isEmpty() ? QStringLiteral("(none)") : m_params.runMode);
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
