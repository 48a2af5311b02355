// The manifest dialog driven through the fake browser: set-up from its six keys, the filling steps
// under every order of ticks, completions and page loads, Save and its one look at the values,
// the asked manifest (the caller's numbers, or the form's as the page's query ran) against the one
// the page shows, the container grid read page by page, the write-back, and the ways out.

#include "automation/ResultText.h"
#include "dialogs/ManifestDialog.h"
#include "tests/support/DialogTest.h"
#include "tests/support/ExchangeBytes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include <dlfcn.h>

using dialogs::ManifestDialog;

namespace {

// The filling steps, by their names.
const QStringList kSteps{QStringLiteral("open the brokers' manifest query"), QStringLiteral("fill the vessel registration number"),
                         QStringLiteral("fill the manifest number"), automation::kQueryStep};

// Replaces of the exchange file: every write-back renames its temporary file over it, so each
// rename onto Tovrin.ini is one write. This program stands in for the C library's rename.
int g_exchangeReplaces = 0;

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (QByteArray(to).endsWith("/Tovrin.ini"))
        ++g_exchangeReplaces;
    return real(from, to);
}

namespace {

const QString kEntry = QStringLiteral("http://replica.test/DBQ/manifest");
const QString kLinkClick =
    QStringLiteral("document.querySelector('[title=\"海運進口艙單資料查詢二（FOR報關業者、倉儲業）\"]').click()");
const QString kListener = QStringLiteral(
    "window.addEventListener(\"click\",function(e) {         var clickedElement = e.target;         "
    "window.chrome.webview.postMessage(clickedElement.outerHTML);       }, false);");
const QString kNextPage = QStringLiteral("document.getElementById('next_container_grid_pager').click();");
const QString kGiveUpSave = QStringLiteral("Q:存檔尚未完成，現在關閉將不存檔。確定要關閉嗎？");

// The elements Save reads in its one look, each as a finder of it: the twelve values and the pager.
const QStringList kValueElements{
    QStringLiteral("document.querySelector('td[id=\"mawb\"]')"),
    QStringLiteral("document.querySelector('td[id=\"hawb\"]')"),
    QStringLiteral("document.getElementById('importDate')"),
    QStringLiteral("document.getElementById('vslSign')"),
    QStringLiteral("document.getElementById('packUnit')"),
    QStringLiteral("document.getElementById('packDesc')"),
    QStringLiteral("document.getElementById('shipName')"),
    QStringLiteral("document.getElementById('voyagNo')"),
    QStringLiteral("document.getElementById('imoNo')"),
    QStringLiteral("document.getElementById('mawbStorWareCd')"),
    QStringLiteral("document.getElementById('queryResult1').querySelector(\"#vslRegNo\")"),
    QStringLiteral("document.getElementById('queryResult1').querySelector(\"#mftNo\")"),
    QStringLiteral("document.getElementById('container_grid_pager_right')"),
};
// The query form's fields, read as the page's query runs.
const QStringList kFormElements{
    QStringLiteral("document.getElementById('myform1_tab1_vslRegNo')"),
    QStringLiteral("document.querySelector('input[name=\"tab1.mftNo\"]')"),
    QStringLiteral("document.querySelector('input[name=\"tab1.mawb\"]')"),
    QStringLiteral("document.querySelector('input[name=\"tab1.hawb\"]')"),
};

bool readsAll(const QString &script, const QStringList &elements)
{
    for (const QString &element : elements) {
        if (!script.contains(QStringLiteral("function(){return %1;}").arg(element)))
            return false;
    }
    return true;
}
bool isValuesLook(const QString &script) { return readsAll(script, kValueElements) && script.endsWith(QLatin1String(",false)")); }
bool isFormLook(const QString &script) { return readsAll(script, kFormElements) && script.endsWith(QLatin1String(",true)")); }

// The form as its look answers it.
QString formJson(const QString &regCode, const QString &manifest, const QString &mawb = {}, const QString &hawb = {})
{
    return QStringLiteral("{\"regCode\":\"%1\",\"manifest\":\"%2\",\"masterBill\":\"%3\",\"houseBill\":\"%4\"}")
        .arg(regCode, manifest, mawb, hawb);
}

// The twelve values as the page gives them (JSON text) and the key each is written under; a tab,
// quotes, a backslash, "|", "=", CJK text and even "共" and "條" outside the pager.
struct Value {
    const char *key;
    QString json;
};
const QList<Value> kValues{
    {"EY88_16006", QStringLiteral("\"EGLV140400025\"")},
    {"16008", QStringLiteral("\"HB-25|A=1\"")},
    {"EY37_16028", QStringLiteral("\"2024/03/25\"")},
    {"EY95_16060", QStringLiteral("\"BPOK\"")},
    {"EZ04_16066", QStringLiteral("\"PKG\"")},
    {"16082", QStringLiteral("\"木箱\\\"CRATE\\\"\\t附件=2|共3件\\\\含托盤 5 條\"")},
    {"16054", QStringLiteral("\"長榮\\\"海\\\"輪 EVER\\tGLORY\"")},
    {"16056", QStringLiteral("\"0025E\"")},
    {"16055", QStringLiteral("\"9811000\"")},
    {"16030", QStringLiteral("\"C2005 高雄港第五貨櫃中心\"")},
    {"RegCode", QStringLiteral("\"KHH2401\"")},
    {"Manifest", QStringLiteral("\"M0025\"")},
};

// The look's answer: the values (with replacements by their index, 12 being the pager) and the pager.
QString valuesJson(const QString &pager, const QHash<int, QString> &replace = {})
{
    QStringList members;
    for (int i = 0; i < kValues.size(); ++i)
        members << QStringLiteral("\"%1\":%2").arg(QLatin1String(kValues[i].key), replace.value(i, kValues[i].json));
    members << QStringLiteral("\"container pager\":") + replace.value(12, pager);
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
// The values of another manifest, whose numbers are these.
QString otherValuesJson(const QString &regCode, const QString &manifest, const QString &pager = QStringLiteral("\"0 - 0 共 0 條\""))
{
    return valuesJson(pager, {{0, QStringLiteral("\"EGLV140400011\"")}, {1, QStringLiteral("\"KHHB0011\"")},
                              {10, QLatin1Char('"') + regCode + QLatin1Char('"')}, {11, QLatin1Char('"') + manifest + QLatin1Char('"')}});
}

// The numbers the values above show, as a caller asks for them.
const QStringList kAsked{QStringLiteral("RegCode=KHH2401"), QStringLiteral("Manifest=M0025")};

QString rowRead(int id)
{
    return QStringLiteral("document.getElementById('container_grid').querySelector('tr[id=\"%1\"]').innerText;").arg(id);
}
QString rowJson(int n) { return QStringLiteral("\"%1\\tTCNU%2\\t40GP\\tSL%2\\t整櫃\"").arg(n).arg(n, 7, 10, QLatin1Char('0')); }
QString keptRow(int n) { return QStringLiteral("TCNU%1\\t40GP\\tSL%1\\t整櫃").arg(n, 7, 10, QLatin1Char('0')); }
QString pagerJson(int n) { return QStringLiteral("\"%1 - %2 共 %3 條\"").arg(n ? 1 : 0).arg(qMin(n, 10)).arg(n); }

// What each script is in a trace: a step digit, "L" the listener, "F" the look at the query
// form, "R" a read, "P" a page turn.
QString traceOf(const QString &script)
{
    if (isFormLook(script))
        return QStringLiteral("F");
    if (script == kLinkClick)
        return QStringLiteral("0");
    if (script.startsWith(QLatin1String("document.getElementById('myform1_tab1_vslRegNo').value=")))
        return QStringLiteral("1");
    if (script.startsWith(QLatin1String("document.querySelector('input[name=\"tab1.mftNo\"]').value=")))
        return QStringLiteral("2");
    if (script == QLatin1String("doQuery1();"))
        return QStringLiteral("3");
    if (script == kListener)
        return QStringLiteral("L");
    if (script == kNextPage)
        return QStringLiteral("P");
    return QStringLiteral("R");
}

const QList<QByteArray> kWrittenKeys{"RegCode",    "Manifest",   "EY88_16006",  "16008",    "EY37_16028", "EY95_16060",
                                     "EZ04_16066", "16082",      "16054",       "16056",    "16055",      "16030",
                                     "AdvanceSave", "SaveBtn",   "SaveMode",    "GetContainer", "Container"};

} // namespace

class TestManifestDialog : public DialogTest {
    Q_OBJECT

