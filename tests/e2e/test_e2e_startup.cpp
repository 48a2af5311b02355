// The real executable ends at once, with exit code 0 and without touching the exchange file,
// whenever there is nothing to open.
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void missingExchangeFileIsNotCreated()
    {
        ToolRun tool;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(tool.run(30000), 0);
        QVERIFY2(clock.elapsed() < 15000, "the tool should end at once");
        QVERIFY(!tool.exists(QStringLiteral("Tovrin.ini")));
    }

    void nothingToOpenLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("lower-case section") << QByteArray("[System]\r\nSection=tovrinmft\r\nDelayTime=1\r\n\r\n[TovrinMFT]\r\nModalResult=1\r\n");
        QTest::newRow("empty section") << QByteArray("[System]\nSection=\n");
        QTest::newRow("no system section") << QByteArray("; caller's notes\r\n[Other]\r\nA=1");
        QTest::newRow("unknown value") << QByteArray("[System]\r\nSection=TovrinNothing\r\n");
    }
    void nothingToOpenLeavesTheFileAsItWas()
    {
        QFETCH(QByteArray, content);
        ToolRun tool;
        tool.writeFile(QStringLiteral("Tovrin.ini"), content);
        QCOMPARE(tool.run(30000), 0);
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), content);
        QCOMPARE(QDir(tool.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no stray files
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_e2e_startup.moc"
