// Alt-letter keys reach the dialog's action from any control inside it, and only then.
#include "chrome/AltKeys.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

class KeysTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dialog = new QDialog;
        auto *layout = new QVBoxLayout(dialog);
        edit = new QLineEdit(dialog);
        layout->addWidget(edit);
        keys = new chrome::AltKeys(dialog);
        hits = 0;
        keys->on(QLatin1Char('x'), [this] { ++hits; return true; });
        keys->on(QLatin1Char('S'), [this] { return saveEnabled; });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        edit->setFocus();
    }
    void cleanup() { delete dialog; }

    void letterWithAltActs_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expectedHits");
        QTest::newRow("alt+x") << int(Qt::Key_X) << int(Qt::AltModifier) << 1;
        QTest::newRow("alt+shift+x") << int(Qt::Key_X) << int(Qt::AltModifier | Qt::ShiftModifier) << 1;
        QTest::newRow("x alone") << int(Qt::Key_X) << int(Qt::NoModifier) << 0;
        QTest::newRow("ctrl+alt+x") << int(Qt::Key_X) << int(Qt::AltModifier | Qt::ControlModifier) << 0;
        QTest::newRow("alt+y") << int(Qt::Key_Y) << int(Qt::AltModifier) << 0;
        QTest::newRow("alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << 0;
    }
    void letterWithAltActs()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expectedHits);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(hits, expectedHits);
    }

    void autoRepeatAndDisabledDialogAreIgnored()
    {
        QVERIFY(!keys->handle(edit, Qt::Key_X, Qt::AltModifier, true));
        dialog->setEnabled(false);
        QVERIFY(!keys->handle(edit, Qt::Key_X, Qt::AltModifier, false));
        dialog->setEnabled(true);
        dialog->hide();
        QVERIFY(!keys->handle(edit, Qt::Key_X, Qt::AltModifier, false));
        QCOMPARE(hits, 0);
    }

    void otherWindowsAreNotWatched()
    {
        QLineEdit elsewhere;
        QVERIFY(!keys->handle(&elsewhere, Qt::Key_X, Qt::AltModifier, false));
        QCOMPARE(hits, 0);
    }

    void untakenKeyGoesToStandardHandling()
    {
        // A button whose caption marks the letter is pressed by the standard mnemonic handling.
        auto *save = new QPushButton(QStringLiteral("存 檔(&S)"), dialog);
        dialog->layout()->addWidget(save);
        save->show();
        int pressed = 0;
        connect(save, &QPushButton::clicked, [&] { ++pressed; });
        saveEnabled = false;
        QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(pressed, 1); // the mnemonic press is an animated click
        saveEnabled = true;
        QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
        QTest::qWait(300);
        QCOMPARE(pressed, 1);
    }

private:
    QDialog *dialog = nullptr;
    QLineEdit *edit = nullptr;
    chrome::AltKeys *keys = nullptr;
    int hits = 0;
    bool saveEnabled = false;
};

} // namespace

QTEST_MAIN(KeysTest)

#include "test_keys.moc"
