#include "ProgramRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace qltest {

ProgramOutcome RunProgram(const std::string& environment, const std::string& executable,
                          const std::string& arguments)
{
    const std::string command = environment + " '" + executable + "' " + arguments + " 2>&1";
    ProgramOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.output.append(buffer.data(), read);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        outcome.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    return outcome;
}

} // namespace qltest
