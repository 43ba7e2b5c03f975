#pragma once
// Running a piece of a test where file permissions bind, also for the
// superuser.
#include <cerrno>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qltest {

// The exit codes of RunUnprivileged that are no answer of the body.
inline constexpr int kCannotDropRights = 125;
inline constexpr int kKilled = 126;

// Runs `body` (returning an exit code below 125) where permissions bind: as
// it is for an ordinary user; for the superuser, whom permissions do not
// bind, in a child process that runs as the user "nobody" (a process cannot
// take its rights back once it has given them up). Returns the body's result,
// kCannotDropRights when the child could not give up the rights, or kKilled.
template <class F>
int RunUnprivileged(F&& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return kCannotDropRights;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)
            ::_exit(kCannotDropRights);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

} // namespace qltest
