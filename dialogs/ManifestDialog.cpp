#include "dialogs/ManifestDialog.h"

#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"
#include "dialogs/OneLook.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>


namespace dialogs {

namespace {

const QString kQueryPageName = QStringLiteral("海運進口艙單資料查詢二");

namespace page {
// The entry page.
const PageItem queryLink = PageItem::link(QStringLiteral("海運進口艙單資料查詢二（FOR報關業者、倉儲業）"),
                                          QStringLiteral("艙單資料查詢二"), kQueryPageName);
// The brokers' manifest query: the form.
const PageItem regCode = PageItem::byId(QStringLiteral("myform1_tab1_vslRegNo"), QStringLiteral("船舶掛號"));
const PageItem manifestNo = PageItem::bySelector(QStringLiteral("input[name=\"tab1.mftNo\"]"), QStringLiteral("艙單號碼"));
const PageItem query = PageItem::function(QStringLiteral("doQuery1"), QStringLiteral("查詢"));
// Bill numbers the form may narrow its query by (the portal's clients post them); the lookup
// fills neither and needs neither, so the page check does not look for them.
const PageItem queriedMawb = PageItem::bySelector(QStringLiteral("input[name=\"tab1.mawb\"]"), QStringLiteral("主提單號碼"));
const PageItem queriedHawb = PageItem::bySelector(QStringLiteral("input[name=\"tab1.hawb\"]"), QStringLiteral("分提單號碼"));
// Its results.
const PageItem mawb = PageItem::bySelector(QStringLiteral("td[id=\"mawb\"]"), QStringLiteral("主提單號碼")).afterQuery();
const PageItem hawb = PageItem::bySelector(QStringLiteral("td[id=\"hawb\"]"), QStringLiteral("分提單號碼")).afterQuery();
const PageItem importDate = PageItem::byId(QStringLiteral("importDate"), QStringLiteral("進口日期")).afterQuery();
const PageItem vslSign = PageItem::byId(QStringLiteral("vslSign"), QStringLiteral("船舶呼號")).afterQuery();
const PageItem packUnit = PageItem::byId(QStringLiteral("packUnit"), QStringLiteral("包裝單位")).afterQuery();
const PageItem packDesc = PageItem::byId(QStringLiteral("packDesc"), QStringLiteral("包裝說明")).afterQuery();
const PageItem shipName = PageItem::byId(QStringLiteral("shipName"), QStringLiteral("船名")).afterQuery();
const PageItem voyagNo = PageItem::byId(QStringLiteral("voyagNo"), QStringLiteral("航次")).afterQuery();
const PageItem imoNo = PageItem::byId(QStringLiteral("imoNo"), QStringLiteral("IMO 號碼")).afterQuery();
const PageItem storeCode = PageItem::byId(QStringLiteral("mawbStorWareCd"), QStringLiteral("主艙單卸存地點")).afterQuery();
const PageItem shownRegCode = PageItem::bySelector(QStringLiteral("#vslRegNo"), QStringLiteral("船舶掛號"))
                                  .within(QStringLiteral("queryResult1"))
                                  .quotedWith(QLatin1Char('"'))
                                  .afterQuery();
const PageItem shownManifestNo = PageItem::bySelector(QStringLiteral("#mftNo"), QStringLiteral("艙單號碼"))
                                     .within(QStringLiteral("queryResult1"))
                                     .quotedWith(QLatin1Char('"'))
                                     .afterQuery();
const PageItem containerPager = PageItem::byId(QStringLiteral("container_grid_pager_right"), QStringLiteral("貨櫃筆數"))
                                    .pager(QStringLiteral("條"))
                                    .afterQuery();
const PageItem containerGrid = PageItem::byId(QStringLiteral("container_grid"), QStringLiteral("貨櫃清單")).afterQuery();
// The page's word that its query found nothing, in its result block.
const PageItem nothingFound =
    PageItem::byId(QStringLiteral("queryResult1"), QStringLiteral("查無資料")).showsWhenNothingFound(QStringLiteral("查無資料"));
const PageItem containerNext =
    PageItem::byId(QStringLiteral("next_container_grid_pager"), QStringLiteral("貨櫃清單下一頁")).afterQuery();
// A row of the page shown, by its id: 1 to 10 on every page.
PageItem containerRow(int id)
{
    return PageItem::bySelector(QStringLiteral("tr[id=\"%1\"]").arg(id), QStringLiteral("貨櫃明細"))
        .within(QStringLiteral("container_grid"))
        .afterQuery()
        .onlyWithRows();
}
} // namespace page

// The manifest's values, read in this order and written in it.
const QList<automation::PageValue> &manifestValues()
{
    static const QList<automation::PageValue> values{
        {page::mawb, QStringLiteral("EY88_16006")},     {page::hawb, QStringLiteral("16008")},
        {page::importDate, QStringLiteral("EY37_16028")}, {page::vslSign, QStringLiteral("EY95_16060")},
        {page::packUnit, QStringLiteral("EZ04_16066")},  {page::packDesc, QStringLiteral("16082")},
        {page::shipName, QStringLiteral("16054")},       {page::voyagNo, QStringLiteral("16056")},
        {page::imoNo, QStringLiteral("16055")},          {page::storeCode, QStringLiteral("16030")},
    };
    return values;
}

// The numbers the result page shows: read after the values, written before them.
const QList<automation::PageValue> &shownNumbers()
{
    static const QList<automation::PageValue> numbers{{page::shownRegCode, QStringLiteral("RegCode")},
                                          {page::shownManifestNo, QStringLiteral("Manifest")}};
    return numbers;
}

automation::PagedHarvest::Grid containerGrid(int rowsPerPage)
{
    automation::PagedHarvest::Grid grid;
    grid.rowsPerPage = rowsPerPage;
    // Row ids start again at 1 on every page.
    grid.rowScript = [](int index) { return js::innerText(page::containerRow(index + 1)); };
    grid.nextPageScript = js::click(page::containerNext) + QLatin1Char(';');
    grid.pagerElement = js::element(page::containerPager);
    grid.firstRowElement = js::element(page::containerRow(1));
    return grid;
}

// The read of the container pager, beside the values read by their keys.
const QString kPagerRead = QStringLiteral("container pager");

// The values, the numbers the page shows and the container pager, read in one look: the page
// cannot show another manifest between two of them.
const look::Named &resultLook()
{
    static const look::Named cells = [] {
        look::Named named;
        for (const automation::PageValue &value : manifestValues() + shownNumbers())
            named.append({value.key, value.item});
        named.append({kPagerRead, page::containerPager});
        return named;
    }();
    return cells;
}

// The query form's numbers.
const look::Named kForm{{QStringLiteral("regCode"), page::regCode},
                        {QStringLiteral("manifest"), page::manifestNo},
                        {QStringLiteral("masterBill"), page::queriedMawb},
                        {QStringLiteral("houseBill"), page::queriedHawb}};

// A text the page shows, as a person reads it (escapes decoded); empty where there is none.
QString shown(const Answer &answer) { return text::decodedString(answer.json).value_or(QString()); }

const QString kLeaveHint = QStringLiteral("請確認查詢結果完整顯示後再按「存 檔」，或按「關 閉」離開。");

// REGCODE,MANIFEST: saved with its containers, as a broker would.
exchange::PairList sampleParameters(const QString &value, QString *error)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 2 || parts.at(0).trimmed().isEmpty() || parts.at(1).trimmed().isEmpty()) {
        *error = QStringLiteral("REGCODE,MANIFEST, e.g. KHH2401,M0025");
        return {};
    }
    return {{QStringLiteral("RegCode"), parts.at(0).trimmed()},       {QStringLiteral("Manifest"), parts.at(1).trimmed()},
            {QStringLiteral("SaveBtn"), QStringLiteral("Y")},         {QStringLiteral("SaveMode"), QStringLiteral("1")},
            {QStringLiteral("GetContainer"), QStringLiteral("Y")},    {QStringLiteral("AdvanceSave"), QStringLiteral("N")}};
}

} // namespace

