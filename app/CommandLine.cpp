#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#ifndef TOVRIN_LOOKUP_VERSION
#error "TOVRIN_LOOKUP_VERSION must carry the project version"
#endif

namespace app {

namespace {

const QString kProgram = QStringLiteral("tovrin-lookup");

CommandLine failure(const QString &message)
{
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kProgram, message);
    return result;
}

// The option's single path, absolute; a null string after reporting what is wrong into error.
QString pathOf(const QCommandLineParser &parser, const QCommandLineOption &option, const QString &workingDirectory,
               QString &error)
{
    const QString name = QStringLiteral("--") + option.names().constFirst();
    const QStringList values = parser.values(option);
    if (values.size() > 1) {
        error = QStringLiteral("option '%1' given more than once").arg(name);
        return QString();
    }
    const QString value = values.constFirst();
    // The parser takes whatever follows as the value, so "--exchange-file --settings x" would name
    // a file "--settings"; such a start is far likelier a forgotten path.
    if (value.isEmpty() || value.startsWith(QLatin1Char('-'))) {
        error = value.isEmpty() ? QStringLiteral("option '%1' is missing its path").arg(name)
                                : QStringLiteral("option '%1' is missing its path (got '%2'; write ./%2 for a "
                                                 "file whose name starts with '-')")
                                      .arg(name, value);
        return QString();
    }
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(value));
}

QString helpText(const QCommandLineParser &parser)
{
    // The parser's own usage line needs the application object, which must not exist yet here.
    QString options = parser.helpText();
    options = options.mid(options.indexOf(QLatin1Char('\n')) + 1);
    return QStringLiteral("Usage: %1 [options]\n").arg(kProgram) + options
           + QStringLiteral("\nWithout --settings: settings.ini beside the executable, else "
                            "$XDG_CONFIG_HOME/tovrin-lookup/settings.ini (default ~/.config), else the "
                            "built-in defaults.\n");
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QString &workingDirectory)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers one customs lookup through the exchange file in an embedded browser and exits "
                       "with code 0.\nStarted without options, it uses Tovrin.ini beside the executable."));
    // Own help and version options: the stock help option also offers Qt's options, which this
    // tool does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version and exits."));
    const QCommandLineOption exchangeFile(QStringLiteral("exchange-file"),
                                          QStringLiteral("The exchange file, instead of Tovrin.ini beside the "
                                                         "executable."),
                                          QStringLiteral("path"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("The settings file, instead of the one looked for."),
                                      QStringLiteral("path"));
    parser.addOptions({help, version, exchangeFile, settings});

    if (!parser.parse(arguments))
        return failure(parser.errorText());

    // Paths first: an option that swallowed the next one leaves that one's path as a stray argument.
    CommandLine result;
    QString error;
    if (parser.isSet(exchangeFile))
        result.exchangeFile = pathOf(parser, exchangeFile, workingDirectory, error);
    if (error.isEmpty() && parser.isSet(settings))
        result.settingsFile = pathOf(parser, settings, workingDirectory, error);
    if (!error.isEmpty())
        return failure(error);
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = helpText(parser);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(TOVRIN_LOOKUP_VERSION));
    }
    return result;
}

QString configHome(const QString &xdgConfigHome, const QString &home)
{
    if (QDir::isAbsolutePath(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome);
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.config"));
}

RunFiles runFiles(const CommandLine &commandLine, const QString &executableDir, const QString &xdgConfigHome,
                  const QString &home)
{
    const QDir dir(executableDir);
    RunFiles files;
    files.exchangeFile =
        commandLine.exchangeFile.isEmpty() ? dir.filePath(QStringLiteral("Tovrin.ini")) : commandLine.exchangeFile;

    if (!commandLine.settingsFile.isEmpty()) {
        files.settingsFile = commandLine.settingsFile;
        return files;
    }
    QStringList candidates{dir.filePath(QStringLiteral("settings.ini"))};
    const QString config = configHome(xdgConfigHome, home);
    if (!config.isEmpty())
        candidates << config + QStringLiteral("/tovrin-lookup/settings.ini");
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            files.settingsFile = candidate;
            break;
        }
    }
    return files;
}

} // namespace app
