// The built program as a process: its exit code and what its debug log shows
// on the console.
#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
// end, and the window opens (the run then ends as a user's close would).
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
        EXPECT_EQ(!c.quiet, run.windowShown) << "a quiet end shows no window";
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

using qltest::SignalledRun;

// The program run against a switched mixer. Sends `signal` once the output
// holds `trigger` (and no "update finished"), and, when `twice`, once more
// after the program has taken the first.
SignalledRun RunWithSignal(const char* mixer, int signal, const std::string& trigger, bool twice)
{
    return qltest::RunSilentWithSignal(VORNICK_EXECUTABLE, std::string("QL_SIMULATED_MIXER=") + mixer, signal, trigger, twice);
}

// Where a request to end finds the run.
struct SignalCase {
    int signal;
    const char* trigger;
    const char* phase;
};

// A request to end while the file is being sent: the transfer is aborted after
// its slice, the job thread is waited for, and the log says so; the program
// ends normally rather than where the signal found it. A request that comes
// before the transfer (while the device is asked for its identity) ends that
// wait and keeps the transfer from starting: not one byte is sent.
TEST(VornickProgram, ARequestToEndStopsTheUpdateAndEndsInOrder)
{
    const SignalCase cases[] = {
        {SIGTERM, "Vornick: progress ", "transfer"},
        {SIGINT, "Vornick: progress ", "transfer"},
        {SIGHUP, "Vornick: progress ", "transfer"},
        {SIGTERM, "started, command line", "identity wait"},
        {SIGINT, "started, command line", "identity wait"},
        {SIGHUP, "started, command line", "identity wait"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + ", signal " + std::to_string(c.signal));
        const SignalledRun run = RunWithSignal("update", c.signal, c.trigger, false);
        ASSERT_EQ(1, run.signalsSent) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by the signal itself\n" << run.output;
        EXPECT_EQ(1, static_cast<signed char>(WEXITSTATUS(run.status)));
        EXPECT_TRUE(Contains(run.output, "Vornick: asked to end (signal " + std::to_string(c.signal) + ")")) << run.output;
        EXPECT_FALSE(Contains(run.output, "update finished")) << run.output;
        const bool duringTransfer = std::string(c.phase) == "transfer";
        for (const char* line :
             {"Vornick: aborting the update", "LUpdateEngine: update aborted after ", "update completed without success: update aborted"})
            EXPECT_EQ(duringTransfer, Contains(run.output, line)) << line << "\n" << run.output;
        if (!duringTransfer) {
            for (const char* line : {"LUpdateEngine: sending", "Vornick: progress"})
                EXPECT_FALSE(Contains(run.output, line)) << line << "\n" << run.output;
            for (const char* line : {"LUpdateEngine: the program ends: \"Valtro DJ T4500 Crest\" was not waited for",
                                     "; no update\n"})
                EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
        }
    }
}

// The user insists: a second request ends the program at once, with 128 and
// the signal, even while the first waits for a slice the mixer never takes.
TEST(VornickProgram, ASecondRequestToEndEndsAtOnce)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The first request must find the transfer stuck behind the slice the
        // mixer never takes; one that lands in the pause before it ends the
        // run in order before the second can be sent, so such a run is tried
        // again.
        SignalledRun run;
        for (int attempt = 0; attempt < 5; ++attempt) {
            run = RunWithSignal("update,no-done=3", signal, "Vornick: progress ", true);
            if (run.signalsSent == 2)
                break;
        }
        ASSERT_EQ(2, run.signalsSent) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by the signal itself\n" << run.output;
        EXPECT_EQ(128 + signal, WEXITSTATUS(run.status)) << run.output;
        // Nothing after the wait: the program did not end in order.
        for (const char* line : {"LUpdateEngine: update", "Vornick: update completed", "Vornick: device:"})
            EXPECT_FALSE(Contains(run.output, line)) << line << "\n" << run.output;
    }
}