Lookup ManifestDialog::lookup()
{
    // The sample's results show on the query page, behind the entry page's link.
    return {.name = QStringLiteral("manifest"),
            .section = QStringLiteral("TovrinMFT"),
            .create = &makeDialog<ManifestDialog>,
            .pages = &pages,
            .sample = {.form = QStringLiteral("REGCODE,MANIFEST"), .page = kQueryPageName, .parameters = &sampleParameters}};
}

QList<automation::PageFacts> ManifestDialog::pages()
{
    return {
        {QStringLiteral("艙單資料查詢"), QStringLiteral("ManifestEntry"), {page::queryLink}},
        {kQueryPageName,
         QString(),
         {page::regCode, page::manifestNo, page::query, page::mawb, page::hawb, page::importDate, page::vslSign,
          page::packUnit, page::packDesc, page::shipName, page::voyagNo, page::imoNo, page::storeCode,
          page::shownRegCode, page::shownManifestNo, page::containerPager, page::containerGrid, page::containerNext,
          page::containerRow(1), page::nothingFound}},
    };
}

ManifestDialog::ManifestDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context, lookup(),
                   {.objectName = QStringLiteral("GetMFTFrm"),
                    .browserName = QStringLiteral("EdgeBrowser"),
                    .stepTimer = QStringLiteral("ConfirmTimer"),
                    .stepInterval = kDesignedInterval,
                    .leaveButton = QStringLiteral("關 閉(&X)"),
                    .frame = {.caption = QStringLiteral("艙單資料查詢(關稅總局-海運通關資料庫查詢)"),
                              .clientSize = QSize(770, 597),
                              .bottomName = QStringLiteral("CommandPanel"),
                              .bottomHeight = 50}},
                   parent)
{
    // The options sit where the form design puts them (panel coordinates less the panel's margins).
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("SaveOptions"));
    options->setFixedSize(560, 40);
    auto place = [options](QWidget *control, const QString &name, int x, int y, int w, int h) {
        control->setParent(options);
        control->setObjectName(name);
        control->setGeometry(x - 8, y - 5, w, h);
    };
    m_keepAllButton = new QRadioButton(QStringLiteral("無條件地存入提單號碼"));
    m_skipXxxxButton = new QRadioButton(QStringLiteral("不存後四碼為 XXXX 的提單號碼"));
    m_dropXxxxButton = new QRadioButton(QStringLiteral("去除提單號碼的 XXXX 再存入"));
    m_getContainerBox = new QCheckBox(QStringLiteral("存檔時一併取回貨櫃號碼"));
    m_advanceSaveBox = new QCheckBox(QStringLiteral("進階儲存"));
    m_advanceSaveBox->setToolTip(QStringLiteral("增加儲存 分提單號、船名、航次、IMO號碼、主艙單卸存地點。"));
    place(m_keepAllButton, QStringLiteral("Save1RBtn"), 8, 7, 250, 19);
    place(m_skipXxxxButton, QStringLiteral("Save2RBtn"), 8, 27, 250, 19);
    place(m_dropXxxxButton, QStringLiteral("Save3RBtn"), 267, 27, 250, 19);
    place(m_getContainerBox, QStringLiteral("GetContainerCBox"), 267, 7, 200, 19);
    place(m_advanceSaveBox, QStringLiteral("AdvanceSaveCBox"), 470, 7, 95, 19);
    addBottomWidget(Side::Left, options);

    m_saveBtn = addButton(Side::Right, QStringLiteral("SaveBtn"), QStringLiteral("存 檔(&S)"), QSize(80, 29));
    QPushButton *closeBtn = addButton(Side::Right, QStringLiteral("CloseBtn"), QStringLiteral("關 閉(&X)"), QSize(80, 29));

    connectGuarded(m_saveBtn, &QPushButton::clicked, &ManifestDialog::save);
    connectGuarded(closeBtn, &QPushButton::clicked, &ManifestDialog::leave);
    // Alt+S with Save disabled goes to the standard handling, which finds only the disabled button.
    onAltKey(QLatin1Char('S'), [this] {
        if (!m_saveBtn->isEnabled())
            return false;
        save();
        return true;
    });
    onAltKey(QLatin1Char('X'), &ManifestDialog::leave);

    // A tick while a new document loads is held back until its navigation has completed, so no
    // step runs against a half-loaded page (the link's click loads the query page).
    steps().setHoldWhileLoading(true);
    steps().setSteps({
        {.name = QStringLiteral("open the brokers' manifest query"),
         .wait = Wait::keep().orWhenReady(js::loadedWith(page::queryLink)),
         .script = [] { return js::click(page::queryLink); }},
        {.name = QStringLiteral("fill the vessel registration number"),
         .wait = Wait::scaled(kQueryPageWait).orWhenReady(js::loadedWith(page::regCode)),
         .script = [this] { return js::setValue(page::regCode, m_regCode); }},
        {.name = QStringLiteral("fill the manifest number"),
         .wait = Wait::fixed(1),
         .script = [this] { return js::setValue(page::manifestNo, m_manifest); }},
        // A query that loads a new page is never sent again from it. What the form holds is read
        // just before it, so the read sees what the query sends. Save is the user's.
        {.name = automation::kQueryStep,
         .wait = Wait::keep(),
         .script = [] { return js::call(page::query); },
         .before = [this] { recordQuery(); },
         .answered =
             [this](const Answer &) {
                 awaitPerson(m_saveBtn->isEnabled() ? QStringLiteral("press 存 檔(S) once the manifest is shown")
                             : m_waitForPageQuery   ? QStringLiteral("query the page by hand and press 存 檔(S)")
                                                    : QStringLiteral("read the manifest and leave with 關 閉(X) (存 檔(S) "
                                                                     "stays disabled: SaveBtn is not Y)"));
             },
         .last = true,
         .once = true},
    });
    setFocusFields({page::regCode});
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void ManifestDialog::setUp()
{
    QString saveBtn, saveMode;
    bool getContainer = false;
    bool advance = false;
    readParams({exchange::bind(QStringLiteral("RegCode"), &m_regCode),
                exchange::bind(QStringLiteral("Manifest"), &m_manifest),
                exchange::bind(QStringLiteral("SaveBtn"), &saveBtn),
                exchange::bind(QStringLiteral("SaveMode"), &saveMode),
                exchange::bindFlag(QStringLiteral("GetContainer"), &getContainer, QStringLiteral("Y")),
                exchange::bindFlag(QStringLiteral("AdvanceSave"), &advance, QStringLiteral("Y"))});
    // Not a whole number: the conversion error is reported and the rest of the set-up does not
    // take place (no option set, Save as designed, no page).
    m_saveMode = text::wholeNumber(saveMode);

    (m_saveMode == 1 ? m_keepAllButton : m_saveMode == 2 ? m_skipXxxxButton : m_dropXxxxButton)->setChecked(true);
    m_getContainerBox->setChecked(getContainer);
    m_advanceSaveBox->setChecked(advance);
    m_saveBtn->setEnabled(saveBtn == QLatin1String("Y"));
    sizeWindow();
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(pages().constFirst()); // the entry page
    m_waitForPageQuery = m_regCode.isEmpty() && m_manifest.isEmpty();
}

