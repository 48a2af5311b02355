// The real executable with a command line: help and version need no display; a bad command line
// ends with code 2 and a message on stderr, before any file is touched.
#include "tests/support/ToolRun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QTest>

namespace {

// Every file under dir with its size, modification time and content hash, for a before/after compare.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch())
                   .arg(QString::fromLatin1(hash.result().toHex()));
    }
    out.sort();
    return out;
}

} // namespace

class CommandLineEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void run_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the tool's directory
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tovrin-lookup [options]" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "tovrin-lookup " << "";
        QTest::newRow("help with paths") << QStringList{"--exchange-file", "@/other/Tovrin.ini", "-h"} << 0
                                         << "--settings <path>" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "Unknown option 'bogus'";
        QTest::newRow("stray argument") << QStringList{"--exchange-file", "@/other/Tovrin.ini", "@/Tovrin.ini"} << 2
                                        << "" << "unexpected argument";
        QTest::newRow("exchange file missing its path") << QStringList{"--exchange-file"} << 2 << ""
                                                        << "'--exchange-file'";
        QTest::newRow("settings missing its path")
            << QStringList{"--exchange-file", "@/other/Tovrin.ini", "--settings"} << 2 << "" << "'--settings'";
    }
    void run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        // Exchange files that would start a lookup, beside the tool and at the path the options name.
        const QByteArray exchange = "[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\n"
                                    "VCode=Auto\r\nShowOKBtn=N\r\nIEType=I\r\nAppNo=AA/14/001/00100\r\n";
        ToolRun tool;
        QVERIFY(QDir(tool.dir.path()).mkdir(QStringLiteral("other")));
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchange);
        tool.writeFile(QStringLiteral("other/Tovrin.ini"), exchange);
        tool.writeFile(QStringLiteral("settings.ini"), "[Pages]\nGB301=http://127.0.0.1:9/APGQ/GB301\n");
        const QStringList before = snapshot(tool.dir.path());
        arguments.replaceInStrings(QStringLiteral("@"), tool.dir.path());

        // No display at all: starting the GUI would fail.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(tool.path(QStringLiteral("tovrin-lookup")), arguments);
        QVERIFY(process.waitForFinished(30000));
        const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        if (out.isEmpty())
            QCOMPARE(stdOut, QString());
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        if (err.isEmpty()) {
            QCOMPARE(stdErr, QString());
        } else {
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
            QVERIFY2(stdErr.contains(QStringLiteral("--help")), qPrintable(stdErr)); // says where to look
        }
        QCOMPARE(snapshot(tool.dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(CommandLineEndToEnd)
#include "test_e2e_command_line.moc"
