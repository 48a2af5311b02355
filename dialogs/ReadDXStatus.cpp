#include "dialogs/ReadDXStatus.h"

#include "automation/AltKeys.h"
#include "automation/Browser.h"
#include "automation/DialogFrame.h"
#include "automation/Messages.h"
#include "automation/Platform.h"
#include "automation/Scripts.h"
#include "automation/Sizing.h"
#include "exchange/IniTools.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace dialogs {

using automation::guarded;

namespace {

const QString kSection = QStringLiteral("TovrinStatus");
const QSize kDesignedClientSize(784, 533);

const QString kPagerScript = QStringLiteral(
    "document.getElementById('queryResult').querySelector('span[class=\"k-pager-info k-label\"]').innerText;");
const QString kNextPageScript = automation::scripts::clickByTitle(QStringLiteral("下一頁"));

QString rowScript(int row)
{
    return QStringLiteral(
               "document.getElementById('queryResult').querySelector('tbody[role=\"rowgroup\"]').rows[%1].innerText;")
        .arg(row);
}

} // namespace

TReadDXStatusFrm::TReadDXStatusFrm(automation::Browser *browser, const LookupContext &context, QWidget *parent)
    : QDialog(parent),
      m_browser(browser),
      m_context(context),
      m_steps(*browser),
      TimerLoad(4000, this),
      TimerExtract(1000, this)
{
    setObjectName(QStringLiteral("ReadDXStatusFrm"));
    browser->setParent(this);
    browser->setObjectName(QStringLiteral("EdgeBrowserStatus"));
    QWidget *view = browser->view();
    if (view)
        view->setObjectName(QStringLiteral("EdgeBrowserStatus"));

    const automation::DialogFrame frame = automation::buildDialogFrame(
        this, QStringLiteral("報單通關流程查詢(單一窗口)"), QStringLiteral("報單通關流程查詢"), view, kDesignedClientSize);

    SeaBoxBtn = automation::makeButton(frame.bottomPanel, QStringLiteral("SeaBoxBtn"), QStringLiteral("艙單資料(S)"), 105);
    auto *seaLabel = new QLabel(frame.bottomPanel);
    seaLabel->setObjectName(QStringLiteral("SeaLabel"));
    SeaBoxBtn->hide();
    seaLabel->hide();
    frame.bottomLeft->addWidget(SeaBoxBtn);
    frame.bottomLeft->addWidget(seaLabel);

    ReadBackBtn = automation::makeButton(frame.bottomPanel, QStringLiteral("ReadBackBtn"),
                                         QStringLiteral("取回資料並寫回DBD檔(K)"), 188,
                                         QStringLiteral("取回放行日期及通關方式並寫回 DBD 檔"));
    OKBtn = automation::makeButton(frame.bottomPanel, QStringLiteral("OKBtn"), QStringLiteral("取回資料(O)"), 99,
                                   QStringLiteral("取回放行日期及通關方式"));
    ExitBtn = automation::makeButton(frame.bottomPanel, QStringLiteral("ExitBtn"), QStringLiteral("離 開(X)"), 99);
    ReadBackBtn->hide();
    frame.bottomRight->addWidget(ReadBackBtn);
    frame.bottomRight->addWidget(OKBtn);
    frame.bottomRight->addWidget(ExitBtn);

    TimerLoad.setObjectName(QStringLiteral("TimerLoad"));
    TimerExtract.setObjectName(QStringLiteral("TimerExtract"));

    connect(browser, &automation::Browser::navigationCompleted, this,
            [this](bool success) { guarded([&] { EdgeBrowserStatusNavigationCompleted(success); }); });
    connect(browser, &automation::Browser::scriptCompleted, this,
            [this](const QString &json) { guarded([&] { EdgeBrowserStatusExecuteScript(json); }); });
    connect(&TimerLoad, &automation::StepTimer::timeout, this, [this] { guarded([this] { TimerLoadTimer(); }); });
    connect(&TimerExtract, &automation::StepTimer::timeout, this, [this] { guarded([this] { TimerExtractTimer(); }); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKBtnClick(OKBtn); }); });
    connect(ReadBackBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKBtnClick(ReadBackBtn); }); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { guarded([this] { ExitBtnClick(); }); });
    connect(SeaBoxBtn, &QPushButton::clicked, this, [this] { guarded([this] { SeaBoxBtnClick(); }); });

    auto *keys = new automation::AltKeys(this);
    for (const QChar letter : {QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('X')})
        keys->on(letter, [this, letter] { return CMDialogChar(letter); });

    guarded([this] { FormCreate(); });
}

TReadDXStatusFrm::~TReadDXStatusFrm() = default;

// ---- Set-up --------------------------------------------------------------------------------

