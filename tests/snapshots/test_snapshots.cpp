// What a failure keeps of its page, written by the snapshot module: where the folder is, what one
// snapshot holds, the newest-20 rule that removes only our own, and a folder that cannot be written.

#include "snapshots/Snapshot.h"
#include "tests/exchange/PrivateMount.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

snapshots::Record record(const QDateTime &time = QDateTime::currentDateTimeUtc())
{
    snapshots::Record r;
    r.lookup = QStringLiteral("status");
    r.failure = QStringLiteral("no 查詢結果 (#queryResult) on page GB301");
    r.address = QStringLiteral("https://portal.example/APGQ/GB301");
    r.finalAddress = QUrl(QStringLiteral("https://portal.example/APGQ/GB301?x=1"));
    r.httpStatus = 0;
    r.keys = {{QStringLiteral("IEType"), QStringLiteral("I")}, {QStringLiteral("AppNo"), QStringLiteral("AA/14/001/00051")}};
    r.unattended = true;
    r.time = time;
    return r;
}

snapshots::Capture pageCapture()
{
    snapshots::Capture c;
    c.page = QStringLiteral("<!DOCTYPE html>\n<html><body>查詢結果 gone</body></html>\n");
    c.frames = {QStringLiteral("<!DOCTYPE html>\n<html><body>frame one</body></html>\n"),
                QStringLiteral("<!DOCTYPE html>\n<html><body>frame two</body></html>\n")};
    c.view = QImage(40, 30, QImage::Format_RGB32);
    c.view.fill(Qt::white);
    c.view.setPixel(3, 4, qRgb(200, 0, 0));
    return c;
}

} // namespace

