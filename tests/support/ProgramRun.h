#pragma once
// A built program run as a process through the shell, with its console
// output (stdout and stderr together) and its exit code.
//
// Each run has folders of its own: its runtime folder (so that runs side by
// side never take each other for a running instance), its settings and its
// registry. A program that opens its main window (its single-instance socket
// then appears in the runtime folder) is asked to end, as a user would close
// it, with SIGTERM.
#include <string>

namespace qltest {

struct ProgramOutcome
{
    int exitCode = -1000;  // -1000 when the program did not exit normally
    std::string output;
    bool windowShown = false;
};

// Runs "<environment> '<executable>' <arguments> 2>&1"; environment is a
// shell prefix such as "NAME=value" or "env -u NAME".
ProgramOutcome RunProgram(const std::string& environment, const std::string& executable,
                          const std::string& arguments);

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace qltest