    FakeBrowser *m_browser = nullptr;

    QByteArray exchangeBytes() const { return m_fx->exchangeBytes(); }
    QString written(const char *key) const { return m_fx->written(QStringLiteral("TovrinMFT"), QLatin1String(key)); }
    template <typename T = QWidget>
    static T *control(const QObject *dlg, const char *name) { return DialogFixture::control<T>(dlg, QLatin1String(name)); }
    static QPushButton *saveBtn(const QObject *dlg) { return control<QPushButton>(dlg, "SaveBtn"); }
    static automation::StepTimer *confirmTimer(const QObject *dlg) { return DialogFixture::timer(dlg, QStringLiteral("ConfirmTimer")); }
    static void tick(const QObject *dlg) { DialogFixture::tick(dlg, QStringLiteral("ConfirmTimer")); }

    static QByteArray exchangeWith(const QStringList &lines)
    {
        QByteArray bytes = "; the caller's file\r\n[System]\r\nSection=TovrinMFT\r\nDelayTime=1\r\n\r\n[TovrinMFT]\r\n";
        for (const QString &line : lines)
            bytes += line.toUtf8() + "\r\n";
        bytes += "Note=keep | me = too\r\n\r\n[Other]\r\nContainer=other\r\nRegCode=other\r\n";
        return bytes;
    }

    std::unique_ptr<ManifestDialog> make(const QStringList &lines)
    {
        m_fx->writeExchange(exchangeWith(lines));
        auto dlg = m_fx->make<ManifestDialog>();
        m_browser = m_fx->browser;
        return dlg;
    }
    std::unique_ptr<ManifestDialog> open(const QStringList &lines)
    {
        auto dlg = make(lines);
        DialogFixture::open(dlg.get());
        return dlg;
    }

    // Replays events: L content loading, N navigation completed, T tick, C the oldest script
    // completes (a value-setting step with its value, anything else with null). Returns the events
    // with the scripts each one issued.
    QString replay(ManifestDialog &dlg, const QString &events)
    {
        QString trace;
        for (const QChar event : events) {
            const qsizetype before = m_browser->scripts.size();
            trace += event;
            switch (event.unicode()) {
            case 'L': m_browser->startContent(); break;
            case 'N': m_browser->finishNavigation(); break;
            case 'T': tick(&dlg); break;
            case 'C': {
                const QString script = m_browser->pending().first();
                const QString kind = traceOf(script);
                m_browser->complete(kind == QLatin1String("1") || kind == QLatin1String("2") ? QStringLiteral("\"v\"")
                                                                                             : QStringLiteral("null"));
                break;
            }
            default: qFatal("unknown event");
            }
            for (qsizetype i = before; i < m_browser->scripts.size(); ++i)
                trace += traceOf(m_browser->scripts.at(i));
        }
        return trace;
    }

    // The grid turns in time: page p shows once p page turns have been issued from now on.
    void gridTurnsInTime(int total, int perPage = 10)
    {
        const qsizetype from = m_browser->scripts.size();
        m_browser->evaluate = [this, total, from, perPage](const QString &) {
            const int page = int(m_browser->scripts.mid(from).count(kNextPage));
            const int first = page * perPage + 1;
            return std::optional<QString>(QStringLiteral("{\"pager\":\"%1 - %2 共 %3 條\",\"firstRow\":\"%1\\tTCNU\"}")
                                              .arg(first).arg(qMin(first + perPage - 1, total)).arg(total));
        };
    }

    // Presses Save and answers its one look: the values above (with replacements by index) and
    // the pager.
    void saveAndAnswer(ManifestDialog &dlg, const QString &pager, const QHash<int, QString> &replace = {})
    {
        saveAndAnswerWith(dlg, valuesJson(pager, replace));
    }
    void saveAndAnswerWith(ManifestDialog &dlg, const QString &look)
    {
        const qsizetype before = m_browser->scripts.size();
        saveBtn(&dlg)->click();
        QCOMPARE(m_browser->scripts.size(), before + 1);
        QVERIFY2(isValuesLook(m_browser->scripts.last()), qPrintable(m_browser->scripts.last()));
        m_fx->complete(look);
    }

    // Completes every outstanding script: rows with the running numbers from first on, page turns with null.
    void answerRows(int first = 1, const std::function<QString(int)> &row = rowJson)
    {
        int n = first;
        while (!m_browser->pending().isEmpty())
            m_browser->complete(m_browser->pending().first() == kNextPage ? QStringLiteral("null") : row(n++));
    }

    static void leaveBy(ManifestDialog &dlg, const QString &way)
    {
        if (way == QLatin1String("button"))
            DialogFixture::click(&dlg, QStringLiteral("CloseBtn"));
        else if (way == QLatin1String("box"))
            dlg.close();
        else
            QVERIFY(DialogFixture::altKey(&dlg, way.at(0)));
    }

    void verifyOtherLinesKept(const QStringList &lines)
    {
        QCOMPARE(exchangebytes::otherLines(exchangeBytes(), "TovrinMFT", kWrittenKeys),
                 exchangebytes::otherLines(exchangeWith(lines), "TovrinMFT", kWrittenKeys));
    }

    void setUpFixture(DialogFixture &fx) override
    {
        fx.context.settings.pages.insert(QStringLiteral("ManifestEntry"), kEntry);
    }

private slots:

    // ---- Window and set-up -----------------------------------------------------------------

