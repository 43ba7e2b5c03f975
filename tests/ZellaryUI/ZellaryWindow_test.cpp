// Zellary itself on the X display against the simulated USB mixer, used as a
// user does: xdotool clicks, xwd screenshots. It runs from a folder of its
// own (the program, its ini-file library and sample image) whose "STM32"
// program is a stand-in that writes down its arguments, environment and open
// descriptors. An up-to-date mixer is handed over at once; an older one after
// its update, once it is back; a mixer that never comes back leaves the
// failure on the screen. The states are kept as PNG files in the build's
// screenshots folder.
#include "ProgramRun.h"
#include "WindowDriver.h"
#include "XWindowClose.h"

#include <ql/MFCFrameworkApp.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qltest::XwdImage;
namespace fs = std::filesystem;

// Where the skin puts things (client coordinates).
constexpr int kUpdateX = 408, kButtonY = 444;  // inside "UPDATE FIRMWARE"
constexpr int kRestartX = 36;                  // inside "RESTART"
constexpr int kTrackY = 218, kTrackX = 40;     // the progress bar's track, at its left end
constexpr uint32_t kPage = 0xF4F6F8;           // the window's background

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}
bool IsPrimaryFace(uint32_t rgb)
{
    return Near(rgb, 0x2563EB, 12) || Near(rgb, 0x1D4ED8, 12) || Near(rgb, 0x1E3A8A, 12);
}
bool IsSecondaryFace(uint32_t rgb)
{
    return Near(rgb, 0xFFFFFF, 3) || Near(rgb, 0xF0F4F8, 3) || Near(rgb, 0xDDE3EA, 3);
}

std::string LogLine(const char* label, const std::string& text)
{
    return std::string("LMainControl: ") + label + " reads \"" + text + "\"";
}

class ZellaryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        fs::create_directories(SCREENSHOT_DIR);
        const fs::path built = fs::path(ZELLARY_EXECUTABLE).parent_path();
        for (const char* file : {"Zellary", "libIniFileManager.so", "kq27_xmos_update_0x0100.bin"})
            fs::copy_file(built / file, fs::path(folder.Path()) / file);
        fs::create_directories(folder / "STM32");
        fs::copy_file(PROCESS_PROBE, folder / "STM32/Valtro DJ Vornick2");
    }

    // Zellary against the mixer; with `window`, once its window shows.
    void Start(const std::string& mixer, bool window)
    {
        program = std::make_unique<qltest::RunningProgram>(
            "QL_SIMULATED_USB_MIXER='" + mixer + "' PROCESS_PROBE_OUTPUT='" + Record() + "'", folder / "Zellary",
            "-DEBUG_CONSOLE", runtime.Path());
        if (!window)
            return;
        ASSERT_TRUE(program->ReadUntilOutput("the main window is shown", 60000)) << program->output;
        windowId = qltest::WaitForProcessWindow(program->GetProcessId(), 10s);
        ASSERT_NE(windowId, 0u) << program->output;
        Pause(500ms);
    }
    std::string Record() const { return folder / "stm32-record.txt"; }
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
    {
        return program->ReadUntilOutput(text, static_cast<int>(limit.count()));
    }
    void Pause(std::chrono::milliseconds time)
    {
        program->ReadUntil([] { return false; }, static_cast<int>(time.count()));
    }
    // Screenshots until the condition holds for one (at most 5 s); the last.
    template <class Condition>
    XwdImage ShotWhen(const std::string& name, Condition condition)
    {
        XwdImage image;
        for (int i = 0; i < 50; ++i) {
            std::string error;
            image = qltest::CaptureWindow(windowId, &error);
            if (image.width > 0 && condition(image))
                break;
            Pause(100ms);
        }
        EXPECT_TRUE(image.width > 0 && condition(image)) << name;
        EXPECT_TRUE(qltest::WritePng(image, std::string(SCREENSHOT_DIR) + "/" + name + ".png")) << name;
        return image;
    }

    // The program ends by itself after the hand-over; the stand-in wrote down
    // that it got only its own path, Zellary's environment and no
    // descriptor beyond the standard three.
    void ExpectHandedOver()
    {
        const qltest::ProgramOutcome outcome = program->Wait();
        EXPECT_EQ(outcome.exitCode, QL::LMFCFrameworkAppBase::kExitNormal) << outcome.output;
        EXPECT_NE(outcome.output.find("LMainControl: started " + (folder / "STM32/Valtro DJ Vornick2")),
                  std::string::npos)
            << outcome.output;
        // The stand-in runs on its own; it is done within moments.
        std::string record;
        for (int i = 0; i < 100 && record.find("end\n") == std::string::npos; ++i) {
            usleep(50000);
            record = fs::exists(Record()) ? folder.ReadFile("stm32-record.txt") : std::string();
        }
        ASSERT_NE(record.find("end\n"), std::string::npos) << "the MIDI updater was not started";
        std::istringstream lines(record);
        std::vector<std::string> arguments;
        bool sawMixer = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("arg ", 0) == 0)
                arguments.push_back(line.substr(4));
            if (line.rfind("env QL_SIMULATED_USB_MIXER=", 0) == 0)
                sawMixer = true;
            if (line.rfind("fd ", 0) == 0) {
                EXPECT_LE(std::atoi(line.c_str() + 3), 2) << "inherited " << line;
            }
        }
        EXPECT_EQ(arguments, std::vector<std::string>{folder / "STM32/Valtro DJ Vornick2"});
        EXPECT_TRUE(sawMixer) << "Zellary's environment";
    }

    qltest::TempFolder folder;
    qltest::TempFolder runtime;
    std::unique_ptr<qltest::RunningProgram> program;
    uint64_t windowId = 0;
};

