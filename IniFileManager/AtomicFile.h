#pragma once
// Replaces a file's contents so that a crash, a full disk or a failed call at
// any point leaves either the old file or the new one, never a mix: the bytes
// go to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the old one.
#include <string>
#include <string_view>

namespace inifile {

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
// is untouched). The new file is readable and writable by its owner only.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// What ReadWholeFile gives for a path that names something other than a
// regular file (a folder, a pipe, a device): no errno value is negative.
constexpr int kNotRegularFile = -1;

// Reads a whole file of at most `maxBytes`. 0, or an errno value (ENOENT
// when it does not exist, EFBIG when it is larger), or kNotRegularFile.
int ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes);

// Test seam: a hook asked before each step; null for none. Not thread-safe:
// set it only while no write runs.
using StepHook = StepFault (*)(WriteStep step, void* context);
void SetWriteStepHook(StepHook hook, void* context);

} // namespace inifile
