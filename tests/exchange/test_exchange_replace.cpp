// How a write reaches the disk: through a hidden temporary file of ours renamed over the file or,
// in a folder that refuses new files, by rewriting the file in place; what a killed write leaves,
// and the start-up clean-up that removes that and nothing else.
//
// The tests run as root, whom no folder permission stops: a folder that refuses new files is seen
// through the helper program switched to user nobody. A full disk is a tmpfs of the test's own.
#include "PrivateMount.h"
#include "ExchangeTest.h"
#include "exchange/IniTools.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace exchange;

namespace {

constexpr uint kNobody = 65534;

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool setMode(const QString &path, uint mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// A pid that no process has: a child that has ended and been reaped.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Our temporary file's name for a target called name, written by process pid.
QRegularExpression temporaryNameFor(const QString &name, qint64 pid)
{
    return QRegularExpression(QStringLiteral("^\\.%1\\.%2-[A-Za-z0-9]{6}\\.tovrin-tmp$")
                                  .arg(QRegularExpression::escape(name), QString::number(pid)));
}

// The names created, renamed away and renamed into a directory while `write` runs.
struct DirectoryEvents {
    QStringList created;
    QStringList movedFrom;
    QStringList movedTo;
};

DirectoryEvents eventsDuring(const QString &dir, const std::function<void()> &write)
{
    DirectoryEvents events;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, QFile::encodeName(dir).constData(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        if (fd >= 0)
            ::close(fd);
        events.created << QStringLiteral("<inotify failed: %1>").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return events;
    }
    write();
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(p);
            const QString name = QFile::decodeName(event->len ? event->name : "");
            if (event->mask & IN_CREATE)
                events.created << name;
            if (event->mask & IN_MOVED_FROM)
                events.movedFrom << name;
            if (event->mask & IN_MOVED_TO)
                events.movedTo << name;
            p += sizeof(struct inotify_event) + event->len;
        }
    }
    ::close(fd);
    return events;
}

// Tells when anything in a directory is created or written: the moment a write-back begins.
class WritingWatch {
public:
    explicit WritingWatch(const QString &dir) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_CREATE | IN_MODIFY) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~WritingWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }

    // Forgets what happened so far.
    void drain()
    {
        alignas(struct inotify_event) char buffer[16 * 1024];
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }
    // Waits for the next creation or write; false when none came in time.
    bool wait(int timeoutMs)
    {
        struct pollfd p {m_fd, POLLIN, 0};
        const bool ready = ::poll(&p, 1, timeoutMs) == 1;
        drain();
        return ready;
    }

private:
    int m_fd;
};

struct HelperResult {
    int exitCode = -1;
    QString errorText;
};

// The writer helper, run to its end.
HelperResult runHelper(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(EXCHANGE_WRITER_HELPER), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("helper did not finish: ") + process.errorString()};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

// Helper arguments that write as somebody whom a folder's permission bits stop: user nobody
// when we are root, ourselves otherwise.
QStringList asSomebodyElse()
{
    return ::geteuid() == 0 ? QStringList{QStringLiteral("--user"), QString::number(kNobody)} : QStringList();
}

} // namespace

class ReplaceTest : public ExchangeTest {
    Q_OBJECT

private:
    // A folder in the test's directory that the test may close to the helper's user.
    QString folder() const { return m_dir.filePath(QStringLiteral("app")); }

    void prepare() override
    {
        QVERIFY(QDir(folder()).removeRecursively());
        QVERIFY(QDir().mkdir(folder()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setMode(m_dir.path(), 0755)); // user nobody must reach the folders inside
    }

    void cleanup()
    {
        setMode(folder(), 0755); // a closed folder must let its files go
    }

    void temporaryFileIsHiddenAndOurs_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("existing file") << QByteArray("[S]\r\nA=1\r\n") << false;
        QTest::newRow("new file") << QByteArray() << false;
        QTest::newRow("through a symbolic link: beside the file it points to") << QByteArray("[S]\r\nA=1\r\n") << true;
    }