void TReadDXStatusFrm::FormCreate()
{
    FirstRun = true;
    m_params.ShowOKBtn = true;
    Container = false;
    FAccessNum = 0;
    FAccessStrs.clear();
    FAccessTime.clear();

    automation::applyWindowSize(this, automation::commonWindowSize(automation::screenSize(this), kDesignedClientSize));

    const QStringList values = m_context.exchange.readValues(kSection, QLatin1String(status::kKeyList));
    status::readParams(values, m_params); // a bad number stops here; later fields keep their start values
}

void TReadDXStatusFrm::FormShow()
{
    OKBtn->setVisible(m_params.ShowOKBtn);
    automation::centreOnScreen(this);
}

void TReadDXStatusFrm::FormActivate()
{
    if (!FirstRun)
        return;
    FirstRun = false;

    ReadBackBtn->hide();
    // Both stay hidden; the enabled state only decides what Alt+S does.
    SeaBoxBtn->setEnabled(!m_params.FRegCode.isEmpty() && !m_params.FManifest.isEmpty());
    if (m_params.FSeaAir.isEmpty())
        m_params.FSeaAir = QStringLiteral("S");

    const status::PageChoice page = status::choosePage(m_params);
    FGBNo = page.gbNo;
    if (FGBNo.isEmpty())
        return; // no page: a blank browser, the user leaves or confirms
    if (FGBNo == QLatin1String(status::kGB322)) {
        automation::showMessage(this, automation::MessageIcon::Error, QStringLiteral("未開發GB322，請聯絡Zelvoni"));
        done(2);
        return;
    }

    QueryList = page.fields;
    Search = page.search;
    iStart = 1 - int(QueryList.size());
    m_steps.set(iStart);
    m_browser->navigate(m_context.settings.page(FGBNo));
}

void TReadDXStatusFrm::EdgeBrowserStatusNavigationCompleted(bool /*success*/)
{
    if (m_closed)
        return;
    // Scales whatever interval the timer has now: 4000 at first, 1 once the filling has begun.
    TimerLoad.setInterval(automation::scaledInterval(TimerLoad.interval(), m_context.delayFactor));
    TimerLoad.setEnabled(true);
}

// ---- Filling: the step table ---------------------------------------------------------------
//
//   counter  action
//   -2       fill (or tick) QueryList[counter - iStart], ticks every 1 ms from now on
//   -1, 0    fill QueryList[counter - iStart]
//    1       stop TimerLoad, start TimerExtract, run Search
//   other    nothing (2 and above belong to the harvest)

void TReadDXStatusFrm::TimerLoadTimer()
{
    switch (m_steps.value()) {
    case -2:
        fillStep(true);
        break;
    case -1:
    case 0:
        fillStep(false);
        break;
    case 1:
        TimerLoad.setEnabled(false);
        TimerExtract.setEnabled(true);
        m_steps.runStep(Search);
        break;
    default:
        break;
    }
}

void TReadDXStatusFrm::fillStep(bool testForCheck)
{
    const int index = m_steps.value() - iStart;
    if (index < 0 || index >= QueryList.size())
        return; // a counter that names no field (no page was chosen) is no step
    TimerLoad.setInterval(1);
    const status::QueryItem &item = QueryList.at(index);
    if (testForCheck && item.check)
        m_steps.runStep(automation::scripts::checkById(item.id));
    else
        m_steps.runStep(automation::scripts::setValueById(item.id, item.value));
}

// ---- Harvest -------------------------------------------------------------------------------

void TReadDXStatusFrm::TimerExtractTimer()
{
    if (m_steps.value() != 2)
        return;
    ResponseList.clear();
    issueHarvest(Harvest::Pager, kPagerScript);
    TimerExtract.setEnabled(false);
}

void TReadDXStatusFrm::issueHarvest(Harvest kind, const QString &script) { m_steps.runOther(script, int(kind)); }

void TReadDXStatusFrm::EdgeBrowserStatusExecuteScript(const QString &json)
{
    // Always first, so the notes of issued scripts stay in step with the completions.
    int issued = 0;
    if (m_steps.advanceOnCompletion(&issued))
        return; // a filling or query script: it only moves the counter
    const auto kind = Harvest(issued);
    if (m_closed || m_harvested)
        return;

    switch (kind) {
    case Harvest::Pager:
        takePager(json);
        break;
    case Harvest::Row:
        if (Container && json != QLatin1String("null")) {
            ResponseList.append(json);
            if (ResponseList.size() == FAccessNum)
                endHarvest();
        }
        break;
    case Harvest::None:
    case Harvest::PageTurn:
        break;
    }
}

