// The real executable with a command line: help and version need no display; a bad command line
// ends with code 2 and a message on stderr, before any file is touched.
#include "tests/support/ToolRun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The tool started with these arguments and environment changes (an empty value removes the
// variable), optionally as another user; waits for its end.
struct Started {
    int exitCode = -1;
    QString out;
    QString err;
};
Started startTool(const QString &program, const QStringList &arguments, const QMap<QString, QString> &env,
                  bool asNobody = false)
{
    const ToolHome home;
    QProcessEnvironment environment = home.environment();
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        if (it.value().isEmpty())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
    if (asNobody)
        process.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments);
    else
        process.start(program, arguments);
    Started started;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return started;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        started.exitCode = process.exitCode();
    started.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    started.err = QString::fromLocal8Bit(process.readAllStandardError());
    return started;
}

// No display at all: starting the GUI would fail.
const QMap<QString, QString> kNoDisplay{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                        {"QTWEBENGINE_DISABLE_SANDBOX", ""}};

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
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "unknown option '--bogus'";
        QTest::newRow("unknown single-dash word") << QStringList{"-bogus"} << 2 << "" << "unknown option '-bogus'";
        QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << 2 << ""
                                                       << "Qt's option '-platform' is missing its value";
        QTest::newRow("help beside Qt's options") << QStringList{"-platform", "offscreen", "-style=fusion", "--help"} << 0
                                                  << "Usage: tovrin-lookup [options]" << "";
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
        QProcessEnvironment env = tool.home.environment();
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

    // An exchange file that is missing, a directory, a FIFO, a dangling link or unreadable: one
    // line on stderr names the path and what is wrong, and nothing is created. Named by
    // --exchange-file, the start fails with 1 before any window (no display needed); beside the
    // tool, as the calling application starts it, the exit code stays 0.
    void exchangeFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byOption");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("exitCode");
        for (const bool byOption : {true, false}) {
            const QString how = byOption ? QStringLiteral("--exchange-file: ") : QStringLiteral("no arguments: ");
            const int code = byOption ? 1 : 0;
            QTest::newRow(qPrintable(how + "missing")) << "missing" << byOption << "does not exist" << code;
            QTest::newRow(qPrintable(how + "directory")) << "dir" << byOption << "is a directory" << code;
            QTest::newRow(qPrintable(how + "FIFO")) << "fifo" << byOption << "is not a regular file" << code;
            QTest::newRow(qPrintable(how + "dangling link")) << "dangling" << byOption << "is a symbolic link to '" << code;
        }
        QTest::newRow("--exchange-file: unreadable") << "unreadable" << true << "cannot be read: Permission denied" << 1;
    }
    void exchangeFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byOption);
        QFETCH(QString, problem);
        QFETCH(int, exitCode);
        ToolRun tool;
        const QString dir = byOption ? tool.path(QStringLiteral("other")) : tool.dir.path();
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/Tovrin.ini");
        const QByteArray exchange = "[System]\r\nSection=TovrinStatus\r\n";
        bool asNobody = false;
        if (kind == QLatin1String("dir")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(dir + QStringLiteral("/gone.ini"), path));
        } else if (kind == QLatin1String("unreadable")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(exchange) > 0);
            file.close();
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            // Root reads any file: the tool then runs as nobody, who may enter the folders.
            asNobody = ::geteuid() == 0;
            if (asNobody) {
                for (const QString &d : {tool.dir.path(), dir})
                    QVERIFY(QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeOther | QFile::ReadOther));
                QVERIFY(QFile::setPermissions(tool.path(QStringLiteral("tovrin-lookup")),
                                              QFile::permissions(tool.path(QStringLiteral("tovrin-lookup"))) | QFile::ExeOther
                                                  | QFile::ReadOther));
            }
        }
        const QStringList before = snapshot(tool.dir.path());
        // Without arguments Qt starts (offscreen) before the file is looked at.
        const QMap<QString, QString> env = byOption ? kNoDisplay : QMap<QString, QString>{{"QT_QPA_PLATFORM", "offscreen"},
                                                                                         {"QTWEBENGINE_DISABLE_SANDBOX", "1"}};
        const Started started = startTool(tool.path(QStringLiteral("tovrin-lookup")),
                                          byOption ? QStringList{"--exchange-file", path} : QStringList{}, env, asNobody);
        QCOMPARE(started.exitCode, exitCode);
        const QString line = QStringLiteral("tovrin-lookup: exchange file '%1' %2").arg(path, problem);
        QVERIFY2(started.err.contains(line), qPrintable(started.err));
        QCOMPARE(started.out, QString());
        QCOMPARE(snapshot(tool.dir.path()), before);
    }

    // Qt's own options go to Qt: "-platform offscreen" starts the tool where there is no display,
    // and "-style=fusion" is taken; the run then does what the exchange file says (here: nothing).
    void qtOptionsGoToQt()
    {
        ToolRun tool;
        const QByteArray exchange = "[System]\r\nSection=\r\n";
        tool.writeFile(QStringLiteral("Tovrin.ini"), exchange);
        const QStringList before = snapshot(tool.dir.path());
        const Started started = startTool(tool.path(QStringLiteral("tovrin-lookup")),
                                          {"-platform", "offscreen", "-style=fusion", "-reverse"}, kNoDisplay);
        QCOMPARE(started.exitCode, 0);
        QVERIFY2(!started.err.contains(QStringLiteral("nknown")), qPrintable(started.err));
        QVERIFY2(!started.err.contains(QStringLiteral("did not take")), qPrintable(started.err));
        QCOMPARE(snapshot(tool.dir.path()), before);

        // An X11 option on another platform: named on stderr, and the run goes on.
        const Started x11 = startTool(tool.path(QStringLiteral("tovrin-lookup")),
                                      {"-display", ":7", "-platform", "offscreen"}, kNoDisplay);
        QCOMPARE(x11.exitCode, 0);
        QVERIFY2(x11.err.contains(QStringLiteral("tovrin-lookup: Qt did not take '-display :7' on this platform; ignored.")),
                 qPrintable(x11.err));
        QCOMPARE(snapshot(tool.dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(CommandLineEndToEnd)
#include "test_e2e_command_line.moc"
