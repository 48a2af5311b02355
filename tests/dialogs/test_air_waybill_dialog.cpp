// The air waybill dialog driven through the fake browser: filling steps, their order under early
// ticks, the delay factor, and the ways out, none of which may touch the exchange file.

#include "chrome/Sizing.h"
#include "dialogs/AirWaybillFlowDialog.h"
#include "tests/support/DialogTest.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using dialogs::AirWaybillFlowDialog;

namespace {

const QString kPage = QStringLiteral("http://127.0.0.1:1/APGQ/GB319");
// The steps, by their names.
const QString kFillMawb = QStringLiteral("fill the master air waybill number");
const QString kFillHawb = QStringLiteral("fill the house air waybill number");

// Another run's keys and an odd line around our section: all of it must survive byte for byte.
const QByteArray kExchange = "[System]\r\nSection=TovrinGB319\r\nDelayTime=1\r\n"
                             "[TovrinGB319]\r\nMAWBNo=297-1234 5675\r\nHAWBNo=HAWB'7\\x\"\r\nModalResult=6\r\n"
                             "; a caller's comment\r\nstray line without equals\r\n[Other]\r\nKey=Value\r\n";

QString stepOf(const QString &script)
{
    if (script.startsWith(QLatin1String("document.getElementById('mawb')")))
        return QStringLiteral("0");
    if (script.startsWith(QLatin1String("document.getElementById('hawb')")))
        return QStringLiteral("1");
    if (script == QLatin1String("doQuery();"))
        return QStringLiteral("2");
    return QStringLiteral("?");
}

} // namespace

class TestAirWaybillFlowDialog : public DialogTest {
    Q_OBJECT

private:

    QByteArray readExchange() const { return m_fx->exchangeBytes(); }
    void writeExchange(const QByteArray &bytes) { m_fx->writeExchange(bytes); }
    static automation::StepTimer *timerInput(const QObject *dialog) { return DialogFixture::timer(dialog, QStringLiteral("TimerInput")); }
    static void tick(const QObject *dialog) { DialogFixture::tick(dialog, QStringLiteral("TimerInput")); }
    static QPushButton *exitBtn(const QObject *dialog) { return DialogFixture::control<QPushButton>(dialog, QStringLiteral("ExitBtn")); }

    // A dialog over a fake browser; the test keeps a pointer to the fake, the dialog owns it.
    std::unique_ptr<AirWaybillFlowDialog> makeDialog(FakeBrowser **fake)
    {
        auto dialog = m_fx->make<AirWaybillFlowDialog>();
        *fake = m_fx->browser;
        return dialog;
    }

    void setUpFixture(DialogFixture &fx) override
    {
        fx.context.settings.pages.insert(QStringLiteral("GB319"), kPage);
        fx.writeExchange(kExchange);
    }

private slots:


