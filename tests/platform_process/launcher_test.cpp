// The system launcher, with a stand-in program that writes down what it got:
// only its own path as argument, the caller's environment, and no descriptor
// of the caller beyond the standard three, even ones left inheritable; and
// the end signals as any program starts with them, whatever the caller does
// with its own.
#include <platform/process/ProcessLauncher.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace process = platform::process;

struct ProbeRecord
{
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::set<int> descriptors;
    // Bit n-1 stands for signal n, as /proc/<pid>/status shows the sets.
    unsigned long long blocked = ~0ull;
    unsigned long long ignored = ~0ull;
    bool complete = false;
};

ProbeRecord ReadRecord(const std::string& text)
{
    ProbeRecord record;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arg ", 0) == 0)
            record.arguments.push_back(line.substr(4));
        else if (line.rfind("env ", 0) == 0)
            record.environment.push_back(line.substr(4));
        else if (line.rfind("fd ", 0) == 0)
            record.descriptors.insert(std::atoi(line.c_str() + 3));
        else if (line.rfind("SigBlk:", 0) == 0)
            record.blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
        else if (line.rfind("SigIgn:", 0) == 0)
            record.ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
        else if (line == "end")
            record.complete = true;
    }
    return record;
}

class SystemLauncherTest : public ::testing::Test
{
protected:
    // The stand-in under a name a shell would split and act on.
    std::string InstallProbe(const std::string& name)
    {
        const std::string path = folder / name;
        std::filesystem::copy_file(PROCESS_PROBE, path);
        return path;
    }

    // Starts the program and waits for it to end; its exit status.
    int LaunchAndWait(const std::string& path)
    {
        const process::LaunchResult result = process::SystemLauncher().Launch(path);
        EXPECT_TRUE(result.started) << "errno " << result.error;
        if (!result.started)
            return -1;
        int status = 0;
        EXPECT_EQ(waitpid(result.pid, &status, 0), result.pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    qltest::TempFolder folder;
};

TEST_F(SystemLauncherTest, TheProgramGetsItsPathTheEnvironmentAndNoDescriptorOfOurs)
{
    const std::string path = InstallProbe("Valtro DJ Vornick2; touch shell-ran");
    const std::string output = folder / "record.txt";
    ASSERT_EQ(setenv("PROCESS_PROBE_OUTPUT", output.c_str(), 1), 0);
    ASSERT_EQ(setenv("LAUNCHER_TEST_MARKER", "from the caller", 1), 0);
    // Descriptors someone left inheritable: a pipe and a file.
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(fcntl(file, F_GETFD) & FD_CLOEXEC, 0);

    const int status = LaunchAndWait(path);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(file);
    unsetenv("PROCESS_PROBE_OUTPUT");
    unsetenv("LAUNCHER_TEST_MARKER");
    ASSERT_EQ(status, 0);

    const ProbeRecord record = ReadRecord(folder.ReadFile("record.txt"));
    ASSERT_TRUE(record.complete);
    EXPECT_EQ(record.arguments, std::vector<std::string>{path}) << "no command line beyond the program's path";
    EXPECT_NE(std::find(record.environment.begin(), record.environment.end(),
                        std::string("LAUNCHER_TEST_MARKER=from the caller")),
              record.environment.end());
    for (int descriptor : record.descriptors)
        EXPECT_LE(descriptor, STDERR_FILENO) << "inherited descriptor " << descriptor;
    EXPECT_FALSE(std::filesystem::exists(folder / "shell-ran")) << "a shell ran the name";
}

TEST_F(SystemLauncherTest, AProgramThatCannotRunIsAFailure)
{
    const std::string notExecutable = folder / "plain file";
    folder.WriteFile("plain file", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(notExecutable.c_str(), 0644), 0);
    struct Case
    {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {folder / "STM32/missing", ENOENT},
        {notExecutable, EACCES},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        const process::LaunchResult result = process::SystemLauncher().Launch(c.path);
        EXPECT_FALSE(result.started) << c.path;
        EXPECT_EQ(result.error, c.error) << c.path;
    }
}

// The program that starts another may ignore or hold back signals (the
// updaters hold the end signals back from every thread); the started program
// is not to inherit that: it could then be neither interrupted nor ended.
TEST_F(SystemLauncherTest, TheProgramStartsWithTheSignalsNeitherBlockedNorIgnored)
{
    const std::string path = InstallProbe("probe");
    const std::string output = folder / "record.txt";
    ASSERT_EQ(setenv("PROCESS_PROBE_OUTPUT", output.c_str(), 1), 0);
    const int reset[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[std::size(reset)] {};
    for (size_t i = 0; i < std::size(reset); ++i)
        ASSERT_EQ(sigaction(reset[i], &ignore, &before[i]), 0);
    sigset_t held, previous;
    sigemptyset(&held);
    for (const int signal : {SIGUSR1, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&held, signal);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &previous), 0);

    const int status = LaunchAndWait(path);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (size_t i = 0; i < std::size(reset); ++i)
        sigaction(reset[i], &before[i], nullptr);
    unsetenv("PROCESS_PROBE_OUTPUT");
    ASSERT_EQ(status, 0);

    const ProbeRecord record = ReadRecord(folder.ReadFile("record.txt"));
    ASSERT_TRUE(record.complete);
    EXPECT_EQ(record.blocked, 0u) << std::hex << record.blocked;
    for (const int signal : reset)
        EXPECT_EQ(record.ignored & (1ull << (signal - 1)), 0u) << "signal " << signal << " ignored";
}

} // namespace
