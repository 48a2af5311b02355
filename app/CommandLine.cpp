#include "app/CommandLine.h"

#include "dialogs/Lookup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef TOVRIN_LOOKUP_VERSION
#error "TOVRIN_LOOKUP_VERSION must carry the project version"
#endif

namespace app {

using dialogs::findLookup;
using dialogs::Lookup;
using dialogs::lookupNames;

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

// Qt's own documented options (QGuiApplication's and QApplication's), which Qt takes out of the
// arguments itself when the application object is made. Qt reads them with one dash or two.
enum class QtValue { None, Next, NextOrAttached };
struct QtOption {
    const char *name;
    QtValue value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", QtValue::Next},      {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next}, {"plugin", QtValue::Next},
    {"qwindowgeometry", QtValue::Next}, {"qwindowicon", QtValue::Next},
    {"qwindowtitle", QtValue::Next},  {"session", QtValue::Next},
    {"display", QtValue::Next},       {"geometry", QtValue::Next},
    {"style", QtValue::NextOrAttached}, {"stylesheet", QtValue::NextOrAttached},
    {"qmljsdebugger", QtValue::NextOrAttached},
    {"reverse", QtValue::None},       {"widgetcount", QtValue::None},
};

// The Qt option an argument is, if it is one: its value comes attached ("-style=fusion"), comes
// next ("-platform offscreen") or there is none.
const QtOption *qtOption(const QString &argument, bool *attached)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    *attached = eq >= 0;
    if (eq >= 0)
        name.truncate(eq);
    for (const QtOption &option : kQtOptions) {
        if (name != QLatin1String(option.name))
            continue;
        if (*attached && option.value != QtValue::NextOrAttached)
            return nullptr; // not a form Qt reads
        return &option;
    }
    return nullptr;
}

// Our own options as they may be spelled; whether one takes its value from the next argument.
bool isOwnOption(const QString &argument, bool *takesNext)
{
    static const QStringList plain{QStringLiteral("-h"),        QStringLiteral("-v"),          QStringLiteral("--help"),
                                   QStringLiteral("--version"), QStringLiteral("--check-pages"), QStringLiteral("--json")};
    static const QStringList withPath{QStringLiteral("--exchange-file"), QStringLiteral("--settings"),
                                      QStringLiteral("--lookup"), QStringLiteral("--sample"),
                                      QStringLiteral("--snapshots")};
    *takesNext = withPath.contains(argument);
    if (plain.contains(argument) || *takesNext)
        return true;
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    return argument.contains(QLatin1Char('=')) && withPath.contains(name);
}

// The option's single value; a null string after reporting what is wrong into error.
QString optionValue(const QCommandLineParser &parser, const QCommandLineOption &option, const QString &what, QString &error)
{
    const QString name = QStringLiteral("--") + option.names().constFirst();
    const QStringList values = parser.values(option);
    if (values.size() > 1) {
        error = QStringLiteral("option '%1' given more than once").arg(name);
        return QString();
    }
    const QString value = values.constFirst().trimmed();
    if (value.isEmpty() || value.startsWith(QLatin1Char('-'))) {
        error = QStringLiteral("option '%1' is missing its %2").arg(name, what);
        return QString();
    }
    return value;
}

// What --check-pages takes; error names what is wrong.
void readCheckOptions(const QCommandLineParser &parser, const QCommandLineOption &lookup,
                      const QCommandLineOption &sample, CommandLine &result, QString &error)
{
    for (const QString &value : parser.values(lookup)) {
        if (value.trimmed().isEmpty() || value.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("option '--lookup' is missing its name (%1)").arg(lookupNames());
            return;
        }
        const Lookup *found = findLookup(value.trimmed());
        if (!found) {
            error = QStringLiteral("unknown lookup '%1' (%2, or its section name)").arg(value, lookupNames());
            return;
        }
        if (!result.lookups.contains(found->name))
            result.lookups << found->name;
    }
    if (!parser.isSet(sample))
        return;
    result.sample = optionValue(parser, sample, QStringLiteral("value"), error);
    if (!error.isEmpty())
        return;
    if (result.lookups.size() != 1) {
        error = QStringLiteral("option '--sample' needs exactly one --lookup");
        return;
    }
    const Lookup *one = findLookup(result.lookups.constFirst());
    if (!one->sample.parameters) {
        error = one->sample.refusal;
        return;
    }
    QString form;
    one->sample.parameters(result.sample, &form);
    if (!form.isEmpty())
        error = QStringLiteral("--sample for %1 takes %2, not '%3'").arg(one->name, form, result.sample);
}

