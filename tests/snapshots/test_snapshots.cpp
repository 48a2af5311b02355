// What a failure keeps of its page, written by the snapshot module: where the folder is, what one
// snapshot holds, a run's later failures in the same folder, the newest-20 rule that goes by each
// folder's own record and removes only our own (never the one just written), and a folder that
// cannot be written, a full disk among them.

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

#include <cerrno>
#include <cstring>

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
    r.section = QStringLiteral("TovrinStatus");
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

// A folder as an earlier run of ours left it: its record says when, whatever its name says.
void oldSnapshot(const QString &root, const QString &name, const QDateTime &recorded, bool withLaterFailure = false)
{
    QVERIFY(QDir(root).mkpath(name));
    const QJsonObject run{{"tool", "tovrin-lookup"}, {"time", recorded.toString(Qt::ISODateWithMs)}, {"lookup", "status"}};
    QVERIFY(writeBytes(root + '/' + name + "/run.json", QJsonDocument(run).toJson()));
    for (const char *file : {"page.html", "trace.txt", "view.png", "frame-1.html", "README.txt"})
        QVERIFY(writeBytes(root + '/' + name + '/' + file, "x"));
    if (withLaterFailure) {
        QVERIFY(QDir(root).mkpath(name + "/failure-2"));
        for (const char *file : {"page.html", "run.json", "view.png"})
            QVERIFY(writeBytes(root + '/' + name + "/failure-2/" + file, "x"));
    }
}

const QDateTime kStart(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);

