#pragma once
// The tool's own settings file beside the executable: page addresses and the exchange encoding.
#include <QMap>
#include <QString>

namespace exchange {

struct Settings {
    // Page address by role: GB301, GB307, GB309, GB321, GB319, ManifestEntry, VesselRegister, CompanyBasic.
    QMap<QString, QString> pages;
    // [Exchange] Encoding; empty means the locale's character set.
    QByteArray encoding;

    QString page(const QString &role) const { return pages.value(role); }

    // Built-in defaults, overridden by whatever the file holds. A missing file or key keeps the default.
    static Settings defaults();
    static Settings load(const QString &path);
};

} // namespace exchange
