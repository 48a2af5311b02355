#pragma once
// A file system of a test's own: a small tmpfs in a mount namespace private to the test process
// (and the helper processes it starts), gone when the process ends. It lets a test fill a disk or
// make one read-only without touching the machine's. Needs root (CAP_SYS_ADMIN); tests that need it
// skip, saying why, where it cannot be had.

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace testfiles {

namespace detail {
inline QString failed(const char *what)
{
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace detail

// Empty when this process has a mount namespace of its own (entered on the first call), otherwise
// why not. Call it first thing in main(), before QtTest starts its watchdog thread.
inline QString enterPrivateMountNamespace()
{
    static const QString problem = [] {
        // A namespace entered now is the calling thread's alone; other threads would see the machine's.
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || !status.readAll().contains("\nThreads:\t1\n"))
            return QStringLiteral("the test process runs more than one thread");
        if (::unshare(CLONE_NEWNS) != 0)
            return detail::failed("unshare(CLONE_NEWNS)");
        // Our mounts must not propagate to the machine's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return detail::failed("making / private");
        return QString();
    }();
    return problem;
}

// A tmpfs of sizeKiB mounted on an existing, empty directory while the object lives.
class SmallDisk {
public:
    SmallDisk(const QString &dir, int sizeKiB) : m_dir(QFile::encodeName(dir))
    {
        m_problem = enterPrivateMountNamespace();
        if (!m_problem.isEmpty())
            return;
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
        if (::mount("tovrin-test", m_dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            m_problem = detail::failed("mounting a tmpfs");
    }
    ~SmallDisk()
    {
        if (m_problem.isEmpty())
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when the disk is mounted, otherwise why not.
    QString problem() const { return m_problem; }

    bool makeReadOnly()
    {
        return ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    QByteArray m_dir;
    QString m_problem;
};

} // namespace testfiles
