#include "snapshots/Snapshot.h"

#include "automation/Browser.h"
#include "automation/LogLine.h"
#include "automation/Scripts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace snapshots {

namespace {

const QString kPage = QStringLiteral("page.html");
const QString kView = QStringLiteral("view.png");
const QString kRun = QStringLiteral("run.json");
const QString kTrace = QStringLiteral("trace.txt");
const QString kReadme = QStringLiteral("README.txt");
const QString kNew = QStringLiteral(".new"); // a shared file being replaced

QString frameFile(int n) { return QStringLiteral("frame-%1.html").arg(n); }
QString failureFolder(int n) { return QStringLiteral("failure-%1").arg(n); }

bool isOurFile(const QString &name)
{
    static const QRegularExpression frame(QStringLiteral("^frame-[0-9]+\\.html$"));
    QString base = name;
    if (base.endsWith(kNew))
        base.chop(kNew.size());
    return base == kPage || base == kView || base == kRun || base == kTrace || base == kReadme || frame.match(base).hasMatch();
}

bool isFailureFolder(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^failure-[0-9]+$"));
    return pattern.match(name).hasMatch();
}

// A picture in one colour shows nothing (what the offscreen platform gives for a view it does not
// render): it is left out rather than taken for the page.
bool showsSomething(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        if (std::any_of(line, line + rgb.width(), [first](QRgb pixel) { return pixel != first; }))
            return true;
    }
    return false;
}

// The system's reason for the last failed call, where Qt has none of its own (a short write).
QString reasonOf(const QFile &file)
{
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty()
        && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    return errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("the file could not be written");
}

// One new file of ours, written whole or reported. A disk that fills takes part of a write and
// refuses the rest: writing on after a short write gives the system's reason ("No space left on
// device") where Qt would only say "Unknown error".
bool writeNew(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, QFile::ReadOwner | QFile::WriteOwner)) {
        *error = reasonOf(file);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *error = reasonOf(file);
            return false;
        }
        done += n;
    }
    errno = 0;
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = reasonOf(file);
        return false;
    }
    return true;
}

// A file of the run's folder that each failure writes again: the new one beside it, then renamed
// over it, so a reader finds the old or the new one whole.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString next = path + kNew;
    QFile::remove(next);
    if (!writeNew(next, bytes, error)) {
        QFile::remove(next);
        return false;
    }
    if (std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(next);
        return false;
    }
    return true;
}

// Our files in a folder (and in its failure-N folders), then the folder when nothing else is left
// in it.
void removeSnapshot(const QString &path)
{
    QDir dir(path);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        if (isFailureFolder(name))
            removeSnapshot(dir.filePath(name));
    }
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (isOurFile(name))
            dir.remove(name);
    }
    QDir().rmdir(path); // fails, as meant, when anything not ours is still there
}

// When a folder's first failure was kept, by its own record; nothing for a folder that is not
// provably ours (no record of ours in it).
std::optional<QDateTime> keptAt(const QString &folder)
{
    QFile file(QDir(folder).filePath(kRun));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    if (record.value(QStringLiteral("tool")).toString() != QLatin1String("tovrin-lookup"))
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(record.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Our runs' folders beyond the newest keep go, oldest first by their records (a clock that was
// once ahead or behind names folders out of their order); the one just written stays whatever
// its time says, and counts among the kept.
void prune(const QString &root, int keep, const QString &justWritten)
{
    if (keep <= 0)
        return;
    struct Ours {
        QDateTime time;
        QString name;
    };
    QList<Ours> others;
    const QDir dir(root);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        if (!isSnapshotName(name) || name == justWritten)
            continue;
        if (const std::optional<QDateTime> time = keptAt(dir.filePath(name)))
            others.append({*time, name});
    }
    std::sort(others.begin(), others.end(), [](const Ours &a, const Ours &b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    });
    for (qsizetype i = 0; i < others.size() - (keep - 1); ++i)
        removeSnapshot(dir.filePath(others.at(i).name));
}

QJsonValue orNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QByteArray runJson(const Place &place, const Record &record, int number, const QStringList &files, const QStringList &notes)
{
    QJsonObject keys;
    for (const auto &[key, value] : record.keys)
        keys.insert(key, value);
    QJsonObject o{
        {QStringLiteral("tool"), QStringLiteral("tovrin-lookup")},
        {QStringLiteral("version"), orNull(place.version)},
        {QStringLiteral("time"), record.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("lookup"), record.lookup},
        {QStringLiteral("failureNumber"), number},
        {QStringLiteral("failure"), record.failure},
        {QStringLiteral("address"), orNull(record.address)},
        {QStringLiteral("finalAddress"), orNull(record.finalAddress.toString())},
        {QStringLiteral("httpStatus"), record.httpStatus > 0 ? QJsonValue(record.httpStatus) : QJsonValue()},
        {QStringLiteral("loadError"), orNull(record.loadError)},
        {QStringLiteral("keys"), keys},
        {QStringLiteral("unattended"), record.unattended},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
        {QStringLiteral("files"), QJsonArray::fromStringList(files)},
        {QStringLiteral("notes"), QJsonArray::fromStringList(notes)},
    };
    if (!record.section.isEmpty())
        o.insert(QStringLiteral("section"), record.section);
    if (!record.page.isEmpty())
        o.insert(QStringLiteral("page"), record.page);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString whenText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1 UTC (%2 here)")
        .arg(time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")));
}

} // namespace

// ---- Where ---------------------------------------------------------------------------------

QString defaultFolder(const QString &xdgStateHome, const QString &home)
{
    if (QDir::isAbsolutePath(xdgStateHome))
        return QDir::cleanPath(xdgStateHome + QStringLiteral("/tovrin-lookup/failures"));
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/state/tovrin-lookup/failures"));
}

QString folderFromSetting(const std::optional<QString> &setting, const QString &settingsDir, const QString &defaultFolder)
{
    if (!setting)
        return defaultFolder;
    const QString folder = setting->trimmed();
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(settingsDir).absoluteFilePath(folder));
}

