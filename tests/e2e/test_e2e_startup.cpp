// The real executable ends at once, with exit code 0 and without touching the exchange file,
// whenever there is nothing to open; at start-up it clears away what a killed write-back left.
#include "tests/support/ToolRun.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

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

    // A write-back killed before its rename leaves its temporary file beside the exchange file; the
    // next run clears it away at start-up, whether or not there is anything to open, and touches
    // nothing else: not the caller's file, nor a temporary whose writer still runs.
    void deadWritersTemporaryIsClearedAtStart_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no exchange file
        QTest::newRow("nothing to open") << QByteArray("[System]\r\nSection=TovrinNothing\r\n");
        QTest::newRow("no exchange file") << QByteArray();
    }
    void deadWritersTemporaryIsClearedAtStart()
    {
        QFETCH(QByteArray, content);
        ToolRun tool;
        if (!content.isNull())
            tool.writeFile(QStringLiteral("Tovrin.ini"), content);
        // A writer that has ended: a child of ours, reaped.
        const pid_t deadPid = ::fork();
        if (deadPid == 0)
            ::_exit(0);
        QVERIFY(deadPid > 0 && ::waitpid(deadPid, nullptr, 0) == deadPid);
        const QString dead = QStringLiteral(".Tovrin.ini.%1-a1B2c3.tovrin-tmp").arg(deadPid);
        const QString living = QStringLiteral(".Tovrin.ini.%1-x9Y8z7.tovrin-tmp").arg(QCoreApplication::applicationPid());
        const QByteArray half = "[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppWay=C";
        tool.writeFile(dead, half);
        tool.writeFile(living, half);
        tool.writeFile(QStringLiteral("Tovrin.ini.bak"), half);

        QCOMPARE(tool.run(30000), 0);
        QVERIFY2(!tool.exists(dead), "the dead writer's temporary file is still there");
        QVERIFY(tool.exists(living));
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini.bak")), half);
        if (content.isNull())
            QVERIFY(!tool.exists(QStringLiteral("Tovrin.ini")));
        else
            QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), content);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_e2e_startup.moc"
