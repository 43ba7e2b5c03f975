// The built program as a process: its exit code and what its debug log shows
// on the console.
#include "ProgramRun.h"
#include "TempFolder.h"
#include "XWindowClose.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>

#include <filesystem>
#include <string>

namespace {

using qltest::Contains;
using Outcome = qltest::ProgramOutcome;

Outcome RunZellary(const std::string& environment, const std::string& arguments)
{
    return qltest::RunProgram(environment, ZELLARY_EXECUTABLE, arguments);
}

TEST(ZellaryProgram, ASilentRunDownloadsTheSampleImageToAnOlderMixer)
{
    const std::filesystem::path program(ZELLARY_EXECUTABLE);
    const auto size = std::filesystem::file_size(program.parent_path() / "kq27_xmos_update_0x0100.bin");
    ASSERT_GT(size, 0u);
    const Outcome run =
        RunZellary("QL_SIMULATED_USB_MIXER=release=0099,gap=100,reboot-gap=100", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    // In the order things happened: the engine's own lines among the states
    // and the progress it reported.
    size_t last = 0;
    for (const std::string& line :
         {std::string("found the device at port 1-2, firmware version 0.9.9"),
          // The state line tells the version the mixer had when it was found,
          // although the log reads it only after the download.
          std::string("Zellary: device found, not in update mode, firmware version 0.9.9\n"),
          std::string("Zellary: waiting for the device to enter update mode"),
          std::string("LUpdateEngine: asking the driver to restart the device into update mode"),
          std::string("LUpdateEngine: the device is in update mode"),
          std::string("Zellary: device found in update mode (was waiting"),
          "LUpdateEngine: downloading " + std::to_string(size) + " bytes in " + std::to_string((size + 63) / 64) +
              " blocks",
          std::string("Zellary: progress 0.0 %"),
          std::string("progress 100.0 %"),
          std::string("LUpdateEngine: the image was downloaded; the device restarts"),
          // Gone for a moment after the download: restarting, not failing.
          std::string("Zellary: the device is restarting after the update (was updating)\n"
                      "Zellary: update completed successfully: update finished\n"),
          std::string("Zellary: device found, not in update mode (was the device is restarting after the update), "
                      "firmware version 1.0.0\n"),
          std::string("device: device found, not in update mode, firmware version 1.0.0; "),
          std::string("update wanted: no; update finished: the device restarted with the new version")}) {
        const size_t at = run.output.find(line, last);
        EXPECT_NE(at, std::string::npos) << line << " missing or too early\n" << run.output;
        if (at != std::string::npos)
            last = at;
    }
    EXPECT_FALSE(Contains(run.output, "cannot")) << run.output;
    // Without the window there is no hand-over to the MIDI updater.
    EXPECT_FALSE(Contains(run.output, "STM32")) << run.output;
}

// A mixer in update mode has no version to tell.
TEST(ZellaryProgram, AMixerInUpdateModeShowsNoEmptyVersion)
{
    const Outcome run = RunZellary("QL_SIMULATED_USB_MIXER=update,reboot-gap=100", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    for (const char* line :
         {"Zellary: device found in update mode\n", "Zellary: the device is restarting after the update (was updating)\n",
          "Zellary: update completed successfully: update finished\n"})
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
    for (const char* line : {"firmware version \n", "firmware version ;", "cannot"})
        EXPECT_FALSE(Contains(run.output, line)) << line << "\n" << run.output;
}

// A mixer that an interrupted run left in the middle of a download (or
// with an error) is brought back to idle, and the first run completes.
TEST(ZellaryProgram, AMixerLeftByAnInterruptedRunIsUpdatedAtTheFirstTry)
{
    for (const char* state : {"5", "10"}) {
        const Outcome run = RunZellary(std::string("QL_SIMULATED_USB_MIXER=update,reboot-gap=100,dfu-state=") + state,
                                       "-SILENT -DEBUG_CONSOLE");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_TRUE(Contains(run.output, "update completed successfully: update finished")) << state << run.output;
        EXPECT_FALSE(Contains(run.output, "cannot be made ready")) << state << run.output;
    }
}

// An image the download cannot take is found before the mixer is asked to
// switch: it stays in its runtime identity and the run says why.
TEST(ZellaryProgram, AnImageThatCannotBeUsedLeavesTheMixerInItsRuntimeIdentity)
{
    qltest::TempFolder folder;
    const std::string empty = folder.Write("empty.bin", {});
    const Outcome run = RunZellary("QL_SIMULATED_USB_MIXER=release=0099,gap=100",
                                   "-SILENT -DEBUG_CONSOLE -ABSOLUTE_FIRMWARE_FILE_PATH=" + empty);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "the firmware image " + empty + " cannot be used")) << run.output;
    EXPECT_TRUE(Contains(run.output, "the device cannot be updated (was device found, not in update mode): the "
                                     "firmware file cannot be read\n"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "asking the driver")) << run.output;
    EXPECT_FALSE(Contains(run.output, "the device is in update mode")) << run.output;
}

TEST(ZellaryProgram, AFailedDownloadIsReportedAsSuch)
{
    const Outcome run = RunZellary("QL_SIMULATED_USB_MIXER=update,manifest-error", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "the device refused the image")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Zellary: the device cannot be updated (was updating): the device cannot be "
                                     "opened or written\n"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "restarting")) << run.output;
    EXPECT_TRUE(Contains(run.output, "update completed without success: update failed")) << run.output;
    EXPECT_FALSE(Contains(run.output, "progress 100.0 %")) << run.output;
}