TEST_F(ZellaryWindow, AnUpToDateMixerIsHandedOverAtOnce)
{
    Start("release=0100", false);
    ExpectHandedOver();
}

TEST_F(ZellaryWindow, AnOlderMixerIsUpdatedComesBackAndIsHandedOver)
{
    // Slow transfers and a long restart: time to see both on the screen.
    Start("release=0099,transfer-ms=4,reboot-gap=4000", true);
    EXPECT_TRUE(WaitForOutput(
        LogLine("labelUpdateProcessInformation", "Click the \"UPDATE FIRMWARE\" button to start the update process."),
        5s))
        << program->output;
    ShotWhen("zellary-ready", [](const XwdImage& image) { return IsPrimaryFace(image.At(kUpdateX, kButtonY)); });
    EXPECT_FALSE(fs::exists(Record())) << "nothing is handed over before the update";

    qltest::ClickWindow(windowId, kUpdateX, kButtonY);
    ASSERT_TRUE(WaitForOutput(
        LogLine("labelUpdateProcessInformation", "Firmware update in progress. Do not disconnect the T4500 Crest."),
        30s))
        << program->output;
    // The bar on the screen, its track at least.
    ShotWhen("zellary-running", [](const XwdImage& image) { return !Near(image.At(kTrackX, kTrackY), kPage, 3); });
    // The mixer restarts with the new firmware; the window says so meanwhile,
    // without the bar.
    ASSERT_TRUE(WaitForOutput(LogLine("labelUpdateProcessInformation", "Your T4500 Crest is resetting."), 60s))
        << program->output;
    ShotWhen("zellary-resetting", [](const XwdImage& image) { return Near(image.At(kTrackX, kTrackY), kPage, 3); });
    ExpectHandedOver();
}

TEST_F(ZellaryWindow, AMixerThatNeverComesBackLeavesTheFailureShown)
{
    Start("release=0099,comes-back=never", true);
    qltest::ClickWindow(windowId, kUpdateX, kButtonY);
    ASSERT_TRUE(WaitForOutput(LogLine("labelUpdateProcessInformation",
                                      "Your T4500 Crest is not responding after an update. The success of the update "
                                      "is unknown. Unplug and replug in the device and click \"RESTART\""),
                              60s))
        << program->output;
    // The failure's frame with "RESTART" reaches the screen.
    ShotWhen("zellary-never-back",
             [](const XwdImage& image) { return IsSecondaryFace(image.At(kRestartX, kButtonY)); });
    EXPECT_FALSE(fs::exists(Record())) << "nothing is handed over";
    // The window has waited for the mixer already: closing it ends the
    // program at once, its summary (the last line) well before the ten
    // seconds a second wait would take.
    ASSERT_TRUE(qltest::CloseWindowOf(program->GetProcessId()));
    EXPECT_TRUE(WaitForOutput("Zellary: device: ", 5s)) << program->output;
    const qltest::ProgramOutcome outcome = program->Wait();
    EXPECT_EQ(outcome.exitCode, QL::LMFCFrameworkAppBase::kExitNormal) << outcome.output;
}

} // namespace
