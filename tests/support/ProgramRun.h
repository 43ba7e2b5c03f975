#pragma once
// A built program run as a process through the shell, with its console
// output (stdout and stderr together) and its exit code.
#include <string>
#include <vector>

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

// A program run with signals sent to it while it runs.
struct SignalledRun
{
    std::string output;
    int status = 0;  // as waitpid gives it
    int signalsSent = 0;
};

struct SignalPlan
{
    std::string executable;
    std::vector<std::string> environment;  // "NAME=value", added to the test's own
    std::vector<std::string> arguments;
    int signal = 0;
    // The signal goes once the output holds `trigger` and not `tooLate`.
    std::string trigger;
    std::string tooLate;
    // And, when `twice`, once more after the program has taken the first
    // (its output says "asked to end").
    bool twice = false;
};

SignalledRun RunWithSignal(const SignalPlan& plan);
// An updater's silent run with its log on the console, one more variable in
// its environment; the first signal goes at `trigger` unless the update
// finished already.
SignalledRun RunSilentWithSignal(const std::string& executable, const std::string& variable, int signal,
                                 const std::string& trigger, bool twice);

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace qltest
