#pragma once
// An exclusive advisory lock (flock) on a settings file, held while the file
// is read again and replaced, so that processes writing one file take turns.
// Each write puts a new file in place: a lock won on a file that was replaced
// meanwhile is given up and taken on the new one. While the file does not
// exist yet, its folder is locked instead, until the file is there.
#include "AtomicFile.h"

#include <sys/stat.h>

#include <string>

namespace inifile {

class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock. 0 once it is held; otherwise an errno value (EACCES
    // for a file the process may not write) or kNotRegularFile.
    int Acquire(const std::string& path);

    // The locked file as it was when the lock was won; no stamp (size -1)
    // when there is no file yet.
    FileStamp Stamp() const;
    // What the file written next takes over: the locked file's mode and
    // owner, or `newFileMode` and the process's own for a new file.
    FileAttributes AttributesFor(mode_t newFileMode) const;

private:
    int m_fd = -1;
    bool m_exists = false;
    struct stat m_info {};
};

} // namespace inifile
