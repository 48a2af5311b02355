#pragma once
// The base of the exchange-file tests: a temporary folder for the whole program and, for each
// test function, a fresh exchange file in it (not there yet; files without byte-order mark read
// as UTF-8).

#include "TestFiles.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

class ExchangeTest : public QObject {
    Q_OBJECT
protected:
    QTemporaryDir m_dir;
    exchange::ExchangeFile m_file;

    // More set-up of a test program's own, after the fresh file.
    virtual void prepare() {}

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = testfiles::freshExchangeFile(m_dir);
        prepare();
    }
};