// ---- What the browser showed -----------------------------------------------------------------

namespace {

QString randomKey()
{
    return QStringLiteral("tovrin%1%2")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QJsonObject objectOf(const std::optional<QString> &json)
{
    return json ? QJsonDocument::fromJson(json->toUtf8()).object() : QJsonObject();
}

// The documents, once what they fetch has come in (at most kResourcesMs).
QJsonObject documentsOf(automation::Browser &browser, int timeoutMs, QStringList *notes)
{
    namespace js = automation::scripts;
    const QString key = js::jsString(randomKey());
    const std::optional<QString> first = browser.evaluateBlocking(js::invoke(QStringLiteral("pageDocuments"), {key}), timeoutMs);
    if (!first) {
        *notes << (browser.isReady() ? QStringLiteral("the page did not hand over its documents within %1 ms").arg(timeoutMs)
                                     : QStringLiteral("the browser had no page yet"));
        return {};
    }
    QJsonObject documents = objectOf(first);
    if (documents.isEmpty())
        *notes << QStringLiteral("the page's documents could not be read (the script answered %1)").arg(first->left(80));
    QElapsedTimer clock;
    clock.start();
    // Only blocking evaluations wait here: the browser's events stay held back throughout.
    while (documents.contains(QStringLiteral("pending")) && clock.elapsed() < kResourcesMs) {
        const int left = int(std::max<qint64>(1, kResourcesMs - clock.elapsed()));
        documents = objectOf(browser.evaluateBlocking(js::invoke(QStringLiteral("pageResources"), {key, QStringLiteral("false")}), left));
    }
    if (documents.contains(QStringLiteral("pending")))
        documents = objectOf(browser.evaluateBlocking(js::invoke(QStringLiteral("pageResources"), {key, QStringLiteral("true")}), timeoutMs));
    if (!first->isEmpty() && documents.isEmpty() && !objectOf(first).isEmpty())
        *notes << QStringLiteral("the page went while its documents were taken");
    return documents;
}

// Whether the page has painted what it shows (frames animation frames have come) within ms.
bool painted(automation::Browser &browser, int frames, qint64 ms)
{
    namespace js = automation::scripts;
    const QString script = js::invoke(QStringLiteral("painted"), {js::jsString(randomKey()), QString::number(frames)});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        const std::optional<QString> answer = browser.evaluateBlocking(script, int(std::max<qint64>(1, ms - clock.elapsed())));
        if (!answer)
            return false;
        if (*answer == QLatin1String("true"))
            return true;
    }
    return false;
}

// The view once the page has painted what it shows, within ms: the view gets the page's frame a
// moment after the page has drawn it, so the picture is taken again a frame later until two agree.
std::optional<QImage> pictureOf(automation::Browser &browser, QWidget &view, int ms)
{
    QElapsedTimer clock;
    clock.start();
    if (!painted(browser, 2, ms))
        return std::nullopt;
    QImage picture = view.grab().toImage();
    while (painted(browser, 1, ms - clock.elapsed())) {
        QImage again = view.grab().toImage();
        if (again == picture)
            break;
        picture = std::move(again);
    }
    return picture;
}

} // namespace

