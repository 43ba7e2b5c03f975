#include "ProgramRun.h"

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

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

SignalledRun RunWithSignal(const SignalPlan& plan)
{
    SignalledRun run;
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(plan.executable.c_str()));
    for (const std::string& argument : plan.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        for (const std::string& variable : plan.environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::array<char, 4096> buffer;
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer.data(), buffer.size())) > 0) {
        run.output.append(buffer.data(), static_cast<size_t>(got));
        const bool due = run.signalsSent == 0
                             ? Contains(run.output, plan.trigger) &&
                                   (plan.tooLate.empty() || !Contains(run.output, plan.tooLate))
                             : plan.twice && run.signalsSent == 1 && Contains(run.output, "asked to end");
        if (due) {
            ::kill(child, plan.signal);
            ++run.signalsSent;
        }
    }
    ::close(out[0]);
    ::waitpid(child, &run.status, 0);
    return run;
}

SignalledRun RunSilentWithSignal(const std::string& executable, const std::string& variable, int signal,
                                 const std::string& trigger, bool twice)
{
    SignalPlan plan;
    plan.executable = executable;
    plan.environment = {variable};
    plan.arguments = {"-SILENT", "-DEBUG_CONSOLE"};
    plan.signal = signal;
    plan.trigger = trigger;
    plan.tooLate = "update finished";
    plan.twice = twice;
    return RunWithSignal(plan);
}

} // namespace qltest
