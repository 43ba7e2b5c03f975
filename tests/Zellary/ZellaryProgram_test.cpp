// The built program as a process: its exit code and what its debug log shows
// on the console.
#include "ProgramRun.h"
#include "TempFolder.h"
#include "XWindowClose.h"

#include <gtest/gtest.h>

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
    for (const std::string& line :
         {std::string("found the device at port 1-2, firmware version 0.9.9"),
          // The state line tells the version the mixer had when it was found,
          // although the log reads it only after the download.
          std::string("Zellary: device found, not in update mode, firmware version 0.9.9\n"),
          std::string("the device is in update mode"),
          "downloading " + std::to_string(size) + " bytes in " + std::to_string((size + 63) / 64) + " blocks",
          std::string("progress 100.0 %"), std::string("update completed successfully: update finished"),
          std::string("device: device found, not in update mode, firmware version 1.0.0; "),
          std::string("update wanted: no; update finished: the device restarted with the new version")})
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
}

TEST(ZellaryProgram, AFailedDownloadIsReportedAsSuch)
{
    const Outcome run = RunZellary("QL_SIMULATED_USB_MIXER=update,manifest-error", "-SILENT -DEBUG_CONSOLE");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(Contains(run.output, "the device refused the image")) << run.output;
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

} // namespace

namespace {

// Both programs open their window on the display and end, in order and with
// 1, when it is closed; the second program's lock is its own.
TEST(ZellaryProgram, BothProgramsShowTheirWindowAndEndWhenItIsClosed)
{
    const qltest::TempFolder runtime;
    for (const char* executable : {ZELLARY_EXECUTABLE, VORNICK_EXECUTABLE}) {
        SCOPED_TRACE(executable);
        qltest::RunningProgram program("QL_SIMULATED_USB_MIXER=release=0100 QL_SIMULATED_MIXER=normal", executable,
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
