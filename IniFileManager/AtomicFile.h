#pragma once
// Replaces a file's contents so that a crash, a full disk or a failed call at
// any point leaves either the old file or the new one, never a mix: the bytes
// go to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the old one.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace inifile {

// Which version of a file was read or written: each write puts a new file in
// place, and an edit in place changes its size or time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;  // -1: no file
    int64_t modifiedNs = -1;

    static FileStamp Of(const struct stat& info);
    bool operator==(const FileStamp&) const = default;
};

// What a new file takes over from the one it replaces.
struct FileAttributes {
    mode_t mode;
    uid_t owner;
    gid_t group;

    static FileAttributes Of(const struct stat& info);
};

// The steps of one write, in order.
enum class WriteStep { CreateTemp, WriteData, SyncData, CloseTemp, Rename, SyncFolder };

// What a test hook makes of a step.
enum class StepFault {
    None,   // carry on
    Fail,   // the step fails: the write cleans up and reports the failure
    Crash   // the process dies here: nothing is cleaned up (a write step
            // writes half its bytes first)
};

// 0 when the file now holds `bytes`; otherwise an errno value (the old file
// is untouched). The new file gets the attributes given (the owner and group
// as far as the process may give them) and its stamp goes to `written`.
int WriteFileAtomically(const std::string& path, std::string_view bytes, const FileAttributes& attributes,
                        FileStamp* written = nullptr);

// What ReadWholeFile gives for a path that names something other than a
// regular file (a folder, a pipe, a device): no errno value is negative.
constexpr int kNotRegularFile = -1;

// Reads a whole file of at most `maxBytes`. 0, or an errno value (ENOENT
// when it does not exist, EFBIG when it is larger), or kNotRegularFile. The
// stamp of the file read goes to `stamp`.
int ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes, FileStamp* stamp = nullptr);

// The folder of a path: "." for a bare name.
std::string FolderOf(const std::string& path);

// Test seam: a hook asked before each step; null for none. Not thread-safe:
// set it only while no write runs.
using StepHook = StepFault (*)(WriteStep step, void* context);
void SetWriteStepHook(StepHook hook, void* context);

} // namespace inifile
