// Started by the brokerage application without arguments; answers one lookup through the exchange
// file and always exits with code 0. Only a bad command line (never given by that application)
// ends it with code 2, and an --exchange-file we cannot read with code 1, before any file is touched.
// --check-pages, for whoever looks after the tool, checks the outside pages instead and tells by
// its exit code whether they still fit.

#include "app/CommandLine.h"
#include "app/DisplayProbe.h"
#include "automation/LogLine.h"
#include "app/MainWindow.h"
#include "pagecheck/PageCheck.h"
#include "chrome/Messages.h"
#include "dialogs/Lookup.h"
#include "exchange/IniTools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

// Reports an error that escaped an event handler and lets the loop carry on.
class TovrinApplication : public QApplication {
public:
    TovrinApplication(int &argc, char **argv, const chrome::Messages &messages)
        : QApplication(argc, argv), m_messages(messages)
    {
    }
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            m_messages.reportError(error);
        } catch (...) {
            m_messages.reportError(QStringLiteral("Unknown error"));
        }
        return false;
    }

private:
    const chrome::Messages &m_messages;
};

QtMessageHandler g_qtMessageHandler = nullptr;
std::atomic<bool> g_offscreen{false};

// Stderr is for what the user should read. Some notices come at every run and tell nothing: Qt's
// choice of a runtime directory when XDG_RUNTIME_DIR is unset (it still warns about one it cannot
// use), and the engine's word that QTWEBENGINE_DISABLE_SANDBOX, set by the user, is in force. On
// the offscreen platform, which has no OpenGL and no window system by design, also the engine's
// notes that it renders without OpenGL and Qt's that the platform ignores size hints. Matched by
// their exact text.
bool isRoutineNotice(QtMsgType type, const QString &message)
{
    if (type == QtInfoMsg)
        return message == QLatin1String("Sandboxing disabled by user.");
    if (type != QtWarningMsg)
        return false;
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '")))
        return true;
    return g_offscreen
        && (message == QLatin1String("WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context "
                                     "creation failed.")
            || message.trimmed() == QLatin1String("No suitable graphics backend found")
            || message == QLatin1String("This plugin does not support propagateSizeHints()"));
}

// Every other message goes on as before.
void dropStartNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!isRoutineNotice(type, message) && g_qtMessageHandler)
        g_qtMessageHandler(type, context, message);
}