void ManifestDialog::closing() { m_values.clear(); }

// ---- Page events -----------------------------------------------------------------------------

void ManifestDialog::contentLoading()
{
    steps().documentLoading();
    // Its answer is no step and no value.
    page().run(js::resource(QStringLiteral("clickListener")));
}

void ManifestDialog::navigationCompleted(bool success)
{
    if (!success) {
        showFailedNavigation();
        done(2);
        return;
    }
    ++m_loads;
    if (m_recordOnLoad)
        recordQuery();
    // While Save reads, no step runs: one would change the page that is being read. The timer
    // runs again if that Save writes nothing.
    if (m_harvest == Harvest::Saving || m_harvest == Harvest::Written)
        m_fillingHeld = true;
    else
        steps().timer().setEnabled(true);
    steps().navigated();
}

void ManifestDialog::webMessage(const QString &message)
{
    // The message is the clicked element's markup: the page's query control calls the query function.
    if (!message.contains(page::query.name + QStringLiteral("()")))
        return;
    recordQuery();
    if (m_waitForPageQuery) {
        m_saveBtn->setEnabled(true);
        m_waitForPageQuery = false;
    }
}

void ManifestDialog::recordQuery()
{
    m_recordOnLoad = false;
    const int loads = m_loads;
    page().read(QStringLiteral("query form"), look::script(kForm, look::Of::FieldValue), [this, loads](const Answer &form) {
        // Gone with its page: the page its query loaded holds the same values; it is read once it
        // has loaded (now, if it has).
        if (form.isGone()) {
            if (m_loads > loads)
                recordQuery();
            else
                m_recordOnLoad = true;
            return;
        }
        // A page without the form is no query page: what it holds says nothing of the query.
        const auto fields = look::answers(kForm, form);
        if (!fields || (*fields)[QStringLiteral("regCode")].isNull() || (*fields)[QStringLiteral("manifest")].isNull())
            return;
        m_queried = manifest::Numbers{shown((*fields)[QStringLiteral("regCode")]), shown((*fields)[QStringLiteral("manifest")]),
                                      shown((*fields)[QStringLiteral("masterBill")]),
                                      shown((*fields)[QStringLiteral("houseBill")])};
    });
}