Capture capture(automation::Browser &browser, int timeoutMs)
{
    Capture shot;
    const QJsonObject documents = documentsOf(browser, timeoutMs, &shot.notes);
    const QJsonValue page = documents.value(QStringLiteral("page"));
    if (page.isString())
        shot.page = page.toString();
    for (const QJsonValue frame : documents.value(QStringLiteral("frames")).toArray())
        shot.frames << frame.toString();
    for (const QJsonValue note : documents.value(QStringLiteral("notes")).toArray())
        shot.notes << note.toString();

    QWidget *view = browser.view();
    if (!view || !view->isVisible()) {
        shot.notes << QStringLiteral("no picture: the browser has no view on the screen");
        return shot;
    }
    // A failure that comes as a page finishes loading would otherwise show the page before it.
    const std::optional<QImage> picture = pictureOf(browser, *view, kPaintMs);
    if (!picture) {
        shot.notes << QStringLiteral("no picture: the page had not painted within %1 ms").arg(kPaintMs);
        return shot;
    }
    const QImage &image = *picture;
    if (showsSomething(image))
        shot.view = image;
    else
        shot.notes << QStringLiteral("no picture: the %1 platform gave %2 of the view")
                          .arg(QGuiApplication::platformName(), image.isNull() ? QStringLiteral("none") : QStringLiteral("a blank one"));
    return shot;
}

// ---- Writing --------------------------------------------------------------------------------

QString folderName(const QDateTime &utc, const QString &lookup, qint64 pid)
{
    return QStringLiteral("%1-%2-%3").arg(utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), lookup).arg(pid);
}

bool isSnapshotName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}T[0-9]{6}Z-[a-z0-9]+-[0-9]+(-[0-9]+)?$"));
    return pattern.match(name).hasMatch();
}

RunFolder::RunFolder(Place place) : m_place(std::move(place)) {}

