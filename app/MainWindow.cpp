#include "app/MainWindow.h"

#include "app/DelayFactor.h"
#include "app/ExchangeEncoding.h"
#include "chrome/Messages.h"
#include "automation/WebEngineBrowser.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupContext.h"
#include "dialogs/LookupDialog.h"
#include "exchange/IniTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

namespace app {

MainWindow::MainWindow(RunFiles files, std::shared_ptr<chrome::Messages> messages, QWidget *parent)
    : QWidget(parent), m_files(std::move(files)), m_messages(std::move(messages))
{
    setObjectName(QStringLiteral("FormMain"));
    resize(104, 205);
}

void MainWindow::dispatchOnce()
{
    if (m_dispatched)
        return;
    m_dispatched = true;
    m_messages->guarded([this] { dispatch(); });
    // The tool never stays running without a dialog.
    QCoreApplication::exit(0);
}

void MainWindow::dispatch()
{
    dialogs::LookupContext context;
    context.messages = m_messages;
    context.settings = exchange::Settings::load(m_files.settingsFiles(), dialogs::pageDefaults());
    context.exchange = exchange::ExchangeFile(m_files.exchangeFile, context.settings.encoding);
    // Relative paths of the settings lie beside the settings file that names them.
    const auto dirOf = [this, &context](const QString &section, const QString &key) {
        const QString file = context.settings.fileOf(section, key);
        return QFileInfo(file.isEmpty() ? m_files.settingsFile : file).absoluteDir();
    };
    // The run's trace lines are kept in memory for a failure's snapshot; a file only when asked for.
    context.trace = context.settings.traceFile.isEmpty()
                        ? std::make_shared<automation::Trace>()
                        : std::make_shared<automation::Trace>(
                              dirOf(QStringLiteral("Trace"), QStringLiteral("File")).absoluteFilePath(context.settings.traceFile));
    m_messages->setListener([trace = context.trace](const QString &text) { trace->write(QStringLiteral("box"), text); });
    context.snapshots.folder = snapshots::folderFromSetting(
        context.settings.snapshotFolder, dirOf(QStringLiteral("Snapshots"), QStringLiteral("Folder")).path(),
        snapshots::defaultFolder(qEnvironmentVariable("XDG_STATE_HOME"), qEnvironmentVariable("HOME")));
    context.snapshots.version = toolVersion();

    QString section;
    QString delayTime;
    context.exchange.read(QStringLiteral("System"), {exchange::bind(QStringLiteral("Section"), &section),
                                                     exchange::bind(QStringLiteral("DelayTime"), &delayTime)});
    context.delayFactor = delayFactorFrom(delayTime, QLocale().decimalPoint().at(0));

    const dialogs::Lookup *lookup = dialogs::lookupForSection(section);
    if (!lookup)
        return;
    // Decided once for the run: nobody is there when the caller's parameters have the lookup end by
    // itself, or when there is no display to show it.
    context.unattended = dialogs::runsUnattended(*lookup, context.exchange, QGuiApplication::platformName());
    if (!checkExchangeEncoding(*lookup, context.exchange, context.settings.fileOf(QStringLiteral("Exchange"), QStringLiteral("Encoding")),
                               *m_messages, context.unattended))
        return;

    QPointer<QDialog> dialog;
    try {
        dialog = lookup->create(new automation::WebEngineBrowser, context);
        dialog->exec();
    } catch (...) {
        delete dialog.data();
        throw;
    }
    delete dialog.data();
    automation::trace(context.trace, QStringLiteral("ended"));
}

} // namespace app
