#pragma once
// Process service of the platform layer: starts another program by the path
// of its executable file and leaves it running on its own.
//
// What the started program gets: its path as its only argument (no command
// line of ours), the caller's environment and current folder, standard
// input, output and error as the caller has them, and no other open
// descriptor of the caller (a descriptor left without close-on-exec is
// closed in the child all the same). No shell is involved, so blanks or any
// other character in the path are just part of the file name. Signal
// dispositions and the signal mask start at their defaults.
//
// Backends: posix_spawn (linux/), and a recording twin (sim/) for tests that
// must not start anything.
//
// Threads: any. The started program is not waited for; it outlives the
// caller (the updater ends right after a hand-over), so it is not reaped here.
#include <string>

namespace platform::process {

struct LaunchResult
{
    bool started = false;
    int pid = -1;     // the started program's process id
    int error = 0;    // errno of the failure
};

class IProcessLauncher
{
public:
    virtual ~IProcessLauncher() = default;
    virtual LaunchResult Launch(const std::string& executablePath) = 0;
};

// The system backend.
IProcessLauncher& SystemLauncher();
// The installed launcher, else the system backend.
IProcessLauncher& CurrentLauncher();
// Installs a launcher (null: back to the system backend); returns the previous.
IProcessLauncher* SetLauncher(IProcessLauncher* launcher);

inline LaunchResult Launch(const std::string& executablePath)
{
    return CurrentLauncher().Launch(executablePath);
}

} // namespace platform::process
