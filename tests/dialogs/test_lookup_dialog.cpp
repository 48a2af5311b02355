// What the shared dialog base does alike for every lookup, checked on each of the five dialogs.

#include "dialogs/AirWaybillFlowDialog.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/Lookup.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"
#include "tests/support/DialogTest.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

struct Lookup {
    const char *section;
    std::function<std::unique_ptr<QDialog>(DialogFixture &)> make;
    const char *leaveButton; // its own way out without a result
    const char *leaveCode;   // the ModalResult that way writes; empty: none
    int leaveResult;         // the dialog's result then
};

template <typename Dialog>
Lookup lookup(const char *section, const char *leaveButton, const char *leaveCode, int leaveResult)
{
    return {section, [](DialogFixture &fx) -> std::unique_ptr<QDialog> { return fx.make<Dialog>(); }, leaveButton,
            leaveCode, leaveResult};
}

const QList<Lookup> &lookups()
{
    static const QList<Lookup> all{
        lookup<dialogs::ClearanceStatusDialog>("TovrinStatus", "離 開(X)", "2", 2),
        lookup<dialogs::AirWaybillFlowDialog>("TovrinGB319", "離 開(X)", "", 2),
        lookup<dialogs::ManifestDialog>("TovrinMFT", "關 閉(&X)", "", 1),
        lookup<dialogs::VesselRegistrationDialog>("TovrinVesReg", "關 閉(X)", "2", 2),
        lookup<dialogs::CompanyDialog>("TovrinTWCO", "取 消", "2", 2),
    };
    return all;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestLookupDialog : public DialogTest {
    Q_OBJECT

    // Every page at an address the fake browser loads.
    void setUpFixture(DialogFixture &fx) override
    {
        for (const QString &role : dialogs::pageDefaults().keys())
            fx.context.settings.pages.insert(role, QStringLiteral("http://replica.test/") + role);
    }

private slots:
    // A page that never answers counts as a failed navigation after the deadline of settings.ini,
    // stretched by the delay factor like every other wait, and never sooner than a minute.
    void navigationDeadline_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("deadlineMs");
        for (int i = 0; i < lookups().size(); ++i) {
            const char *section = lookups().at(i).section;
            QTest::addRow("%s, 60 s × 1", section) << i << 60 << 1 << 60000;
            QTest::addRow("%s, 60 s × 3", section) << i << 60 << 3 << 180000;
            QTest::addRow("%s, 90 s × 2", section) << i << 90 << 2 << 180000;
            QTest::addRow("%s, 60 s × 0", section) << i << 60 << 0 << 60000;
            // Products beyond an int are held at what a timer takes.
            QTest::addRow("%s, 60 s × 195226", section) << i << 60 << 195226 << std::numeric_limits<int>::max();
            QTest::addRow("%s, largest setting × 1", section)
                << i << std::numeric_limits<int>::max() << 1 << std::numeric_limits<int>::max();
        }
    }
    void navigationDeadline()
    {
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(int, factor);
        QFETCH(int, deadlineMs);
        const Lookup &l = lookups().at(index);
        m_fx->writeExchange(QByteArray("[System]\r\nSection=") + l.section + "\r\n[" + l.section + "]\r\nSaveMode=1\r\n");
        m_fx->context.delayFactor = factor;
        m_fx->context.settings.timing.navigationDeadline = seconds;
        const auto dialog = l.make(*m_fx);
        QCOMPARE(m_fx->browser->navigationDeadline(), deadlineMs);
        m_fx->messages(); // the status dialog reports its empty number keys
    }

    // A step that only a person can take (reading the flow, Save, 取得資料, the picture code and the
    // page's query) ends a run nobody watches at once, as the dialog's own way out does, the trace
    // (and stderr) naming the step; with somebody there the dialog waits for them, the trace saying
    // so. The events bring each dialog to that step: N a navigation completes, L a new document, T
    // a tick of its step timer, C the oldest script answers null. (The status lookup's own cases:
    // its dialog test.)
    void aPersonsStepEndsAnUnattendedRun_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("unattended");
        const struct {
            int index;
            const char *timer, *events, *keys, *step;
        } cases[] = {
            {1, "TimerInput", "NTCTCTC", "MAWBNo=M1", "read the flow on the page and leave with 離 開(X)"},
            // The manifest's query step looks at the form first: one answer more before the query's.
            {2, "ConfirmTimer", "LCNTCTCTCTCC", "RegCode=R\r\nManifest=M\r\nSaveBtn=Y",
             "press 存 檔(S) once the manifest is shown"},
            {2, "ConfirmTimer", "LCNTCTCTCTCC", "RegCode=R\r\nManifest=M\r\nSaveBtn=N",
             "read the manifest and leave with 關 閉(X) (存 檔(S) stays disabled: SaveBtn is not Y)"},
            {3, "TimerInput", "NTCTC", "RegCode=R1", "press 取得資料(G) once the registration is shown"},
            {3, "TimerInput", "", "",
             "fill in and query the page (neither RegCode nor ShipName given), then press 取得資料(G)"},
            {4, "CheckResultTimer", "NC", "TWCOCode=90000015",
             "type the picture code and start the query on the trade bureau's page"},
        };
        for (const auto &c : cases) {
            for (const bool nobody : {true, false}) {
                QTest::addRow("%s %s, %s", lookups().at(c.index).section, QByteArray(c.keys).replace("\r\n", " ").constData(),
                              nobody ? "nobody" : "somebody")
                    << c.index << c.timer << c.events << QByteArray(c.keys) << QString::fromUtf8(c.step) << nobody;
            }
        }
    }
    void aPersonsStepEndsAnUnattendedRun()
    {
        QFETCH(int, index);
        QFETCH(QString, timer);
        QFETCH(QString, events);
        QFETCH(QByteArray, keys);
        QFETCH(QString, step);
        QFETCH(bool, unattended);
        const Lookup &l = lookups().at(index);
        const QByteArray before = QByteArray("[System]\r\nSection=") + l.section + "\r\n[" + l.section + "]\r\nSaveMode=1\r\n"
                                  + keys + "\r\n";
        m_fx->writeExchange(before);
        m_fx->context.unattended = unattended;
        m_fx->context.trace = std::make_shared<automation::Trace>();
        const auto dialog = l.make(*m_fx);
        DialogFixture::open(dialog.get());
        for (const QChar event : events) {
            switch (event.unicode()) {
            case 'N': m_fx->browser->finishNavigation(); break;
            case 'L': m_fx->browser->startContent(); break;
            case 'T': DialogFixture::tick(dialog.get(), timer); break;
            case 'C': m_fx->complete(); break;
            }
        }
        const QStringList trace = m_fx->context.trace->lines();
        if (!unattended) {
            QVERIFY(dialog->isVisible());
            QVERIFY2(trace.filter(QStringLiteral("waiting for the user to ") + step).size() == 1, qPrintable(trace.join('\n')));
            QCOMPARE(m_fx->exchangeBytes(), before);
            dialog->reject();
            return;
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), l.leaveResult);
        QCOMPARE(m_fx->written(QLatin1String(l.section), QStringLiteral("ModalResult")), QLatin1String(l.leaveCode));
        const QString line = QStringLiteral("nobody is there to %1; it ends as \u300c%2\u300d does.")
                                 .arg(step, QString::fromUtf8(l.leaveButton));
        QVERIFY2(trace.filter(line).size() == 1, qPrintable(trace.join('\n')));
        // Not a failure of the page: nothing is kept, no box.
        QVERIFY(trace.filter(QStringLiteral("snapshot")).isEmpty());
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Who is there is decided at start-up and handed over. Nobody: the page's own boxes are
    // answered at once and named in the trace, and at the run deadline the dialog ends as its own
    // leave or cancel button does, the trace saying so and why. Somebody: the page's boxes are
    // shown to them, and no deadline ends the run.
    void whoIsThere_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("unattended");
        for (int i = 0; i < lookups().size(); ++i) {
            QTest::addRow("%s, nobody", lookups().at(i).section) << i << true;
            QTest::addRow("%s, somebody", lookups().at(i).section) << i << false;
        }
    }
    void whoIsThere()
    {
        QFETCH(int, index);
        QFETCH(bool, unattended);
        const Lookup &l = lookups().at(index);
        // A registration code to look up: without one the vessel lookup is a person's from the start.
        const QByteArray before = QByteArray("[System]\r\nSection=") + l.section + "\r\n[" + l.section
                                  + "]\r\nSeaOrAir=1\r\nOPMode=0\r\nFromWhat=0\r\nSaveMode=1\r\nRegCode=R1\r\n";
        m_fx->writeExchange(before);
        const QString tracePath = m_fx->dir.filePath(QStringLiteral("trace.log"));
        m_fx->context.trace = std::make_shared<automation::Trace>(tracePath);
        m_fx->context.unattended = unattended;
        const auto dialog = l.make(*m_fx);
        DialogFixture::open(dialog.get());
        QCOMPARE(m_fx->browser->raisePageBox(automation::Browser::PageBox::Alert, QStringLiteral("系統維護中")), unattended);
        auto *deadline = dialog->findChild<automation::StepTimer *>(QStringLiteral("RunDeadline"));
        if (!unattended) {
            QVERIFY(!deadline);
            QCOMPARE(m_fx->context.messages->autoClose(), 0);
            dialog->reject();
            return;
        }
        QVERIFY(deadline && deadline->isTicking());
        QVERIFY(m_fx->context.messages->autoClose() > 0);
        deadline->fire();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), l.leaveResult);
        QCOMPARE(m_fx->written(QLatin1String(l.section), QStringLiteral("ModalResult")), QLatin1String(l.leaveCode));
        if (QByteArray(l.leaveCode).isEmpty())
            QCOMPARE(m_fx->exchangeBytes(), before);
        const QString trace = readAll(tracePath);
        QVERIFY2(trace.contains(QStringLiteral("the page's alert box said \"系統維護中\"; it was answered at once")),
                 qPrintable(trace));
        QVERIFY2(trace.contains(QStringLiteral("the run deadline of 300 s has passed with nobody there to end the lookup: "))
                     && trace.contains(QStringLiteral("It ends as \u300c%1\u300d does.").arg(QString::fromUtf8(l.leaveButton))),
                 qPrintable(trace));
        m_fx->messages(); // the status dialog reports its empty number keys
    }

    // The caller replaced its query in the file while the lookup ran: nothing is written, for
    // this run's results answer the earlier query; stderr says so, and a box when somebody is there.
    void aReplacedQueryGetsNoAnswer_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("unattended");
        QTest::newRow("status, attended") << 0 << QByteArray("AppNo") << false;
        QTest::newRow("status, unattended") << 0 << QByteArray("AppNo") << true;
        QTest::newRow("vessel") << 3 << QByteArray("RegCode") << false;
        QTest::newRow("company") << 4 << QByteArray("TWCOCode") << false;
    }
    void aReplacedQueryGetsNoAnswer()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, key);
        QFETCH(bool, unattended);
        const Lookup &l = lookups().at(index);
        const QByteArray first = QByteArray("[System]\r\nSection=") + l.section + "\r\n[" + l.section
                                 + "]\r\nSeaOrAir=1\r\nOPMode=0\r\nFromWhat=0\r\nIEType=I\r\n" + key + "=FIRST\r\n";
        m_fx->writeExchange(first);
        m_fx->context.unattended = unattended;
        const auto dialog = l.make(*m_fx);
        DialogFixture::open(dialog.get());
        QByteArray replaced = first;
        replaced.replace("=FIRST", "=SECOND");
        m_fx->writeExchange(replaced);
        // Its way out without a result writes ModalResult 2, which this run may not write either.
        QVERIFY(DialogFixture::altKey(dialog.get(), QLatin1Char('X')) || (DialogFixture::click(dialog.get(), QStringLiteral("CancelBtn")), true));
        QCOMPARE(m_fx->exchangeBytes(), replaced);
        QVERIFY(!dialog->isVisible());
        const QStringList boxes = m_fx->messages();
        QCOMPARE(boxes.size(), unattended ? 0 : 1);
        if (!unattended)
            QVERIFY2(boxes.first().contains(QStringLiteral("%1: FIRST \u2192 SECOND").arg(QString::fromLatin1(key))),
                     qPrintable(boxes.first()));
    }
};

QTEST_MAIN(TestLookupDialog)
#include "test_lookup_dialog.moc"
