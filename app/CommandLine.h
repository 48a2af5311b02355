#pragma once
// The command line and where a run's files lie. The calling application starts the tool without
// arguments: then the exchange file is Tovrin.ini beside the executable, whatever the working
// directory. The options name other files, for an installed tool.
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, CheckPages, Fail };
    Action action = Action::Run;
    // Absolute, cleaned paths from --exchange-file and --settings; empty when not given.
    QString exchangeFile;
    QString settingsFile;
    // --check-pages: the lookups by their names ("status"; all when none was named), --json, and
    // the --sample value of the one lookup named.
    QStringList lookups;
    bool json = false;
    QString sample;
    // --snapshots: where the check keeps what each page that fell short showed; absolute, cleaned.
    QString snapshotFolder;
    // Help or version text for stdout, or what was wrong, for stderr; ends with a line break.
    QString text;
    // Where Qt's own documented options and their values stand in the arguments (the program name
    // is 0), in order: they go to the application object, which takes them.
    QList<int> qtArguments;
    // Qt's -platform option is among them; the X display its -display option names.
    bool platformNamed = false;
    QString display;
};

// The tool's version ("1.1.0").
QString toolVersion();

// The exit code of a start with a bad command line; no file has been touched by then.
constexpr int kUsageErrorExitCode = 2;
// The exit code of a start whose --exchange-file names nothing we can read.
constexpr int kExchangeFileErrorExitCode = 1;

// arguments start with the program name. Relative paths are resolved against workingDirectory.
// Reads no file.
CommandLine parseCommandLine(const QStringList &arguments, const QString &workingDirectory);

// What is wrong with the exchange file at path for a run, as a line for stderr ("tovrin-lookup:
// exchange file '<path>' does not exist" and the like, ending with a line break); empty when it is a
// regular file (links followed) that we may read. Creates nothing, and never blocks on a FIFO.
QString exchangeFileProblem(const QString &path);

// The files of a run. Settings: the machine's files first, then the user's own, whose keys
// override theirs key by key; none at all means the built-in defaults.
struct RunFiles {
    QString exchangeFile;
    QString settingsFile;          // the user's own (or the one --settings names); may be empty
    QStringList machineSettings;   // the machine-wide ones that are present, read first
    // Every settings file, in the order read.
    QStringList settingsFiles() const
    {
        return settingsFile.isEmpty() ? machineSettings : machineSettings + QStringList{settingsFile};
    }
};

// $XDG_CONFIG_HOME when it is an absolute path (the XDG rule ignores any other value), else
// $HOME/.config; empty when neither is known.
QString configHome(const QString &xdgConfigHome, const QString &home);

// The directories of $XDG_CONFIG_DIRS, most important first (relative ones are ignored, as the
// XDG rule says); /etc/xdg when it names none.
QStringList configDirs(const QString &xdgConfigDirs);

// The exchange file: the option's, else Tovrin.ini in executableDir.
// The settings: the option's file alone (even when missing: its absence then means the defaults).
// Else the machine's tovrin-lookup/settings.ini in each of configDirs() that has one, the least
// important first, and then the user's own: settings.ini in executableDir when present, else
// settings.ini in configHome()/tovrin-lookup when present.
RunFiles runFiles(const CommandLine &commandLine, const QString &executableDir, const QString &xdgConfigHome,
                  const QString &home, const QString &xdgConfigDirs = QString());

} // namespace app