void TReadDXStatusFrm::takePager(const QString &json)
{
    // Only this one completion is the pager; a row that happens to hold "共" is a row.
    const std::optional<int> count = status::pagerCount(json);
    FAccessNum = count.value_or(0);
    Container = count.has_value();
    if (FAccessNum == 0) {
        endHarvest(); // no count, or none to read: the harvest ends with no rows
        return;
    }
    // Run from this handler: the completions of the reads are then handled only after the last
    // page's reads have been issued, in the order of issue.
    ContainerScript();
}

void TReadDXStatusFrm::ContainerScript()
{
    const QList<int> pages = status::rowsPerPage(FAccessNum);
    for (int p = 0; p < pages.size(); ++p) {
        if (m_closed)
            return; // confirmed or left before the reads were all issued
        if (p > 0) {
            issueHarvest(Harvest::PageTurn, kNextPageScript);
            // No input is handled meanwhile; the page turns.
            automation::platform::sleepMs(automation::scaledInterval(1000, m_context.delayFactor));
            if (m_closed)
                return;
        }
        for (int row = 0; row < pages[p]; ++row)
            issueHarvest(Harvest::Row, rowScript(row));
    }
}

void TReadDXStatusFrm::endHarvest()
{
    m_harvested = true;
    for (const QString &row : std::as_const(ResponseList)) {
        const status::RowTexts texts = status::splitRow(row, FGBNo);
        FAccessTime.append(texts.time);
        FAccessStrs.append(texts.status);
    }

    const status::ButtonOutcome buttons =
        status::buttonRule(OKBtn->isVisibleTo(this), ReadBackBtn->isVisibleTo(this), m_params.EY95Str,
                           m_params.ShowOKBtn, m_params.FAppWay, m_params.FromWhat);
    OKBtn->setVisible(buttons.okVisible);
    ReadBackBtn->setVisible(buttons.readBackVisible);
    if (buttons.confirmNow)
        OKBtnClick(nullptr);
}

// ---- Ways out ------------------------------------------------------------------------------

void TReadDXStatusFrm::OKBtnClick(QObject *sender)
{
    if (m_closed)
        return;
    status::interpret(m_params.FIEType, FAccessTime, FAccessStrs, m_params.FAppWay, m_params.FRLDate);
    const bool readBack = sender && sender->objectName() == QLatin1String("ReadBackBtn");
    const int code = status::resultCode(m_params.EY95Str, m_params.FAppWay, m_params.FRLDate, readBack);
    const exchange::PairList pairs{{QStringLiteral("AppWay"), m_params.FAppWay},
                                   {QStringLiteral("RLDate"), m_params.FRLDate},
                                   {QStringLiteral("ModalResult"), QString::number(code)}};
    if (code == 0) {
        // No code of its own: the dialog closes (as cancelled) only once its write has gone through.
        writeBack(pairs);
        done(2);
        return;
    }
    closeWith(code, pairs);
}

void TReadDXStatusFrm::ExitBtnClick()
{
    if (m_closed)
        return;
    closeWith(2, {{QStringLiteral("ModalResult"), QStringLiteral("2")}});
}

void TReadDXStatusFrm::closeWith(int code, const exchange::PairList &pairs)
{
    // The result is settled before the write, so a refused write is reported and the dialog still closes.
    try {
        writeBack(pairs);
    } catch (const std::exception &error) {
        automation::reportError(error);
    }
    done(code);
}

void TReadDXStatusFrm::SeaBoxBtnClick() {}

void TReadDXStatusFrm::writeBack(const exchange::PairList &pairs) { m_context.exchange.writeValues(kSection, pairs); }

void TReadDXStatusFrm::FormClose()
{
    // Nothing may act on the page once the dialog is closing; the lists go with the dialog.
    TimerLoad.setEnabled(false);
    TimerExtract.setEnabled(false);
}

bool TReadDXStatusFrm::CMDialogChar(QChar letter)
{
    switch (letter.toUpper().unicode()) {
    case 'O':
        guarded([this] { OKBtnClick(nullptr); });
        return true;
    case 'S':
        return SeaBoxBtn->isEnabled(); // taken, and its button does nothing
    case 'X':
        guarded([this] { ExitBtnClick(); });
        return true;
    default:
        return false;
    }
}

void TReadDXStatusFrm::reject() { done(2); }

void TReadDXStatusFrm::done(int code)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(code);
}

// ---- Window events -------------------------------------------------------------------------

void TReadDXStatusFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] { FormShow(); });
    // Without a window manager the window is never activated; the first activation then comes from here.
    QTimer::singleShot(0, this, [this] { guarded([this] { FormActivate(); }); });
}

bool TReadDXStatusFrm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_shown)
        guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

void TReadDXStatusFrm::keyPressEvent(QKeyEvent *event)
{
    // The form has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dialogs
