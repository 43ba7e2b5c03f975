#include "ProgramRun.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace qltest {

RunningProgram::RunningProgram(const std::string& environment, const std::string& executable,
                               const std::string& arguments, const std::string& runtimeFolder)
    : m_runtime(runtimeFolder)
{
    const std::string command = "XDG_RUNTIME_DIR='" + m_runtime + "' XDG_CONFIG_HOME='" + m_settings.Path() +
                                "/config' QL_COMMON_APPDATA='" + m_settings.Path() + "/common' QL_REGISTRY_ROOT='" +
                                m_settings.Path() + "/registry' exec env " + environment + " '" + executable + "' " +
                                arguments + " 2>&1";
    int out[2];
    if (::pipe(out) != 0)
        return;
    m_child = ::fork();
    if (m_child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
}

RunningProgram::~RunningProgram()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        Wait();
    }
    if (m_out >= 0)
        ::close(m_out);
}

bool RunningProgram::ReadSome()
{
    if (m_ended || m_out < 0)
        return false;
    pollfd ready{m_out, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0) {
        std::array<char, 4096> buffer;
        const ssize_t got = ::read(m_out, buffer.data(), buffer.size());
        if (got <= 0) {
            m_ended = true;
            return false;
        }
        output.append(buffer.data(), static_cast<size_t>(got));
    }
    return true;
}

bool RunningProgram::HasSocket() const
{
    DIR* dir = ::opendir(m_runtime.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
            found = true;
    }
    ::closedir(dir);
    return found;
}

void RunningProgram::Signal(int signal)
{
    if (m_child > 0)
        ::kill(m_child, signal);
}

ProgramOutcome RunningProgram::Wait()
{
    while (ReadSome()) {
    }
    ProgramOutcome outcome;
    outcome.output = output;
    if (m_child <= 0)
        return outcome;
    int status = 0;
    ::waitpid(m_child, &status, 0);
    m_child = -1;
    if (WIFEXITED(status))
        outcome.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    return outcome;
}

ProgramOutcome RunProgram(const std::string& environment, const std::string& executable,
                          const std::string& arguments)
{
    const TempFolder runtime;
    RunningProgram program(environment, executable, arguments, runtime.Path());
    // Until the output ends, or the window is up (then it is closed).
    const bool shown = program.ReadUntil([&] { return program.HasSocket(); }, 600000);
    if (shown)
        program.Signal(SIGTERM);
    ProgramOutcome outcome = program.Wait();
    outcome.windowShown = shown;
    return outcome;
}

SignalledRun RunWithSignal(const SignalPlan& plan)
{
    SignalledRun run;
    // Folders of its own, as every program run has (see RunningProgram).
    const TempFolder runtime, settings;
    std::vector<std::string> environment = {
        "XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_CONFIG_HOME=" + settings.Path() + "/config",
        "QL_COMMON_APPDATA=" + settings.Path() + "/common", "QL_REGISTRY_ROOT=" + settings.Path() + "/registry"};
    environment.insert(environment.end(), plan.environment.begin(), plan.environment.end());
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
        for (const std::string& variable : environment)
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