// Settings as a run finds them; a named file that is missing is said on stderr.
app::RunFiles filesOf(const app::CommandLine &commandLine)
{
    const app::RunFiles files =
        app::runFiles(commandLine, QCoreApplication::applicationDirPath(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                      qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_DIRS"));
    if (!commandLine.settingsFile.isEmpty() && !QFileInfo::exists(commandLine.settingsFile))
        std::fprintf(stderr, "tovrin-lookup: settings file '%s' not found; using the built-in defaults.\n",
                     QFile::encodeName(commandLine.settingsFile).constData());
    return files;
}

// --check-pages: no dialog, no exchange file; stdout gets the report, the exit code says how it went.
int checkPages(const app::CommandLine &commandLine, const app::RunFiles &files)
{
    pagecheck::Options options;
    options.lookups = commandLine.lookups;
    options.sample = commandLine.sample;
    options.snapshotFolder = commandLine.snapshotFolder;
    options.version = app::toolVersion();
    QStringList read = files.machineSettings;
    if (QFileInfo::exists(files.settingsFile))
        read << files.settingsFile;
    options.settingsFile = read.join(QStringLiteral(", then "));
    options.settings = exchange::Settings::load(read, dialogs::pageDefaults());
    const pagecheck::Report report = pagecheck::run(options);
    const QByteArray out = commandLine.json ? pagecheck::reportJson(report) : pagecheck::tableText(report).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return report.exitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object: help, version and errors need no display and touch no file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const app::CommandLine commandLine = app::parseCommandLine(arguments, QDir::currentPath());
    switch (commandLine.action) {
    case app::CommandLine::Action::ShowHelp:
    case app::CommandLine::Action::ShowVersion:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
        return 0;
    case app::CommandLine::Action::Fail:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stderr);
        return app::kUsageErrorExitCode;
    case app::CommandLine::Action::Run:
    case app::CommandLine::Action::CheckPages:
        break;
    }
    // A named exchange file we cannot read ends the start here; nothing is created.
    if (!commandLine.exchangeFile.isEmpty()) {
        if (const QString problem = app::exchangeFileProblem(commandLine.exchangeFile); !problem.isEmpty()) {
            std::fputs(problem.toLocal8Bit().constData(), stderr);
            return app::kExchangeFileErrorExitCode;
        }
    }
    const bool check = commandLine.action == app::CommandLine::Action::CheckPages;
    // The check shows no window: the offscreen platform, unless one is named, so that it needs no display.
    if (check && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !commandLine.platformNamed)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Started where no display answers (a service, a remote shell) and with no platform named, Qt's
    // desktop platform would abort the process. The lookup runs unattended on the offscreen platform
    // instead (nobody can see it) and keeps the caller's exit code.
    if (!check && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !commandLine.platformNamed
        && !(commandLine.display.isEmpty() ? app::displayReachable() : app::xDisplayAnswers(commandLine.display.toLocal8Bit()))) {
        const QString named = commandLine.display.isEmpty() ? app::displaysNamed() : QStringLiteral("-display ") + commandLine.display;
        std::fprintf(stderr, "tovrin-lookup: no display answers (%s); the lookup runs unattended on the offscreen platform.\n",
                     named.toLocal8Bit().constData());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
        std::fputs("tovrin-lookup: running as root; the embedded browser refuses its sandbox as root and will "
                   "show no page unless QTWEBENGINE_DISABLE_SANDBOX=1 is set.\n",
                   stderr);

    // Stderr is for our own messages: the web engine's start-up dump of its graphics set-up and
    // command line comes as info of this category at every run. QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    g_qtMessageHandler = qInstallMessageHandler(dropStartNotices);
    // The engine's own log writes straight to stderr: on a display whose graphics start slowly it
    // reports every transient failure of its GPU process, which the lookup never notices. Only its
    // fatal errors are kept, unless whoever runs the tool asks the engine for a log of their own.
    {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--log-level") && !flags.contains("--enable-logging"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
    }

    // The embedded browser shares its graphics context with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int exitCode = 0;
    {
        // Qt sees the program name and its own options, which it takes out as it starts.
        std::vector<char *> qtArgv{argc > 0 ? argv[0] : nullptr};
        for (const int i : commandLine.qtArguments)
            qtArgv.push_back(argv[i]);
        int qtArgc = argc > 0 ? int(qtArgv.size()) : 0;
        qtArgv.push_back(nullptr);
        // The check has nobody to answer a box: an error a handler raises goes to stderr.
        const auto toStderr = [](chrome::MessageIcon, const QString &text) {
            std::fprintf(stderr, "tovrin-lookup: %s\n", automation::logLine(text).toLocal8Bit().constData());
        };
        const auto messages =
            check ? std::make_shared<chrome::Messages>(toStderr) : std::make_shared<chrome::Messages>();
        TovrinApplication application(qtArgc, qtArgv.data(), *messages);
        g_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        if (qtArgc > 1) {
            QByteArray left;
            for (int i = 1; i < qtArgc; ++i)
                left += QByteArray(i > 1 ? " " : "") + qtArgv[i];
            std::fprintf(stderr, "tovrin-lookup: Qt did not take '%s' on this platform; ignored.\n", left.constData());
        }
        const app::RunFiles files = filesOf(commandLine);
        if (check) {
            exitCode = checkPages(commandLine, files);
        } else {
            // What a killed earlier run left beside the exchange file goes, whether there is a file or not.
            exchange::removeStaleTemporaries(files.exchangeFile);
            if (const QString problem = app::exchangeFileProblem(files.exchangeFile); !problem.isEmpty()) {
                // Started as the calling application starts us: the same words on stderr, and still 0.
                std::fputs(problem.toLocal8Bit().constData(), stderr);
            } else {
                app::MainWindow mainWindow(files, messages);
                // The main window stays out of sight; the dispatch starts once the event loop runs.
                QTimer::singleShot(0, &mainWindow, &app::MainWindow::dispatchOnce);
                application.exec(); // the exit code is always 0, whatever the loop returns
            }
        }
    }

    return exitCode;
}