// ---- Save: the options and one look at the values ------------------------------------------------

void ManifestDialog::save()
{
    // A Save whose reads are still out, or one that has written, is not repeated.
    if (isClosed() || m_harvest == Harvest::Saving || m_harvest == Harvest::Written)
        return;
    // No filling step may change the page while Save reads it.
    m_fillingHeld = steps().timer().isEnabled();
    steps().timer().setEnabled(false);

    m_advanceSave = m_saveBtnValue = m_getContainer = QStringLiteral("N");
    if (m_getContainerBox->isChecked())
        m_getContainer = QStringLiteral("Y");
    if (m_advanceSaveBox->isChecked())
        m_advanceSave = QStringLiteral("Y");
    if (m_saveBtn->isEnabled())
        m_saveBtnValue = QStringLiteral("Y");
    if (m_keepAllButton->isChecked())
        m_saveMode = 1;
    else if (m_skipXxxxButton->isChecked())
        m_saveMode = 2;
    else if (m_dropXxxxButton->isChecked())
        m_saveMode = 3;

    m_harvest = Harvest::Saving;
    page().read(QStringLiteral("values"), look::script(resultLook(), look::Of::Text),
                [this](const Answer &look) { takeValues(look); });
}

void ManifestDialog::leave()
{
    if (mayClose())
        done(1);
}

