#include "dialogs/ManifestDialog.h"

#include "automation/Browser.h"
#include "automation/ResultText.h"
#include "automation/Scripts.h"
#include "automation/StepTimer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace dialogs {

namespace js = automation::scripts;
namespace text = automation::text;

namespace {

const QString kKeyList = QStringLiteral("RegCode|Manifest|SaveBtn|SaveMode|GetContainer|AdvanceSave");
const QString kQueryLink = QStringLiteral("海運進口艙單資料查詢二（FOR報關業者、倉儲業）");
const QString kRegCodeField = QStringLiteral("myform1_tab1_vslRegNo");

// Set on every new document, so that the user's click on the page's query control reaches us.
const QString kClickListener = QStringLiteral(
    "window.addEventListener(\"click\",function(e) {         var clickedElement = e.target;         "
    "window.chrome.webview.postMessage(clickedElement.outerHTML);       }, false);");

struct ValueRead {
    QString script;
    QString label; // what the user is told is missing
    QString key;   // where it is written; none for the pager
};

// The thirteen reads of a Save, in issue order; the read kind is the index.
const std::array<ValueRead, 13> &valueReads()
{
    static const std::array<ValueRead, 13> reads{{
        {QStringLiteral("document.querySelector('td[id=\"mawb\"]').innerText;"), QStringLiteral("主提單號碼（mawb）"),
         QStringLiteral("EY88_16006")},
        {QStringLiteral("document.querySelector('td[id=\"hawb\"]').innerText;"), QStringLiteral("分提單號碼（hawb）"),
         QStringLiteral("16008")},
        {QStringLiteral("document.getElementById('importDate').innerText;"), QStringLiteral("進口日期（importDate）"),
         QStringLiteral("EY37_16028")},
        {QStringLiteral("document.getElementById('vslSign').innerText;"), QStringLiteral("船舶呼號（vslSign）"),
         QStringLiteral("EY95_16060")},
        {QStringLiteral("document.getElementById('packUnit').innerText;"), QStringLiteral("包裝單位（packUnit）"),
         QStringLiteral("EZ04_16066")},
        {QStringLiteral("document.getElementById('packDesc').innerText;"), QStringLiteral("包裝說明（packDesc）"),
         QStringLiteral("16082")},
        {QStringLiteral("document.getElementById('shipName').innerText;"), QStringLiteral("船名（shipName）"),
         QStringLiteral("16054")},
        {QStringLiteral("document.getElementById('voyagNo').innerText;"), QStringLiteral("航次（voyagNo）"),
         QStringLiteral("16056")},
        {QStringLiteral("document.getElementById('imoNo').innerText;"), QStringLiteral("IMO號碼（imoNo）"),
         QStringLiteral("16055")},
        {QStringLiteral("document.getElementById('mawbStorWareCd').innerText;"),
         QStringLiteral("主艙單卸存地點（mawbStorWareCd）"), QStringLiteral("16030")},
        {QStringLiteral("document.getElementById('queryResult1').querySelector(\"#vslRegNo\").innerText;"),
         QStringLiteral("船舶掛號（vslRegNo）"), QStringLiteral("RegCode")},
        {QStringLiteral("document.getElementById('queryResult1').querySelector(\"#mftNo\").innerText;"),
         QStringLiteral("艙單號碼（mftNo）"), QStringLiteral("Manifest")},
        {QStringLiteral("document.getElementById('container_grid_pager_right').innerText;"),
         QStringLiteral("貨櫃筆數（container_grid_pager_right）"), QString()},
    }};
    return reads;
}

// The order of the written pair list, by read index (the options follow).
constexpr std::array<int, 12> kWriteOrder{10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

automation::PagedHarvest::Grid containerGrid()
{
    automation::PagedHarvest::Grid grid;
    grid.rowsPerPage = ManifestDialog::kRowsPerPage;
    // Row ids start again at 1 on every page.
    grid.rowScript = [](int row) {
        return QStringLiteral("document.getElementById('container_grid').querySelector('tr[id=\"%1\"]').innerText;")
            .arg(row + 1);
    };
    grid.nextPageScript = js::clickById(QStringLiteral("next_container_grid_pager"));
    grid.pagerElement = QStringLiteral("document.getElementById('container_grid_pager_right')");
    grid.firstRowElement = QStringLiteral("document.getElementById('container_grid').querySelector('tr[id=\"1\"]')");
    return grid;
}

const QString kLeaveHint = QStringLiteral("請確認查詢結果完整顯示後再按「存 檔」，或按「關 閉」離開。");

} // namespace

ManifestDialog::ManifestDialog(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : LookupDialog(browser, context,
                   {QStringLiteral("GetMFTFrm"), QStringLiteral("TovrinMFT"), QStringLiteral("EdgeBrowser"),
                    {QStringLiteral("艙單資料查詢(關稅總局-海運通關資料庫查詢)"), QString(), QSize(770, 597), false, 0,
                     QStringLiteral("CommandPanel"), 50, false}},
                   parent),
      m_confirmTimer(addTimer(QStringLiteral("ConfirmTimer"), kDesignedInterval)),
      m_rows(scripts(), *browser, [this](int ms) { LookupDialog::context().pause(ms); }, RowRead)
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
    m_save1RBtn = new QRadioButton(QStringLiteral("無條件地存入提單號碼"));
    m_save2RBtn = new QRadioButton(QStringLiteral("不存後四碼為 XXXX 的提單號碼"));
    m_save3RBtn = new QRadioButton(QStringLiteral("去除提單號碼的 XXXX 再存入"));
    m_getContainerCBox = new QCheckBox(QStringLiteral("存檔時一併取回貨櫃號碼"));
    m_advanceSaveCBox = new QCheckBox(QStringLiteral("進階儲存"));
    m_advanceSaveCBox->setToolTip(QStringLiteral("增加儲存 分提單號、船名、航次、IMO號碼、主艙單卸存地點。"));
    place(m_save1RBtn, QStringLiteral("Save1RBtn"), 8, 7, 250, 19);
    place(m_save2RBtn, QStringLiteral("Save2RBtn"), 8, 27, 250, 19);
    place(m_save3RBtn, QStringLiteral("Save3RBtn"), 267, 27, 250, 19);
    place(m_getContainerCBox, QStringLiteral("GetContainerCBox"), 267, 7, 200, 19);
    place(m_advanceSaveCBox, QStringLiteral("AdvanceSaveCBox"), 470, 7, 95, 19);
    addBottomWidget(Side::Left, options);

    m_saveBtn = addButton(Side::Right, QStringLiteral("SaveBtn"), QStringLiteral("存 檔(&S)"), QSize(80, 29));
    m_closeBtn = addButton(Side::Right, QStringLiteral("CloseBtn"), QStringLiteral("關 閉(&X)"), QSize(80, 29));

    connectGuarded(m_confirmTimer, &automation::StepTimer::timeout, &ManifestDialog::ConfirmTimerTimer);
    connectGuarded(m_saveBtn, &QPushButton::clicked, &ManifestDialog::SaveBtnClick);
    connectGuarded(m_closeBtn, &QPushButton::clicked, &ManifestDialog::CloseBtnClick);
    // Alt+S with Save disabled goes to the standard handling, which finds only the disabled button.
    onAltKey(QLatin1Char('S'), [this] {
        if (!m_saveBtn->isEnabled())
            return false;
        SaveBtnClick();
        return true;
    });
    onAltKey(QLatin1Char('X'), [this] {
        CloseBtnClick();
        return true;
    });
    finishCreation();
}

// ---- Set-up --------------------------------------------------------------------------------

void ManifestDialog::formCreate()
{
    const QStringList values = readParams(kKeyList);
    auto value = [&values](const char *key) { return exchange::valueOf(values, QLatin1String(key)); };
    m_regCode = value("RegCode");
    m_manifest = value("Manifest");
    // Not a whole number: the conversion error is reported and the rest of the set-up does not
    // take place (no option set, Save as designed, no page).
    m_saveMode = text::wholeNumber(value("SaveMode"));
    const bool getContainer = value("GetContainer") == QLatin1String("Y");
    const bool advance = value("AdvanceSave") == QLatin1String("Y");

    (m_saveMode == 1 ? m_save1RBtn : m_saveMode == 2 ? m_save2RBtn : m_save3RBtn)->setChecked(true);
    m_getContainerCBox->setChecked(getContainer);
    m_advanceSaveCBox->setChecked(advance);
    m_saveBtn->setEnabled(value("SaveBtn") == QLatin1String("Y"));
    sizeWindow();
    // The browser is not ready yet; the navigation starts once it is.
    navigateTo(QStringLiteral("ManifestEntry"));
    m_getResponse = false;
    m_getMessage = m_regCode.isEmpty() && m_manifest.isEmpty();
}

void ManifestDialog::formClose() { m_values.clear(); }

// ---- Page events -----------------------------------------------------------------------------

void ManifestDialog::contentLoading()
{
    m_loading = true;
    // Its completion is no step and no value.
    scripts().runClick(kClickListener);
}

void ManifestDialog::navigationCompleted(bool success)
{
    m_loading = false;
    if (!success) {
        showMessage(automation::MessageIcon::Warning, navigationFailure(QStringLiteral("網頁載入失敗，請重試")));
        done(2);
        return;
    }
    // Once Save has been pressed, the filling never resumes: a step now would change the page
    // that is being read.
    if (m_getResponse)
        return;
    m_confirmTimer->setEnabled(true);
    if (scripts().counter() == 0)
        tickWhenReady(m_confirmTimer, QStringLiteral("document.readyState==='complete'&&!!document.querySelector(%1)")
                                          .arg(js::jsString(QStringLiteral("[title=\"%1\"]").arg(kQueryLink))));
    if (m_tickHeld && m_confirmTimer->isTicking()) {
        // A step fell due while the page was loading; it runs now that the page is complete.
        m_tickHeld = false;
        m_confirmTimer->fire();
    }
}

void ManifestDialog::webMessage(const QString &message)
{
    if (!m_getMessage)
        return;
    if (message.contains(QLatin1String("doQuery1()"))) {
        m_saveBtn->setEnabled(true);
        m_getMessage = false;
    }
}

// ---- Filling: the step table ---------------------------------------------------------------
//
//   counter  action
//   0        wait DelayFactor x 3300 ms from now; click the brokers' manifest query link
//   1        ticks every 1 ms from now; fill the vessel registration number
//   2        fill the manifest number (the first input named tab1.mftNo)
//   3        stop the timer; start the page's query
//   other    nothing
//
// The counter is the number of steps completed: a step issued twice moves it one step only, and
// the listener script of a new page never moves it. A tick while a new document loads is held
// back until its navigation has completed.

void ManifestDialog::ConfirmTimerTimer()
{
    if (m_getResponse)
        return;
    if (m_loading) {
        m_tickHeld = true;
        return;
    }
    m_tickHeld = false;
    switch (scripts().counter()) {
    case 0:
        m_confirmTimer->setInterval(scaled(kQueryPageWait));
        scripts().runStep(js::clickByTitle(kQueryLink));
        tickWhenReady(m_confirmTimer, QStringLiteral("document.readyState==='complete'&&!!document.getElementById(%1)")
                                          .arg(js::jsString(kRegCodeField)));
        break;
    case 1:
        m_confirmTimer->setInterval(1);
        scripts().runStep(js::setValueById(kRegCodeField, m_regCode));
        break;
    case 2:
        scripts().runStep(QStringLiteral("document.querySelector('input[name=\"tab1.mftNo\"]').value=%1;")
                              .arg(js::jsString(m_manifest)));
        break;
    case 3:
        m_confirmTimer->setEnabled(false);
        scripts().runStep(QStringLiteral("doQuery1();"));
        break;
    default:
        break;
    }
}

// ---- Save: the options and the thirteen reads --------------------------------------------------

void ManifestDialog::SaveBtnClick()
{
    if (isClosed() || m_harvest == Harvest::Written)
        return;
    // An earlier Save's reads still out would be taken for this one's.
    if (scripts().outstanding(automation::ScriptPurpose::Read) > 0)
        return;
    // No filling step may change the page from now on.
    m_confirmTimer->setEnabled(false);
    m_tickHeld = false;

    m_advanceSave = m_saveBtnValue = m_getContainer = QStringLiteral("N");
    if (m_getContainerCBox->isChecked())
        m_getContainer = QStringLiteral("Y");
    if (m_advanceSaveCBox->isChecked())
        m_advanceSave = QStringLiteral("Y");
    if (m_saveBtn->isEnabled())
        m_saveBtnValue = QStringLiteral("Y");
    if (m_save1RBtn->isChecked())
        m_saveMode = 1;
    else if (m_save2RBtn->isChecked())
        m_saveMode = 2;
    else if (m_save3RBtn->isChecked())
        m_saveMode = 3;

    m_getResponse = true;
    m_harvest = Harvest::Values;
    m_values = QList<std::optional<QString>>(HarvestReads);
    m_pagerJson.clear();
    m_containerCount = 0;
    m_rowsAnswered = 0;
    m_firstMissingRow = 0;
    for (int i = 0; i < HarvestReads; ++i) {
        if (!scripts().runRead(valueReads()[i].script, i)) {
            // The page is not there yet: none of the reads will ever complete.
            harvestFailed(QStringLiteral("網頁尚未載入完成，未存檔。") + kLeaveHint);
            return;
        }
    }
}

void ManifestDialog::CloseBtnClick() { done(1); }

// ---- Harvest -------------------------------------------------------------------------------

void ManifestDialog::scriptCompleted(const automation::Completion &completion)
{
    if (completion.purpose != automation::ScriptPurpose::Read)
        return; // steps moved the counter already; clicks and the listener give nothing
    if (m_harvest == Harvest::Values && completion.kind < HarvestReads)
        takeValue(completion);
    else if (m_harvest == Harvest::Rows && completion.kind == RowRead)
        takeRow(completion);
}

void ManifestDialog::takeValue(const automation::Completion &completion)
{
    const QString &json = completion.json;
    if (json.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
        m_values[completion.kind] = text::unquote(json);
    if (completion.kind != PagerRead)
        return;
    // The pager is the last of the thirteen: all of them are back.
    m_pagerJson = json;
    takePager();
}

void ManifestDialog::takePager()
{
    // Every value must be there: a missing one would be written as nothing or, by position, shift the rest.
    QStringList missing;
    for (int i = 0; i < HarvestReads; ++i) {
        if (!m_values.at(i))
            missing << valueReads()[i].label;
    }
    if (!missing.isEmpty()) {
        harvestFailed(QStringLiteral("查詢結果頁面上找不到下列資料，未存檔：\n%1\n").arg(missing.join(QLatin1Char('\n')))
                      + kLeaveHint);
        return;
    }

    // The count stands between "共" and "條" of the pager text ("1 - 10 共 25 條"); a pager
    // without "共" means a grid without rows.
    m_containerCount = 0;
    const int a = text::find(m_pagerJson, QStringLiteral("共"));
    if (a > 0) {
        const int b = text::find(m_pagerJson, QStringLiteral("條"));
        const QString countText = b > 0 ? text::trimBlanks(text::range(m_pagerJson, a + 1, b - 1)) : QString();
        const std::optional<int> count = text::parseWholeNumber(countText);
        const QString pager = text::unquote(m_pagerJson);
        if (!count) {
            harvestFailed(QStringLiteral("貨櫃筆數無法辨識（頁面顯示「%1」），未存檔。").arg(pager) + kLeaveHint);
            return;
        }
        if (*count < 0 || *count > kMaxContainers) {
            harvestFailed(QStringLiteral("貨櫃筆數不合理（頁面顯示「%1」），未存檔。").arg(pager) + kLeaveHint);
            return;
        }
        m_containerCount = *count;
    }
    if (m_containerCount == 0) {
        writeResults();
        return;
    }
    m_harvest = Harvest::Rows;
    ContainerScript();
}

void ManifestDialog::ContainerScript()
{
    // Issued from the pager's completion: the rows' completions are handled only after the last
    // page's reads have gone out, in the order issued.
    const automation::PagedHarvest::Waits waits = pageTurnWaits(kPageTurnPause);
    const auto outcome = m_rows.issue(m_containerCount, containerGrid(), waits, [this] { return isClosed(); });
    if (outcome == automation::PagedHarvest::Outcome::PageNeverShown)
        harvestFailed(QStringLiteral("貨櫃清單未能翻到下一頁，無法取得完整的貨櫃號碼，未存檔。") + kLeaveHint);
}

void ManifestDialog::takeRow(const automation::Completion &completion)
{
    ++m_rowsAnswered;
    if (completion.json.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        if (m_firstMissingRow == 0)
            m_firstMissingRow = m_rowsAnswered;
    } else {
        m_rows.take(completion);
    }
    if (m_rowsAnswered < m_containerCount)
        return;
    if (m_firstMissingRow > 0) {
        harvestFailed(QStringLiteral("查詢結果頁面上找不到第 %1 筆貨櫃資料，未存檔。").arg(m_firstMissingRow) + kLeaveHint);
        return;
    }
    writeResults();
}

void ManifestDialog::harvestFailed(const QString &message)
{
    // Nothing is written; Save may be pressed again once this harvest's reads are all back.
    m_harvest = Harvest::Failed;
    showMessage(automation::MessageIcon::Error, message);
}

void ManifestDialog::writeResults()
{
    m_harvest = Harvest::Written;
    m_regCode = *m_values.at(10);
    m_manifest = *m_values.at(11);

    // Each row begins with its running number across pages and an escaped tab; what follows is kept.
    QStringList kept;
    const QStringList &rows = m_rows.rows();
    for (int k = 0; k < (m_containerCount > 0 ? rows.size() : 0); ++k) {
        const QString row = text::unquote(rows.at(k));
        const QString prefix = QString::number(k + 1) + text::kCellSeparator;
        if (text::trimBlanks(row.left(prefix.size())) != prefix)
            showMessage(automation::MessageIcon::Error, QStringLiteral("貨櫃號碼字串格式錯誤，請聯絡程式管理員"));
        kept << row.mid(prefix.size());
    }
    if (isClosed())
        return; // closed while a message was up: the user left without saving

    exchange::PairList pairs;
    for (const int i : kWriteOrder)
        pairs.append({valueReads()[i].key, *m_values.at(i)});
    pairs.append({QStringLiteral("AdvanceSave"), m_advanceSave});
    pairs.append({QStringLiteral("SaveBtn"), m_saveBtnValue});
    pairs.append({QStringLiteral("SaveMode"), QString::number(m_saveMode)});
    pairs.append({QStringLiteral("GetContainer"), m_getContainer});
    // In the same write as the values: a crash leaves the old list or the new one, never a mixture.
    pairs.append({QStringLiteral("Container"), kept.join(QStringLiteral("||"))});
    try {
        writeBack(pairs);
    } catch (const std::exception &error) {
        messages().reportError(error);
    }
    done(2);
}

} // namespace dialogs