TEST(ZellaryProgram, WithoutTheSimulatorLinuxHasNoDriverToAsk)
{
    qltest::TempFolder registry;
    const Outcome run = RunZellary("env -u QL_SIMULATED_USB_MIXER QL_REGISTRY_ROOT='" + registry.Path() + "'",
                                   "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "the mixer's audio driver is not installed")) << run.output;
    EXPECT_TRUE(Contains(run.output, "the device cannot be updated (the device's driver is too old)")) << run.output;
}

TEST(ZellaryProgram, AnUnreadableSimulatorSettingLeavesNoDevice)
{
    const Outcome run = RunZellary("QL_SIMULATED_USB_MIXER=warp-speed", "-DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "cannot read the setting \"warp-speed\"")) << run.output;
}

qltest::SignalledRun RunWithSignal(const std::string& mixer, int signal, const std::string& trigger, bool twice)
{
    return qltest::RunSilentWithSignal(ZELLARY_EXECUTABLE, std::string("QL_SIMULATED_USB_MIXER=") + mixer, signal, trigger, twice);
}

// A request to end during the download: the block in progress completes, the
// download is aborted (ABORT sent, the driver's own updates switched on
// again inside the engine), the job thread is waited for and the run ends
// normally with its summary. One that comes while the mixer is being switched
// into update mode keeps the download from starting.
TEST(ZellaryProgram, ARequestToEndStopsTheDownloadAndEndsInOrder)
{
    struct Case
    {
        int signal;
        const char* mixer;
        const char* trigger;
        bool duringDownload;
    };
    const Case cases[] = {
        {SIGINT, "update,transfer-ms=2", "Zellary: progress ", true},
        {SIGTERM, "update,transfer-ms=2", "Zellary: progress ", true},
        {SIGHUP, "update,transfer-ms=2", "Zellary: progress ", true},
        // Switched into update mode by this run, it keeps the version it told.
        {SIGTERM, "release=0099,gap=100,transfer-ms=2", "Zellary: progress ", true},
        {SIGINT, "release=0099,gap=300", "started, command line", false},
        {SIGTERM, "release=0099,gap=300", "started, command line", false},
        {SIGHUP, "release=0099,gap=300", "started, command line", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mixer) + ", signal " + std::to_string(c.signal));
        const qltest::SignalledRun run = RunWithSignal(c.mixer, c.signal, c.trigger, false);
        ASSERT_EQ(1, run.signalsSent) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by the signal itself\n" << run.output;
        EXPECT_EQ(1, static_cast<signed char>(WEXITSTATUS(run.status)));
        EXPECT_TRUE(Contains(run.output, "Zellary: asked to end (signal " + std::to_string(c.signal) + ")")) << run.output;
        EXPECT_FALSE(Contains(run.output, "update finished")) << run.output;
        EXPECT_FALSE(Contains(run.output, "progress 100.0 %")) << run.output;
        for (const char* line : {"Zellary: aborting the update", "LUpdateEngine: the download was cancelled",
                                 "Zellary: update completed without success: update aborted after "})
            EXPECT_EQ(c.duringDownload, Contains(run.output, line)) << line << "\n" << run.output;
        EXPECT_EQ(!c.duringDownload, Contains(run.output, "the program is asked to end: the update is not started"))
            << run.output;
        EXPECT_EQ(c.duringDownload, Contains(run.output, "LUpdateEngine: downloading ")) << run.output;
        // The summary of a run that ended in order, with the version the
        // lines above it told.
        EXPECT_TRUE(Contains(run.output, "Zellary: device: ")) << run.output;
        if (Contains(c.mixer, "release=0099") && c.duringDownload) {
            EXPECT_TRUE(Contains(run.output, "Zellary: device: device found in update mode, firmware version 0.9.9; ") &&
                        Contains(run.output, "update wanted: yes (the file is newer than the device)"))
                << run.output;
        }
    }
}

