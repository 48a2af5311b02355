// The real executable ends at once, with exit code 0 and without touching the exchange file,
// whenever there is nothing to open; at start-up it clears away what a killed write-back left, and
// refuses a lookup whose exchange file it could not write.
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

    // [Exchange] Encoding names no character set we know, and the file has no byte-order mark: the
    // lookup does not run; an unattended status run ends at once, names the setting on stderr, and
    // leaves ModalResult=2 in place of the earlier run's 6, every other byte as it was.
    void unknownEncodingWritesModalResult2()
    {
        ToolRun tool;
        tool.captureStderr = true;
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nGB301=http://127.0.0.1:9/APGQ/GB301\n[Exchange]\nEncoding=x-no-such-charset\n");
        const QByteArray before = "; \xb3\xf8\xb3\xe6 \xa4\x5b\xa4\x5d\r\n[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n"
                                  "[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nIEType=I\r\nAppNo=AA/14/001/00051\r\n"
                                  "AppWay=C3\r\nRLDate=2024/03/06\r\nModalResult=6\r\nNote=\xa4\x5c\\\r\n";
        tool.writeFile(QStringLiteral("Tovrin.ini"), before);
        QElapsedTimer clock;
        clock.start();
        tool.start();
        QVERIFY(tool.waitForExit(60000));
        QVERIFY2(clock.elapsed() < 15000, "the lookup should not run");
        QByteArray expected = before;
        expected.replace("ModalResult=6", "ModalResult=2");
        QCOMPARE(tool.readFile(QStringLiteral("Tovrin.ini")), expected);
        const QString err = QString::fromLocal8Bit(tool.process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("[Exchange] Encoding=x-no-such-charset in ")) && err.contains(QStringLiteral("settings.ini"))
                     && err.contains(QStringLiteral("ModalResult=2 was written")),
                 qPrintable(err));
        QCOMPARE(QDir(tool.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no stray files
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