    void creationReadsParametersAndNavigatesBeforeShowing()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        QCOMPARE(fake->navigations, QStringList{kPage});
        QVERIFY(!dialog->isVisible());
        QCOMPARE(fake->parent(), dialog.get());
        QCOMPARE(timerInput(dialog.get())->interval(), 3800);
        QVERIFY(!timerInput(dialog.get())->isEnabled());
        // The parameters read at creation are the ones the steps fill in.
        fake->finishNavigation();
        tick(dialog.get());
        fake->complete();
        tick(dialog.get());
        QCOMPARE(fake->scripts, (QStringList{"document.getElementById('mawb').value='297-1234 5675';",
                                             "document.getElementById('hawb').value='HAWB\\'7\\\\x\\\"';"}));
    }

    void window()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("報單通關流程查詢(單一窗口)"));
        const QRect screen = dialog->screen()->geometry();
        // The rule sets the outer size, frame included.
        QTRY_COMPARE(dialog->frameGeometry().size(), chrome::commonWindowSize(screen.size(), QSize(764, 529)));
        QVERIFY((dialog->frameGeometry().center() - screen.center()).manhattanLength() <= 2);
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(192, 160, 100));
        auto *back = dialog->findChild<QLabel *>(QStringLiteral("TitleBLB"));
        auto *front = dialog->findChild<QLabel *>(QStringLiteral("TitleFLB"));
        QVERIFY(back && front);
        QCOMPARE(front->text(), QStringLiteral("報單通關流程查詢"));
        QCOMPARE(back->text(), front->text());
        QCOMPARE(back->pos(), front->pos() + QPoint(1, 0));
        QCOMPARE(front->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(back->palette().color(QPalette::WindowText), QColor(Qt::white));

        QPushButton *exit = exitBtn(dialog.get());
        QCOMPARE(exit->objectName(), QStringLiteral("ExitBtn"));
        QCOMPARE(exit->text(), QStringLiteral("離 開(X)"));
        QCOMPARE(exit->size(), QSize(99, 26));
        auto *bottom = dialog->findChild<QWidget *>(QStringLiteral("BottomPanel"));
        QCOMPARE(exit->parentWidget(), bottom);
        // Right and bottom stay anchored when the window is resized.
        for (const QSize size : {QSize(900, 600), QSize(1200, 800)}) {
            dialog->resize(size);
            QCoreApplication::processEvents();
            QVERIFY2(bottom->width() - exit->geometry().right() < 20, "exit button not at the right edge");
            QCOMPARE(bottom->mapTo(dialog.get(), QPoint(0, bottom->height())).y(), dialog->height());
        }
    }

    // The whole filling in step order, with values that must arrive exactly as the file holds them.
    void fillsStepByStep_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("mawbScript");
        QTest::addColumn<QString>("hawbScript");
        QTest::newRow("plain") << QByteArray("MAWBNo=29712345675\r\nHAWBNo=H001\r\n")
                               << "document.getElementById('mawb').value='29712345675';"
                               << "document.getElementById('hawb').value='H001';";
        QTest::newRow("quote and backslash") << QByteArray("MAWBNo=12'3\\4\r\nHAWBNo=a\"b\\'c\r\n")
                                             << "document.getElementById('mawb').value='12\\'3\\\\4';"
                                             << "document.getElementById('hawb').value='a\\\"b\\\\\\'c';";
        QTest::newRow("absent") << QByteArray() << "document.getElementById('mawb').value='';"
                                << "document.getElementById('hawb').value='';";
        QTest::newRow("empty") << QByteArray("MAWBNo=\r\nHAWBNo=\r\n")
                               << "document.getElementById('mawb').value='';"
                               << "document.getElementById('hawb').value='';";
    }

    void fillsStepByStep()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, mawbScript);
        QFETCH(QString, hawbScript);
        writeExchange("[TovrinGB319]\r\n" + section);

        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        QCOMPARE(timerInput(dialog.get())->interval(), 3800);
        fake->finishNavigation(false); // the success flag is not looked at
        QVERIFY(timerInput(dialog.get())->isTicking());

        tick(dialog.get());
        QCOMPARE(timerInput(dialog.get())->interval(), 1);
        QCOMPARE(fake->scripts, QStringList{mawbScript});
        fake->complete(QStringLiteral("\"x\""));
        QCOMPARE(m_fx->step(), kFillHawb);
        tick(dialog.get());
        QCOMPARE(fake->scripts, (QStringList{mawbScript, hawbScript}));
        fake->complete(QStringLiteral("null"));
        QCOMPARE(m_fx->step(), automation::kQueryStep);
        tick(dialog.get());
        QCOMPARE(fake->scripts, (QStringList{mawbScript, hawbScript, QStringLiteral("doQuery();")}));
        fake->complete();
        QVERIFY(m_fx->passed(automation::kQueryStep));

        // Queried: ticks, navigations (the query reloading the page) change nothing and the timer stays on.
        fake->finishNavigation(true);
        for (int i = 0; i < 5; ++i)
            tick(dialog.get());
        QCOMPARE(fake->scripts.size(), 3);
        QVERIFY(m_fx->passed(automation::kQueryStep));
        QVERIFY(timerInput(dialog.get())->isTicking());
        QCOMPARE(timerInput(dialog.get())->interval(), 1);
    }

    // Ticks that come before the previous completion: events T (tick), C (oldest script completes),
    // N (navigation completed). The step of every issued script must never go back, every step
    // must run, and nothing runs after the query.
    void earlyTicksRepeatButNeverSkip_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("steps");
        QTest::newRow("one tick per completion") << "TCTCTC" << "012";
        // Counting each completion blindly would skip step 1 here.
        QTest::newRow("two ticks before the first completion") << "TTCCTCTC" << "0012";
        QTest::newRow("step 1 repeated") << "TCTTCCTC" << "0112";
        QTest::newRow("duplicate completes after the next step was issued") << "TTCTCCTC" << "0012";
        QTest::newRow("bursts of ticks") << "TTTCCCTTCCTCTT" << "000112";
        QTest::newRow("all completions late") << "TTTTCCCCTTCCTC" << "0000112";
        QTest::newRow("navigations mid-filling") << "TCNTNCTC" << "012";
        QTest::newRow("ticks after the query") << "TCTCTCTTNTT" << "012";
        // The query loads a new page whose navigation completes before the query's completion:
        // ticks then and after do not send the query again.
        QTest::newRow("query loads a page") << "TCTCTNTTTCNTT" << "012";
    }

    void earlyTicksRepeatButNeverSkip()
    {
        QFETCH(QString, events);
        QFETCH(QString, steps);
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        fake->finishNavigation();
        for (const QChar event : events) {
            if (event == QLatin1Char('T'))
                tick(dialog.get());
            else if (event == QLatin1Char('C'))
                fake->complete();
            else
                fake->finishNavigation();
        }
        QString issued;
        for (const QString &script : fake->scripts)
            issued += stepOf(script);
        QCOMPARE(issued, steps);
    }

    void scriptsDroppedBeforeReadyDoNotCount()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        fake->setReady(false);
        tick(dialog.get());
        QVERIFY(fake->scripts.isEmpty()); // refused: it never reached the page
        QCOMPARE(m_fx->step(), kFillMawb);
        fake->setReady(true);
        tick(dialog.get());
        fake->complete();
        QCOMPARE(m_fx->step(), kFillHawb);
        tick(dialog.get());
        QCOMPARE(stepOf(fake->scripts.last()), QStringLiteral("1"));
    }

    void delayFactorScalesOnShow_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("0 never ticks") << 0 << 0 << false;
        QTest::newRow("1") << 1 << 3800 << true;
        QTest::newRow("3") << 3 << 11400 << true;
    }

    void delayFactorScalesOnShow()
    {
        QFETCH(int, factor);
        QFETCH(int, interval);
        QFETCH(bool, ticking);
        m_fx->context.delayFactor = factor;
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        QCOMPARE(timerInput(dialog.get())->interval(), 3800); // scaled only when shown
        dialog->show();
        QCOMPARE(timerInput(dialog.get())->interval(), interval);
        fake->finishNavigation();
        QVERIFY(timerInput(dialog.get())->isEnabled());
        QCOMPARE(timerInput(dialog.get())->isTicking(), ticking);
    }

    void delayFactorZeroFillsNothing()
    {
        m_fx->context.delayFactor = 0;
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        fake->finishNavigation();
        fake->finishNavigation();
        QTest::qWait(300);
        QVERIFY(fake->scripts.isEmpty());
        // Still usable and closable by hand.
        exitBtn(dialog.get())->click();
        QCOMPARE(dialog->result(), 2);
        QCOMPARE(readExchange(), kExchange);
    }

    // The real timer: nothing before the designed interval, then a tick every millisecond that
    // repeats the current step until its completion moves the counter on.
    void timerDrivesTheFilling()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        fake->finishNavigation();
        QTest::qWait(3000);
        QVERIFY(fake->scripts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!fake->scripts.isEmpty(), 3000);
        for (const QString step : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}) {
            QTRY_COMPARE_WITH_TIMEOUT(stepOf(fake->scripts.last()), step, 1000);
            fake->completeAll();
        }
        QTest::qWait(50);
        QCOMPARE(fake->pending().size(), 0);
        QVERIFY(m_fx->passed(automation::kQueryStep));
        QString issued;
        for (const QString &script : fake->scripts)
            issued += stepOf(script);
        QVERIFY2(QRegularExpression(QStringLiteral("^0+1+2+$")).match(issued).hasMatch(), qPrintable(issued));
    }

    // Every way out gives 2 and leaves the exchange file as it was, also before the page loaded.
    void leavingWritesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("filled");
        for (const bool filled : {false, true}) {
            const char *stage = filled ? " after the query" : " before the page loaded";
            for (const char *way : {"button", "Alt+X", "Alt+x", "close box"})
                QTest::addRow("%s%s", way, stage) << QString::fromLatin1(way) << filled;
        }
    }

    void leavingWritesNothing()
    {
        QFETCH(QString, way);
        QFETCH(bool, filled);
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        if (filled) {
            fake->finishNavigation();
            for (int i = 0; i < 3; ++i) {
                tick(dialog.get());
                fake->complete();
            }
            QVERIFY(m_fx->passed(automation::kQueryStep));
        }
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        if (way == QLatin1String("button"))
            QTest::mouseClick(exitBtn(dialog.get()), Qt::LeftButton);
        else if (way == QLatin1String("Alt+X"))
            QTest::keyClick(exitBtn(dialog.get()), Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
        else if (way == QLatin1String("Alt+x"))
            QTest::keyClick(dialog.get(), Qt::Key_X, Qt::AltModifier);
        else
            QVERIFY(dialog->close());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dialog->result(), 2);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(readExchange(), kExchange);
        dialog.reset();
        QCOMPARE(readExchange(), kExchange);
    }

    // Keys that are no way out leave the dialog open.
    void otherKeysKeepTheDialogOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("x without Alt") << int(Qt::Key_X) << int(Qt::NoModifier);
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier);
        QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier | Qt::ControlModifier);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }

    void otherKeysKeepTheDialogOpen()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::keyClick(exitBtn(dialog.get()), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(dialog->isVisible());
        QCOMPARE(readExchange(), kExchange);
    }

    void autoRepeatedAltXIsIgnored()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"), true);
        QCoreApplication::sendEvent(exitBtn(dialog.get()), &repeat);
        QVERIFY(dialog->isVisible());
    }

    void modalRunEndsWithTwo()
    {
        FakeBrowser *fake;
        auto dialog = makeDialog(&fake);
        QTimer::singleShot(100, dialog.get(), [&] { QTest::keyClick(dialog.get(), Qt::Key_X, Qt::AltModifier); });
        QCOMPARE(dialog->exec(), 2);
        QCOMPARE(readExchange(), kExchange);
    }
};

QTEST_MAIN(TestAirWaybillFlowDialog)
#include "test_air_waybill_dialog.moc"
