#include "ProgramRun.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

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

} // namespace qltest
