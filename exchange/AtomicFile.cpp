#include "exchange/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace exchange::detail {

bool mayReplace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) != 0 && ::access(native.constData(), W_OK) == 0;
#else
    return info.isWritable() && (info.permissions() & QFileDevice::WriteOwner);
#endif
}

#ifdef Q_OS_UNIX
namespace {

// Gives the new file what the old one had: mode bits (including set-id and sticky) and, where
// the process may, owner and group.
bool copyModeAndOwner(int fd, const QString &oldPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(oldPath).constData(), &st) != 0)
        return true; // no old file: the new one keeps the default permissions
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not allowed to give the file away; keep our own ownership.
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

void syncDirectoryOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // makes the rename itself durable; best effort
    ::close(fd);
}

} // namespace
#endif

bool replaceAtomically(const QString &path, const QByteArray &data)
{
    // Through a symbolic link the file it points to is replaced, in its own directory; the link stays.
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    QSaveFile file(target);
    file.setDirectWriteFallback(false); // never write the target in place
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
#ifdef Q_OS_UNIX
    if (!copyModeAndOwner(file.handle(), target) || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
#endif
    // commit() syncs the temporary file to disk as well and renames it over the target.
    if (!file.commit())
        return false;
#ifdef Q_OS_UNIX
    syncDirectoryOf(target);
#endif
    return true;
}

} // namespace exchange::detail
