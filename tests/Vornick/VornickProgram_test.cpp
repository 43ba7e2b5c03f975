// The built program as a process: its exit code and what its debug log shows
// on the console.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
    int exitCode = -1000;
    std::string output;
};

// Runs the program with its console log (stdout and stderr together).
Outcome RunVornick(const std::string& environment, const std::string& arguments)
{
    const std::string command = environment + " '" VORNICK_EXECUTABLE "' " + arguments + " 2>&1";
    Outcome outcome;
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

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(VornickProgram, ASilentRunUpdatesASwitchedMixerWithTheFileBesideIt)
{
    const std::filesystem::path program(VORNICK_EXECUTABLE);
    const auto size = std::filesystem::file_size(program.parent_path() / "KQ27DSP_FULL.syx");
    ASSERT_GT(size, 0u);
    const Outcome run = RunVornick("QL_SIMULATED_MIXER=update", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    const std::string sent = "update finished, " + std::to_string(size) + " bytes sent";
    for (const std::string& line : {std::string("device found in update mode"),
                                    (program.parent_path() / "KQ27DSP_FULL.syx").string() + ", version 1.1",
                                    std::string("progress 100.0 %"),
                                    std::string("update completed successfully: update finished"), sent})
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
}

TEST(VornickProgram, AnUpToDateMixerEndsAtOnceWithoutAnUpdate)
{
    const Outcome run =
        RunVornick("QL_SIMULATED_MIXER=normal,version=1.1.5.4", "-SILENT_IF_UPDATE_NOT_NEEDED -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "device found, not in update mode")) << run.output;
    EXPECT_TRUE(Contains(run.output, "firmware version 1.1")) << run.output;
    EXPECT_FALSE(Contains(run.output, "progress")) << run.output;
}

TEST(VornickProgram, WithoutAMixerItSaysSo)
{
    // No simulator: the system's MIDI devices, of which there is no mixer.
    const Outcome run = RunVornick("env -u QL_SIMULATED_MIXER", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "no device found")) << run.output;
}

TEST(VornickProgram, WithoutTheConsoleOptionTheLogStaysQuiet)
{
    const Outcome run = RunVornick("env -u QL_DEBUG_STDERR QL_SIMULATED_MIXER=normal", "-SILENT_IF_UPDATE_NOT_NEEDED");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_FALSE(Contains(run.output, "Vornick:")) << run.output;
}

} // namespace