TEST(VornickProgram, WithoutTheConsoleOptionTheLogStaysQuiet)
{
    const Outcome run = RunVornick("env -u QL_DEBUG_STDERR QL_SIMULATED_MIXER=normal", "-SILENT_IF_UPDATE_NOT_NEEDED");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_FALSE(Contains(run.output, "Vornick:")) << run.output;
}

} // namespace

namespace {

// Two processes on the display: the second start brings the running window
// forward, hands its command line over and ends with -1; the first carries
// on until it is asked to end, and ends in order.
TEST(VornickProgram, ASecondStartHandsItsCommandLineToTheRunningWindowAndEnds)
{
    const qltest::TempFolder runtime;
    qltest::RunningProgram first("QL_SIMULATED_MIXER=normal", VORNICK_EXECUTABLE, "-DEBUG_CONSOLE", runtime.Path());
    ASSERT_TRUE(first.ReadUntil([&] { return first.HasSocket(); }, 60000)) << first.output;
    EXPECT_TRUE(Contains(first.output, "MFCFrameworkApp: the main window is shown")) << first.output;

    qltest::RunningProgram second("QL_SIMULATED_MIXER=normal", VORNICK_EXECUTABLE,
                                  "-DEBUG_CONSOLE -FIRMWARE_IMAGE_NAME=\"other fw.syx\"", runtime.Path());
    const Outcome handed = second.Wait();
    EXPECT_EQ(-1, handed.exitCode) << handed.output;
    EXPECT_FALSE(Contains(handed.output, "looking for the device")) << "the second start goes no further";

    EXPECT_TRUE(first.ReadUntilOutput(
        "a second start handed over its command line \"-DEBUG_CONSOLE -FIRMWARE_IMAGE_NAME=\"other fw.syx\"\"", 10000))
        << first.output;
    first.Signal(SIGTERM);
    const Outcome ended = first.Wait();
    EXPECT_EQ(1, ended.exitCode) << ended.output;
    EXPECT_TRUE(Contains(ended.output, "Vornick: asked to end (signal 15)")) << ended.output;
    EXPECT_FALSE(Contains(ended.output, "ERROR: AddressSanitizer")) << ended.output;
    EXPECT_FALSE(Contains(ended.output, "LeakSanitizer")) << ended.output;

    // Once it has gone, a start is the first again.
    const Outcome alone = qltest::RunProgram("QL_SIMULATED_MIXER=normal,version=1.1.5.4", VORNICK_EXECUTABLE,
                                             "-SILENT_IF_UPDATE_NOT_NEEDED -DEBUG_CONSOLE");
    EXPECT_EQ(1, alone.exitCode) << alone.output;
}

} // namespace

namespace {

// The program's folder is read however long its path is: a program deep in
// folders (a path far beyond 260 characters) finds the file beside it.
TEST(VornickProgram, AProgramDeepInFoldersFindsTheFileBesideIt)
{
    const qltest::TempFolder root;
    std::filesystem::path deep(root.Path());
    for (int level = 0; level < 8; ++level)
        deep /= std::string(40, static_cast<char>('a' + level));
    std::filesystem::create_directories(deep);
    const std::filesystem::path built = std::filesystem::path(VORNICK_EXECUTABLE).parent_path();
    for (const char* file : {"Vornick", "KQ27DSP_FULL.syx", "libIniFileManager.so"})
        std::filesystem::copy_file(built / file, deep / file);
    ASSERT_GT(deep.string().size(), 300u);
    const Outcome run = qltest::RunProgram("QL_SIMULATED_MIXER=normal,version=1.1.5.4", (deep / "Vornick").string(),
                                           "-SILENT_IF_UPDATE_NOT_NEEDED -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, "firmware file found: \"" + (deep / "KQ27DSP_FULL.syx").string() + "\", version 1.1"))
        << run.output;
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Where the program keeps its settings under the configuration folder and
// the all-users folder given.
const fs::path kSettingsFolder = fs::path("Valtro DJ") / "Valtro DJ T4500 Crest Firmware Updater";

std::string SettingsEnvironment(const qltest::TempFolder& settings)
{
    return "XDG_CONFIG_HOME='" + settings.Path() + "/config' QL_COMMON_APPDATA='" + settings.Path() +
           "/common' QL_SIMULATED_MIXER=normal";
}

// The user's settings go to the user's folder, never to the all-users one
// (which other users may read and only an administrator may write).
TEST(VornickProgram, TheUserSettingsLiveInTheUsersOwnFolder)
{
    const qltest::TempFolder runtime, settings;
    qltest::RunningProgram program(SettingsEnvironment(settings), VORNICK_EXECUTABLE, "-DEBUG_CONSOLE",
                                   runtime.Path());
    ASSERT_TRUE(program.ReadUntil([&] { return program.HasSocket(); }, 60000)) << program.output;
    program.Signal(SIGTERM);
    EXPECT_EQ(1, program.Wait().exitCode) << program.output;

    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(settings.Path()))
        if (entry.path().extension() == ".ini")
            found.push_back(fs::relative(entry.path(), settings.Path()).string());
    const std::string user = (fs::path("config") / kSettingsFolder / "UserSettings.ini").string();
    EXPECT_EQ(found, std::vector<std::string>{user});
    std::ifstream file(fs::path(settings.Path()) / user);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(text, "CurrentSkinIndex=0")) << text;
}

