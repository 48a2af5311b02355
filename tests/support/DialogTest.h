#pragma once
// The base of every dialog test: a fresh fixture for each test function, and a cleanup that fails
// the test when a message box appeared that the test did not look at, or when a window of the
// test is still up.

#include "tests/support/DialogFixture.h"

#include <QApplication>
#include <QObject>
#include <QTest>

#include <memory>

class DialogTest : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<DialogFixture> m_fx;

    // Runs for each test function on its new fixture: pages, encodings, the exchange file.
    virtual void setUpFixture(DialogFixture &) {}

private slots:
    void init()
    {
        m_fx = std::make_unique<DialogFixture>();
        setUpFixture(*m_fx);
    }

    void cleanup()
    {
        const QStringList unexpected = m_fx->unexpectedMessages();
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("boxes the test did not expect: ") + unexpected.join(QLatin1Char('|'))));
        QCoreApplication::processEvents();
        QStringList stray;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                stray << QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') + window->objectName();
        }
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("windows still up: ") + stray.join(QStringLiteral(", "))));
        m_fx.reset();
    }
};
