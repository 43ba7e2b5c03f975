// Vornick itself on the X display, against the simulated mixer, used as a
// user does: xdotool clicks, xwd screenshots. Every characteristic state is
// written as a PNG (no device, ready, update running, success, failure, a
// mixer back with its old version) into the build's screenshots folder, and
// checked by chosen pixels and by the texts the window's log says it shows.
#include "ProgramRun.h"
#include "WindowDriver.h"

#include <ql/MFCFrameworkApp.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qltest::XwdImage;

// Vornick on the display, with the window it opened.
struct VornickRun
{
    VornickRun(const std::string& environment, const std::string& arguments)
        : program(environment, VORNICK_EXECUTABLE, arguments, runtime.Path())
    {
    }
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
    {
        return program.ReadUntilOutput(text, static_cast<int>(limit.count()));
    }
    void Click(int x, int y) const { qltest::ClickWindow(window, x, y); }
    // Reads what the program writes meanwhile (its pipe never fills up).
    void Pause(std::chrono::milliseconds time)
    {
        program.ReadUntil([] { return false; }, static_cast<int>(time.count()));
    }
    XwdImage Capture() const
    {
        std::string error;
        return qltest::CaptureWindow(window, &error);
    }
    const std::string& Output() const { return program.output; }

    qltest::TempFolder runtime;
    qltest::RunningProgram program;
    uint64_t window = 0;
};

// Where the skin puts things (client coordinates).
constexpr int kPrimaryX = 330, kButtonY = 444;  // inside "UPDATE FIRMWARE" / "SCAN FOR DEVICE" / "NEXT"
constexpr int kExitX = 524;                     // inside "EXIT"
constexpr int kRestartX = 36;                   // inside "RESTART"
constexpr int kTrackY = 218, kTrackLeft = 28, kTrackRight = 612;
constexpr int kProcessTop = 164, kProcessBottom = 200;  // the first lines of the process text

bool Near(uint32_t a, uint32_t b, int tolerance = 12)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A primary button's face in any of its enabled states.
bool IsPrimaryFace(uint32_t rgb)
{
    return Near(rgb, 0x2563EB) || Near(rgb, 0x1D4ED8) || Near(rgb, 0x1E3A8A);
}
bool IsSecondaryFace(uint32_t rgb)
{
    return Near(rgb, 0xFFFFFF, 3) || Near(rgb, 0xF0F4F8, 3) || Near(rgb, 0xDDE3EA, 3);
}
constexpr uint32_t kFooter = 0xE9EDF1;

// The width of the progress fill along the track.
int FillWidth(const XwdImage& image)
{
    int filled = 0;
    for (int x = kTrackLeft; x < kTrackRight; ++x)
        if (IsPrimaryFace(image.At(x, kTrackY)))
            ++filled;
    return filled;
}

// Dark pixels in the process text's first lines: text is drawn there.
int TextPixels(const XwdImage& image)
{
    int dark = 0;
    for (int y = kProcessTop; y < kProcessBottom; ++y)
        for (int x = 28; x < 612; ++x)
            if ((image.At(x, y) & 0xFF) < 0x80)
                ++dark;
    return dark;
}

std::string LogLine(const char* label, const std::string& text)
{
    return std::string("LMainControl: ") + label + " reads \"" + text + "\"";
}

class VornickWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        std::filesystem::create_directories(SCREENSHOT_DIR);
        // A firmware stream long enough to watch: the sample three times.
        const std::string sample = std::string(VORNICK_EXECUTABLE).substr(0, std::string(VORNICK_EXECUTABLE).rfind('/')) +
                                   "/KQ27DSP_FULL.syx";
        std::ifstream in(sample, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string stream = bytes.str() + bytes.str() + bytes.str();
        ASSERT_FALSE(bytes.str().empty());
        firmware = folder / "Long.syx";
        folder.WriteFile("Long.syx", stream);
        streamSize = stream.size();
    }

    std::unique_ptr<VornickRun> Start(const std::string& mixer)
    {
        auto program = std::make_unique<VornickRun>("QL_SIMULATED_MIXER='" + mixer + "'",
                                             "-DEBUG_CONSOLE -ABSOLUTE_FIRMWARE_FILE_PATH=" + firmware);
        EXPECT_TRUE(program->WaitForOutput("the main window is shown", 60s)) << program->Output();
        program->window = qltest::WaitForProcessWindow(program->program.GetProcessId(), 10s);
        EXPECT_NE(program->window, 0u) << program->Output();
        // The first frame is drawn once the loop runs.
        program->Pause(500ms);
        return program;
    }

    // The screen once it shows the state (at most 5 s): on a loaded machine
    // the frame that follows a log line can take a while to reach the X server.
    template <class Condition>
    static XwdImage ShotWhen(VornickRun& program, const std::string& name, Condition shows)
    {
        XwdImage image;
        for (int i = 0; i < 50; ++i) {
            image = program.Capture();
            if (image.width > 0 && shows(image))
                break;
            program.Pause(100ms);
        }
        EXPECT_GT(image.width, 0) << name;
        EXPECT_TRUE(qltest::WritePng(image, std::string(SCREENSHOT_DIR) + "/" + name + ".png")) << name;
        return image;
    }

    // "EXIT" ends the program as the framework's every ordinary end does.
    static void ExitByButton(VornickRun& program)
    {
        program.Click(kExitX + 40, kButtonY);
        const qltest::ProgramOutcome outcome = program.program.Wait();
        EXPECT_EQ(outcome.exitCode, QL::LMFCFrameworkAppBase::kExitNormal) << outcome.output;
    }

    qltest::TempFolder folder;
    std::string firmware;
    size_t streamSize = 0;
};