void ManifestDialog::reject()
{
    if (mayClose())
        LookupDialog::reject();
}

bool ManifestDialog::mayClose()
{
    // A Save under way would be thrown away: the user says so first. Nobody can in an unattended run.
    if (m_harvest != Harvest::Saving || isUnattended())
        return true;
    const bool leave = messages().ask(this, QStringLiteral("存檔尚未完成，現在關閉將不存檔。確定要關閉嗎？"),
                                      QStringLiteral("關閉，不存檔"), QStringLiteral("繼續存檔"));
    // The Save may have ended meanwhile (the box gives way when the dialog closes).
    return leave && !isClosed();
}

// ---- Harvest -------------------------------------------------------------------------------

void ManifestDialog::takeValues(const Answer &look)
{
    // Read from a page that went meanwhile: nothing of it is this page's.
    const auto found = look::answers(resultLook(), look);
    if (look.isGone() || !found) {
        harvestFailed(QStringLiteral("網頁在讀取時重新載入，未存檔。"));
        return;
    }
    const QHash<QString, Answer> &answers = *found;
    // Every value must be there, the pager too: one missing would be written as nothing.
    QList<PageItem> missing;
    m_values.clear();
    for (const automation::PageValue &value : manifestValues() + shownNumbers()) {
        if (answers[value.key].isNull())
            missing << value.item;
        else
            m_values.insert(value.key, answers[value.key].text());
    }
    if (answers[kPagerRead].isNull())
        missing << page::containerPager;
    if (!missing.isEmpty()) {
        harvestFailed(automation::missingValuesMessage(missing));
        return;
    }
    // The page may still hold an earlier manifest (one it opened with, or the one before a query
    // that has not answered yet): its values are no answer to this Save.
    const manifest::Numbers asked = manifest::askedNumbers(m_regCode, m_manifest, m_queried);
    const manifest::Numbers numbers{shown(answers[QStringLiteral("RegCode")]), shown(answers[QStringLiteral("Manifest")]),
                                    shown(answers[QStringLiteral("EY88_16006")]), shown(answers[QStringLiteral("16008")])};
    if (!manifest::showsAskedManifest(asked, numbers)) {
        harvestFailed(manifest::notShownMessage(asked, numbers));
        return;
    }
    takePager(answers[kPagerRead]);
}