// The user insists: a second request ends the program at once, with 128 and
// the signal, while the first waits for the block the mixer is still taking.
TEST(ZellaryProgram, ASecondRequestToEndEndsAtOnce)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const qltest::SignalledRun run = RunWithSignal("update,transfer-ms=2000", signal, "Zellary: progress ", true);
        ASSERT_EQ(2, run.signalsSent) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by the signal itself\n" << run.output;
        EXPECT_EQ(128 + signal, WEXITSTATUS(run.status)) << run.output;
        for (const char* line : {"LUpdateEngine: the download was cancelled", "Zellary: update completed", "Zellary: device:"})
            EXPECT_FALSE(Contains(run.output, line)) << line << "\n" << run.output;
    }
}

} // namespace

namespace {

// Both programs open their window on the display and end, in order and with
// 1, when it is closed; the second program's lock is its own. Zellary's mixer
// is older than its file, so Zellary stays to offer the update.
TEST(ZellaryProgram, BothProgramsShowTheirWindowAndEndWhenItIsClosed)
{
    const qltest::TempFolder runtime;
    for (const char* executable : {ZELLARY_EXECUTABLE, VORNICK_EXECUTABLE}) {
        SCOPED_TRACE(executable);
        qltest::RunningProgram program("QL_SIMULATED_USB_MIXER=release=0099 QL_SIMULATED_MIXER=normal", executable,
                                       "-DEBUG_CONSOLE", runtime.Path());
        ASSERT_TRUE(program.ReadUntil([&] { return program.HasSocket(); }, 60000)) << program.output;
        // The main control's label is the title.
        std::string title;
        EXPECT_TRUE(qltest::GetWindowTitleOf(program.GetProcessId(), title));
        EXPECT_TRUE(Contains(title, "Valtro DJ T4500 Crest")) << title;
        ASSERT_TRUE(qltest::CloseWindowOf(program.GetProcessId()));
        const Outcome ended = program.Wait();
        EXPECT_EQ(1, ended.exitCode) << ended.output;
        EXPECT_TRUE(Contains(ended.output, "MFCFrameworkApp: the main window is shown")) << ended.output;
        EXPECT_FALSE(Contains(ended.output, "Sanitizer")) << ended.output;
    }
}

} // namespace