class TestSnapshots : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Where snapshots go: the setting, else the XDG state folder, else nowhere.
    void folder_data()
    {
        QTest::addColumn<QString>("setting"); // "<unset>" for no key
        QTest::addColumn<QString>("xdgStateHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("folder");
        QTest::newRow("default: XDG_STATE_HOME") << "<unset>" << "/var/state" << "/home/b" << "/var/state/tovrin-lookup/failures";
        QTest::newRow("default: a relative XDG_STATE_HOME is ignored")
            << "<unset>" << "state" << "/home/b" << "/home/b/.local/state/tovrin-lookup/failures";
        QTest::newRow("default: HOME") << "<unset>" << "" << "/home/b" << "/home/b/.local/state/tovrin-lookup/failures";
        QTest::newRow("default: neither") << "<unset>" << "" << "" << "";
        QTest::newRow("set empty: off") << "" << "/var/state" << "/home/b" << "";
        QTest::newRow("set blank: off") << "  " << "/var/state" << "/home/b" << "";
        QTest::newRow("relative: beside the settings") << "failures" << "/var/state" << "/home/b" << "/etc/tovrin/failures";
        QTest::newRow("relative with ..") << "../kept" << "" << "" << "/etc/kept";
        QTest::newRow("absolute") << "/srv/kept/" << "/var/state" << "/home/b" << "/srv/kept";
    }
    void folder()
    {
        QFETCH(QString, setting);
        QFETCH(QString, xdgStateHome);
        QFETCH(QString, home);
        QFETCH(QString, folder);
        const std::optional<QString> set = setting == QLatin1String("<unset>") ? std::nullopt : std::optional<QString>(setting);
        QCOMPARE(snapshots::folderFromSetting(set, QStringLiteral("/etc/tovrin"), snapshots::defaultFolder(xdgStateHome, home)),
                 folder);
    }

    // One snapshot: its folder's name, its files with what was captured, the record, and the
    // folder and files for the user alone.
    void oneSnapshotHoldsThePage()
    {
        const QString root = m_dir.filePath(QStringLiteral("one/failures"));
        const QDateTime time(QDate(2026, 12, 16), QTime(22, 15, 2, 345), Qt::UTC);
        snapshots::Capture capture = pageCapture();
        capture.notes << QStringLiteral("a note");
        const snapshots::Written written = snapshots::write({root, snapshots::kKept, QStringLiteral("1.2.3")}, record(time),
                                                           capture, {QStringLiteral("  0 start"), QStringLiteral(" 10 navigate  x")});
        QCOMPARE(written.error, QString());
        const QString name = QStringLiteral("20261216T221502Z-status-%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(written.folder, QDir(root).filePath(name));
        QVERIFY(snapshots::isSnapshotName(name));
        QCOMPARE(entries(root), QStringList{name});
        QCOMPARE(entries(written.folder), (QStringList{"frame-1.html", "frame-2.html", "page.html", "run.json", "trace.txt", "view.png"}));
        QCOMPARE(QString::fromUtf8(readBytes(written.folder + "/page.html")), *capture.page);
        QCOMPARE(QString::fromUtf8(readBytes(written.folder + "/frame-2.html")), capture.frames.at(1));
        QCOMPARE(readBytes(written.folder + "/trace.txt"), QByteArray("  0 start\n 10 navigate  x\n"));
        QImage view;
        QVERIFY(view.load(written.folder + "/view.png"));
        QCOMPARE(view.convertToFormat(QImage::Format_RGB32), capture.view);

        const QJsonObject run = QJsonDocument::fromJson(readBytes(written.folder + "/run.json")).object();
        QCOMPARE(run.value("lookup").toString(), QStringLiteral("status"));
        QCOMPARE(run.value("failure").toString(), record().failure);
        QCOMPARE(run.value("address").toString(), QStringLiteral("https://portal.example/APGQ/GB301"));
        QCOMPARE(run.value("finalAddress").toString(), QStringLiteral("https://portal.example/APGQ/GB301?x=1"));
        QVERIFY(run.value("httpStatus").isNull());
        QCOMPARE(run.value("version").toString(), QStringLiteral("1.2.3"));
        QCOMPARE(run.value("time").toString(), QStringLiteral("2026-12-16T22:15:02.345Z"));
        QCOMPARE(run.value("keys").toObject(),
                 (QJsonObject{{"IEType", "I"}, {"AppNo", "AA/14/001/00051"}}));
        QCOMPARE(run.value("notes").toArray(), QJsonArray{"a note"});
        QCOMPARE(run.value("files").toArray().size(), 6);

        QCOMPARE(QFileInfo(written.folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        for (const QString &file : entries(written.folder))
            QCOMPARE(QFileInfo(written.folder + '/' + file).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());

        // What could not be had is left out; a second snapshot in the same second gets its own folder.
        snapshots::Capture bare;
        bare.notes << QStringLiteral("the page did not hand over its documents within 2000 ms");
        const snapshots::Written second = snapshots::write({root, snapshots::kKept, QString()}, record(time), bare, {});
        QCOMPARE(second.folder, QDir(root).filePath(name + QStringLiteral("-2")));
        QCOMPARE(entries(second.folder), QStringList{"run.json"});
        const QJsonObject secondRun = QJsonDocument::fromJson(readBytes(second.folder + "/run.json")).object();
        QCOMPARE(secondRun.value("files").toArray(), QJsonArray{"run.json"});
        QCOMPARE(secondRun.value("notes").toArray(), QJsonArray{bare.notes.first()});
    }

    // The newest 20 of ours stay; of older ones only our own files go, and their folder once
    // nothing else is in it. Anything whose name is not ours, and what a link points to, stays.
    void newestTwentyKept()
    {
        const QString root = m_dir.filePath(QStringLiteral("twenty"));
        QVERIFY(QDir().mkpath(root));
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        QStringList ours;
        for (int i = 0; i < 25; ++i) {
            const QString name = snapshots::folderName(start.addSecs(i * 60), i % 2 ? QStringLiteral("vessel") : QStringLiteral("status"), 100 + i);
            ours << name;
            QVERIFY(QDir(root).mkdir(name));
            for (const char *file : {"page.html", "run.json", "trace.txt", "view.png", "frame-1.html"})
                QVERIFY(writeBytes(root + '/' + name + '/' + file, "x"));
        }
        // The oldest of ours also holds a file of someone else's.
        QVERIFY(writeBytes(root + '/' + ours.first() + "/notes.txt", "mine"));
        // Not ours: another name, a file with our kind of name, a link with it to a folder elsewhere.
        QVERIFY(QDir(root).mkdir(QStringLiteral("20250101T000000Z-status")));
        QVERIFY(QDir(root).mkdir(QStringLiteral("keep")));
        QVERIFY(writeBytes(root + "/20250101T000000Z-status-1", "a file"));
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeBytes(elsewhere + "/page.html", "not ours to remove"));
        QVERIFY(QFile::link(elsewhere, root + "/20250101T000001Z-status-2"));

        const snapshots::Written written =
            snapshots::write({root, snapshots::kKept, QString()}, record(start.addDays(1)), pageCapture(), {});
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));

        QStringList expected = ours.mid(6) + QStringList{QFileInfo(written.folder).fileName(), ours.first(),
                                                          "20250101T000000Z-status", "20250101T000000Z-status-1",
                                                          "20250101T000001Z-status-2", "keep"};
        expected.sort();
        QCOMPARE(entries(root), expected);
        QCOMPARE(entries(root + '/' + ours.first()), QStringList{"notes.txt"});
        QCOMPARE(entries(elsewhere), QStringList{"page.html"});
        QCOMPARE(entries(root + '/' + ours.at(6)).size(), 5);

        // Off: nothing written, nothing removed.
        const snapshots::Written off = snapshots::write({QString(), snapshots::kKept, QString()}, record(), pageCapture(), {});
        QCOMPARE(off.folder, QString());
        QCOMPARE(off.error, QString());
        // keep 0 (the page check's folder): nothing removed.
        for (int i = 0; i < 3; ++i)
            QVERIFY(snapshots::write({root, 0, QString()}, record(start.addDays(2)), pageCapture(), {}).error.isEmpty());
        QCOMPARE(entries(root).size(), expected.size() + 3);
    }

    // A folder that cannot be written: one line's reason, and nothing of the snapshot left behind.
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("under a file") << "file";
        QTest::newRow("no space") << "full";
        QTest::newRow("read-only file system") << "readonly";
    }
    void unwritableFolder()
    {
        QFETCH(QString, kind);
        const QString base = m_dir.filePath(QStringLiteral("unwritable-") + kind);
        QVERIFY(QDir().mkpath(base));
        QString root = base + QStringLiteral("/failures");
        std::unique_ptr<testfiles::SmallDisk> disk;
        if (kind == QLatin1String("file")) {
            QVERIFY(writeBytes(base + "/file", "x"));
            root = base + QStringLiteral("/file/failures");
        } else {
            disk = std::make_unique<testfiles::SmallDisk>(base, 64);
            if (!disk->problem().isEmpty())
                QSKIP(qPrintable(QStringLiteral("no tmpfs of our own here: ") + disk->problem()));
            QVERIFY(QDir().mkpath(root));
            if (kind == QLatin1String("readonly"))
                QVERIFY(disk->makeReadOnly());
        }
        snapshots::Capture capture = pageCapture();
        capture.page = QString(200 * 1024, QLatin1Char('p')); // more than the small disk holds
        const snapshots::Written written = snapshots::write({root, snapshots::kKept, QString()}, record(), capture, {});
        QCOMPARE(written.folder, QString());
        QVERIFY2(written.error.startsWith(QStringLiteral("no snapshot of the failure could be kept in %1: ").arg(root)),
                 qPrintable(written.error));
        QVERIFY(!written.error.contains(QLatin1Char('\n')));
        if (kind != QLatin1String("file"))
            QCOMPARE(entries(root), QStringList());
    }
};

int main(int argc, char **argv)
{
    testfiles::enterPrivateMountNamespace(); // while this is the only thread; tests skip if it failed
    QApplication app(argc, argv);
    TestSnapshots test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_snapshots.moc"