// Whether the process runs the program and has the file open (before its
// exec, the test's own forked copy holds the test's files).
bool HasOpen(pid_t process, const fs::path& file)
{
    const std::string proc = "/proc/" + std::to_string(process);
    std::error_code error;
    if (fs::read_symlink(proc + "/exe", error) != fs::canonical(VORNICK_EXECUTABLE))
        return false;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
        std::error_code gone;
        if (fs::read_symlink(entry.path(), gone) == file)
            return true;
    }
    return false;
}

// Anyone who may read the user's settings may lock them (`flock -s`): the
// start goes on without saving, and an end request during the wait for the
// lock ends it there.
TEST(VornickProgram, ASettingsFileLockedByAnotherNeitherStopsTheStartNorHoldsAnEnd)
{
    const qltest::TempFolder runtime, settings;
    const fs::path folder = fs::path(settings.Path()) / "config" / kSettingsFolder;
    fs::create_directories(folder);
    const fs::path file = folder / "UserSettings.ini";
    std::ofstream(file) << "CurrentSkinIndex=0\n";
    const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    const std::string waitedOut = "Settings: \"CurrentSkinIndex\" not saved: another process keeps the settings file locked";
    const std::string ended = "Settings: \"CurrentSkinIndex\" not saved: the program ends while another process keeps";
    {
        qltest::RunningProgram program(SettingsEnvironment(settings), VORNICK_EXECUTABLE, "-DEBUG_CONSOLE",
                                       runtime.Path());
        ASSERT_TRUE(program.ReadUntil([&] { return program.HasSocket(); }, 60000)) << program.output;
        EXPECT_TRUE(Contains(program.output, waitedOut)) << program.output;
        EXPECT_TRUE(Contains(program.output, "MFCFrameworkApp: the main window is shown")) << program.output;
        program.Signal(SIGTERM);
        EXPECT_EQ(1, program.Wait().exitCode) << program.output;
    }

    qltest::RunningProgram program(SettingsEnvironment(settings), VORNICK_EXECUTABLE, "-DEBUG_CONSOLE",
                                   runtime.Path());
    // The file is open while it is read and while its lock is waited for.
    ASSERT_TRUE(program.ReadUntil([&] { return HasOpen(program.GetProcessId(), file); }, 60000)) << program.output;
    program.Signal(SIGTERM);
    const Outcome run = program.Wait();
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, ended)) << run.output;
    EXPECT_FALSE(Contains(run.output, waitedOut)) << run.output;
    EXPECT_TRUE(Contains(run.output, "Vornick: asked to end (signal 15)")) << run.output;
    ::close(reader);
}

} // namespace