QString helpText(const QCommandLineParser &parser)
{
    // The parser's own usage line needs the application object, which must not exist yet here.
    QString options = parser.helpText();
    options = options.mid(options.indexOf(QLatin1Char('\n')) + 1);
    return QStringLiteral("Usage: %1 [options]\n"
                          "       %1 --check-pages [--settings <path>] [--lookup <name>]... [--json] [--sample <value>]\n"
                          "                        [--snapshots <dir>]\n")
               .arg(kProgram)
           + options
           + QStringLiteral("\nWithout --settings: $XDG_CONFIG_DIRS/tovrin-lookup/settings.ini (default /etc/xdg) "
                            "for the machine, then the user's own, whose keys override the machine's: "
                            "settings.ini beside the executable, else $XDG_CONFIG_HOME/tovrin-lookup/settings.ini "
                            "(default ~/.config). Keys none of them sets keep the built-in defaults.\n"
                            "Qt's own options (-platform, -style, -reverse, ...) are passed to Qt.\n");
}

} // namespace

QString toolVersion() { return QStringLiteral(TOVRIN_LOOKUP_VERSION); }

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
    const QCommandLineOption checkPages(QStringLiteral("check-pages"),
                                        QStringLiteral("Loads every page the lookups drive, with no window, and reports "
                                                       "what it relies on that is missing. Reads and writes no exchange "
                                                       "file. Exit code 0: all found; 1: something failed or is "
                                                       "missing (last line); 2: a bad command line."));
    const QCommandLineOption lookup(QStringLiteral("lookup"),
                                    QStringLiteral("With --check-pages: only this lookup (status, gb319, manifest, "
                                                   "vessel, company, or its section name); may be given again."),
                                    QStringLiteral("name"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --check-pages: one JSON document instead of the table."));
    const QCommandLineOption sample(QStringLiteral("sample"),
                                    QStringLiteral("With --check-pages and one --lookup: runs the lookup's own query "
                                                   "for this value and checks its results (status: a declaration "
                                                   "number; gb319: MAWB[,HAWB]; manifest: REGCODE,MANIFEST; vessel: "
                                                   "a registration code; not for company)."),
                                    QStringLiteral("value"));
    const QCommandLineOption snapshots(QStringLiteral("snapshots"),
                                       QStringLiteral("With --check-pages: keeps in this folder what each page with a "
                                                      "missing item or a failed load showed (its DOM, a picture where "
                                                      "the platform gives one, a record and the check's trace), one "
                                                      "folder each."),
                                       QStringLiteral("dir"));
    parser.addOptions({help, version, exchangeFile, settings, checkPages, lookup, json, sample, snapshots});

    // Qt's options go to Qt; the rest is ours. After "--" everything is ours.
    CommandLine result;
    QStringList own{arguments.value(0)};
    bool ownOnly = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool attached = false;
        const QtOption *option = ownOnly ? nullptr : qtOption(argument, &attached);
        if (argument == QLatin1String("--"))
            ownOnly = true;
        if (!option) {
            bool takesNext = false;
            if (!ownOnly && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))
                && !isOwnOption(argument, &takesNext))
                return failure(QStringLiteral("unknown option '%1'").arg(argument));
            own << argument;
            if (takesNext && i + 1 < arguments.size())
                own << arguments.at(++i); // its path, whatever it looks like (checked below)
            continue;
        }
        result.qtArguments << i;
        if (qstrcmp(option->name, "platform") == 0)
            result.platformNamed = true;
        if (attached || option->value == QtValue::None)
            continue;
        if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1Char('-')))
            return failure(QStringLiteral("Qt's option '%1' is missing its value").arg(argument));
        result.qtArguments << ++i;
        if (qstrcmp(option->name, "display") == 0)
            result.display = arguments.at(i);
    }

    if (!parser.parse(own))
        return failure(parser.errorText());

    // Paths first: an option that swallowed the next one leaves that one's path as a stray argument.
    QString error;
    if (parser.isSet(exchangeFile))
        result.exchangeFile = pathOf(parser, exchangeFile, workingDirectory, error);
    if (error.isEmpty() && parser.isSet(settings))
        result.settingsFile = pathOf(parser, settings, workingDirectory, error);
    if (error.isEmpty() && parser.isSet(snapshots))
        result.snapshotFolder = pathOf(parser, snapshots, workingDirectory, error);
    if (!error.isEmpty())
        return failure(error);
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(checkPages)) {
        for (const QCommandLineOption *option : {&lookup, &json, &sample, &snapshots}) {
            if (parser.isSet(*option))
                return failure(QStringLiteral("option '--%1' belongs to --check-pages").arg(option->names().constFirst()));
        }
    } else {
        if (parser.isSet(exchangeFile))
            return failure(QStringLiteral("--check-pages reads no exchange file: leave out --exchange-file"));
        readCheckOptions(parser, lookup, sample, result, error);
        if (!error.isEmpty())
            return failure(error);
        result.json = parser.isSet(json);
    }

    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = helpText(parser);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = QStringLiteral("%1 %2\n").arg(kProgram, toolVersion());
    } else if (parser.isSet(checkPages)) {
        result.action = CommandLine::Action::CheckPages;
    }
    return result;
}