TEST_F(VornickWindow, UpdateFromTheWindowThenExit)
{
    const auto program = Start("update,reboot-after=" + std::to_string(streamSize) + ",reboot-version=1.1.5.4");
    const XwdImage ready = ShotWhen(*program, "vornick-ready",
                                    [](const XwdImage& image) { return IsPrimaryFace(image.At(kPrimaryX, kButtonY)); });
    EXPECT_TRUE(program->WaitForOutput(
        LogLine("labelUpdateProcessInformation", "Click the \"UPDATE FIRMWARE\" button to start the update process."),
        1s));
    EXPECT_TRUE(IsPrimaryFace(ready.At(kPrimaryX, kButtonY))) << std::hex << ready.At(kPrimaryX, kButtonY);
    EXPECT_TRUE(IsSecondaryFace(ready.At(kExitX, kButtonY))) << std::hex << ready.At(kExitX, kButtonY);
    EXPECT_TRUE(Near(ready.At(kRestartX, kButtonY), kFooter, 3)) << "no RESTART while ready";
    EXPECT_EQ(FillWidth(ready), 0);

    program->Click(408, kButtonY);
    // Two moments of the transfer: the fill has grown between them.
    int first = 0;
    XwdImage running;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (first == 0 && std::chrono::steady_clock::now() < end) {
        program->Pause(50ms);
        running = program->Capture();
        first = FillWidth(running);
    }
    ASSERT_GT(first, 0) << program->Output();
    qltest::WritePng(running, std::string(SCREENSHOT_DIR) + "/vornick-running-1.png");
    EXPECT_TRUE(Near(running.At(kExitX, kButtonY), kFooter, 3)) << "no EXIT while the mixer takes its firmware";
    int second = first;
    while (second <= first + 20 && std::chrono::steady_clock::now() < end) {
        program->Pause(200ms);
        running = program->Capture();
        second = FillWidth(running);
    }
    qltest::WritePng(running, std::string(SCREENSHOT_DIR) + "/vornick-running-2.png");
    EXPECT_GT(second, first + 20) << "the bar did not move";
    EXPECT_LT(second, kTrackRight - kTrackLeft) << "caught only at its end";

    EXPECT_TRUE(program->WaitForOutput(
        LogLine("labelUpdateProcessInformation",
                "Your T4500 has been successfully updated. You may now close this application."),
        60s))
        << program->Output();
    const XwdImage success = ShotWhen(*program, "vornick-success", [](const XwdImage& image) {
        return FillWidth(image) == 0 && IsSecondaryFace(image.At(kExitX, kButtonY));
    });
    EXPECT_GT(TextPixels(success), 100);
    EXPECT_EQ(FillWidth(success), 0) << "the bar is gone";
    EXPECT_TRUE(IsSecondaryFace(success.At(kExitX, kButtonY)));
    EXPECT_TRUE(Near(success.At(kRestartX, kButtonY), kFooter, 3)) << "no RESTART after a success";
    ExitByButton(*program);
}

