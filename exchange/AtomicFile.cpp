#include "exchange/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace exchange::detail {

#ifdef Q_OS_UNIX
namespace {

const QString kTemporarySuffix = QStringLiteral(".tovrin-tmp");
constexpr int kRandomLength = 6;

// The part between ".<target>." and the suffix: "<pid>-<random>".
bool parseTemporaryMiddle(QStringView middle, qint64 *pid)
{
    const qsizetype dash = middle.indexOf(u'-');
    if (dash <= 0 || middle.size() - dash - 1 != kRandomLength)
        return false;
    for (QChar c : middle.first(dash)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    for (QChar c : middle.sliced(dash + 1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    bool ok = false;
    const qint64 value = middle.first(dash).toLongLong(&ok);
    if (!ok || value <= 0)
        return false;
    if (pid)
        *pid = value;
    return true;
}

// Whether fileName names a temporary file that a write to a target called targetName makes:
// ".<targetName>.<writer's pid>-<6 letters or digits>.tovrin-tmp"; *pid gets the pid.
bool isOurTemporaryName(const QString &fileName, const QString &targetName, qint64 *pid)
{
    const QString prefix = u'.' + targetName + u'.';
    if (targetName.isEmpty() || !fileName.startsWith(prefix) || !fileName.endsWith(kTemporarySuffix))
        return false;
    const qsizetype middleLength = fileName.size() - prefix.size() - kTemporarySuffix.size();
    if (middleLength <= 0)
        return false;
    return parseTemporaryMiddle(QStringView(fileName).sliced(prefix.size(), middleLength), pid);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, reporting the error a deferred write may only show here; 0 or errno.
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Writes all of data at offset 0; 0 or errno.
int writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

// Gives the new file what the old one had: mode bits (including set-id and sticky) and, where
// the process may, owner and group. 0 or errno.
int copyModeAndOwner(int fd, const QByteArray &oldPath)
{
    struct stat st {};
    if (::stat(oldPath.constData(), &st) != 0)
        return 0; // no old file: the new one keeps the default permissions
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not allowed to give the file away; keep our own ownership.
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

void syncDirectory(const QByteArray &dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // makes the rename itself durable; best effort
    ::close(fd);
}

QString newTemporaryName(const QString &targetName)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString random;
    for (int i = 0; i < kRandomLength; ++i)
        random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return QStringLiteral(".%1.%2-%3%4").arg(targetName, QString::number(::getpid()), random, kTemporarySuffix);
}

enum class Step { Create, Write, Rename };

// Temporary file, flushed, renamed over target. 0 or errno; *failedAt tells which step failed.
int replaceAtomically(const QString &target, const QByteArray &data, Step *failedAt)
{
    const QFileInfo info(target);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray targetNative = QFile::encodeName(target);
    *failedAt = Step::Create;
    // Until it gets the old file's mode, only we may read the copy of an existing file; a new file
    // keeps the mode that the umask gives.
    struct stat old {};
    const mode_t createMode = ::stat(targetNative.constData(), &old) == 0 ? 0600 : 0666;
    QByteArray temporary;
    Descriptor fd;
    for (int attempt = 0; fd.get() < 0; ++attempt) {
        temporary = dir + '/' + QFile::encodeName(newTemporaryName(info.fileName()));
        // Exclusive: never open somebody else's file, nor follow a link planted under our name.
        const int opened = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (opened >= 0)
            fd.reset(opened);
        else if (errno != EEXIST || attempt >= 16)
            return errno;
    }
    // Held until the file is renamed or we die: the start-up clean-up leaves a locked file alone.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);

    *failedAt = Step::Write;
    int error = writeAll(fd.get(), data);
    if (!error)
        error = copyModeAndOwner(fd.get(), targetNative);
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (const int closeError = fd.close(); !error)
        error = closeError;
    if (!error && ::rename(temporary.constData(), targetNative.constData()) != 0) {
        *failedAt = Step::Rename;
        error = errno;
    }
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    syncDirectory(dir);
    return 0;
}

// The whole contents in one write over the old ones, flushed, then cut to length. 0 or errno.
int rewriteInPlace(const QString &target, const QByteArray &data)
{
    Descriptor fd(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
#ifdef Q_OS_LINUX
    // Claim the space a longer file needs before touching it, so that a full disk refuses the
    // write instead of cutting it short. Where the file system cannot tell, just write.
    if (data.size() > st.st_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(data.size())) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return errno;
    }
#endif
    if (const int error = writeAll(fd.get(), data))
        return error;
    if (::fsync(fd.get()) != 0)
        return errno;
    if (data.size() < st.st_size) {
        if (::ftruncate(fd.get(), off_t(data.size())) != 0 || ::fsync(fd.get()) != 0)
            return errno;
    }
    return fd.close();
}

bool processIsGone(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void removeStaleIn(const QString &dir, const QString &targetName)
{
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        qint64 pid = 0;
        if (!isOurTemporaryName(name, targetName, &pid) || !processIsGone(pid))
            continue;
        const QByteArray path = QFile::encodeName(QDir(dir).filePath(name));
        Descriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // A writer of another pid namespace may still hold it; where locks are unsupported the
        // pid alone decides.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            continue;
        ::unlink(path.constData());
    }
}

} // namespace

QString whyNotWritable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (native.isEmpty())
        return systemReason(ENOENT);
    if (::stat(native.constData(), &st) != 0)
        return systemReason(errno);
    if (S_ISDIR(st.st_mode))
        return systemReason(EISDIR);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if ((st.st_mode & S_IWUSR) == 0)
        return systemReason(EACCES);
    if (::access(native.constData(), W_OK) != 0)
        return systemReason(errno);
    return {};
}

QString writeContents(const QString &path, const QByteArray &data, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    if (path.isEmpty())
        return systemReason(ENOENT);
    // Through a symbolic link the file it points to is written, in its own directory; the link stays.
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    Step failedAt = Step::Create;
    int error = replaceAtomically(target, data, &failedAt);
    // A folder we may not add files to (or, being sticky, not rename over another's file in), but
    // a file we may write: rewrite it in place, as a writer without temporary files would.
    if ((error == EACCES || error == EPERM) && failedAt != Step::Write && info.exists())
        error = rewriteInPlace(target, data);
    if (errorNumber)
        *errorNumber = error;
    return error ? systemReason(error) : QString();
}

void removeStaleTemporaries(const QString &path)
{
    if (path.isEmpty())
        return;
    // Temporaries lie beside the file that is really written: the link's target, where there is one.
    const QFileInfo info(path);
    removeStaleIn(info.absolutePath(), info.fileName());
    const QFileInfo target(info.canonicalFilePath());
    if (info.exists() && target.absoluteFilePath() != info.absoluteFilePath())
        removeStaleIn(target.absolutePath(), target.fileName());
}

#else

QString whyNotWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("the file is read-only");
    return {};
}

QString writeContents(const QString &path, const QByteArray &data, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    const QFileInfo info(path);
    QSaveFile file(info.exists() ? info.canonicalFilePath() : path);
    file.setDirectWriteFallback(true); // a folder we may not add files to: write in place
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return {};
}

void removeStaleTemporaries(const QString &) {}

#endif

} // namespace exchange::detail
