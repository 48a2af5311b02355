// What the failures of unattended clearance-status runs tell the caller's log, against the replica:
// nothing a page writes can pass for a line of ours, a full disk (injected under the real
// executable) says that no space is left, and runs that write one trace file can be told apart.

#include "tests/support/EndToEndTest.h"
#include "tests/support/ExchangeBytes.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const QByteArray kFixture = "; the caller's exchange file\r\n[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n"
                            "[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\n"
                            "IEType=I\r\nAppNo=AA/14/001/00051\r\n\r\n[Other]\r\nModalResult=5\r\n";

} // namespace

class FailuresEndToEnd : public EndToEndTest {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QByteArray after;
        QByteArray stderrText;
        QByteArray trace; // trace.log beside the tool, when the settings ask for it
        QMap<QString, QMap<QString, QByteArray>> snapshots; // each snapshot's folder: its files' bytes
        QString value(const char *key) const
        {
            return exchangebytes::value(after, QStringLiteral("TovrinStatus"), QLatin1String(key));
        }
    };

    // One unattended lookup of AA/14/001/00051 with GB301 at the replica address plus pageQuery.
    Run run(const QString &pageQuery, const QByteArray &settings, const std::function<void(ToolRun &)> &prepare = {})
    {
        ToolRun tool;
        tool.captureStderr = true;
        tool.writeFile(QStringLiteral("settings.ini"),
                       "[Pages]\nGB301=" + replica().url(QStringLiteral("/APGQ/GB301") + pageQuery).toEncoded() + "\n" + settings);
        tool.writeFile(QStringLiteral("Tovrin.ini"), kFixture);
        if (prepare)
            prepare(tool);
        Run r;
        r.exitCode = tool.run(120000);
        r.after = tool.readFile(QStringLiteral("Tovrin.ini"));
        r.stderrText = tool.process.readAllStandardError();
        r.trace = tool.readFile(QStringLiteral("trace.log"));
        for (const QString &name : tool.snapshots()) {
            QMap<QString, QByteArray> files;
            for (const QString &file : QDir(tool.snapshotRoot() + QLatin1Char('/') + name).entryList(QDir::Files))
                files.insert(file, tool.readSnapshotFile(name + QLatin1Char('/') + file));
            r.snapshots.insert(name, files);
        }
        return r;
    }

private slots:
    // Nothing a page writes can pass for ours: a maintenance notice with terminal escapes (a clear
    // screen, a window title), a line break that starts a line of ours and a NUL reaches stderr and
    // the trace on one line with every control character escaped, and our words after it whole.
    void pageTextCannotPassForOurs()
    {
        const QString notice = QStringLiteral("\x1b[2J\x1b]0;owned\x07系統維護\ntovrin-lookup: the lookup succeeded") + QChar(0)
                               + QStringLiteral("end");
        const QString query = QStringLiteral("?notice=") + QString::fromLatin1(QUrl::toPercentEncoding(notice));
        const Run r = run(query, ToolRun::traceSetting());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.value("ModalResult"), QStringLiteral("1"));
        for (const char c : {'\x1b', '\x07', '\0'}) {
            QVERIFY2(!r.stderrText.contains(c), r.stderrText.toHex().constData());
            QVERIFY2(!r.trace.contains(c), r.trace.toHex().constData());
        }
        for (const QByteArray &line : r.stderrText.split('\n')) {
            if (!line.isEmpty())
                QVERIFY2(line.startsWith("tovrin-lookup: ") && !line.startsWith("tovrin-lookup: the lookup succeeded"), line.constData());
        }
        const QByteArray escaped = QStringLiteral("\\u001b[2J\\u001b]0;owned\\u0007系統維護\\ntovrin-lookup: the lookup "
                                                  "succeeded\\u0000end\"; it was answered at once")
                                       .toUtf8();
        QVERIFY2(r.stderrText.contains("tovrin-lookup: the page's alert box said \"" + QString::fromUtf8(escaped).toLocal8Bit() + "\n"),
                 r.stderrText.constData());
        QVERIFY2(r.trace.contains(escaped + "\n"), r.trace.constData());
    }

    // A full disk (injected: the disk takes part of a write and refuses the rest) says that no space
    // is left, for the snapshot's folder and for the exchange file; the file is as it was.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("full"); // "snapshots" or "exchange"
        QTest::newRow("the snapshot's folder") << "snapshots";
        QTest::newRow("the exchange file's folder") << "exchange";
    }
    void fullDisk()
    {
        QFETCH(QString, full);
        const QByteArray noSpace = QByteArray(std::strerror(ENOSPC));
        QString folder;
        const Run r = run(full == QLatin1String("snapshots") ? QStringLiteral("?remove=queryResult") : QString(),
                          "[Timing]\nPagerRetry=1\n", [&](ToolRun &tool) {
                              folder = full == QLatin1String("snapshots") ? tool.home.stateHome() : tool.path(QString());
                              QDir().mkpath(folder);
                              tool.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TOVRIN_FULL_DISK_LIB));
                              tool.environment.insert(QStringLiteral("TOVRIN_FULL_DISK"), QDir::cleanPath(folder));
                              tool.environment.insert(QStringLiteral("TOVRIN_FULL_DISK_BYTES"), QStringLiteral("100"));
                          });
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.stderrText.contains("Unknown error"), r.stderrText.constData());
        if (full == QLatin1String("snapshots")) {
            QVERIFY2(r.stderrText.contains("tovrin-lookup: no snapshot of the failure could be kept in "), r.stderrText.constData());
            QVERIFY2(r.stderrText.contains(": " + noSpace + "\n"), r.stderrText.constData());
            QVERIFY(r.snapshots.isEmpty());
            QCOMPARE(r.value("ModalResult"), QStringLiteral("0"));
        } else {
            QVERIFY2(r.stderrText.contains("Tovrin.ini: " + noSpace + ".\n"), r.stderrText.constData());
            QCOMPARE(r.after, kFixture);
        }
    }

    // Runs that write one trace file: the first wrote alone and its lines are as ever; every line
    // of the next carries its process id (the one its snapshot's record names too).
    void runsSharingATraceFile()
    {
        QTemporaryDir shared;
        const QString path = shared.filePath(QStringLiteral("trace.log"));
        const QByteArray settings = "[Timing]\nPagerRetry=1\n[Trace]\nFile=" + QFile::encodeName(path) + "\n";
        QCOMPARE(run(QString(), settings).exitCode, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const int alone = int(file.readAll().count('\n'));
        file.close();
        const Run second = run(QStringLiteral("?remove=queryResult"), settings);
        QCOMPARE(second.snapshots.size(), 1);
        const QJsonObject record = QJsonDocument::fromJson(second.snapshots.first().value(QStringLiteral("run.json"))).object();
        const QByteArray pid = "[" + QByteArray::number(record.value(QStringLiteral("pid")).toInteger()) + "] ";
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > alone + 5);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            if (i < alone)
                QVERIFY2(!lines.at(i).startsWith('['), lines.at(i).constData());
            else
                QVERIFY2(lines.at(i).startsWith(pid), lines.at(i).constData());
        }
        // The snapshot's own trace is the run's alone, without marks.
        const QByteArray own = second.snapshots.first().value(QStringLiteral("trace.txt"));
        QVERIFY2(QRegularExpression(QStringLiteral("^ +\\d+ start ")).match(QString::fromUtf8(own)).hasMatch(), own.left(300).constData());
    }
};

QTEST_GUILESS_MAIN(FailuresEndToEnd)
#include "test_e2e_failures.moc"