    void temporaryFileIsHiddenAndOurs()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, throughLink);
        // Where the write really happens: the link's target in another folder, or the file itself.
        const QString target = throughLink ? folder() + QStringLiteral("/real.ini") : m_file.path();
        if (!before.isNull())
            QVERIFY(testfiles::writeBytes(target, before));
        if (throughLink)
            QVERIFY(QFile::link(target, m_file.path()));
        const QFileInfo written(target);
        const QStringList entriesBefore = testfiles::entriesOf(written.absolutePath());

        const DirectoryEvents events = eventsDuring(written.absolutePath(), [this] {
            m_file.writeValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        });
        QCOMPARE(events.created.size(), 1);
        const QString temporary = events.created.first();
        QVERIFY2(temporaryNameFor(written.fileName(), ::getpid()).match(temporary).hasMatch(), qPrintable(temporary));
        QCOMPARE(events.movedFrom, QStringList{temporary});
        QCOMPARE(events.movedTo, QStringList{written.fileName()});
        QCOMPARE(testfiles::readBytes(m_file.path()), QByteArray("[S]\r\nA=2\r\n"));
        QStringList expectedEntries = entriesBefore;
        if (before.isNull())
            expectedEntries << written.fileName();
        QCOMPARE(testfiles::entriesOf(written.absolutePath()), expectedEntries);
    }

    void staleTemporariesOnlyAreRemoved_data()
    {
        QTest::addColumn<QString>("name"); // %dead: a pid no process has; %live: our own
        QTest::addColumn<QString>("kind"); // file, locked file, directory, link, pipe
        QTest::addColumn<bool>("removed");
        QTest::newRow("ours, writer gone") << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "file" << true;
        QTest::newRow("ours, writer still running") << ".Tovrin.ini.%live-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("ours, writer gone, held locked by a live process")
            << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "locked file" << false;
        QTest::newRow("named like ours, a directory") << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "directory" << false;
        QTest::newRow("named like ours, a symbolic link") << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "link" << false;
        QTest::newRow("named like ours, a pipe") << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "pipe" << false;
        QTest::newRow("caller's backup") << "Tovrin.ini.bak" << "file" << false;
        QTest::newRow("caller's temporary file") << "Tovrin.ini.ABC123" << "file" << false;
        QTest::newRow("caller's hidden file") << ".Tovrin.ini.swp" << "file" << false;
        QTest::newRow("another hidden file") << ".hidden" << "file" << false;
        QTest::newRow("our pattern, not hidden") << "Tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("another file's temporary") << ".Other.ini.%dead-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("other letter case") << ".tovrin.ini.%dead-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("something after our suffix") << ".Tovrin.ini.%dead-a1B2c3.tovrin-tmp.bak" << "file" << false;
        QTest::newRow("random part too short") << ".Tovrin.ini.%dead-a1B2.tovrin-tmp" << "file" << false;
        QTest::newRow("random part not letters") << ".Tovrin.ini.%dead-a1B_c3.tovrin-tmp" << "file" << false;
        QTest::newRow("no pid") << ".Tovrin.ini.-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("pid not a number") << ".Tovrin.ini.x%dead-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("pid 0") << ".Tovrin.ini.0-a1B2c3.tovrin-tmp" << "file" << false;
        QTest::newRow("suffix alone") << ".Tovrin.ini.tovrin-tmp" << "file" << false;
    }

    void staleTemporariesOnlyAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QByteArray caller("[System]\r\nSection=TovrinStatus\r\n");
        QVERIFY(testfiles::writeBytes(m_file.path(), caller));
        const QString entry = m_dir.filePath(QString(name)
                                                 .replace(QStringLiteral("%dead"), QString::number(deadPid()))
                                                 .replace(QStringLiteral("%live"), QString::number(::getpid())));
        const QByteArray entryNative = QFile::encodeName(entry);
        int lockedFd = -1;
        if (kind == QLatin1String("file") || kind == QLatin1String("locked file")) {
            QVERIFY(testfiles::writeBytes(entry, caller + "[S]\r\nK=half of a"));
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(entry));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(m_file.path(), entry));
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(::mkfifo(entryNative.constData(), 0600) == 0);
        }
        if (kind == QLatin1String("locked file")) {
            lockedFd = ::open(entryNative.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lockedFd >= 0 && ::flock(lockedFd, LOCK_EX) == 0);
        }
        const QStringList before = testfiles::entriesOf(m_dir.path());

        removeStaleTemporaries(m_file.path());
        if (lockedFd >= 0)
            ::close(lockedFd);

        QStringList expected = before;
        if (removed)
            expected.removeOne(QFileInfo(entry).fileName());
        QCOMPARE(testfiles::entriesOf(m_dir.path()), expected);
        QCOMPARE(testfiles::readBytes(m_file.path()), caller);
        QFileInfo(entry).isDir() ? QDir(entry).removeRecursively() : QFile::remove(entry);
    }

    void staleTemporariesBesideALinksTarget()
    {
        // A write through a link leaves its temporary beside the target; one made before the file
        // existed lies beside the link.
        const QString target = folder() + QStringLiteral("/real.ini");
        QVERIFY(testfiles::writeBytes(target, "[S]\r\nA=1\r\n"));
        QVERIFY(QFile::link(target, m_file.path()));
        const QString dead = QString::number(deadPid());
        const QString besideTarget = folder() + QStringLiteral("/.real.ini.%1-abcdef.tovrin-tmp").arg(dead);
        const QString besideLink = m_dir.filePath(QStringLiteral(".Tovrin.ini.%1-abcdef.tovrin-tmp").arg(dead));
        const QString callers = folder() + QStringLiteral("/.Tovrin.ini.%1-abcdef.tovrin-tmp").arg(dead);
        for (const QString &path : {besideTarget, besideLink, callers})
            QVERIFY(testfiles::writeBytes(path, "partial"));

        removeStaleTemporaries(m_file.path());
        QCOMPARE(testfiles::entriesOf(folder()), (QStringList{QFileInfo(callers).fileName(), "real.ini"}));
        QCOMPARE(testfiles::entriesOf(m_dir.path()), (QStringList{"app", "Tovrin.ini"}));
    }

    void replacedOrRewrittenInPlace_data()
    {
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("inPlace");
        const QByteArray s("[S]\r\nA=1\r\nB=2\r\n");
        QTest::newRow("folder open to all: replaced by rename") << 0777u << s << "A" << "9"
            << QByteArray("[S]\r\nA=9\r\nB=2\r\n") << false;
        QTest::newRow("closed folder: same length") << 0555u << s << "A" << "9"
            << QByteArray("[S]\r\nA=9\r\nB=2\r\n") << true;
        QTest::newRow("closed folder: shorter, cut to the new length")
            << 0555u << QByteArray("[S]\r\nA=a long old value\r\nB=2\r\n") << "A" << "x"
            << QByteArray("[S]\r\nA=x\r\nB=2\r\n") << true;
        QTest::newRow("closed folder: longer") << 0555u << s << "A" << "a much longer new value"
            << QByteArray("[S]\r\nA=a much longer new value\r\nB=2\r\n") << true;
        QTest::newRow("closed folder: key appended, invalid bytes and a stray CR elsewhere kept")
            << 0555u << QByteArray("[T]\nJunk=\xC3\x28\xFF\r\r\n[S]\r\nA=1") << "C" << "3"
            << QByteArray("[T]\nJunk=\xC3\x28\xFF\r\r\n[S]\r\nA=1\r\nC=3\r\n") << true;
        QTest::newRow("closed folder: odd-length UTF-16, the stray last byte stays last") << 0555u
            << (testfiles::utf16le(QStringLiteral("[S]\r\nA=1")) + "\xD8") << "A" << "9"
            << (testfiles::utf16le(QStringLiteral("[S]\r\nA=9")) + "\xD8") << true;
        QTest::newRow("closed folder: new section") << 0555u << QByteArray("[T]\r\nX=1\r\n") << "A" << "9"
            << QByteArray("[T]\r\nX=1\r\n\r\n[S]\r\nA=9\r\n") << true;
        if (::geteuid() == 0) {
            // Like /tmp: anyone may add files, nobody may rename over another's file.
            QTest::newRow("sticky folder open to all: rename refused, rewritten in place")
                << 01777u << s << "B" << "8" << QByteArray("[S]\r\nA=1\r\nB=8\r\n") << true;
        }
    }

    void replacedOrRewrittenInPlace()
    {
        QFETCH(uint, folderMode);
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(bool, inPlace);
        const QString path = folder() + QStringLiteral("/Tovrin.ini");
        QVERIFY(testfiles::writeBytes(path, before));
        QVERIFY(setMode(path, 0666));
        QVERIFY(setMode(folder(), folderMode));
        const struct stat old = statOf(path);

        const HelperResult result = runHelper(asSomebodyElse() << path << QStringLiteral("S") << key << value);
        QVERIFY2(result.exitCode == 0, qPrintable(result.errorText));
        QCOMPARE(testfiles::readBytes(path), after);
        const struct stat now = statOf(path);
        QCOMPARE(now.st_ino == old.st_ino, inPlace);
        QCOMPARE(uint(now.st_mode & 07777), 0666u);
        if (inPlace) {
            QCOMPARE(uint(now.st_uid), uint(old.st_uid));
            QCOMPARE(uint(now.st_gid), uint(old.st_gid));
        }
        QCOMPARE(testfiles::entriesOf(folder()), QStringList{"Tovrin.ini"});
    }

    void closedFolderAndUnwritableFileIsRefused_data()
    {
        QTest::addColumn<uint>("fileMode");
        QTest::newRow("read-only file") << 0444u;
        if (::geteuid() == 0)
            QTest::newRow("the owner's file, others may only read") << 0644u;
    }

    void closedFolderAndUnwritableFileIsRefused()
    {
        QFETCH(uint, fileMode);
        const QString path = folder() + QStringLiteral("/Tovrin.ini");
        const QByteArray before("[S]\r\nA=1\r\n");
        QVERIFY(testfiles::writeBytes(path, before));
        QVERIFY(setMode(path, fileMode));
        QVERIFY(setMode(folder(), 0555));
        const HelperResult result = runHelper(asSomebodyElse() << path << QStringLiteral("S") << QStringLiteral("A")
                                                               << QStringLiteral("2"));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.errorText, QStringLiteral("Unable to write to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(EACCES))));
        QCOMPARE(testfiles::readBytes(path), before);
    }

    void inPlaceRefusesWhatTheDiskCannotHold()
    {
        // Rewriting in place must not start what a full disk would cut short.
        if (::geteuid() != 0)
            QSKIP("needs root: a tmpfs of our own, written as another user");
        const QString mountPoint = folder() + QStringLiteral("/disk");
        QVERIFY(QDir().mkdir(mountPoint));
        testfiles::SmallDisk disk(mountPoint, 64); // root's, mode 0755: closed to nobody
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no tmpfs of our own here: ") + disk.problem()));
        const QString path = mountPoint + QStringLiteral("/Tovrin.ini");
        const QByteArray before = "[S]\r\nA=1\r\nPad=" + QByteArray(40 * 1024, 'p') + "\r\n";
        QVERIFY(testfiles::writeBytes(path, before));
        QVERIFY(setMode(path, 0666));

        const HelperResult result = runHelper(asSomebodyElse() << QStringLiteral("--repeat") << QStringLiteral("30000")
                                                               << path << QStringLiteral("S") << QStringLiteral("A")
                                                               << QStringLiteral("v"));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.errorText, QStringLiteral("Unable to write to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        QVERIFY(testfiles::readBytes(path) == before);
        QCOMPARE(testfiles::entriesOf(mountPoint), QStringList{"Tovrin.ini"});
    }

    void killedWritesLeaveTheOldOrTheNewFile()
    {
        // A writer killed at varied moments of a write-back: the file is always whole, old or new,
        // and the start-up clean-up leaves no temporary file of ours. A large section the write does
        // not touch makes writing the new file (and flushing it) take a while, without much to parse.
        const QString path = m_file.path();
        const QByteArray blob = "[Blob]\r\nData=" + QByteArray(4 * 1024 * 1024, 'd') + "\r\n";
        const auto contents = [&blob](char letter) {
            return "[System]\r\nSection=TovrinStatus\r\n[S]\r\nKey=" + QByteArray(16, letter) + "\r\n" + blob;
        };
        const auto arguments = [&path](char letter) {
            return QStringList{QStringLiteral("--repeat"), QStringLiteral("16"), path, QStringLiteral("S"),
                               QStringLiteral("Key"), QString(QLatin1Char(letter))};
        };
        QVERIFY(testfiles::writeBytes(path, contents('x')));

        // One whole run tells how long a write-back takes here: until it begins to write, and then.
        WritingWatch watch(m_dir.path());
        QVERIFY(watch.isValid());
        QElapsedTimer timer;
        QProcess first;
        timer.start();
        first.start(QStringLiteral(EXCHANGE_WRITER_HELPER), arguments('a'));
        QVERIFY(watch.wait(30000));
        const qint64 untilWriting = timer.nsecsElapsed() / 1000;
        QVERIFY(first.waitForFinished(30000));
        const qint64 writing = timer.nsecsElapsed() / 1000 - untilWriting;
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(testfiles::readBytes(path) == contents('a'));

        // A few kills before the writing begins, the others spread over the writing and a little after.
        QStringList leftovers;
        for (int i = 0; i < 20; ++i) {
            const char letter = char('b' + i);
            const QByteArray old = testfiles::readBytes(path);
            watch.drain();
            QProcess writer;
            writer.start(QStringLiteral(EXCHANGE_WRITER_HELPER), arguments(letter));
            QVERIFY(writer.waitForStarted());
            if (i < 4) {
                QThread::usleep(static_cast<unsigned long>(untilWriting * i / 4));
            } else {
                QVERIFY(watch.wait(30000));
                QThread::usleep(static_cast<unsigned long>(writing * (i - 4) / 14));
            }
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(30000));

            const QByteArray now = testfiles::readBytes(path);
            QVERIFY2(now == old || now == contents(letter),
                     qPrintable(QStringLiteral("kill %1: a file of %2 bytes is neither the old nor the new one")
                                    .arg(i).arg(now.size())));
            for (const QString &name : testfiles::entriesOf(m_dir.path())) {
                if (name != QLatin1String("Tovrin.ini") && name != QLatin1String("app") && !leftovers.contains(name))
                    leftovers << name;
            }
        }
        // Whatever the kills left is a temporary of ours, named after a writer that is gone.
        for (const QString &name : std::as_const(leftovers)) {
            QVERIFY2(QRegularExpression(QStringLiteral("^\\.Tovrin\\.ini\\.\\d+-[A-Za-z0-9]{6}\\.tovrin-tmp$")).match(name).hasMatch(),
                     qPrintable(name));
        }
        qInfo("%d of 20 kills left a temporary file", int(leftovers.size()));

        removeStaleTemporaries(path);
        QCOMPARE(testfiles::entriesOf(m_dir.path()), (QStringList{"app", "Tovrin.ini"}));
    }
};

int main(int argc, char **argv)
{
    testfiles::enterPrivateMountNamespace(); // while this is the only thread; tests skip if it failed
    QCoreApplication app(argc, argv);
    ReplaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_exchange_replace.moc"
