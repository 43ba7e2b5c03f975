// The built program as a process: its exit code and what its debug log shows
// on the console.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

using qltest::Contains;
using Outcome = qltest::ProgramOutcome;

Outcome RunVornick(const std::string& environment, const std::string& arguments)
{
    return qltest::RunProgram(environment, VORNICK_EXECUTABLE, arguments);
}

TEST(VornickProgram, ASilentRunUpdatesASwitchedMixerWithTheFileBesideIt)
{
    const std::filesystem::path program(VORNICK_EXECUTABLE);
    const auto size = std::filesystem::file_size(program.parent_path() / "KQ27DSP_FULL.syx");
    ASSERT_GT(size, 0u);
    const Outcome run = RunVornick("QL_SIMULATED_MIXER=update", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    const std::string sent = "update finished, " + std::to_string(size) + " bytes sent";
    for (const std::string& line :
         {std::string("device found in update mode"),
          "firmware file found: \"" + (program.parent_path() / "KQ27DSP_FULL.syx").string() + "\", version 1.1",
          std::string("progress 100.0 %"), std::string("update completed successfully: update finished"), sent})
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
}

// The option is what ends the run: without it the same mixer gets no quiet
// end.
TEST(VornickProgram, AnUpToDateMixerEndsQuietlyOnlyWithItsOption)
{
    struct Case {
        const char* options;
        bool quiet;
    };
    for (const Case c : {Case{"-SILENT_IF_UPDATE_NOT_NEEDED -DEBUG_CONSOLE", true}, Case{"-DEBUG_CONSOLE", false}}) {
        const Outcome run = RunVornick("QL_SIMULATED_MIXER=normal,version=1.1.5.4", c.options);
        EXPECT_EQ(1, run.exitCode);
        EXPECT_TRUE(Contains(run.output, "device found, not in update mode, firmware version 1.1")) << run.output;
        EXPECT_TRUE(Contains(run.output, "update wanted: no; no update")) << run.output;
        EXPECT_EQ(c.quiet, Contains(run.output, "Vornick: ending quietly, as the command line asks")) << run.output;
        EXPECT_FALSE(Contains(run.output, "progress")) << run.output;
    }
}

// Without the simulator the system's MIDI devices are searched, and there is
// no mixer among them; with a mixer the same words never appear.
TEST(VornickProgram, WithoutAMixerItSaysSo)
{
    struct Case {
        const char* environment;
        bool found;
    };
    for (const Case c : {Case{"env -u QL_SIMULATED_MIXER", false}, Case{"QL_SIMULATED_MIXER=normal", true}}) {
        const Outcome run = RunVornick(c.environment, "-SILENT -DEBUG_CONSOLE");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_TRUE(Contains(run.output, "Vornick: looking for the device")) << run.output;
        EXPECT_EQ(!c.found, Contains(run.output, "Vornick: device: no device found;")) << run.output;
        EXPECT_EQ(c.found, Contains(run.output, "Vornick: device found, not in update mode")) << run.output;
        EXPECT_FALSE(Contains(run.output, "no device found (was")) << run.output;
    }
}

// A termination request while the file is being sent: the transfer is
// aborted after its slice, the job thread is waited for, and the log says so;
// the program ends normally rather than where the signal found it.
TEST(VornickProgram, ATerminationRequestAbortsTheTransferAndEndsInOrder)
{
    int out[2];
    ASSERT_EQ(0, ::pipe(out));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("QL_SIMULATED_MIXER", "update", 1);
        ::execl(VORNICK_EXECUTABLE, "Vornick", "-SILENT", "-DEBUG_CONSOLE", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    bool signalled = false;
    std::array<char, 4096> buffer;
    ssize_t read = 0;
    while ((read = ::read(out[0], buffer.data(), buffer.size())) > 0) {
        output.append(buffer.data(), static_cast<size_t>(read));
        // Once the transfer is under way, and not at its end.
        if (!signalled && Contains(output, "Vornick: progress ") && !Contains(output, "update finished")) {
            ::kill(child, SIGTERM);
            signalled = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(signalled) << output;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself\n" << output;
    EXPECT_EQ(1, static_cast<signed char>(WEXITSTATUS(status)));
    for (const char* line : {"Vornick: asked to end (signal 15)", "Vornick: aborting the update",
                             "LUpdateEngine: update aborted after ", "update completed without success: update aborted"})
        EXPECT_TRUE(Contains(output, line)) << line << "\n" << output;
    EXPECT_FALSE(Contains(output, "update finished")) << output;
}

TEST(VornickProgram, WithoutTheConsoleOptionTheLogStaysQuiet)
{
    const Outcome run = RunVornick("env -u QL_DEBUG_STDERR QL_SIMULATED_MIXER=normal", "-SILENT_IF_UPDATE_NOT_NEEDED");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_FALSE(Contains(run.output, "Vornick:")) << run.output;
}

} // namespace
