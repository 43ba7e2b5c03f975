#pragma once
// A built program run as a process through the shell, with its console
// output (stdout and stderr together) and its exit code.
#include <string>

namespace qltest {

struct ProgramOutcome
{
    int exitCode = -1000;  // -1000 when the program did not exit normally
    std::string output;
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
