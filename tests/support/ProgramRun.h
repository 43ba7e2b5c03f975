#pragma once
// A built program run as a process through the shell, with its console
// output (stdout and stderr together) and its exit code.
//
// Each run has folders of its own: its runtime folder (so that runs side by
// side never take each other for a running instance), its settings and its
// registry. RunProgram asks a program that opens its main window (its
// single-instance socket then appears in the runtime folder) to end, as a
// user would close it, with SIGTERM.
#include "TempFolder.h"

#include <sys/types.h>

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

// A program started in the background, in the runtime folder given (so that
// two runs can meet there).
class RunningProgram
{
public:
    RunningProgram(const std::string& environment, const std::string& executable, const std::string& arguments,
                   const std::string& runtimeFolder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Reads output until `done` says so or the program ends (at most
    // `timeoutMs`); whether `done` said so.
    template <class Done>
    bool ReadUntil(Done done, int timeoutMs);
    bool ReadUntilOutput(const std::string& text, int timeoutMs)
    {
        return ReadUntil([&] { return output.find(text) != std::string::npos; }, timeoutMs);
    }
    bool HasSocket() const;
    void Signal(int signal);
    pid_t GetProcessId() const noexcept { return m_child; }
    // Reads to the end and waits for the program.
    ProgramOutcome Wait();

    std::string output;

private:
    // One read of at most 50 ms; false at the end of the output.
    bool ReadSome();

    TempFolder m_settings;
    std::string m_runtime;
    pid_t m_child = -1;
    int m_out = -1;
    bool m_ended = false;
};

template <class Done>
bool RunningProgram::ReadUntil(Done done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs && !done(); waited += 50)
        if (!ReadSome())
            break;
    return done();
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace qltest