QString exchangeFileProblem(const QString &path)
{
    const QFileInfo info(path);
    QString what;
    if (info.isSymLink() && !info.exists())
        what = QStringLiteral("is a symbolic link to '%1', which does not exist").arg(info.symLinkTarget());
    else if (!info.exists())
        what = QStringLiteral("does not exist");
    else if (info.isDir())
        what = QStringLiteral("is a directory");
    else if (!info.isFile())
        what = QStringLiteral("is not a regular file"); // a FIFO, a socket, a device: never opened
    else if (QFile file(path); !file.open(QIODevice::ReadOnly))
        what = QStringLiteral("cannot be read: %1").arg(file.errorString());
    if (what.isEmpty())
        return {};
    return QStringLiteral("%1: exchange file '%2' %3\n").arg(kProgram, path, what);
}

QString configHome(const QString &xdgConfigHome, const QString &home)
{
    if (QDir::isAbsolutePath(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome);
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.config"));
}

QStringList configDirs(const QString &xdgConfigDirs)
{
    QStringList dirs;
    for (const QString &dir : xdgConfigDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << QDir::cleanPath(dir);
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

RunFiles runFiles(const CommandLine &commandLine, const QString &executableDir, const QString &xdgConfigHome,
                  const QString &home, const QString &xdgConfigDirs)
{
    const QDir dir(executableDir);
    RunFiles files;
    files.exchangeFile =
        commandLine.exchangeFile.isEmpty() ? dir.filePath(QStringLiteral("Tovrin.ini")) : commandLine.exchangeFile;

    if (!commandLine.settingsFile.isEmpty()) {
        files.settingsFile = commandLine.settingsFile;
        return files;
    }
    // The machine's: a more important directory's file overrides a less important one's, so it is read later.
    const QStringList machine = configDirs(xdgConfigDirs);
    for (auto it = machine.crbegin(); it != machine.crend(); ++it) {
        const QString candidate = *it + QStringLiteral("/tovrin-lookup/settings.ini");
        if (QFileInfo(candidate).isFile())
            files.machineSettings << candidate;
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