void ManifestDialog::takePager(const Answer &pager)
{
    // A pager without "共" means a grid without rows.
    const text::PagerCount count = text::pagerCount(pager.json, page::containerPager.unit, kMaxContainers);
    switch (count.status) {
    case text::PagerCount::Status::Unreadable:
        harvestFailed(QStringLiteral("貨櫃筆數無法辨識（頁面顯示「%1」），未存檔。").arg(pager.text()));
        return;
    case text::PagerCount::Status::OutOfRange:
        harvestFailed(QStringLiteral("貨櫃筆數不合理（頁面顯示「%1」），未存檔。").arg(pager.text()));
        return;
    case text::PagerCount::Status::NoCount:
    case text::PagerCount::Status::Count:
        break;
    }
    if (count.count == 0) {
        writeResults({});
        return;
    }
    // The grid's own page size where its pager shows it; the designed 10 otherwise.
    const int rowsPerPage = text::rowsPerPage(pager.json, count.count, kRowsPerPage);
    // Issued from the pager's answer: the rows' answers are handled only after the last page's
    // reads have gone out, in the order issued.
    const auto outcome = pagedHarvest(QStringLiteral("讀取貨櫃")).read(count.count, containerGrid(rowsPerPage), pageTurnWaits(kPageTurnPause),
                                             [this] { return isClosed(); },
                                             [this](const automation::PagedHarvest::Rows &rows) { takeRows(rows); });
    if (outcome == automation::PagedHarvest::Outcome::PageNeverShown)
        harvestFailed(QStringLiteral("貨櫃清單未能翻到下一頁，無法取得完整的貨櫃號碼，未存檔。"));
}

void ManifestDialog::takeRows(const automation::PagedHarvest::Rows &rows)
{
    if (rows.gone) {
        harvestFailed(QStringLiteral("網頁在讀取時重新載入，未存檔。"));
        return;
    }
    if (rows.firstMissing) {
        harvestFailed(QStringLiteral("查詢結果頁面上找不到第 %1 筆貨櫃資料，未存檔。").arg(rows.firstMissing));
        return;
    }
    writeResults(rows.kept);
}

void ManifestDialog::harvestFailed(const QString &message)
{
    // Nothing is written; what is still out of this Save is no longer wanted, and Save may be
    // pressed again.
    m_harvest = Harvest::Failed;
    page().endRound();
    endProgress();
    showFailure(message, kLeaveHint);
    // The filling goes on where it stood once the box is answered (while it waits for the user no
    // answer of the page reaches the steps); a step whose answer the round took with it runs again.
    if (!isClosed())
        resumeFilling();
}

void ManifestDialog::resumeFilling()
{
    if (m_fillingHeld)
        steps().timer().setEnabled(true);
    m_fillingHeld = false;
}

void ManifestDialog::writeResults(const QStringList &rows)
{
    m_harvest = Harvest::Written;

    // Each row begins with its running number across pages and an escaped tab; what follows is kept.
    QStringList kept;
    for (int k = 0; k < rows.size(); ++k) {
        const QString row = text::unquote(rows.at(k));
        const QString prefix = QString::number(k + 1) + text::kCellSeparator;
        if (text::trimSpacesAndControls(row.left(prefix.size())) != prefix)
            showFailure(QStringLiteral("貨櫃號碼字串格式錯誤"), QStringLiteral("請聯絡程式管理員"));
        kept << row.mid(prefix.size());
    }
    if (isClosed())
        return; // closed while a message was up: the user left without saving

    exchange::PairList pairs;
    for (const automation::PageValue &read : shownNumbers() + manifestValues())
        pairs.append({read.key, m_values.value(read.key)});
    pairs.append({QStringLiteral("AdvanceSave"), m_advanceSave});
    pairs.append({QStringLiteral("SaveBtn"), m_saveBtnValue});
    pairs.append({QStringLiteral("SaveMode"), QString::number(m_saveMode)});
    pairs.append({QStringLiteral("GetContainer"), m_getContainer});
    // In the same write as the values: a crash leaves the old list or the new one, never a mixture.
    pairs.append({QStringLiteral("Container"), kept.join(QStringLiteral("||"))});
    // The dialog closes only after its write: one that was refused leaves it open, and Save may
    // be pressed again. Unattended, nobody could: the run ends.
    if (write(pairs) == Written::Yes || isUnattended()) {
        done(2);
        return;
    }
    m_harvest = Harvest::Failed;
    resumeFilling();
}

} // namespace dialogs