// The buttons' looks on the screen as the pointer and the focus give them:
// kept side by side in one screenshot.
TEST_F(VornickWindow, ButtonsShowTheirStates)
{
    const auto program = Start("update");
    const std::string id = std::to_string(program->window);
    // Rows of the sheet: the ready window's focused "UPDATE FIRMWARE" and
    // plain "EXIT", then "EXIT" hovered, then "EXIT" held down.
    struct Crop
    {
        const char* state;
        int x, y, w;
        uint32_t face;  // at (x + 12, middle)
    };
    std::vector<std::pair<Crop, XwdImage>> shots;
    // The pointer away from the window first.
    qltest::Xdotool("mousemove 1 1");
    program->Pause(400ms);
    const XwdImage ready = program->Capture();
    shots.push_back({{"focused", 314, 424, 188, 0x2563EB}, ready});
    shots.push_back({{"normal", 510, 424, 108, 0xFFFFFF}, ready});
    qltest::Xdotool("mousemove --window " + id + " 560 444");
    program->Pause(400ms);
    shots.push_back({{"hover", 510, 424, 108, 0xF0F4F8}, program->Capture()});
    // Held down and moved a little: a press the button shows as pressed.
    qltest::Xdotool("mousedown 1 mousemove --window " + id + " 570 446");
    program->Pause(400ms);
    shots.push_back({{"pressed", 510, 424, 108, 0xDDE3EA}, program->Capture()});
    // Let go away from the window: no click.
    qltest::Xdotool("mousemove 1 1 mouseup 1");
    program->Pause(300ms);

    XwdImage sheet;
    sheet.width = 200;
    sheet.height = static_cast<int>(shots.size()) * 44;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height, 0xE9EDF1);
    for (size_t row = 0; row < shots.size(); ++row) {
        const Crop& crop = shots[row].first;
        const XwdImage& image = shots[row].second;
        EXPECT_TRUE(Near(image.At(crop.x + 12, crop.y + 20), crop.face, 4))
            << crop.state << " " << std::hex << image.At(crop.x + 12, crop.y + 20);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < crop.w; ++x)
                sheet.rgb[static_cast<size_t>(row * 44 + 2 + y) * sheet.width + 4 + x] = image.At(crop.x + x, crop.y + y);
    }
    // The focused button wears its ring.
    EXPECT_TRUE(Near(ready.At(316, 444), 0x7FB0FF, 40)) << std::hex << ready.At(316, 444);
    EXPECT_TRUE(qltest::WritePng(sheet, std::string(SCREENSHOT_DIR) + "/button-states.png"));
    ExitByButton(*program);
}

TEST_F(VornickWindow, NoDeviceOffersTheScan)
{
    // A mixer description the simulator cannot read leaves it without a mixer.
    const auto program = Start("unplugged");
    EXPECT_TRUE(program->WaitForOutput(LogLine("labelDeviceInformation", "T4500 device not found.\nPlug in the T4500 "
                                                                         "and click the \"SCAN FOR DEVICE\" button."),
                                       10s))
        << program->Output();
    const XwdImage image = ShotWhen(*program, "vornick-no-device",
                                    [](const XwdImage& image) { return IsPrimaryFace(image.At(kPrimaryX, kButtonY)); });
    EXPECT_TRUE(IsPrimaryFace(image.At(kPrimaryX, kButtonY))) << "SCAN FOR DEVICE";
    ExitByButton(*program);
}

TEST_F(VornickWindow, ALostMixerShowsTheFailureWithRestart)
{
    const auto program = Start("update,vanish-after=3000");
    program->Click(408, kButtonY);
    EXPECT_TRUE(program->WaitForOutput("LMainControl: labelDeviceCannotUpdateError reads \"The update has failed", 60s))
        << program->Output();
    const XwdImage image = ShotWhen(*program, "vornick-failure", [](const XwdImage& image) {
        return IsSecondaryFace(image.At(kRestartX, kButtonY)) && IsSecondaryFace(image.At(kExitX, kButtonY));
    });
    EXPECT_TRUE(IsSecondaryFace(image.At(kRestartX, kButtonY))) << "RESTART";
    EXPECT_TRUE(IsSecondaryFace(image.At(kExitX, kButtonY))) << "EXIT";
    EXPECT_EQ(FillWidth(image), 0);
    ExitByButton(*program);
}

// The mixer restarts with its old version: the window says the update does
// not seem to have worked and offers "RESTART", which starts afresh.
TEST_F(VornickWindow, AMixerBackWithItsOldVersionOffersRestart)
{
    const auto program = Start("update,reboot-after=" + std::to_string(streamSize) + ",reboot-version=1.0.0.0");
    program->Click(408, kButtonY);
    EXPECT_TRUE(program->WaitForOutput(
        LogLine("labelUpdateProcessInformation",
                "The update does not appear to have been successful. Press the \"RESTART\" button to try again."),
        60s))
        << program->Output();
    const XwdImage image = ShotWhen(*program, "vornick-old-version",
                                    [](const XwdImage& image) { return IsSecondaryFace(image.At(kRestartX, kButtonY)); });
    EXPECT_TRUE(IsSecondaryFace(image.At(kRestartX, kButtonY))) << std::hex << image.At(kRestartX, kButtonY);
    program->Click(kRestartX + 40, kButtonY);
    EXPECT_TRUE(program->WaitForOutput("LMainControl: labelDeviceFirmwareVersion reads \"Device's current firmware "
                                       "version: 1.0\"",
                                       30s))
        << program->Output();
    const XwdImage again = ShotWhen(*program, "vornick-after-restart",
                                    [](const XwdImage& image) { return IsPrimaryFace(image.At(kPrimaryX, kButtonY)); });
    EXPECT_TRUE(IsPrimaryFace(again.At(kPrimaryX, kButtonY))) << "UPDATE FIRMWARE again";
    ExitByButton(*program);
}

} // namespace