// Names whose times sort one way, records the other: a clock that was once ahead.
QString aheadName(int i) { return snapshots::folderName(kStart.addYears(5).addSecs(-i * 60), QStringLiteral("status"), 100 + i); }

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

    // One snapshot: its folder's name, its files with what was captured, the record, the README,
    // and the folder and files for the user alone.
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
        QCOMPARE(written.name, name);
        QVERIFY(snapshots::isSnapshotName(name));
        QCOMPARE(entries(root), QStringList{name});
        QCOMPARE(entries(written.folder),
                 (QStringList{"README.txt", "frame-1.html", "frame-2.html", "page.html", "run.json", "trace.txt", "view.png"}));
        QCOMPARE(QString::fromUtf8(readBytes(written.folder + "/page.html")), *capture.page);
        QCOMPARE(QString::fromUtf8(readBytes(written.folder + "/frame-2.html")), capture.frames.at(1));
        QCOMPARE(readBytes(written.folder + "/trace.txt"), QByteArray("  0 start\n 10 navigate  x\n"));
        QImage view;
        QVERIFY(view.load(written.folder + "/view.png"));
        QCOMPARE(view.convertToFormat(QImage::Format_RGB32), capture.view);

        const QJsonObject run = QJsonDocument::fromJson(readBytes(written.folder + "/run.json")).object();
        QCOMPARE(run.value("tool").toString(), QStringLiteral("tovrin-lookup"));
        QCOMPARE(run.value("lookup").toString(), QStringLiteral("status"));
        QCOMPARE(run.value("section").toString(), QStringLiteral("TovrinStatus"));
        QCOMPARE(run.value("failureNumber").toInt(), 1);
        QCOMPARE(run.value("failure").toString(), record().failure);
        QCOMPARE(run.value("address").toString(), QStringLiteral("https://portal.example/APGQ/GB301"));
        QCOMPARE(run.value("finalAddress").toString(), QStringLiteral("https://portal.example/APGQ/GB301?x=1"));
        QVERIFY(run.value("httpStatus").isNull());
        QCOMPARE(run.value("version").toString(), QStringLiteral("1.2.3"));
        QCOMPARE(run.value("time").toString(), QStringLiteral("2026-12-16T22:15:02.345Z"));
        QCOMPARE(run.value("pid").toInteger(), QCoreApplication::applicationPid());
        QCOMPARE(run.value("keys").toObject(),
                 (QJsonObject{{"IEType", "I"}, {"AppNo", "AA/14/001/00051"}}));
        QCOMPARE(run.value("notes").toArray(), QJsonArray{"a note"});
        QCOMPARE(run.value("files").toArray(),
                 (QJsonArray{"run.json", "page.html", "frame-1.html", "frame-2.html", "view.png"}));

        // What support reads first: which lookup failed, when, why, what the files are, and what
        // they hold.
        const QString readme = QString::fromUtf8(readBytes(written.folder + "/README.txt"));
        for (const QString &said : {QStringLiteral("status (section [TovrinStatus] of the exchange file)"),
                                    QStringLiteral("2026-12-16 22:15:02 UTC"), record().failure,
                                    QStringLiteral("https://portal.example/APGQ/GB301 -> https://portal.example/APGQ/GB301?x=1"),
                                    QStringLiteral("files      run.json, page.html, frame-1.html, frame-2.html, view.png\n"),
                                    QStringLiteral("it needs no network"), QStringLiteral("Privacy"), QStringLiteral("隱私"),
                                    QStringLiteral("tovrin-lookup 1.2.3")})
            QVERIFY2(readme.contains(said), qPrintable(said + QStringLiteral(" in\n") + readme));

        QCOMPARE(QFileInfo(written.folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        for (const QString &file : entries(written.folder))
            QCOMPARE(QFileInfo(written.folder + '/' + file).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());

        // What could not be had is left out; another run's snapshot in the same second gets its own folder.
        snapshots::Capture bare;
        bare.notes << QStringLiteral("the page did not hand over its documents within 2000 ms");
        const snapshots::Written second = snapshots::write({root, snapshots::kKept, QString()}, record(time), bare, {});
        QCOMPARE(second.folder, QDir(root).filePath(name + QStringLiteral("-2")));
        QCOMPARE(entries(second.folder), (QStringList{"README.txt", "run.json"}));
        const QJsonObject secondRun = QJsonDocument::fromJson(readBytes(second.folder + "/run.json")).object();
        QCOMPARE(secondRun.value("files").toArray(), QJsonArray{"run.json"});
        QCOMPARE(secondRun.value("notes").toArray(), QJsonArray{bare.notes.first()});
        QVERIFY(readBytes(second.folder + "/README.txt").contains("(no picture: run.json's notes say why)"));
    }

    // A run's later failures go into its one folder: failure-2/, failure-3/, each with its own
    // record, DOM and picture, the first's files as they were; the trace and the README follow the
    // run, and at its end the trace holds what came after the last failure. A folder removed
    // meanwhile is made anew.
    void laterFailuresOfTheRun()
    {
        const QString root = m_dir.filePath(QStringLiteral("run/failures"));
        snapshots::RunFolder run({root, snapshots::kKept, QString()});
        QCOMPARE(run.folder(), QString());
        run.finish({QStringLiteral("nothing kept: nothing written")});
        QVERIFY(!QFileInfo::exists(root));

        snapshots::Record first = record(kStart);
        first.failure = QStringLiteral("a missing pager at 18 s");
        const snapshots::Written one = run.keep(first, pageCapture(), {QStringLiteral("line 1")});
        QVERIFY2(one.error.isEmpty(), qPrintable(one.error));
        QCOMPARE(run.folder(), one.folder);
        QMap<QString, QByteArray> firstFiles;
        for (const QString &file : {QStringLiteral("page.html"), QStringLiteral("run.json"), QStringLiteral("view.png"),
                                    QStringLiteral("frame-1.html"), QStringLiteral("frame-2.html")})
            firstFiles.insert(file, readBytes(one.folder + '/' + file));

        snapshots::Record later = record(kStart.addSecs(282));
        later.failure = QStringLiteral("the run deadline of 300 s");
        snapshots::Capture laterCapture;
        laterCapture.page = QStringLiteral("<!DOCTYPE html>\n<html><body>later</body></html>\n");
        laterCapture.notes << QStringLiteral("no picture: the page had not painted within 1000 ms");
        const snapshots::Written two = run.keep(later, laterCapture, {QStringLiteral("line 1"), QStringLiteral("line 2")});
        QVERIFY2(two.error.isEmpty(), qPrintable(two.error));
        QCOMPARE(two.folder, one.folder + QStringLiteral("/failure-2"));
        QCOMPARE(two.name, one.name + QStringLiteral("/failure-2"));
        const snapshots::Written three = run.keep(later, pageCapture(), {QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3")});
        QCOMPARE(three.folder, one.folder + QStringLiteral("/failure-3"));
        QCOMPARE(entries(root), QStringList{one.name});
        QCOMPARE(entries(two.folder), (QStringList{"page.html", "run.json"}));
        QCOMPARE(entries(three.folder), (QStringList{"frame-1.html", "frame-2.html", "page.html", "run.json", "view.png"}));
        for (auto it = firstFiles.cbegin(); it != firstFiles.cend(); ++it)
            QCOMPARE(readBytes(one.folder + '/' + it.key()), it.value());
        const QJsonObject secondRecord = QJsonDocument::fromJson(readBytes(two.folder + "/run.json")).object();
        QCOMPARE(secondRecord.value("failureNumber").toInt(), 2);
        QCOMPARE(secondRecord.value("failure").toString(), later.failure);
        QCOMPARE(secondRecord.value("notes").toArray(), QJsonArray{laterCapture.notes.first()});
        QCOMPARE(readBytes(one.folder + "/trace.txt"), QByteArray("line 1\nline 2\nline 3\n"));
        const QString readme = QString::fromUtf8(readBytes(one.folder + "/README.txt"));
        QVERIFY2(readme.contains(QStringLiteral("Failure 1")) && readme.contains(first.failure)
                     && readme.contains(QStringLiteral("Failure 2")) && readme.contains(QStringLiteral("in failure-2/"))
                     && readme.contains(QStringLiteral("Failure 3")) && readme.contains(later.failure),
                 qPrintable(readme));

        run.finish({QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3"), QStringLiteral("close 2")});
        QCOMPARE(readBytes(one.folder + "/trace.txt"), QByteArray("line 1\nline 2\nline 3\nclose 2\n"));
        QCOMPARE(entries(one.folder).filter(QStringLiteral(".new")), QStringList());

        // Whoever looked into it took the folder away: the next failure makes a new one.
        QVERIFY(QDir(one.folder).removeRecursively());
        const snapshots::Written again = run.keep(record(kStart.addSecs(400)), pageCapture(), {QStringLiteral("line 4")});
        QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
        QCOMPARE(QFileInfo(again.folder).dir().path(), root);
        QCOMPARE(QJsonDocument::fromJson(readBytes(again.folder + "/run.json")).object().value("failureNumber").toInt(), 1);
    }

    // After a run's first snapshot the newest 20 runs' folders of ours stay, by each one's own
    // record, never the one just written: names that sort out of time (a clock once ahead) change
    // nothing, and one just written whose clock is behind stays.
    void newestTwentyByTheirRecords_data()
    {
        QTest::addColumn<QStringList>("names");           // the folders there before
        QTest::addColumn<QList<int>>("minutesRecorded"); // each one's record, minutes after kStart
        QTest::addColumn<int>("newMinutes");              // the new snapshot's time
        QTest::addColumn<QStringList>("removed");

        QStringList ahead;
        QList<int> recorded;
        for (int i = 0; i < 25; ++i) {
            ahead << aheadName(i); // later names for older records
            recorded << i;
        }
        QTest::newRow("names sort after the new one, records before it")
            << ahead << recorded << 100 << ahead.mid(0, 6);
        QTest::newRow("the new one's clock is behind them all: it stays")
            << ahead << recorded << -100 << ahead.mid(0, 6);
        QTest::newRow("fewer than 20: nothing goes") << ahead.mid(0, 19) << recorded.mid(0, 19) << 100 << QStringList();
        QList<int> shuffled{7, 3, 24, 0, 11, 19, 5, 22, 1, 14, 9, 17, 2, 20, 13, 6, 23, 10, 4, 16, 8, 21, 12, 18, 15};
        QStringList oldest;
        for (int i = 0; i < 25; ++i) {
            if (shuffled.at(i) < 6)
                oldest << ahead.at(i);
        }
        oldest.sort();
        QTest::newRow("records in no order of the names") << ahead << shuffled << 100 << oldest;
    }
    void newestTwentyByTheirRecords()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, minutesRecorded);
        QFETCH(int, newMinutes);
        QFETCH(QStringList, removed);
        QTemporaryDir dir;
        const QString root = dir.path();
        for (int i = 0; i < names.size(); ++i)
            oldSnapshot(root, names.at(i), kStart.addSecs(minutesRecorded.at(i) * 60), i % 3 == 0);
        const snapshots::Written written =
            snapshots::write({root, snapshots::kKept, QString()}, record(kStart.addSecs(newMinutes * 60)), pageCapture(), {});
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
        QStringList expected = names;
        for (const QString &name : removed)
            expected.removeOne(name);
        expected << written.name;
        expected.sort();
        QCOMPARE(entries(root), expected);
        QVERIFY(QFileInfo::exists(written.folder + "/page.html"));
    }

    // Only what is provably ours goes: a folder with our kind of name but no record of ours, a file
    // with such a name, a link with one to a folder elsewhere, another name, and another's file in
    // an old folder of ours all stay (that folder with just that file). Off, or keep 0 (the page
    // check's folder), nothing is removed.
    void onlyOursRemoved()
    {
        const QString root = m_dir.filePath(QStringLiteral("ours"));
        QVERIFY(QDir().mkpath(root));
        QStringList ours;
        for (int i = 0; i < 21; ++i) {
            ours << snapshots::folderName(kStart.addSecs(i * 60), i % 2 ? QStringLiteral("vessel") : QStringLiteral("status"), 100 + i);
            oldSnapshot(root, ours.last(), kStart.addSecs(i * 60), true);
        }
        QVERIFY(writeBytes(root + '/' + ours.first() + "/notes.txt", "mine"));
        const QString noRecord = QStringLiteral("20200101T000000Z-status-7");
        QVERIFY(QDir(root).mkpath(noRecord));
        QVERIFY(writeBytes(root + '/' + noRecord + "/page.html", "whose?"));
        const QString othersRecord = QStringLiteral("20200101T000001Z-status-8");
        oldSnapshot(root, othersRecord, kStart.addYears(-5));
        QVERIFY(writeBytes(root + '/' + othersRecord + "/run.json", R"({"tool":"another","time":"2020-01-01T00:00:00Z"})"));
        QVERIFY(QDir(root).mkdir(QStringLiteral("keep")));
        QVERIFY(writeBytes(root + "/20250101T000000Z-status-1", "a file"));
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeBytes(elsewhere + "/page.html", "not ours to remove"));
        QVERIFY(QFile::link(elsewhere, root + "/20100101T000001Z-status-2"));

        const snapshots::Written written =
            snapshots::write({root, snapshots::kKept, QString()}, record(kStart.addDays(1)), pageCapture(), {});
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
        // 21 of ours and the new one: the two oldest go, the first of them but for its stranger's file.
        QStringList expected = ours.mid(2) + QStringList{written.name, ours.first(), noRecord, othersRecord, "keep",
                                                         "20250101T000000Z-status-1", "20100101T000001Z-status-2"};
        expected.sort();
        QCOMPARE(entries(root), expected);
        QCOMPARE(entries(root + '/' + ours.first()), QStringList{"notes.txt"});
        QCOMPARE(entries(root + '/' + noRecord), QStringList{"page.html"});
        QCOMPARE(entries(root + '/' + othersRecord).size(), 6);
        QCOMPARE(entries(elsewhere), QStringList{"page.html"});
        QCOMPARE(entries(root + '/' + ours.at(2)).size(), 7);

        const snapshots::Written off = snapshots::write({QString(), snapshots::kKept, QString()}, record(), pageCapture(), {});
        QCOMPARE(off.folder, QString());
        QCOMPARE(off.error, QString());
        for (int i = 0; i < 3; ++i)
            QVERIFY(snapshots::write({root, 0, QString()}, record(kStart.addDays(2)), pageCapture(), {}).error.isEmpty());
        QCOMPARE(entries(root).size(), expected.size() + 3);
    }

    // A folder that cannot be written: one line's reason, the system's own (a full disk says that
    // no space is left), and nothing of the snapshot left behind.
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("under a file") << "file" << "the folder cannot be made";
        QTest::newRow("no space") << "full" << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("read-only file system") << "readonly" << "";
    }
    void unwritableFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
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
        if (!reason.isEmpty())
            QVERIFY2(written.error.endsWith(reason), qPrintable(written.error));
        QVERIFY(!written.error.contains(QStringLiteral("Unknown error")));
        QVERIFY(!written.error.contains(QLatin1Char('\n')));
        if (kind != QLatin1String("file"))
            QCOMPARE(entries(root), QStringList());
    }

    // The same through an injected write error (a disk that takes part of a write and refuses the
    // rest), wherever the test runs: the first failure leaves nothing; a later one leaves the
    // run's first as it was.
    void injectedFullDisk()
    {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("tovrin_full_disk")))
            QSKIP("the full disk is injected by the test command (LD_PRELOAD)");
        const QString root = m_dir.filePath(QStringLiteral("injected"));
        QVERIFY(QDir().mkpath(root));
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
        snapshots::Capture big = pageCapture();
        big.page = QString(64 * 1024, QLatin1Char('p'));
        {
            qputenv("TOVRIN_FULL_DISK", QFile::encodeName(root));
            qputenv("TOVRIN_FULL_DISK_BYTES", "1000");
            const snapshots::Written written = snapshots::write({root, snapshots::kKept, QString()}, record(), big, {});
            qunsetenv("TOVRIN_FULL_DISK");
            QCOMPARE(written.folder, QString());
            QCOMPARE(written.error, QStringLiteral("no snapshot of the failure could be kept in %1: %2").arg(root, noSpace));
            QCOMPARE(entries(root), QStringList());
        }
        snapshots::RunFolder run({root, snapshots::kKept, QString()});
        const snapshots::Written first = run.keep(record(), pageCapture(), {QStringLiteral("line 1")});
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        const QStringList before = entries(first.folder);
        qputenv("TOVRIN_FULL_DISK", QFile::encodeName(root));
        const snapshots::Written later = run.keep(record(), big, {QStringLiteral("line 1"), QStringLiteral("line 2")});
        qunsetenv("TOVRIN_FULL_DISK");
        QCOMPARE(later.folder, QString());
        QCOMPARE(later.error, QStringLiteral("no snapshot of the failure could be kept in %1: %2").arg(first.folder, noSpace));
        QCOMPARE(entries(first.folder), before);
        QCOMPARE(readBytes(first.folder + "/trace.txt"), QByteArray("line 1\n"));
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
