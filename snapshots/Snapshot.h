#pragma once
// What a failure keeps of the page it happened on, for whoever looks into it later: one folder
// "<UTC time>-<lookup>-<pid>" holding the page's DOM as it stood (page.html, frame-1.html, …), a
// picture of the browser view where the platform gives one (view.png), the run's record
// (run.json) and its trace lines (trace.txt). The folder and its files are the user's alone
// (0700, 0600): they hold what the page showed. Taking one never fails the caller: what could not
// be had is left out and said in run.json; a folder that cannot be written is one line for stderr.

#include "exchange/IniTools.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace automation {
class Browser;
}

namespace snapshots {

// A run's failures folder keeps the newest this many of its snapshots.
constexpr int kKept = 20;
// How long the page has to hand over its documents; a page that does not answer in time is kept
// without them.
constexpr int kCaptureTimeoutMs = 2000;

// Where snapshots go.
struct Place {
    QString folder;   // absolute; empty: no snapshot is taken
    int keep = kKept; // after each snapshot the newest this many of ours stay there; 0: none removed
    QString version;  // the tool's version, for run.json
};

// $XDG_STATE_HOME/tovrin-lookup/failures ($XDG_STATE_HOME only when absolute, as the XDG rule
// says), else $HOME/.local/state/tovrin-lookup/failures; empty when neither is known.
QString defaultFolder(const QString &xdgStateHome, const QString &home);
// The folder a [Snapshots] Folder setting names: none set, the default; set empty, none (off); a
// relative path lies in settingsDir, like [Trace] File.
QString folderFromSetting(const std::optional<QString> &setting, const QString &settingsDir,
                          const QString &defaultFolder);

// What the browser showed.
struct Capture {
    std::optional<QString> page; // the top document, doctype line first; none when it did not answer
    QStringList frames;          // each same-origin frame the same way
    QImage view;                 // null when the platform gave no picture (or only a blank one)
    QStringList notes;           // what could not be had, and why
};
// Asks the page for its documents (a blocking evaluation, at most timeoutMs) and grabs the view.
Capture capture(automation::Browser &browser, int timeoutMs = kCaptureTimeoutMs);

// What run.json records besides the files.
struct Record {
    QString lookup;          // as a person names it: "status"
    QString page;            // the page check: the page in its own words; empty for a lookup
    QString failure;         // the failure's text
    QString address;         // the address asked for
    QUrl finalAddress;       // where the page ended up
    int httpStatus = 0;      // an error status of the last load, when the engine named one
    QString loadError;       // why the last load failed; empty when it did not
    exchange::PairList keys; // the lookup's own keys as it read them, in order
    bool unattended = false;
    QDateTime time = QDateTime::currentDateTimeUtc();
};

struct Written {
    QString folder; // the snapshot's folder; empty when none was written
    QString error;  // why not, as one line for stderr; empty when written
};

// Writes the snapshot into a new folder under place.folder (made when missing), then removes our
// oldest beyond place.keep. A folder is ours only by its name ("20261216T221502Z-status-4711");
// of it only our own files are removed, and the folder itself only once nothing else is left in
// it. Nothing else there is touched. A snapshot that cannot be written whole leaves nothing.
Written write(const Place &place, const Record &record, const Capture &capture, const QStringList &traceLines);

// The name of a snapshot folder: "<UTC time>-<lookup>-<pid>".
QString folderName(const QDateTime &utc, const QString &lookup, qint64 pid);
// Whether a name is one folderName gives (with a "-2", "-3"… that keeps two of one second apart).
bool isSnapshotName(const QString &name);

} // namespace snapshots
