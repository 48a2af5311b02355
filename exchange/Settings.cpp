#include "exchange/Settings.h"

#include "exchange/IniFile.h"

namespace exchange {

namespace {

const QString kPages = QStringLiteral("Pages");

} // namespace

Settings Settings::defaults(const QMap<QString, QString> &pages)
{
    Settings settings;
    settings.pages = pages;
    return settings;
}

Settings Settings::load(const QString &path, const QMap<QString, QString> &pageDefaults)
{
    // The settings file is UTF-8 whatever the exchange file uses; it is only ever read here.
    const QByteArray utf8 = QByteArrayLiteral("UTF-8");
    Settings settings = defaults(pageDefaults);
    settings.file = path;
    const QList<detail::IniEntry> pages = detail::readSectionEntries(path, kPages, utf8);
    for (auto it = settings.pages.begin(); it != settings.pages.end(); ++it) {
        if (const std::optional<QString> value = detail::findValue(pages, it.key()))
            it.value() = *value;
    }
    const QList<detail::IniEntry> exchange = detail::readSectionEntries(path, QStringLiteral("Exchange"), utf8);
    if (const std::optional<QString> encoding = detail::findValue(exchange, QStringLiteral("Encoding")))
        settings.encoding = encoding->toUtf8();

    const QList<detail::IniEntry> timing = detail::readSectionEntries(path, QStringLiteral("Timing"), utf8);
    if (const std::optional<QString> waits = detail::findValue(timing, QStringLiteral("Waits")))
        settings.timing.readyWaits = waits->compare(QLatin1String("ready"), Qt::CaseInsensitive) == 0;
    const auto seconds = [&timing](const char *key, int &out) {
        bool ok = false;
        const int value = detail::findValue(timing, QLatin1String(key)).value_or(QString()).toInt(&ok);
        if (ok && value > 0)
            out = value;
    };
    seconds("NavigationDeadline", settings.timing.navigationDeadline);
    seconds("PagerRetry", settings.timing.pagerRetry);
    seconds("PageTurnGrace", settings.timing.pageTurnGrace);
    seconds("RunDeadline", settings.timing.runDeadline);

    const QList<detail::IniEntry> trace = detail::readSectionEntries(path, QStringLiteral("Trace"), utf8);
    settings.traceFile = detail::findValue(trace, QStringLiteral("File")).value_or(QString());
    const QList<detail::IniEntry> snapshots = detail::readSectionEntries(path, QStringLiteral("Snapshots"), utf8);
    settings.snapshotFolder = detail::findValue(snapshots, QStringLiteral("Folder"));
    return settings;
}

} // namespace exchange
