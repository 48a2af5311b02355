// A full disk for the tests, injected under the real executable or a test process with LD_PRELOAD:
// writes to regular files under the folders TOVRIN_FULL_DISK names (separated by ':') are taken
// only up to TOVRIN_FULL_DISK_BYTES in all (0 when unset) and refused with ENOSPC after that, as a
// disk that fills up takes part of a write and refuses the rest. Everything else, pipes and
// terminals included, is written as usual. The variables are read at every write, so a test can
// set them while it runs.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<long long> g_taken{0};

bool onFullDisk(int fd)
{
    const char *folders = std::getenv("TOVRIN_FULL_DISK");
    if (!folders || !*folders)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    for (const char *start = folders; *start;) {
        const char *end = std::strchr(start, ':');
        const size_t length = end ? size_t(end - start) : std::strlen(start);
        if (length > 0 && std::strncmp(path, start, length) == 0 && (path[length] == '/' || path[length] == '\0'))
            return true;
        if (!end)
            break;
        start = end + 1;
    }
    return false;
}

// How much of count the disk still takes; -1 with ENOSPC when nothing.
ssize_t room(size_t count)
{
    const char *bytes = std::getenv("TOVRIN_FULL_DISK_BYTES");
    const long long budget = bytes ? std::atoll(bytes) : 0;
    const long long left = budget - g_taken.load();
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t given = count < size_t(left) ? count : size_t(left);
    g_taken += (long long)given;
    return ssize_t(given);
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (count > 0 && onFullDisk(fd)) {
        const ssize_t allowed = room(count);
        if (allowed < 0)
            return -1;
        count = size_t(allowed);
    }
    return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (count > 0 && onFullDisk(fd)) {
        const ssize_t allowed = room(count);
        if (allowed < 0)
            return -1;
        count = size_t(allowed);
    }
    return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    return pwrite(fd, buffer, count, offset);
}

} // extern "C"
