// The system launcher: posix_spawn, which reports a program that cannot be
// executed (missing, not executable) as its own failure.
#include <platform/process/ProcessLauncher.h>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {

namespace {

class SpawnLauncher final : public IProcessLauncher
{
public:
    LaunchResult Launch(const std::string& executablePath) override
    {
        LaunchResult result;
        if (executablePath.empty()) {
            result.error = ENOENT;
            return result;
        }
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
            result.error = error;
            return result;
        }
        if (const int error = posix_spawnattr_init(&attributes); error != 0) {
            posix_spawn_file_actions_destroy(&actions);
            result.error = error;
            return result;
        }
        int error = Prepare(actions, attributes);
        if (error == 0) {
            // The path is the only argument: the program gets no command line.
            std::string argument0 = executablePath;
            char* argv[] = {argument0.data(), nullptr};
            pid_t pid = -1;
            error = posix_spawn(&pid, executablePath.c_str(), &actions, &attributes, argv, environ);
            if (error == 0) {
                result.started = true;
                result.pid = pid;
            }
        }
        result.error = error;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }

private:
    static int Prepare(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes)
    {
        // Everything past standard error is the caller's own business, even a
        // descriptor someone opened without close-on-exec.
        if (const int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1); error != 0)
            return error;
        // The caller may block or catch the end signals; the started program
        // starts as any other would.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD})
            sigaddset(&defaults, signal);
        if (const int error = posix_spawnattr_setsigmask(&attributes, &none); error != 0)
            return error;
        if (const int error = posix_spawnattr_setsigdefault(&attributes, &defaults); error != 0)
            return error;
        return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
};

} // namespace

IProcessLauncher& SystemLauncher()
{
    static SpawnLauncher launcher;
    return launcher;
}

} // namespace platform::process
