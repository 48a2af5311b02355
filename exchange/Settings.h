#pragma once
// The tool's own settings file: page addresses, the exchange encoding, timing, the support trace
// and the failures' snapshots.
#include <QMap>
#include <QString>

#include <optional>

namespace exchange {

struct Settings {
    // The file they were read from; empty for the built-in defaults.
    QString file;
    // Page address by role (the [Pages] keys the lookups declare: GB301, CompanyBasic, ...).
    QMap<QString, QString> pages;
    // [Exchange] Encoding; empty means the locale's character set.
    QByteArray encoding;

    // [Timing]: whole seconds, multiplied by the run's delay factor where they are used.
    struct Timing {
        // Waits=design (the designed clock waits) or ready (until the page shows what the next step
        // needs, at most the designed time).
        bool readyWaits = false;
        int navigationDeadline = 60; // a navigation not completed by then has failed (at least 60 s)
        int pagerRetry = 10;         // a result that shows no count yet is read again until then
        int pageTurnGrace = 10;      // beyond a page turn's pause, for the grid to show the next page
        int runDeadline = 300;       // an unattended run ends by then (at least 300 s)
    } timing;

    // [Trace] File: a step trace for support; empty means none.
    QString traceFile;
    // [Snapshots] Folder: where a failure keeps what the page showed. Not set: the default folder;
    // set empty: none is kept.
    std::optional<QString> snapshotFolder;

    QString page(const QString &role) const { return pages.value(role); }

    // Built-in defaults: pages holds the roles with their default addresses; overridden by whatever
    // the file holds. A missing file or key keeps the default; a role the defaults do not name is
    // not read; a timing value that is no whole number above 0 keeps its default too.
    static Settings defaults(const QMap<QString, QString> &pages = {});
    static Settings load(const QString &path, const QMap<QString, QString> &pages);
};

} // namespace exchange
