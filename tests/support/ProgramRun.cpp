#include "ProgramRun.h"
#include "TempFolder.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace qltest {

namespace {

bool HasSocket(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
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

} // namespace

ProgramOutcome RunProgram(const std::string& environment, const std::string& executable,
                          const std::string& arguments)
{
    const TempFolder runtime, settings;
    const std::string command = "XDG_RUNTIME_DIR='" + runtime.Path() + "' XDG_CONFIG_HOME='" + settings.Path() +
                                "/config' QL_COMMON_APPDATA='" + settings.Path() + "/common' QL_REGISTRY_ROOT='" +
                                settings.Path() + "/registry' exec env " + environment + " '" + executable + "' " +
                                arguments + " 2>&1";
    ProgramOutcome outcome;
    int out[2];
    if (::pipe(out) != 0)
        return outcome;
    const pid_t child = ::fork();
    if (child < 0)
        return outcome;
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::array<char, 4096> buffer;
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
            const ssize_t got = ::read(out[0], buffer.data(), buffer.size());
            if (got <= 0)
                break;
            outcome.output.append(buffer.data(), static_cast<size_t>(got));
        }
        if (!outcome.windowShown && HasSocket(runtime.Path())) {
            outcome.windowShown = true;
            ::kill(child, SIGTERM);
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        outcome.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    return outcome;
}

} // namespace qltest
