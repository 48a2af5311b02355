#include "snapshots/Snapshot.h"

#include "automation/Browser.h"
#include "automation/Scripts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace snapshots {

namespace {

const QString kPage = QStringLiteral("page.html");
const QString kView = QStringLiteral("view.png");
const QString kRun = QStringLiteral("run.json");
const QString kTrace = QStringLiteral("trace.txt");

QString frameFile(int n) { return QStringLiteral("frame-%1.html").arg(n); }

bool isOurFile(const QString &name)
{
    static const QRegularExpression frame(QStringLiteral("^frame-[0-9]+\\.html$"));
    return name == kPage || name == kView || name == kRun || name == kTrace || frame.match(name).hasMatch();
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

// One new file of ours, written whole or reported.
bool writeNew(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Our files in a snapshot folder, then the folder when nothing else is left in it.
void removeSnapshot(const QString &path)
{
    QDir dir(path);
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (isOurFile(name))
            dir.remove(name);
    }
    QDir().rmdir(path); // fails, as meant, when anything not ours is still there
}

// Our snapshots beyond the newest keep go; names start with their UTC time, so they sort by it.
void prune(const QString &root, int keep)
{
    if (keep <= 0)
        return;
    QStringList ours;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &name : names) {
        if (isSnapshotName(name))
            ours << name;
    }
    std::sort(ours.begin(), ours.end(), std::greater<>());
    for (qsizetype i = keep; i < ours.size(); ++i)
        removeSnapshot(QDir(root).filePath(ours.at(i)));
}

QJsonValue orNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QByteArray runJson(const Place &place, const Record &record, const QStringList &files, const QStringList &notes)
{
    QJsonObject keys;
    for (const auto &[key, value] : record.keys)
        keys.insert(key, value);
    QJsonObject o{
        {QStringLiteral("tool"), QStringLiteral("tovrin-lookup")},
        {QStringLiteral("version"), orNull(place.version)},
        {QStringLiteral("time"), record.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("lookup"), record.lookup},
        {QStringLiteral("failure"), record.failure},
        {QStringLiteral("address"), orNull(record.address)},
        {QStringLiteral("finalAddress"), orNull(record.finalAddress.toString())},
        {QStringLiteral("httpStatus"), record.httpStatus > 0 ? QJsonValue(record.httpStatus) : QJsonValue()},
        {QStringLiteral("loadError"), orNull(record.loadError)},
        {QStringLiteral("keys"), keys},
        {QStringLiteral("unattended"), record.unattended},
        {QStringLiteral("files"), QJsonArray::fromStringList(files)},
        {QStringLiteral("notes"), QJsonArray::fromStringList(notes)},
    };
    if (!record.page.isEmpty())
        o.insert(QStringLiteral("page"), record.page);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace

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

Capture capture(automation::Browser &browser, int timeoutMs)
{
    Capture shot;
    const std::optional<QString> answer =
        browser.evaluateBlocking(automation::scripts::invoke(QStringLiteral("pageDocuments"), {}), timeoutMs);
    if (!answer) {
        shot.notes << (browser.isReady() ? QStringLiteral("the page did not hand over its documents within %1 ms").arg(timeoutMs)
                                         : QStringLiteral("the browser had no page yet"));
    } else {
        const QJsonObject documents = QJsonDocument::fromJson(answer->toUtf8()).object();
        const QJsonValue page = documents.value(QStringLiteral("page"));
        if (page.isString())
            shot.page = page.toString();
        else
            shot.notes << QStringLiteral("the page's documents could not be read (the script answered %1)").arg(answer->left(80));
        for (const QJsonValue frame : documents.value(QStringLiteral("frames")).toArray())
            shot.frames << frame.toString();
    }

    QWidget *view = browser.view();
    if (!view || !view->isVisible()) {
        shot.notes << QStringLiteral("no picture: the browser has no view on the screen");
        return shot;
    }
    const QImage image = view->grab().toImage();
    if (showsSomething(image))
        shot.view = image;
    else
        shot.notes << QStringLiteral("no picture: the %1 platform gave %2 of the view")
                          .arg(QGuiApplication::platformName(), image.isNull() ? QStringLiteral("none") : QStringLiteral("a blank one"));
    return shot;
}

QString folderName(const QDateTime &utc, const QString &lookup, qint64 pid)
{
    return QStringLiteral("%1-%2-%3").arg(utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), lookup).arg(pid);
}

bool isSnapshotName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}T[0-9]{6}Z-[a-z0-9]+-[0-9]+(-[0-9]+)?$"));
    return pattern.match(name).hasMatch();
}

Written write(const Place &place, const Record &record, const Capture &capture, const QStringList &traceLines)
{
    Written written;
    if (place.folder.isEmpty())
        return written;
    const auto failed = [&](const QString &why) {
        written.folder.clear();
        written.error = QStringLiteral("no snapshot of the failure could be kept in %1: %2").arg(place.folder, why);
        return written;
    };
    if (!QDir().mkpath(place.folder))
        return failed(QStringLiteral("the folder cannot be made"));

    // A new folder of our own; a second snapshot within the same second gets "-2", "-3", ….
    const QDir root(place.folder);
    const QString base = folderName(record.time, record.lookup, QCoreApplication::applicationPid());
    for (int n = 1; n <= 100 && written.folder.isEmpty(); ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        if (root.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            written.folder = root.filePath(name);
        else if (!root.exists(name))
            return failed(QStringLiteral("no folder can be made there"));
    }
    if (written.folder.isEmpty())
        return failed(QStringLiteral("too many snapshots in one second"));

    QList<QPair<QString, QByteArray>> files;
    if (capture.page)
        files.append({kPage, capture.page->toUtf8()});
    for (int i = 0; i < capture.frames.size(); ++i)
        files.append({frameFile(i + 1), capture.frames.at(i).toUtf8()});
    if (!capture.view.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Little compression: the picture is taken while the user waits for the box.
        if (capture.view.save(&buffer, "PNG", 80))
            files.append({kView, png});
    }
    if (!traceLines.isEmpty())
        files.append({kTrace, (traceLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()});
    QStringList names;
    for (const auto &file : std::as_const(files))
        names << file.first;
    names << kRun;
    files.append({kRun, runJson(place, record, names, capture.notes)});

    const QDir folder(written.folder);
    for (const auto &[name, bytes] : std::as_const(files)) {
        QString error;
        if (!writeNew(folder.filePath(name), bytes, &error)) {
            removeSnapshot(written.folder);
            return failed(error);
        }
    }
    prune(place.folder, place.keep);
    return written;
}

} // namespace snapshots
