#pragma once
// Runs a copy of the real executable in a directory of its own, so that its exchange file and
// settings file are the test's and tests never share them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath()); // the working directory must play no part
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path(QStringLiteral("tovrin-lookup")), {});
    }

    // Runs to the end within the limit; -1 when it did not end in time (the process is then killed).
    int run(int limitMs = 60000)
    {
        start();
        if (!process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QTemporaryDir dir;
    QProcess process;
};