    void window()
    {
        auto dlg = make({"RegCode=KHH2401", "Manifest=M0025", "SaveMode=1"});
        QCOMPARE(dlg->objectName(), QStringLiteral("GetMFTFrm"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("艙單資料查詢(關稅總局-海運通關資料庫查詢)"));
        QCOMPARE(m_browser->objectName(), QStringLiteral("EdgeBrowser"));
        QVERIFY(!dlg->findChild<QWidget *>(QStringLiteral("TitlePanel")));
        QVERIFY(dlg->palette().color(QPalette::Window) != QColor(192, 160, 100));
        auto *panel = control<QFrame>(dlg.get(), "CommandPanel");
        QCOMPARE(panel->height(), 50);
        struct Caption {
            const char *name;
            QString text;
        };
        for (const Caption &c : {Caption{"CloseBtn", "關 閉(&X)"}, Caption{"SaveBtn", "存 檔(&S)"},
                                 Caption{"Save1RBtn", "無條件地存入提單號碼"}, Caption{"Save2RBtn", "不存後四碼為 XXXX 的提單號碼"},
                                 Caption{"Save3RBtn", "去除提單號碼的 XXXX 再存入"},
                                 Caption{"GetContainerCBox", "存檔時一併取回貨櫃號碼"}, Caption{"AdvanceSaveCBox", "進階儲存"}}) {
            auto *button = control<QAbstractButton>(dlg.get(), c.name);
            QCOMPARE(button->text(), c.text);
            QVERIFY(panel->isAncestorOf(button));
        }
        QCOMPARE(saveBtn(dlg.get())->size(), QSize(80, 29));
        QCOMPARE(control<QPushButton>(dlg.get(), "CloseBtn")->size(), QSize(80, 29));
        QCOMPARE(control<QCheckBox>(dlg.get(), "AdvanceSaveCBox")->toolTip(),
                 QStringLiteral("增加儲存 分提單號、船名、航次、IMO號碼、主艙單卸存地點。"));
        // Requested at creation, before the dialog is shown; nothing else happens until it loads.
        QCOMPARE(m_browser->navigations, QStringList{kEntry});
        QCOMPARE(confirmTimer(dlg.get())->interval(), 3800);
        QVERIFY(!confirmTimer(dlg.get())->isEnabled());
        QVERIFY(m_browser->scripts.isEmpty());
        QVERIFY(m_fx->messages().isEmpty());
    }

    void setUp_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("getContainer");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<bool>("save");
        QTest::newRow("1, all Y") << QStringList{"SaveMode=1", "GetContainer=Y", "AdvanceSave=Y", "SaveBtn=Y"} << "Save1RBtn"
                                  << true << true << true;
        QTest::newRow("2") << QStringList{"SaveMode=2"} << "Save2RBtn" << false << false << false;
        QTest::newRow("3") << QStringList{"SaveMode=3", "SaveBtn=N"} << "Save3RBtn" << false << false << false;
        QTest::newRow("0") << QStringList{"SaveMode=0"} << "Save3RBtn" << false << false << false;
        QTest::newRow("7") << QStringList{"SaveMode=7"} << "Save3RBtn" << false << false << false;
        QTest::newRow("-2") << QStringList{"SaveMode=-2"} << "Save3RBtn" << false << false << false;
        QTest::newRow("blanks around 2") << QStringList{"SaveMode= 2 "} << "Save2RBtn" << false << false << false;
        QTest::newRow("lower-case y") << QStringList{"SaveMode=1", "GetContainer=y", "AdvanceSave=y", "SaveBtn=y"}
                                      << "Save1RBtn" << false << false << false;
        QTest::newRow("Yes is no Y") << QStringList{"SaveMode=1", "GetContainer=Yes", "AdvanceSave=YES", "SaveBtn=YY"}
                                     << "Save1RBtn" << false << false << false;
    }
    void setUp()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, radio);
        QFETCH(bool, getContainer);
        QFETCH(bool, advance);
        QFETCH(bool, save);
        auto dlg = make(lines + QStringList{"RegCode=R", "Manifest=M"});
        for (const char *name : {"Save1RBtn", "Save2RBtn", "Save3RBtn"})
            QCOMPARE(control<QRadioButton>(dlg.get(), name)->isChecked(), radio == QLatin1String(name));
        QCOMPARE(control<QCheckBox>(dlg.get(), "GetContainerCBox")->isChecked(), getContainer);
        QCOMPARE(control<QCheckBox>(dlg.get(), "AdvanceSaveCBox")->isChecked(), advance);
        QCOMPARE(saveBtn(dlg.get())->isEnabled(), save);
        QCOMPARE(m_browser->navigations, QStringList{kEntry});
        QVERIFY(m_fx->messages().isEmpty());
    }

    // A SaveMode that is no whole number: the conversion error, and the rest of the set-up does not
    // take place. The dialog stays open and can be closed; nothing is written.
    void saveModeNotANumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("absent") << "" << "E:'' is not a valid integer value.";
        QTest::newRow("empty") << "SaveMode=" << "E:'' is not a valid integer value.";
        QTest::newRow("letters") << "SaveMode=abc" << "E:'abc' is not a valid integer value.";
        QTest::newRow("decimal") << "SaveMode=2.5" << "E:'2.5' is not a valid integer value.";
    }
    void saveModeNotANumber()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        const QStringList lines{line, "RegCode=R", "GetContainer=Y", "AdvanceSave=Y", "SaveBtn=N"};
        auto dlg = make(lines);
        QCOMPARE(m_fx->messages(), QStringList{message});
        QVERIFY(m_browser->navigations.isEmpty());
        for (const char *name : {"Save1RBtn", "Save2RBtn", "Save3RBtn", "GetContainerCBox", "AdvanceSaveCBox"})
            QVERIFY(!control<QAbstractButton>(dlg.get(), name)->isChecked());
        QVERIFY(saveBtn(dlg.get())->isEnabled()); // as designed
        QCOMPARE(dlg->size(), QSize(770, 597));
        DialogFixture::open(dlg.get());
        QVERIFY(dlg->isVisible());
        const QByteArray before = exchangeBytes();
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('x')));
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(exchangeBytes(), before);
    }

    // ---- Filling ---------------------------------------------------------------------------

    // The scripts and waits of the four steps, values entering only as escaped literals.
    void stepScripts_data()
    {
        QTest::addColumn<QString>("regCode");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("regLiteral");
        QTest::addColumn<QString>("manifestLiteral");
        QTest::newRow("plain") << "KHH2401" << "M0025" << "'KHH2401'" << "'M0025'";
        QTest::newRow("quote and backslash") << "K'H\\1" << "M\"0');alert(1);//" << "'K\\'H\\\\1'"
                                                       << "'M\\\"0\\');alert(1);//'";
        QTest::newRow("one empty") << "" << "M1" << "''" << "'M1'";
    }
    void stepScripts()
    {
        QFETCH(QString, regCode);
        QFETCH(QString, manifest);
        QFETCH(QString, regLiteral);
        QFETCH(QString, manifestLiteral);
        m_fx->context.delayFactor = 2;
        auto dlg = open({"SaveMode=1", "RegCode=" + regCode, "Manifest=" + manifest});
        m_browser->startContent();
        QCOMPARE(m_browser->scripts, QStringList{kListener});
        m_browser->complete();
        m_browser->finishNavigation();
        QVERIFY(confirmTimer(dlg.get())->isTicking());
        QCOMPARE(confirmTimer(dlg.get())->interval(), 3800); // not stretched

        const QStringList steps{kLinkClick, "document.getElementById('myform1_tab1_vslRegNo').value=" + regLiteral + ";",
                                "document.querySelector('input[name=\"tab1.mftNo\"]').value=" + manifestLiteral + ";",
                                "doQuery1();"};
        const QList<int> intervals{6600, 1, 1, 1};
        for (int i = 0; i < steps.size(); ++i) {
            tick(dlg.get());
            // Just before the query, a look at what the form holds: what the query sends.
            if (steps[i] == QLatin1String("doQuery1();")) {
                QCOMPARE(m_browser->pending().size(), 2);
                QVERIFY(isFormLook(m_browser->pending().first()));
                m_browser->complete(formJson(regCode, manifest));
            }
            QCOMPARE(m_browser->pending(), QStringList{steps[i]});
            QCOMPARE(confirmTimer(dlg.get())->interval(), intervals[i]);
            m_browser->complete(i == 1 || i == 2 ? QStringLiteral("\"x\"") : QStringLiteral("null"));
            if (i + 1 < kSteps.size())
                QCOMPARE(m_fx->step(), kSteps[i + 1]);
            else
                QVERIFY(m_fx->passed(automation::kQueryStep));
        }
        QVERIFY(!confirmTimer(dlg.get())->isEnabled());
        // A later navigation enables the timer again; its ticks name no step.
        m_browser->finishNavigation();
        QVERIFY(confirmTimer(dlg.get())->isEnabled());
        tick(dlg.get());
        QCOMPARE(m_browser->scripts.size(), 6);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Every order of ticks, completions and page loads runs the steps in order: a step repeats only
    // while its own script is out, none is skipped or runs again after a later one, and none runs
    // against a document that is still loading.
    void stepOrder_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("trace");
        // Entry page: L (listener) C N; then the steps. The query step looks at the form first (F).
        QTest::newRow("link loads the query page") << "LCNTCLCNTCTCTCC" << "LLCNT0CLLCNT1CT2CTF3CC";
        QTest::newRow("link loads no page") << "LCNTCTCTCTCC" << "LLCNT0CT1CT2CTF3CC";
        QTest::newRow("navigation before the listener completes") << "LNCTCLNCTCTCTCC" << "LLNCT0CLLNCT1CT2CTF3CC";
        // The query page is still loading when the step falls due: held until it has loaded.
        QTest::newRow("tick while the query page loads") << "LCNTCLTCN" << "LLCNT0CLLTCN1";
        QTest::newRow("ticks before and after its listener") << "LCNTCLTTCTN" << "LLCNT0CLLTTCTN1";
        // The click repeated while out: its two completions carry the counter to 1 only.
        QTest::newRow("click twice") << "LCNTTCCTCTCTCC" << "LLCNT0T0CCT1CT2CTF3CC";
        QTest::newRow("late duplicate after the next step") << "LCNTTCTCCTCTCC" << "LLCNT0T0CT1CCT2CTF3CC";
        QTest::newRow("every step twice") << "LCNTTCCTTCCTTCCTCC" << "LLCNT0T0CCT1T1CCT2T2CCTF3CC";
        // A page load in the middle of the filling does not send the counter back.
        QTest::newRow("reload after step 1") << "LCNTCTCLTCNCTCC" << "LLCNT0CT1CLLTCN2CTF3CC";
        QTest::newRow("ticks after the query") << "LCNTCTCTCTCCTTLCNTT" << "LLCNT0CT1CT2CTF3CCTTLLCNTT";
        // A query that loads a new page, whose navigation completes before the query's completion:
        // the query is not sent again from the new page.
        // The look at the form went with the old page: the new one is looked at, once it has loaded.
        QTest::newRow("query loads a page") << "LCNTCTCTCTLNTTCCCTT" << "LLCNT0CT1CT2CTF3LLNTTCFCCTT";
    }
    void stepOrder()
    {
        QFETCH(QString, events);
        QFETCH(QString, trace);
        auto dlg = open({"SaveMode=1", "RegCode=KHH2401", "Manifest=M0025"});
        QCOMPARE(replay(*dlg, events), trace);
        QVERIFY(m_fx->messages().isEmpty());
    }

    void delayFactor_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("afterClick");
        QTest::newRow("0: the first step, then no more ticks") << 0 << 0;
        QTest::newRow("1") << 1 << 3300;
        QTest::newRow("3") << 3 << 9900;
    }
    void delayFactor()
    {
        QFETCH(int, factor);
        QFETCH(int, afterClick);
        m_fx->context.delayFactor = factor;
        auto dlg = open({"SaveMode=1", "RegCode=R", "Manifest=M"});
        m_browser->finishNavigation();
        QCOMPARE(confirmTimer(dlg.get())->interval(), 3800);
        QVERIFY(confirmTimer(dlg.get())->isTicking());
        tick(dlg.get());
        QCOMPARE(m_browser->scripts, QStringList{kLinkClick});
        QCOMPARE(confirmTimer(dlg.get())->interval(), afterClick);
        QCOMPARE(confirmTimer(dlg.get())->isTicking(), factor > 0);
    }

    // The real clock: nothing before the designed 3800 ms, then the click.
    void firstStepAfterDesignedWait()
    {
        auto dlg = open({"SaveMode=1", "RegCode=R", "Manifest=M"});
        m_browser->finishNavigation();
        QTest::qWait(3000);
        QVERIFY(m_browser->scripts.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->scripts, QStringList{kLinkClick}, 3000);
    }

    // With ready waits the first step comes as soon as the link is there in a loaded document.
    void readyWaitEndsFirstWait()
    {
        m_fx->context.settings.timing.readyWaits = true;
        auto dlg = open({"SaveMode=1", "RegCode=R", "Manifest=M"});
        m_browser->finishNavigation();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->pending().size(), 1, 1000);
        const QString probe = m_browser->pending().first();
        QVERIFY(probe.contains(QLatin1String("document.readyState==='complete'")));
        QVERIFY2(probe.contains(QStringLiteral("海運進口艙單資料查詢二（FOR報關業者、倉儲業）")), qPrintable(probe));
        m_browser->complete(QStringLiteral("true"));
        QCOMPARE(m_browser->scripts.last(), kLinkClick);
        QCOMPARE(m_fx->step(), kSteps[0]); // a poll's answer moves no step
    }

    // ---- Web messages ----------------------------------------------------------------------

    void webMessages_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<bool>("enabled");
        const QString queryButton = QStringLiteral("<button type=\"button\" onclick=\"doQuery1()\">查詢</button>");
        QTest::newRow("no numbers, query clicked") << QStringList{} << QStringList{"<td>x</td>", queryButton} << true;
        QTest::newRow("no numbers, other clicks") << QStringList{} << QStringList{"<a onclick=\"doQuery()\">", "DOQUERY1()"}
                                                  << false;
        QTest::newRow("RegCode given") << QStringList{"RegCode=R"} << QStringList{queryButton} << false;
        QTest::newRow("Manifest given") << QStringList{"Manifest=M"} << QStringList{queryButton} << false;
    }
    void webMessages()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, posted);
        QFETCH(bool, enabled);
        auto dlg = open(lines + QStringList{"SaveMode=1"});
        QVERIFY(!saveBtn(dlg.get())->isEnabled());
        QVERIFY(!DialogFixture::altKey(dlg.get(), QLatin1Char('S'))); // disabled: the standard handling
        for (const QString &message : posted)
            m_browser->postMessage(message);
        QCOMPARE(saveBtn(dlg.get())->isEnabled(), enabled);
        // Each query the user starts has the form looked at, whoever gave the numbers.
        const bool queried = posted.constLast().contains(QLatin1String("doQuery1()"));
        QCOMPARE(m_browser->scripts.size(), queried ? 1 : 0);
        if (queried)
            QVERIFY(isFormLook(m_browser->scripts.first()));
    }

    // Both numbers empty: the steps still run with empty values and the query starts; the user's
    // own click on the query control enables Save.
    void noNumbersFillEmptyAndWaitForTheUser()
    {
        auto dlg = open({"SaveMode=2", "RegCode=", "Manifest="});
        QCOMPARE(replay(*dlg, QStringLiteral("LCNTCTCTCTCC")), QStringLiteral("LLCNT0CT1CT2CTF3CC"));
        QCOMPARE(m_browser->scripts.mid(2, 2),
                 (QStringList{"document.getElementById('myform1_tab1_vslRegNo').value='';",
                              "document.querySelector('input[name=\"tab1.mftNo\"]').value='';"}));
        QVERIFY(!saveBtn(dlg.get())->isEnabled());
        m_browser->postMessage(QStringLiteral("<button id=\"btnQuery1\" onclick=\"doQuery1()\">查詢</button>"));
        QVERIFY(saveBtn(dlg.get())->isEnabled());
        // What the user typed is what this Save must find.
        QVERIFY(isFormLook(m_browser->pending().constLast()));
        m_browser->complete(formJson(QStringLiteral("khh 2401"), QStringLiteral("m0025")));
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('s')));
        QCOMPARE(m_browser->pending().size(), 1);
        QVERIFY(isValuesLook(m_browser->pending().first()));
        m_browser->complete(valuesJson(pagerJson(0)));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("RegCode"), QStringLiteral("KHH2401"));
        QCOMPARE(written("Manifest"), QStringLiteral("M0025"));
    }

    // ---- Save and the harvest --------------------------------------------------------------

    // Rows across pages: the look at the values, then ten row reads a page (ids 1 to 10 on every page),
    // a page turn and a blocking pause before each further page, and the write-back with the last row.
    void harvest_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("0 rows") << 0 << 1 << QList<int>{};
        QTest::newRow("1 row") << 1 << 1 << QList<int>{1};
        QTest::newRow("10 rows") << 10 << 1 << QList<int>{10};
        QTest::newRow("11 rows") << 11 << 2 << QList<int>{10, 1};
        QTest::newRow("25 rows") << 25 << 1 << QList<int>{10, 10, 5};
    }
    void harvest()
    {
        QFETCH(int, rows);
        QFETCH(int, factor);
        QFETCH(QList<int>, perPage);
        m_fx->context.delayFactor = factor;
        const QStringList lines{"SaveMode=2", "RegCode=khh2401", "Manifest=m0025", "SaveBtn=Y", "GetContainer=N",
                                "Container=old"};
        auto dlg = open(lines);
        gridTurnsInTime(rows);
        g_exchangeReplaces = 0;
        // The progress line as each page turn's pause begins: painted although the thread is blocked.
        auto *progress = control<QLabel>(dlg.get(), "ProgressNote");
        QStringList shownAtPauses;
        m_fx->onPause = [&](int) { shownAtPauses << progress->text(); };
        saveAndAnswer(*dlg, pagerJson(rows));
        QStringList expectedShown;
        for (int p = 1, done = 0; p < perPage.size(); ++p)
            expectedShown << QStringLiteral("讀取貨櫃 %1/%2").arg(done += perPage[p - 1]).arg(rows);
        QCOMPARE(shownAtPauses, expectedShown);
        m_fx->onPause = {};

        QStringList expected;
        QList<int> pauseAt;
        for (int p = 0; p < perPage.size(); ++p) {
            if (p > 0) {
                expected << kNextPage;
                pauseAt << 1 + int(expected.size());
            }
            for (int j = 1; j <= perPage[p]; ++j)
                expected << rowRead(j);
        }
        QCOMPARE(m_browser->scripts.mid(1), expected);
        QCOMPARE(int(m_fx->pauses.size()), pauseAt.size());
        for (int i = 0; i < pauseAt.size(); ++i) {
            QCOMPARE(m_fx->pauses[i].ms, factor * 450);
            QCOMPARE(m_fx->pauses[i].issuedBefore, pauseAt[i]);
            QVERIFY(m_fx->pauses[i].inCompletion);
        }

        if (rows > 0) {
            // Nothing is written before the last row.
            int n = 1;
            while (m_browser->pending().size() > 1)
                m_browser->complete(m_browser->pending().first() == kNextPage ? QStringLiteral("null") : rowJson(n++));
            QCOMPARE(exchangeBytes(), exchangeWith(lines));
            QCOMPARE(g_exchangeReplaces, 0);
            QVERIFY(dlg->isVisible());
            m_browser->complete(rowJson(n));
        }
        QVERIFY2(m_fx->messages().isEmpty(), qPrintable(m_fx->messages().join(QLatin1Char('|'))));
        QCOMPARE(dlg->result(), 2);
        // One write, the values and Container together; nothing after it writes again.
        QCOMPARE(g_exchangeReplaces, 1);
        saveBtn(dlg.get())->click();
        m_browser->completeAll();
        m_browser->finishNavigation();
        QCoreApplication::processEvents();
        QCOMPARE(g_exchangeReplaces, 1);
        for (const Value &v : kValues)
            QCOMPARE(written(v.key), automation::text::unquote(v.json));
        QCOMPARE(written("AdvanceSave"), QStringLiteral("N"));
        QCOMPARE(written("SaveBtn"), QStringLiteral("Y"));
        QCOMPARE(written("SaveMode"), QStringLiteral("2"));
        QCOMPARE(written("GetContainer"), QStringLiteral("N"));
        QStringList kept;
        for (int n = 1; n <= rows; ++n)
            kept << keptRow(n);
        QCOMPARE(written("Container"), kept.join(QStringLiteral("||")));
        verifyOtherLinesKept(lines);
        // The pair list in its order, then Container by itself: keys new to the section come in that order.
        const QByteArray file = exchangeBytes();
        qsizetype at = 0;
        for (const QByteArray &key : kWrittenKeys) {
            if (exchange::valueOf(lines, QString::fromLatin1(key)).isEmpty()
                && !lines.contains(QString::fromLatin1(key + '='))) {
                const qsizetype next = file.indexOf("\r\n" + key + '=', at);
                QVERIFY2(next > at, key.constData());
                at = next;
            }
        }
    }

    // The rows a container page holds come from the pager's range where it shows one; row ids start
    // at 1 on every page, a page turn and a pause between pages; the running numbers go on across.
    void rowsPerPageFromThePager_data()
    {
        QTest::addColumn<QString>("pagerText");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("5 a page, 12 rows") << "1 - 5 共 12 條" << QList<int>{5, 5, 2};
        QTest::newRow("all 25 on one page, full-width space") << "1 - 25　共 25 條" << QList<int>{25};
        QTest::newRow("no range: 10") << "共 12 條" << QList<int>{10, 2};
    }
    void rowsPerPageFromThePager()
    {
        QFETCH(QString, pagerText);
        QFETCH(QList<int>, perPage);
        int total = 0;
        for (const int rows : perPage)
            total += rows;
        auto dlg = open({"SaveMode=1", "RegCode=KHH2401", "Manifest=M0025", "SaveBtn=Y"});
        gridTurnsInTime(total, perPage.first());
        saveAndAnswer(*dlg, QLatin1Char('"') + pagerText + QLatin1Char('"'));
        QStringList expected;
        for (int p = 0; p < perPage.size(); ++p) {
            if (p > 0)
                expected << kNextPage;
            for (int j = 1; j <= perPage[p]; ++j)
                expected << rowRead(j);
        }
        QCOMPARE(m_browser->scripts.mid(1), expected);
        QCOMPARE(int(m_fx->pauses.size()), perPage.size() - 1);
        answerRows();
        QVERIFY2(m_fx->messages().isEmpty(), qPrintable(m_fx->messages().join(QLatin1Char('|'))));
        QStringList kept;
        for (int n = 1; n <= total; ++n)
            kept << keptRow(n);
        QCOMPARE(written("Container"), kept.join(QStringLiteral("||")));
    }

    // A row that does not begin with its running number and an escaped tab: one error box per bad
    // row, the row cut all the same, and the write-back goes on.
    void runningNumbers_data()
    {
        QTest::addColumn<QStringList>("rowTexts"); // JSON texts of rows 1, 2, 3
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("container");
        QTest::newRow("good") << QStringList{"\"1\\tA\\tX\"", "\"2\\tB\\tY\"", "\"3\\tC\"" } << 0 << "A\\tX||B\\tY||C";
        QTest::newRow("row 1 again on row 2") << QStringList{"\"1\\tA\"", "\"1\\tA\"", "\"3\\tC\""} << 1 << "A||A||C";
        QTest::newRow("two bad rows") << QStringList{"\"7\\tA\"", "\"2\\tB\"", "\"x\""} << 2 << "A||B||";
        QTest::newRow("blank before the number") << QStringList{"\" 1\\tA\"", "\"2\\tB\"", "\"3\\tC\""} << 1 << "tA||B||C";
        QTest::newRow("a row of the number alone") << QStringList{"\"1\\t\"", "\"2\\t\"", "\"3\\tC\""} << 0 << "||||C";
    }
    void runningNumbers()
    {
        QFETCH(QStringList, rowTexts);
        QFETCH(int, errors);
        QFETCH(QString, container);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        saveAndAnswer(*dlg, pagerJson(3));
        const QByteArray before = exchangeBytes();
        int boxesBeforeTheWrite = 0;
        m_fx->onMessage = [&](const QString &) { boxesBeforeTheWrite += exchangeBytes() == before; };
        for (const QString &row : rowTexts)
            m_browser->complete(row);
        QCOMPARE(m_fx->messages(), QStringList(errors, QStringLiteral("E:貨櫃號碼字串格式錯誤，請聯絡程式管理員")));
        QCOMPARE(boxesBeforeTheWrite, errors);
        QCOMPARE(written("Container"), container);
        QCOMPARE(dlg->result(), 2);
    }

    // The options written back are those shown when Save is pressed, with the user's changes.
    void optionsAsChangedByTheUser_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("getContainer");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QStringList>("expected"); // SaveMode, GetContainer, AdvanceSave
        QTest::newRow("all changed on") << QStringList{"SaveMode=1", "GetContainer=N", "AdvanceSave=N"} << "Save2RBtn"
                                        << true << true << QStringList{"2", "Y", "Y"};
        QTest::newRow("all changed off") << QStringList{"SaveMode=9", "GetContainer=Y", "AdvanceSave=Y"} << "Save1RBtn"
                                         << false << false << QStringList{"1", "N", "N"};
        QTest::newRow("unchanged, other number") << QStringList{"SaveMode=0", "GetContainer=Y"} << "" << true << false
                                                 << QStringList{"3", "Y", "N"};
    }
    void optionsAsChangedByTheUser()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, radio);
        QFETCH(bool, getContainer);
        QFETCH(bool, advance);
        QFETCH(QStringList, expected);
        auto dlg = open(lines + QStringList{"SaveBtn=Y"} + kAsked);
        if (!radio.isEmpty())
            DialogFixture::click(dlg.get(), radio);
        if (control<QCheckBox>(dlg.get(), "GetContainerCBox")->isChecked() != getContainer)
            DialogFixture::click(dlg.get(), QStringLiteral("GetContainerCBox"));
        if (control<QCheckBox>(dlg.get(), "AdvanceSaveCBox")->isChecked() != advance)
            DialogFixture::click(dlg.get(), QStringLiteral("AdvanceSaveCBox"));
        saveAndAnswer(*dlg, QStringLiteral("\"0 - 0 共 0 條\""));
        QCOMPARE(written("SaveMode"), expected[0]);
        QCOMPARE(written("GetContainer"), expected[1]);
        QCOMPARE(written("AdvanceSave"), expected[2]);
        QCOMPARE(written("SaveBtn"), QStringLiteral("Y"));
        QCOMPARE(written("Container"), QString());
        QVERIFY(exchangeBytes().contains("\r\nContainer=\r\n"));
    }

    // A pager without "共" means a grid without rows: written at once with an empty list.
    void pagerWithoutCountWord()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y", "Container=A||B"} + kAsked);
        saveAndAnswer(*dlg, QStringLiteral("\"\""));
        QCOMPARE(m_browser->scripts.size(), 1);
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("Container"), QString());
        QCOMPARE(written("RegCode"), QStringLiteral("KHH2401"));
    }

    // A count that is no whole number, or an absurd one: an error box, no row read, nothing written,
    // and the dialog can still be closed.
    void pagerCountUnusable_data()
    {
        QTest::addColumn<QString>("pager");
        QTest::newRow("letters") << "\"1 - 10 共 abc 條\"";
        QTest::newRow("no 條") << "\"1 - 10 共 25\"";
        QTest::newRow("條 before 共") << "\"條 1 - 10 共 25\"";
        QTest::newRow("nothing between") << "\"共條\"";
        QTest::newRow("negative") << "\"共 -3 條\"";
        QTest::newRow("above 10000") << "\"1 - 10 共 10001 條\"";
        QTest::newRow("beyond 32 bits") << "\"共 99999999999 條\"";
    }
    void pagerCountUnusable()
    {
        QFETCH(QString, pager);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        const QByteArray before = exchangeBytes();
        saveAndAnswer(*dlg, pager);
        QCOMPARE(m_browser->scripts.size(), 1);
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages()[0].startsWith(QStringLiteral("E:貨櫃筆數")), qPrintable(m_fx->messages()[0]));
        QVERIFY(m_fx->messages()[0].contains(automation::text::unquote(pager)));
        QCOMPARE(exchangeBytes(), before);
        QVERIFY(dlg->isVisible());
        DialogFixture::click(dlg.get(), QStringLiteral("CloseBtn"));
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(exchangeBytes(), before);
    }

    // The count is what stands between "共" and "條", also without blanks around it.
    void pagerCountWithoutBlanks()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        gridTurnsInTime(12);
        saveAndAnswer(*dlg, QStringLiteral("\"1 - 10 共12條\""));
        QCOMPARE(m_browser->scripts.count(kNextPage), 1);
        answerRows();
        QCOMPARE(written("Container").count(QStringLiteral("||")), 11);
    }

    // A read that finds no element: the user is told which values the page lacks, nothing is
    // written, and Save works again once the page shows them.
    void missingValues_data()
    {
        QTest::addColumn<QList<int>>("nullReads");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("no hawb cell") << QList<int>{1} << QStringList{"分提單號碼（hawb）"};
        QTest::newRow("no pager") << QList<int>{12} << QStringList{"貨櫃筆數（container_grid_pager_right）"};
        QTest::newRow("no result at all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                          << QStringList{"主提單號碼（mawb）", "艙單號碼（mftNo）"};
    }
    void missingValues()
    {
        QFETCH(QList<int>, nullReads);
        QFETCH(QStringList, named);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        const QByteArray before = exchangeBytes();
        QHash<int, QString> replace;
        for (const int i : nullReads)
            replace.insert(i, QStringLiteral("null"));
        saveAndAnswer(*dlg, pagerJson(0), replace);
        QCOMPARE(m_fx->messages().size(), 1);
        for (const QString &name : named)
            QVERIFY2(m_fx->messages()[0].contains(name), qPrintable(m_fx->messages()[0]));
        QCOMPARE(m_fx->messages()[0].count(QStringLiteral("（")), nullReads.size());
        QCOMPARE(exchangeBytes(), before);
        QVERIFY(dlg->isVisible());

        // Again, now that the page shows everything.
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(m_fx->messages().size(), 1);
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("16008"), QStringLiteral("HB-25|A=1"));
    }

    // A row read that finds no row: nothing is written, the user is told which row.
    void missingRow()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        gridTurnsInTime(12);
        const QByteArray before = exchangeBytes();
        saveAndAnswer(*dlg, pagerJson(12));
        answerRows(1, [](int n) { return n == 11 ? QStringLiteral("null") : rowJson(n); });
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages()[0].contains(QStringLiteral("第 11 筆")), qPrintable(m_fx->messages()[0]));
        QCOMPARE(exchangeBytes(), before);
        QVERIFY(dlg->isVisible());
    }

    // The grid never shows the next page: the harvest fails instead of reading the old rows again.
    void pageNeverTurns()
    {
        m_fx->context.settings.timing.pageTurnGrace = 1;
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        m_browser->evaluate = [](const QString &) {
            return std::optional<QString>(QStringLiteral("{\"pager\":\"1 - 10 共 25 條\",\"firstRow\":\"1\\tTCNU\"}"));
        };
        const QByteArray before = exchangeBytes();
        saveAndAnswer(*dlg, pagerJson(25));
        QCOMPARE(m_browser->scripts.mid(1).count(kNextPage), 1);
        QCOMPARE(m_browser->scripts.size(), 1 + 10 + 1); // no read of page 2
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages()[0].startsWith(QStringLiteral("E:貨櫃清單未能翻到下一頁")));
        int waited = 0;
        for (const DialogFixture::Pause &p : m_fx->pauses)
            waited += p.ms;
        QCOMPARE(waited, 450 + 1000);
        answerRows();
        QCOMPARE(exchangeBytes(), before);
        QVERIFY(dlg->isVisible());
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('X')));
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(exchangeBytes(), before);
    }

    // Save while a filling step is out: the timer stops, the step's answer (the value it set) is
    // no harvest value, and no step runs while Save reads, whatever the page does. A page that
    // loads anew while the Save reads takes its reads with it: they end as gone, whatever the old
    // page answers, and the user is told. The filling then goes on where it stood, and a Save
    // after the query writes.
    void saveDuringFilling()
    {
        auto dlg = open({"SaveMode=1", "SaveBtn=Y", "RegCode=KHH2401", "Manifest=M0025"});
        QCOMPARE(replay(*dlg, QStringLiteral("LCNTCT")), QStringLiteral("LLCNT0CT1"));
        saveBtn(dlg.get())->click();
        QVERIFY(!confirmTimer(dlg.get())->isEnabled());
        m_browser->complete(QStringLiteral("\"KHH2401\"")); // the registration number step
        // A page that loads meanwhile does not start the timer again.
        QCOMPARE(replay(*dlg, QStringLiteral("LN")), QStringLiteral("LLN"));
        QVERIFY(!confirmTimer(dlg.get())->isEnabled());
        QVERIFY(m_fx->messages().isEmpty());
        m_browser->completeAll(QStringLiteral("\"old page\""));
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages().first().startsWith(QStringLiteral("E:網頁在讀取時重新載入，未存檔。")));
        QVERIFY(dlg->isVisible());
        // The filling goes on: the manifest number, the form, the query.
        QVERIFY(confirmTimer(dlg.get())->isEnabled());
        QCOMPARE(replay(*dlg, QStringLiteral("TCTCC")), QStringLiteral("T2CTF3CC"));
        QCOMPARE(m_browser->scripts.count(QStringLiteral("doQuery1();")), 1);
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("EY88_16006"), QStringLiteral("EGLV140400025"));
        QCOMPARE(written("Manifest"), QStringLiteral("M0025"));
    }

    // ---- The asked manifest -------------------------------------------------------------------

    // A page that still holds another manifest (one it opened with, or the one before a query that
    // has not answered): a box names the asked numbers and the shown ones, no row is read, nothing
    // is written, and a later Save takes the asked manifest. The numbers compare as the database
    // compares them.
    void onlyTheAskedManifest_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("box"); // empty: written
        QTest::newRow("an earlier manifest of the vessel")
            << kAsked << otherValuesJson(QStringLiteral("KHH2401"), QStringLiteral("M0011"))
            << "查詢：船舶掛號 KHH2401、艙單號碼 M0025；頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011";
        QTest::newRow("another vessel") << kAsked << otherValuesJson(QStringLiteral("KEL2402"), QStringLiteral("M0025"))
                                        << "查詢：船舶掛號 KHH2401、艙單號碼 M0025；頁面顯示：船舶掛號 KEL2402、艙單號碼 M0025";
        QTest::newRow("written otherwise") << QStringList{"RegCode=khh-2401 ", "Manifest=ｍ００２５"}
                                           << valuesJson(pagerJson(0)) << "";
    }
    void onlyTheAskedManifest()
    {
        QFETCH(QStringList, asked);
        QFETCH(QString, look);
        QFETCH(QString, box);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + asked);
        const QByteArray before = exchangeBytes();
        saveAndAnswerWith(*dlg, look);
        if (box.isEmpty()) {
            QCOMPARE(dlg->result(), 2);
            QCOMPARE(written("RegCode"), QStringLiteral("KHH2401"));
            QCOMPARE(written("Manifest"), QStringLiteral("M0025"));
            return;
        }
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("E:頁面顯示的不是所查詢的艙單（") + box + QStringLiteral("），未存檔。"
                                                              "請確認查詢結果完整顯示後再按「存 檔」，或按「關 閉」離開。")});
        QCOMPARE(m_browser->scripts.size(), 1);
        QCOMPARE(exchangeBytes(), before);
        QVERIFY(dlg->isVisible());
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("Manifest"), QStringLiteral("M0025"));
    }

    // Save pressed at once, on the entry page, and again on the query page before its query has
    // answered (the page holds an earlier manifest): each writes nothing and says why, and the
    // filling goes on where it stood; a Save once the asked manifest shows writes it.
    void earlySavesLetTheFillingGoOn()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        QCOMPARE(replay(*dlg, QStringLiteral("LCN")), QStringLiteral("LLCN"));
        QHash<int, QString> nothing;
        for (int i = 0; i <= 12; ++i)
            nothing.insert(i, QStringLiteral("null"));
        bool tickingUnderTheBox = true;
        m_fx->onMessage = [&](const QString &) { tickingUnderTheBox = confirmTimer(dlg.get())->isEnabled(); };
        saveAndAnswer(*dlg, pagerJson(0), nothing);
        m_fx->onMessage = nullptr;
        QVERIFY(!tickingUnderTheBox); // the filling waits for the box to be answered
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages().first().startsWith(QStringLiteral("E:查詢結果頁面上找不到下列資料，未存檔：")));
        QVERIFY(confirmTimer(dlg.get())->isTicking());

        // The query has been started; the page has not answered it yet.
        QCOMPARE(replay(*dlg, QStringLiteral("TCLCNTCTCTCC")), QStringLiteral("T0CLLCNT1CT2CTF3CC"));
        saveAndAnswerWith(*dlg, otherValuesJson(QStringLiteral("KHH2401"), QStringLiteral("M0011")));
        QCOMPARE(m_fx->messages().size(), 2);
        QVERIFY(m_fx->messages().last().contains(QStringLiteral("頁面顯示：船舶掛號 KHH2401、艙單號碼 M0011")));
        QCOMPARE(m_browser->scripts.count(QStringLiteral("doQuery1();")), 1);
        QCOMPARE(exchangeBytes(), exchangeWith(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked));
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("EY88_16006"), QStringLiteral("EGLV140400025"));
    }

    // The caller gave no numbers: a Save asks for those the form held when the page's query ran.
    // Before any query nothing is asked for; a query of another manifest asks for that one.
    void noNumbersAskForTheQueriedForm()
    {
        auto dlg = open({"SaveMode=1", "SaveBtn=Y", "RegCode=", "Manifest="});
        const QByteArray before = exchangeBytes();
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(
                     QStringLiteral("查詢：（頁面尚未查詢）；頁面顯示：船舶掛號 KHH2401、艙單號碼 M0025")),
                 qPrintable(m_fx->messages().first()));
        const QString queryButton = QStringLiteral("<button id=\"btnQuery1\" onclick=\"doQuery1()\">查詢</button>");
        m_browser->postMessage(queryButton);
        QVERIFY(isFormLook(m_browser->pending().constLast()));
        m_browser->complete(formJson(QStringLiteral("KEL2402"), QStringLiteral("M0003")));
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(m_fx->messages().size(), 2);
        QVERIFY(m_fx->messages().last().contains(
            QStringLiteral("查詢：船舶掛號 KEL2402、艙單號碼 M0003；頁面顯示：船舶掛號 KHH2401、艙單號碼 M0025")));
        QCOMPARE(exchangeBytes(), before);
        // The query's page went before its form was looked at: the new page's form is, once loaded.
        m_browser->postMessage(queryButton);
        m_browser->startContent();
        m_browser->complete(formJson(QStringLiteral("old"), QStringLiteral("page")));
        m_browser->complete(); // the listener
        m_browser->finishNavigation();
        QVERIFY(isFormLook(m_browser->pending().constLast()));
        m_browser->complete(formJson(QStringLiteral("KHH2401"), QStringLiteral("M0025")));
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("RegCode"), QStringLiteral("KHH2401"));
    }

    // Bill numbers the form held as the query ran narrow it: the page must show them too.
    void billsTheQueryNamed_data()
    {
        QTest::addColumn<QString>("mawb");
        QTest::addColumn<QString>("hawb");
        QTest::addColumn<QString>("named"); // in the box; empty: written
        QTest::newRow("none") << "" << "" << "";
        QTest::newRow("both, written otherwise") << "eglv140400025" << "HB25|A=1" << "";
        QTest::newRow("another master bill") << "EGLV140400010" << ""
                                             << "主提單號碼 EGLV140400010；頁面顯示：船舶掛號 KHH2401、艙單號碼 M0025、主提單號碼 EGLV140400025";
        QTest::newRow("another house bill") << "" << "KHHB0025"
                                            << "分提單號碼 KHHB0025；頁面顯示：船舶掛號 KHH2401、艙單號碼 M0025、分提單號碼 HB-25|A=1";
    }
    void billsTheQueryNamed()
    {
        QFETCH(QString, mawb);
        QFETCH(QString, hawb);
        QFETCH(QString, named);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        QCOMPARE(replay(*dlg, QStringLiteral("LCNTCTCTCT")), QStringLiteral("LLCNT0CT1CT2CTF3"));
        m_browser->complete(formJson(QStringLiteral("KHH2401"), QStringLiteral("M0025"), mawb, hawb));
        m_browser->complete(); // the query
        saveAndAnswer(*dlg, pagerJson(0));
        if (named.isEmpty()) {
            QCOMPARE(dlg->result(), 2);
            return;
        }
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages().first().contains(named), qPrintable(m_fx->messages().first()));
        QVERIFY(dlg->isVisible());
    }

    // Save again while the reads of the first are out is ignored; the first harvest completes.
    void saveTwice()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        saveBtn(dlg.get())->click();
        saveBtn(dlg.get())->click();
        QVERIFY(DialogFixture::altKey(dlg.get(), QLatin1Char('S')));
        QCOMPARE(m_browser->scripts.size(), 1);
        g_exchangeReplaces = 0;
        m_fx->complete(valuesJson(pagerJson(0)));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(g_exchangeReplaces, 1);
        for (const Value &v : kValues)
            QCOMPARE(written(v.key), automation::text::unquote(v.json));
    }

    // Save after a failed harvest starts anew at once: the row reads of the failed one still out
    // belong to a round that is over, and their late answers are never taken for the new Save's.
    void saveAfterFailedTurnTakesNothingOfIt()
    {
        m_fx->context.settings.timing.pageTurnGrace = 1;
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        m_browser->evaluate = [](const QString &) { return std::optional<QString>(); };
        saveAndAnswer(*dlg, pagerJson(15));
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY(m_fx->messages().first().contains(QStringLiteral("未能翻到下一頁")));
        const qsizetype issued = m_browser->scripts.size();
        saveBtn(dlg.get())->click();
        QCOMPARE(m_browser->scripts.size(), issued + 1);
        // The failed harvest's ten row reads come back first, with values unlike any the page has.
        for (int i = 0; i < 10; ++i)
            m_fx->complete(QStringLiteral("\"stale\""));
        m_fx->complete(); // its page turn
        gridTurnsInTime(15);
        m_fx->complete(valuesJson(pagerJson(15)));
        answerRows();
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(m_fx->messages().size(), 1);
        for (const Value &v : kValues)
            QCOMPARE(written(v.key), automation::text::unquote(v.json));
        QCOMPARE(written("Container").count(QStringLiteral("||")), 14);
        QVERIFY(!written("Container").contains(QStringLiteral("stale")));
    }

    // ---- Ways out --------------------------------------------------------------------------

    void leavingWritesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("Close") << "button" << 1;
        QTest::newRow("Alt+X") << "X" << 1;
        QTest::newRow("Alt+x") << "x" << 1;
        QTest::newRow("close box") << "box" << 2;
    }
    void leavingWritesNothing()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        auto dlg = open({"SaveMode=1", "SaveBtn=Y", "RegCode=R", "Manifest=M"});
        const QByteArray before = exchangeBytes();
        replay(*dlg, QStringLiteral("LCNTCTCTCTCC"));
        saveBtn(dlg.get())->click(); // a harvest under way is left too, once the user says so
        m_fx->answer = [](const QString &) { return true; };
        leaveBy(*dlg, way);
        QCOMPARE(m_fx->messages(), QStringList{kGiveUpSave});
        QCOMPARE(dlg->result(), result);
        m_browser->completeAll(QStringLiteral("\"late\""));
        QCOMPARE(exchangeBytes(), before);
    }

    // Closing while a Save reads would throw its reads away: each way out asks first, and the
    // answer no (the default) keeps the Save, which then writes as ever. Outside a Save nothing asks.
    void closingDuringSaveAsks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close") << "button";
        QTest::newRow("Alt+X") << "X";
        QTest::newRow("close box") << "box";
    }
    void closingDuringSaveAsks()
    {
        QFETCH(QString, way);
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        replay(*dlg, QStringLiteral("LCNTCTCTCTCC"));
        gridTurnsInTime(15);
        saveAndAnswer(*dlg, pagerJson(15));
        leaveBy(*dlg, way); // answered no
        QCOMPARE(m_fx->messages(), QStringList{kGiveUpSave});
        QVERIFY(dlg->isVisible());
        answerRows();
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("Container").count(QStringLiteral("||")), 14);

        auto idle = open({"SaveMode=1", "SaveBtn=Y", "RegCode=R", "Manifest=M"});
        leaveBy(*idle, way);
        QVERIFY(!idle->isVisible());
        QCOMPARE(m_fx->messages().size(), 1);
    }

    // The designed warning, with the load's status or the engine's reason in the user's words; an
    // address that is not set names the setting to fill in.
    void navigationFailure_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("page failed") << kEntry << "" << 0 << "W:網頁載入失敗，請重試";
        QTest::newRow("HTTP 500") << kEntry << "HTTP status 500" << 500 << "W:網頁載入失敗（HTTP 500），請重試";
        QTest::newRow("refused") << kEntry << "connection refused" << 0 << "W:網頁載入失敗（無法連線），請重試";
        QTest::newRow("no answer") << kEntry << "no answer within 60 s" << 0 << "W:網頁載入失敗（60 秒內沒有回應），請重試";
        QTest::newRow("no address set")
            << "" << "no address" << 0
            << "W:尚未設定查詢網頁的網址（[Pages] ManifestEntry），無法查詢。請在 settings.ini 的 [Pages] 填入 ManifestEntry= 網頁網址。";
    }
    void navigationFailure()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QFETCH(int, httpStatus);
        QFETCH(QString, message);
        m_fx->context.settings.pages.insert(QStringLiteral("ManifestEntry"), address);
        auto dlg = open({"SaveMode=1", "RegCode=R", "Manifest=M"});
        const QByteArray before = exchangeBytes();
        // No address is never loaded: it fails at once, as a failed load does.
        QCOMPARE(m_browser->navigations, address.isEmpty() ? QStringList() : QStringList{address});
        m_browser->finishNavigation(false, address, reason, httpStatus);
        QCOMPARE(m_fx->messages(), QStringList{message});
        QCOMPARE(dlg->result(), 2);
        QVERIFY(!confirmTimer(dlg.get())->isEnabled());
        QCOMPARE(exchangeBytes(), before);
    }

    // A later navigation that fails (after the query) ends the dialog the same way.
    void laterNavigationFailure()
    {
        auto dlg = open({"SaveMode=1", "RegCode=R", "Manifest=M", "SaveBtn=Y"});
        replay(*dlg, QStringLiteral("LCNTCTCTCTCC"));
        const QByteArray before = exchangeBytes();
        m_browser->finishNavigation(false);
        QCOMPARE(m_fx->messages(), QStringList{"W:網頁載入失敗，請重試"});
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(exchangeBytes(), before);
    }

    // A refused write is reported and the dialog, which closes only after its write, stays open:
    // Save works again once the file takes writes.
    void refusedWrite()
    {
        auto dlg = open(QStringList{"SaveMode=1", "SaveBtn=Y"} + kAsked);
        const QByteArray before = exchangeBytes();
        QVERIFY(QFile::setPermissions(m_fx->exchangePath(), QFile::ReadOwner));
        saveAndAnswer(*dlg, pagerJson(0));
        QFile::setPermissions(m_fx->exchangePath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(m_fx->messages().size(), 1);
        QVERIFY2(m_fx->messages()[0].startsWith(QStringLiteral("E:Unable to write to ")), qPrintable(m_fx->messages()[0]));
        QVERIFY(dlg->isVisible());
        QCOMPARE(exchangeBytes(), before);
        saveAndAnswer(*dlg, pagerJson(0));
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(written("16008"), QStringLiteral("HB-25|A=1"));
    }

    // Real key events: Alt+S saves only when Save is enabled; a plain S and Escape do nothing.
    void altSKeyEvents()
    {
        auto dlg = make({"SaveMode=1", "RegCode=R"});
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::keyClick(dlg.get(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(dlg->isVisible());
        QVERIFY(m_browser->scripts.isEmpty());
        saveBtn(dlg.get())->setEnabled(true);
        QTest::keyClick(dlg.get(), Qt::Key_S);
        QVERIFY(m_browser->scripts.isEmpty());
        QTest::keyClick(dlg.get(), Qt::Key_S, Qt::AltModifier);
        // Once, not also through the button's own mnemonic.
        QCOMPARE(m_browser->scripts.size(), 1);
        QVERIFY(isValuesLook(m_browser->scripts.first()));
    }
};

QTEST_MAIN(TestManifestDialog)
#include "test_manifest_dialog.moc"
