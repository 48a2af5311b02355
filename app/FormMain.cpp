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

TFormMain::TFormMain(QWidget *parent) : QWidget(parent)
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
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    dialogs::LookupContext context;
    context.settings = exchange::Settings::load(dir + QStringLiteral("settings.ini"));
    context.exchange = exchange::ExchangeFile(dir + QStringLiteral("Tovrin.ini"), context.settings.encoding);
    exchange::removeStaleTemporaries(context.exchange.path()); // what a killed earlier run left beside it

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