Written RunFolder::keep(const Record &record, const Capture &capture, const QStringList &traceLines)
{
    Written written;
    if (m_place.folder.isEmpty())
        return written;
    const auto failed = [&](const QString &why) {
        written.folder.clear();
        written.name.clear();
        written.error = QStringLiteral("no snapshot of the failure could be kept in %1: %2")
                            .arg(m_folder.isEmpty() ? m_place.folder : m_folder, why);
        return written;
    };
    // A run folder removed meanwhile (by whoever looked into it) is made anew.
    const bool first = m_folder.isEmpty() || !QDir(m_folder).exists();
    const int number = first ? 1 : int(m_kept.size()) + 1;
    QString made; // the folder made for this failure, to take away again when it cannot be written
    if (first) {
        if (!QDir().mkpath(m_place.folder))
            return failed(QStringLiteral("the folder cannot be made"));
        // A new folder of our own; a second run within the same second gets "-2", "-3", ….
        const QDir root(m_place.folder);
        const QString base = folderName(record.time, record.lookup, QCoreApplication::applicationPid());
        for (int n = 1; n <= 100 && made.isEmpty(); ++n) {
            const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
            if (root.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                made = root.filePath(name);
            else if (!root.exists(name))
                return failed(QStringLiteral("no folder can be made there"));
        }
        if (made.isEmpty())
            return failed(QStringLiteral("too many snapshots in one second"));
        m_folder = made;
        m_kept.clear();
        written.folder = made;
        written.name = QFileInfo(made).fileName();
    } else {
        const QDir run(m_folder);
        const QString name = failureFolder(number);
        if (!run.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return failed(QStringLiteral("no folder can be made there"));
        made = run.filePath(name);
        written.folder = made;
        written.name = QFileInfo(m_folder).fileName() + QLatin1Char('/') + name;
    }

    QList<QPair<QString, QByteArray>> files;
    if (capture.page)
        files.append({kPage, capture.page->toUtf8()});
    for (int i = 0; i < capture.frames.size(); ++i)
        files.append({frameFile(i + 1), capture.frames.at(i).toUtf8()});
    QStringList notes = capture.notes;
    if (!capture.view.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Little compression: the picture is taken while the user waits for the box.
        if (capture.view.save(&buffer, "PNG", 80))
            files.append({kView, png});
        else
            notes << QStringLiteral("no picture: it could not be encoded");
    }
    QStringList names{kRun};
    for (const auto &file : std::as_const(files))
        names << file.first;
    // The record first: a folder whose writing was cut short is still known as ours.
    files.prepend({kRun, runJson(m_place, record, number, names, notes)});

    const QDir folder(made);
    for (const auto &[name, bytes] : std::as_const(files)) {
        QString error;
        if (!writeNew(folder.filePath(name), bytes, &error)) {
            removeSnapshot(made);
            if (first)
                m_folder.clear();
            return failed(error);
        }
    }
    m_kept.append({written.name, record, names, !capture.view.isNull()});
    QString error;
    if (!writeShared(traceLines, &error)) {
        removeSnapshot(made);
        m_kept.removeLast();
        if (first)
            m_folder.clear();
        return failed(error);
    }
    if (first)
        prune(m_place.folder, m_place.keep, QFileInfo(made).fileName());
    return written;
}

void RunFolder::finish(const QStringList &traceLines)
{
    if (m_folder.isEmpty() || !QDir(m_folder).exists() || traceLines.isEmpty())
        return;
    QString error;
    replaceFile(QDir(m_folder).filePath(kTrace), (traceLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error);
}

bool RunFolder::writeShared(const QStringList &traceLines, QString *error) const
{
    const QDir run(m_folder);
    if (!traceLines.isEmpty()
        && !replaceFile(run.filePath(kTrace), (traceLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), error))
        return false;

    const Record &firstRecord = m_kept.first().record;
    QString text;
    text += QStringLiteral("What the page showed when a lookup failed, kept by tovrin-lookup for support.\n"
                           "這個資料夾保存查詢失敗當時的網頁，供技術支援人員查看。\n\n");
    const QString lookup = firstRecord.page.isEmpty()
                               ? firstRecord.lookup
                               : QStringLiteral("%1, page %2").arg(firstRecord.lookup, firstRecord.page);
    text += QStringLiteral("Lookup       %1%2, process %3%4\n")
                .arg(lookup,
                     firstRecord.section.isEmpty() ? QString() : QStringLiteral(" (section [%1] of the exchange file)").arg(firstRecord.section))
                .arg(QCoreApplication::applicationPid())
                .arg(firstRecord.unattended ? QStringLiteral(", unattended") : QString());
    if (!m_place.version.isEmpty())
        text += QStringLiteral("Tool         tovrin-lookup %1\n").arg(m_place.version);
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        const Kept &kept = m_kept.at(i);
        const Record &r = kept.record;
        const QString where = i == 0 ? QStringLiteral("this folder") : failureFolder(int(i) + 1) + QLatin1Char('/');
        text += QStringLiteral("\nFailure %1    %2, in %3\n").arg(i + 1).arg(whenText(r.time), where);
        // On one line, as in the trace: the text may hold the page's words.
        text += QStringLiteral("  why        %1\n").arg(automation::logLine(r.failure));
        if (!r.address.isEmpty() || !r.finalAddress.isEmpty()) {
            QString page = r.address.isEmpty() ? QStringLiteral("(no address)") : r.address;
            if (!r.finalAddress.isEmpty() && r.finalAddress.toString() != r.address)
                page += QStringLiteral(" -> ") + r.finalAddress.toString();
            if (r.httpStatus > 0)
                page += QStringLiteral(" (HTTP %1)").arg(r.httpStatus);
            else if (!r.loadError.isEmpty())
                page += QStringLiteral(" (did not load: %1)").arg(r.loadError);
            text += QStringLiteral("  page       %1\n").arg(page);
        }
        text += QStringLiteral("  files      %1%2\n")
                    .arg(kept.files.join(QStringLiteral(", ")),
                         kept.picture ? QString() : QStringLiteral(" (no picture: run.json's notes say why)"));
    }
    text += QStringLiteral(
        "\nThe files\n"
        "  page.html     the page's document as it stood at the failure, after its scripts, with what\n"
        "                its fields held (never a password). Open it in a browser: it needs no network.\n"
        "                The page's scripts are left out; its style sheets and images are inside the\n"
        "                file as they were when it failed, and it fetches nothing when it is opened.\n"
        "  frame-N.html  each frame of the page from the page's own site, the same way\n"
        "  view.png      a picture of the browser view once it had painted that page, where one\n"
        "                could be had (run.json's notes say why not)\n"
        "  run.json      the record: the lookup, the address asked for and where the page ended, its\n"
        "                HTTP status or why it did not load, the keys the lookup read from the exchange\n"
        "                file and their values, the failure's text, the time, the tool's version, and\n"
        "                what could not be had (notes)\n"
        "  trace.txt     the run's steps from its start to its end: every navigation, script and\n"
        "                answer (long ones cut short), box and write\n"
        "  failure-N/    a later failure of the same run: its own page.html, view.png and run.json\n"
        "\nPrivacy\n"
        "  These files hold what the page showed (the declaration, the manifest, the company's data)\n"
        "  and the values the lookup was given. They stay on this computer, readable by its user\n"
        "  alone, until someone sends them; the tool sends nothing anywhere. Send the folder only to\n"
        "  someone you trust with those data, and delete it once it is no longer needed.\n"
        "  隱私：這些檔案含有網頁上顯示的資料（報單、艙單、廠商資料）與這次查詢的內容，只存在這台電腦上，\n"
        "  只有使用者本人能讀取，程式不會把它們傳送到任何地方。請只交給您信任的技術支援人員，不再需要時請刪除。\n");
    return replaceFile(run.filePath(kReadme), text.toUtf8(), error);
}

Written write(const Place &place, const Record &record, const Capture &capture, const QStringList &traceLines)
{
    RunFolder folder(place);
    return folder.keep(record, capture, traceLines);
}

} // namespace snapshots
