#include "app/FormMain.h"

#include "app/DelayFactor.h"
#include "app/Dispatch.h"
#include "automation/Messages.h"
#include "automation/WebEngineBrowser.h"
#include "exchange/IniTools.h"
#include "exchange/Settings.h"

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
    exchange::IniFileName = dir + QStringLiteral("Tovrin.ini");
    const exchange::Settings settings = exchange::Settings::load(dir + QStringLiteral("settings.ini"));
    exchange::setAnsiEncoding(settings.encoding);

    const QStringList values = exchange::IniReadValues(QStringLiteral("System"), QStringLiteral("Section|DelayTime"));
    const QString section = exchange::valueOf(values, QStringLiteral("Section"));
    exchange::DelayFactor =
        delayFactorFrom(exchange::valueOf(values, QStringLiteral("DelayTime")), QLocale().decimalPoint().at(0));

    const DispatchEntry *entry = findDialog(section);
    if (!entry || !entry->create)
        return;

    QPointer<QDialog> dialog;
    try {
        dialog = entry->create(new automation::WebEngineBrowser, settings);
        dialog->exec();
    } catch (...) {
        delete dialog.data();
        throw;
    }
    delete dialog.data();
}

} // namespace app
