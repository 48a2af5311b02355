#pragma once
// What a failure keeps of the page it happened on, for whoever looks into it later. A run's
// failures share one folder "<UTC time>-<lookup>-<pid>": the first failure's files lie in it, each
// later one's in failure-2/, failure-3/, …. A failure's files are the page's DOM as it stood, made
// to be opened from disk with no network (page.html, frame-1.html, …), a picture of the browser
// view once it has painted that page, where the platform gives one (view.png), and its record
// (run.json); the folder also holds the run's trace (trace.txt) and README.txt, which says what
// failed, when and why, what the files are, and what they hold. The folder and its files are the
// user's alone (0700, 0600): they hold what the page showed. Taking one never fails the caller:
// what could not be had is left out and said in run.json; a folder that cannot be written is one
// line for stderr.

#include "exchange/IniTools.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace automation {
class Browser;
}

namespace snapshots {

// A failures folder keeps the newest this many runs' folders of ours.
constexpr int kKept = 20;
// How long the page has to hand over its documents; a page that does not answer in time is kept
// without them. What its style sheets refer to may take up to kResourcesMs more, and its painting
// up to kPaintMs (then no picture is taken).
constexpr int kCaptureTimeoutMs = 2000;
constexpr int kResourcesMs = 1500;
constexpr int kPaintMs = 1000;

// Where snapshots go.
struct Place {
    QString folder;   // absolute; empty: no snapshot is taken
    int keep = kKept; // after a run's first snapshot the newest this many of ours stay there; 0: none removed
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
    QImage view;                 // null when no picture could be had (then a note says why)
    QStringList notes;           // what could not be had, and why
};
// Asks the page for its documents (blocking evaluations: the browser holds back its events, and no
// input is handled), lets it paint and grabs the view.
Capture capture(automation::Browser &browser, int timeoutMs = kCaptureTimeoutMs);

// What run.json records besides the files.
struct Record {
    QString lookup;          // as a person names it: "status"
    QString section;         // its exchange-file section; empty for the page check's pages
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
    QString folder; // the failure's folder (the run's, or its failure-N); empty when none was written
    QString name;   // how the box names it: the run folder's name, "/failure-N" after it for a later one
    QString error;  // why not, as one line for stderr; empty when written
};

// One run's failures. The first makes the run's folder under place.folder (made when missing) and
// then removes our oldest beyond place.keep, by each one's own record, never the one just
// written; each later failure adds failure-N/ with its own record, DOM and picture. Each also
// writes the run's trace so far and README.txt again. A failure that cannot be written whole
// leaves nothing of itself.
class RunFolder {
public:
    explicit RunFolder(Place place);

    Written keep(const Record &record, const Capture &capture, const QStringList &traceLines);
    // The run's trace to its end: what came after the last failure (answers that were still out,
    // the write, the close) goes into trace.txt too. Nothing when no failure was kept, or when the
    // folder has gone meanwhile.
    void finish(const QStringList &traceLines);

    // The run's folder; empty until a failure has been kept.
    QString folder() const { return m_folder; }
    int failures() const { return int(m_kept.size()); }

private:
    struct Kept {
        QString name;
        Record record;
        QStringList files;
        bool picture = false;
    };
    bool writeShared(const QStringList &traceLines, QString *error) const;

    Place m_place;
    QString m_folder;
    QList<Kept> m_kept;
};

// One snapshot in a folder of its own (the page check's: one per page).
Written write(const Place &place, const Record &record, const Capture &capture, const QStringList &traceLines);

// The name of a snapshot folder: "<UTC time>-<lookup>-<pid>".
QString folderName(const QDateTime &utc, const QString &lookup, qint64 pid);
// Whether a name is one folderName gives (with a "-2", "-3"… that keeps two of one second apart).
bool isSnapshotName(const QString &name);

} // namespace snapshots
