#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace inifile {

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

int FileLock::Lock(int fd, const LockWait& wait, std::chrono::steady_clock::time_point deadline)
{
    // Short steps throughout: a writer holds the lock for a moment only, and
    // one that writes again and again leaves it free only between its writes,
    // which a slow poll would keep missing until the limit.
    std::chrono::microseconds step{250};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        if (wait.stopWaiting && wait.stopWaiting() != 0)
            return ECANCELED;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return ETIMEDOUT;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
        step = std::min<std::chrono::microseconds>(step * 2, std::chrono::milliseconds(2));
    }
}

int FileLock::Acquire(const std::string& path, const LockWait& wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
        // For writing, so that a file the process may not write is refused
        // here; without blocking, so that a named pipe does not hold it.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        const bool missing = fd < 0 && errno == ENOENT;
        if (missing)
            fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || (!missing && !S_ISREG(locked.st_mode))) {
            ::close(fd);
            return kNotRegularFile;
        }
        if (const int error = Lock(fd, wait, deadline); error != 0) {
            ::close(fd);
            return error;
        }
        // Is the name still what was locked, now that the lock is ours?
        struct stat named {};
        const bool exists = ::stat(path.c_str(), &named) == 0;
        if ((!exists && errno != ENOENT) || ::fstat(fd, &locked) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        const bool same = missing ? !exists
                                  : exists && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
        if (same) {
            m_fd = fd;
            m_exists = !missing;
            m_info = locked;
            return 0;
        }
        ::close(fd);  // made, replaced or removed meanwhile: lock what is there now
    }
}

FileStamp FileLock::Stamp() const
{
    return m_exists ? FileStamp::Of(m_info) : FileStamp();
}

FileAttributes FileLock::AttributesFor(mode_t newFileMode) const
{
    return m_exists ? FileAttributes::Of(m_info) : FileAttributes{newFileMode, ::geteuid(), ::getegid()};
}

} // namespace inifile
