#pragma once
// A home and XDG folders of a test run's own, so that nothing the tool writes by default (a
// failure's snapshots, the engine's and the graphics driver's caches, Qt's files) lands in the
// home of whoever runs the suite, and nothing there (settings in ~/.config) reaches the run.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class ToolHome {
public:
    ToolHome()
    {
        for (const QString &folder : {home(), configHome(), dataHome(), cacheHome(), stateHome(), runtimeDir()})
            QDir().mkpath(folder);
        // Qt refuses a runtime directory others may enter.
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Each XDG folder apart from the home's default for it, so that a run which took the default
    // where the variable is set writes where a test sees it did.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString cacheHome() const { return m_dir.filePath(QStringLiteral("cache")); }
    QString stateHome() const { return m_dir.filePath(QStringLiteral("state")); }
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }

    // env with HOME and the XDG folders pointing here; everything else as it was.
    QProcessEnvironment applyTo(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        return env;
    }
    // The test's own environment with them.
    QProcessEnvironment environment() const { return applyTo(QProcessEnvironment::systemEnvironment()); }

private:
    QTemporaryDir m_dir;
};
