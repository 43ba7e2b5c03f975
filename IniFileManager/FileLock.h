#pragma once
// An exclusive advisory lock (flock) on a settings file, held while the file
// is read again and replaced, so that processes writing one file take turns.
// Each write puts a new file in place: a lock won on a file that was replaced
// meanwhile is given up and taken on the new one. While the file does not
// exist yet, its folder is locked instead, until the file is there.
//
// Any process that may read the file may lock it too, so the wait is bounded:
// a lock held for longer is not waited for, and the change is not written.
#include "AtomicFile.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace inifile {

// How long Acquire waits for a lock another process holds.
struct LockWait {
    std::chrono::milliseconds limit{2000};
    // Asked between tries, from the waiting thread; nonzero ends the wait at
    // once (the program is asked to end). Null: never.
    int32_t (*stopWaiting)() = nullptr;
};

class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock as `wait` allows. 0 once it is held; otherwise an
    // errno value: ETIMEDOUT past the limit, ECANCELED when told to stop,
    // EACCES for a file the process may not write; or kNotRegularFile.
    int Acquire(const std::string& path, const LockWait& wait);

    // The locked file as it was when the lock was won; no stamp (size -1)
    // when there is no file yet.
    FileStamp Stamp() const;
    // What the file written next takes over: the locked file's mode and
    // owner, or `newFileMode` and the process's own for a new file.
    FileAttributes AttributesFor(mode_t newFileMode) const;

private:
    // Takes the lock on `fd`, trying again until it is won or `wait` ends.
    static int Lock(int fd, const LockWait& wait, std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    bool m_exists = false;
    struct stat m_info {};
};

} // namespace inifile
