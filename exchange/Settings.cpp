#include "exchange/Settings.h"

#include <QFileInfo>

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
    return load(QStringList{path}, pageDefaults);
}

Settings Settings::load(const QStringList &paths, const QMap<QString, QString> &pageDefaults)
{
    Settings settings = defaults(pageDefaults);
    for (const QString &path : paths) {
        settings.apply(path);
        if (QFileInfo::exists(path))
            settings.file = path;
    }
    return settings;
}

void Settings::apply(const QString &path)
{
    // The settings file is UTF-8 whatever the exchange file uses; it is only ever read here. Only
    // the keys the file holds change anything.
    const QByteArray utf8 = QByteArrayLiteral("UTF-8");
    const auto section = [&](const QString &name) { return detail::readSectionEntries(path, name, utf8); };
    const auto given = [&](const QList<detail::IniEntry> &entries, const QString &name, const QString &key) {
        std::optional<QString> value = detail::findValue(entries, key);
        if (value)
            m_origins.insert(name + QLatin1Char('/') + key, path);
        return value;
    };

    const QList<detail::IniEntry> pageEntries = section(kPages);
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (const std::optional<QString> value = given(pageEntries, kPages, it.key()))
            it.value() = *value;
    }
    const QString exchangeName = QStringLiteral("Exchange");
    if (const std::optional<QString> value = given(section(exchangeName), exchangeName, QStringLiteral("Encoding")))
        encoding = value->toUtf8();

    const QString timingName = QStringLiteral("Timing");
    const QList<detail::IniEntry> timingEntries = section(timingName);
    if (const std::optional<QString> waits = given(timingEntries, timingName, QStringLiteral("Waits")))
        timing.readyWaits = waits->compare(QLatin1String("ready"), Qt::CaseInsensitive) == 0;
    const auto seconds = [&](const char *key, int &out) {
        bool ok = false;
        const int value = detail::findValue(timingEntries, QLatin1String(key)).value_or(QString()).toInt(&ok);
        if (ok && value > 0) {
            out = value;
            m_origins.insert(timingName + QLatin1Char('/') + QLatin1String(key), path);
        }
    };
    seconds("NavigationDeadline", timing.navigationDeadline);
    seconds("PagerRetry", timing.pagerRetry);
    seconds("PageTurnGrace", timing.pageTurnGrace);
    seconds("RunDeadline", timing.runDeadline);

    const QString traceName = QStringLiteral("Trace");
    if (const std::optional<QString> file = given(section(traceName), traceName, QStringLiteral("File")))
        traceFile = *file;
    const QString snapshotsName = QStringLiteral("Snapshots");
    if (const std::optional<QString> folder = given(section(snapshotsName), snapshotsName, QStringLiteral("Folder")))
        snapshotFolder = folder;
}

} // namespace exchange
