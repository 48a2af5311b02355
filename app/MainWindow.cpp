#include "app/MainWindow.h"

#include "app/DelayFactor.h"
#include "app/Dispatch.h"
#include "app/ExchangeEncoding.h"
#include "automation/Messages.h"
#include "automation/WebEngineBrowser.h"
#include "dialogs/LookupContext.h"
#include "exchange/IniTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace app {

MainWindow::MainWindow(RunFiles files, std::shared_ptr<automation::Messages> messages, QWidget *parent)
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
    context.settings = m_files.settingsFile.isEmpty() ? exchange::Settings::defaults()
                                                      : exchange::Settings::load(m_files.settingsFile);
    context.exchange = exchange::ExchangeFile(m_files.exchangeFile, context.settings.encoding);
    if (!context.settings.traceFile.isEmpty()) {
        // A relative trace path lies beside the settings file that names it.
        const QDir settingsDir = QFileInfo(m_files.settingsFile).absoluteDir();
        context.trace = std::make_shared<automation::Trace>(settingsDir.absoluteFilePath(context.settings.traceFile));
        m_messages->setListener([trace = context.trace](const QString &text) { trace->write(QStringLiteral("box"), text); });
    }

    const QStringList values = context.exchange.readValues(QStringLiteral("System"), QStringLiteral("Section|DelayTime"));
    const QString section = exchange::valueOf(values, QStringLiteral("Section"));
    context.delayFactor =
        delayFactorFrom(exchange::valueOf(values, QStringLiteral("DelayTime")), QLocale().decimalPoint().at(0));

    const DispatchEntry *entry = findDialog(section);
    if (!entry)
        return;
    if (!checkExchangeEncoding(section, context.exchange, m_files.settingsFile, *m_messages))
        return;

    QPointer<QDialog> dialog;
    try {
        dialog = entry->create(new automation::WebEngineBrowser, context);
        dialog->exec();
    } catch (...) {
        delete dialog.data();
        throw;
    }
    delete dialog.data();
    automation::trace(context.trace, QStringLiteral("ended"));
}

} // namespace app
