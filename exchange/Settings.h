#pragma once
// The tool's own settings: page addresses, the exchange encoding, timing, the support trace and
// the failures' snapshots, from one settings file or several read in turn (the machine's, then the
// user's), a later file's keys overriding an earlier one's key by key.
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace exchange {

struct Settings {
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

    // The last of the files read that is there (the user's own, as a rule): where a setting is
    // filled in; empty when none was found.
    QString file;

    QString page(const QString &role) const { return pages.value(role); }

    // The file whose value a key has ("Trace/File", "Exchange/Encoding"); empty for a built-in
    // default. A relative path a setting gives lies beside the file that gives it.
    QString fileOf(const QString &section, const QString &key) const { return m_origins.value(section + QLatin1Char('/') + key); }

    // Built-in defaults: pages holds the roles with their default addresses; overridden by whatever
    // the file holds. A missing file or key keeps the default; a role the defaults do not name is
    // not read; a timing value that is no whole number above 0 keeps its default too.
    static Settings defaults(const QMap<QString, QString> &pages = {});
    static Settings load(const QString &path, const QMap<QString, QString> &pages);
    // The files in turn, each key of a later one overriding what the earlier ones gave it.
    static Settings load(const QStringList &paths, const QMap<QString, QString> &pages);

private:
    void apply(const QString &path);
    QMap<QString, QString> m_origins;
};

} // namespace exchange
