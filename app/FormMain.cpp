#include "app/FormMain.h"

#include "app/DelayFactor.h"
#include "app/Dispatch.h"
#include "automation/Messages.h"
#include "automation/WebEngineBrowser.h"
#include "dialogs/LookupContext.h"
#include "exchange/IniTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>

namespace app {

TFormMain::TFormMain(RunFiles files, QWidget *parent) : QWidget(parent), m_files(std::move(files))
{
    setObjectName(QStringLiteral("FormMain"));
    resize(104, 205);
}

void TFormMain::FormActivate()
{
    if (m_dispatched)
        return;
    m_dispatched = true;
    automation::guarded([this] { dispatch(); });
    // The tool never stays running without a dialog.
    QCoreApplication::exit(0);
}

void TFormMain::dispatch()
{
    dialogs::LookupContext context;
    context.settings = m_files.settingsFile.isEmpty() ? exchange::Settings::defaults()
                                                      : exchange::Settings::load(m_files.settingsFile);
    context.exchange = exchange::ExchangeFile(m_files.exchangeFile, context.settings.encoding);

    const QStringList values = context.exchange.readValues(QStringLiteral("System"), QStringLiteral("Section|DelayTime"));
    const QString section = exchange::valueOf(values, QStringLiteral("Section"));
    context.delayFactor =
        delayFactorFrom(exchange::valueOf(values, QStringLiteral("DelayTime")), QLocale().decimalPoint().at(0));

    const DispatchEntry *entry = findDialog(section);
    if (!entry || !entry->create)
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
}

} // namespace app
