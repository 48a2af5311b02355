// A write-back holds the lock on its temporary file for as long as it writes it. The start-up
// clean-up of another run removes a temporary file whose writer looks gone, but never one that is
// locked; a writer in another pid namespace looks gone to it, so the lock alone keeps the clean-up
// from deleting that write in progress.
//
// The test watches real writes from the inside: this program stands in for the C library's pwrite
// and fsync, which the writer calls on its temporary file. At each call on such a file it checks,
// through a descriptor of its own, that the file is locked, and lets the clean-up loose on the same
// file under the name of a writer that is gone, as another run would see a writer it cannot see.
#include "TestFiles.h"
#include "exchange/ExchangeFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Watch {
    QString exchangePath; // empty: not watching
    QString deadName;     // the name under which the clean-up sees the file
    int calls = 0;        // pwrite and fsync calls on our temporary file
    QStringList faults;
    bool inside = false;
};
Watch g_watch;

QString pathOf(int fd)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

void observe(int fd, const char *call)
{
    if (g_watch.inside || g_watch.exchangePath.isEmpty())
        return;
    const QFileInfo exchange(g_watch.exchangePath);
    const QFileInfo file(pathOf(fd));
    if (file.absolutePath() != exchange.absolutePath() || !file.fileName().startsWith(u'.' + exchange.fileName() + u'.')
        || !file.fileName().endsWith(QLatin1String(".tovrin-tmp"))) {
        return;
    }
    g_watch.inside = true;
    ++g_watch.calls;
    const QByteArray native = QFile::encodeName(file.filePath());
    const int other = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        g_watch.faults << QStringLiteral("%1: the temporary file is not locked").arg(QLatin1String(call));
    if (other >= 0)
        ::close(other);
    const QString dead = exchange.absoluteDir().filePath(g_watch.deadName);
    if (::link(native.constData(), QFile::encodeName(dead).constData()) == 0) {
        exchange::removeStaleTemporaries(g_watch.exchangePath);
        if (!QFile::exists(dead))
            g_watch.faults << QStringLiteral("%1: the clean-up removed a write in progress").arg(QLatin1String(call));
        QFile::remove(dead);
    } else {
        g_watch.faults << QStringLiteral("%1: cannot link the temporary file").arg(QLatin1String(call));
    }
    g_watch.inside = false;
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    observe(fd, "pwrite");
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return next(fd, buffer, count, offset);
}

extern "C" int fsync(int fd)
{
    observe(fd, "fsync");
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

class WriteLockTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A pid that no process has: a child that has ended and been reaped.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0 && ::waitpid(child, nullptr, 0) == child);
        g_watch.deadName = QStringLiteral(".Tovrin.ini.%1-a1B2c3.tovrin-tmp").arg(child);
    }

    void writeHoldsItsLock_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("existing file") << QByteArray("[System]\r\nSection=TovrinStatus\r\n[TovrinStatus]\r\nAppWay=\r\n");
    }
    void writeHoldsItsLock()
    {
        QFETCH(QByteArray, before);
        const exchange::ExchangeFile file(m_dir.filePath(QStringLiteral("Tovrin.ini")), "UTF-8");
        QFile::remove(file.path());
        if (!before.isNull())
            QVERIFY(testfiles::writeBytes(file.path(), before));

        g_watch.exchangePath = file.path();
        g_watch.calls = 0;
        g_watch.faults.clear();
        file.writeValues(QStringLiteral("TovrinStatus"), {{"AppWay", "C3"}, {"RLDate", "2024/03/06"}});
        g_watch.exchangePath.clear();

        QVERIFY2(g_watch.calls >= 2, "no write or flush of a temporary file was seen");
        QVERIFY2(g_watch.faults.isEmpty(), qPrintable(g_watch.faults.join(QStringLiteral("; "))));
        QCOMPARE(exchange::valueOf(file.readValues(QStringLiteral("TovrinStatus"), QStringLiteral("AppWay|RLDate")),
                                   QStringLiteral("RLDate")),
                 QStringLiteral("2024/03/06"));
        QCOMPARE(testfiles::entriesOf(m_dir.path()), QStringList{QStringLiteral("Tovrin.ini")});
    }
};

QTEST_GUILESS_MAIN(WriteLockTest)
#include "test_exchange_write_lock.moc"
