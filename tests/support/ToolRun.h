#pragma once
// Runs a copy of the real executable in a directory of its own, so that its exchange file and
// settings file are the test's and tests never share them, with a home and XDG folders of its own.

#include "tests/support/ToolHome.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifndef TOVRIN_LOOKUP_EXE
#error "TOVRIN_LOOKUP_EXE must name the built executable"
#endif

class ToolRun {
public:
    ToolRun()
    {
        const QString exe = dir.filePath(QStringLiteral("tovrin-lookup"));
        QFile::copy(QStringLiteral(TOVRIN_LOOKUP_EXE), exe);
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString exchangePath() const { return path(QStringLiteral("Tovrin.ini")); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString &name) const { return QFile::exists(path(name)); }

    // Starts the tool; the caller waits on process (or interacts with it) and reads the results.
    void start(const QProcessEnvironment &extra = QProcessEnvironment())
    {
        // A failure's snapshot goes into the run's own state folder, never the user's.
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        for (const QString &key : environment.keys())
            env.insert(key, environment.value(key));
        for (const QString &key : unsetEnvironment)
            env.remove(key);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath()); // the working directory must play no part
        // The tool's stderr is kept for the test to read, and shown when the test is run by hand.
        process.setProcessChannelMode(captureStderr ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        process.start(path(QStringLiteral("tovrin-lookup")), {});
    }

    // Runs to the end within the limit, with environment added; -1 when it did not end in time (the
    // process is then killed).
    int run(int limitMs = 60000)
    {
        start(environment);
        if (!process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // ---- Under an X server (xvfb-run), as a user at the keyboard -----------------------------

    static QString xdotool(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Starts the tool on the X server and waits for its dialog; the window id, or empty.
    QString startOnDisplay(int limitMs = 30000)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        start(env);
        if (!process.waitForStarted(10000))
            return {};
        const QString pid = QString::number(process.processId());
        QElapsedTimer waited;
        waited.start();
        while (window.isEmpty() && waited.elapsed() < limitMs && process.state() == QProcess::Running) {
            QTest::qWait(200);
            window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid})
                         .section(QLatin1Char('\n'), 0, 0);
        }
        return window;
    }

    // Keys as xdotool names them ("alt+x"), typed into the dialog's window.
    void pressKeys(const QString &keys) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    // The tool's visible windows on the X server.
    QStringList windows() const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(process.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A message box of the tool (a window beside the dialog) answered with Return, as a user
    // would; false when none came up within the limit.
    bool dismissBox(int limitMs = 10000) const
    {
        QString box;
        (void)QTest::qWaitFor([&] {
            for (const QString &w : windows()) {
                if (w != window)
                    box = w;
            }
            return !box.isEmpty();
        }, limitMs);
        if (box.isEmpty())
            return false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        return true;
    }

    // Presses keys until the tool ends, as a user told to try again would: each box that comes
    // instead is handed to boxSeen (its trace line; false stops the presses) and dismissed. True
    // once the tool has ended within the limit.
    bool pressUntilEnded(const QString &keys, const std::function<bool(const QByteArray &box)> &boxSeen, int limitMs = 60000)
    {
        QElapsedTimer trying;
        trying.start();
        while (trying.elapsed() < limitMs) {
            if (process.state() == QProcess::NotRunning)
                return true;
            // The first page shown can give the dialog a new native window.
            if (!QTest::qWaitFor([&] { return windows().size() == 1; }, 10000))
                return false;
            window = windows().value(0);
            const int boxes = traced(" box ");
            pressKeys(keys);
            (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || traced(" box ") > boxes; }, 30000);
            if (process.state() == QProcess::NotRunning)
                return true;
            if (traced(" box ") == boxes || !boxSeen(lastTraced(" box ")) || !dismissBox())
                return false;
            QTest::qWait(200);
        }
        return false;
    }

    // Waits for the tool to end by itself; kills it when it does not. True when it ended with 0.
    bool waitForExit(int limitMs)
    {
        // waitForFinished is false for a process that has already ended.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // ---- The support trace ([Trace] File=trace.log in the run's settings) ------------------

    static QByteArray traceSetting() { return "[Trace]\nFile=trace.log\n"; }
    QByteArray trace() const { return readFile(QStringLiteral("trace.log")); }
    // Lines of the trace that hold what ("completion query:", "write ").
    int traced(const QByteArray &what) const { return int(trace().count(what)); }
    // The last line of the trace that holds what (" box "), or nothing.
    QByteArray lastTraced(const QByteArray &what) const
    {
        QByteArray last;
        for (const QByteArray &line : trace().split('\n'))
            if (line.contains(what))
                last = line;
        return last;
    }
    // Scripts the trace shows the step of that name issued ("script     query: doQuery1();").
    static int stepScripts(const QByteArray &trace, const QByteArray &step)
    {
        int n = 0;
        for (const QByteArray &line : trace.split('\n'))
            n += line.simplified().contains(" script " + step + ": ");
        return n;
    }
    // Waits until the trace holds what at least count times, or the tool has ended.
    bool waitForTrace(const QByteArray &what, int count = 1, int limitMs = 60000) const
    {
        return QTest::qWaitFor([&] { return traced(what) >= count || process.state() == QProcess::NotRunning; }, limitMs)
            && traced(what) >= count;
    }

    // ---- Snapshots of failures (the default folder, in the run's own state folder) --------

    QString snapshotRoot() const { return home.stateHome() + QStringLiteral("/tovrin-lookup/failures"); }
    // A file of a snapshot, by its path below the snapshot folder ("<folder>/page.html").
    QByteArray readSnapshotFile(const QString &relative) const
    {
        QFile file(snapshotRoot() + QLatin1Char('/') + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The snapshot folders the run left, by name.
    QStringList snapshots() const
    {
        return QDir(snapshotRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Set before start(): stderr is kept (readAllStandardError) instead of passed through.
    bool captureStderr = false;
    // Set before start(): variables added to the tool's environment, and those taken out of it
    // (QT_QPA_PLATFORM among them: then no platform is named).
    QProcessEnvironment environment;
    QStringList unsetEnvironment;

    QTemporaryDir dir;
    ToolHome home;
    QProcess process;
    QString window;
};
