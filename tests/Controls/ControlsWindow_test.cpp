// The tab control, level meters, a splitter, a file dropper and a status
// bar in a real window on the X display (Xvfb in the test run), read back
// from the X server: a click on a tab and a drag of the splitter made with
// xdotool reach them through the window system and the root window. With
// QL_SCREENSHOT_DIR set, the window is saved there as "controls.png".
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <RealWindow.h>
#include <XwdCapture.h>

#include <ql/LevelMeter.h>
#include <ql/StatusBar.h>
#include <ql/TabControl.h>

#include <platform/image/Image.h>

#include <fstream>
#include <functional>
#include <memory>

namespace controls_test {
namespace {

// The status bar in the skin below relies on this size: it is 420 wide and ends at 270 + 30 = 300.
constexpr int kWidth = 420;
constexpr int kHeight = 300;
// Colours without alpha, as the pixels read back from the screen are compared. They match the
// opaque "green" and "blue" of the shared skin.
constexpr uint32_t kGreen = 0x00C000;
constexpr uint32_t kBlue = 0x0000FF;

// Both pages fill the same rectangle, so the colour at one point tells which is shown. In window
// coordinates the upper pane covers y 50 to 100, the splitter bar 100 to 106 and the lower pane
// 106 to 200.
const char* const kWindow = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED_OPEN("Framework.TabControl", "tabs", "dark", "10", "10", "200", "120")
      PLACED_OPEN("Framework.Panel", "buttonHolder", "dark", "0", "0", "200", "30")
        PLACED("Framework.Button", "one", "button", "0", "0", "60", "30")
        PLACED("Framework.Button", "two", "button", "64", "0", "60", "30")
      "</SubControl>"
      PLACED_OPEN("Framework.Panel", "pageHolder", "dark", "0", "30", "200", "90")
        PLACED("Framework.Panel", "p0", "green", "0", "0", "200", "90")
        PLACED("Framework.Panel", "p1", "blue", "0", "0", "200", "90")
      "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.LevelMeter", "meter", "dark", "220", "10", "180", "30")
      PLACED("Framework.Panel", "activeOverlay", "green", "0", "0", "0", "20")
      PLACED("Framework.Panel", "peakLo", "white", "0", "0", "2", "20")
      PLACED("Framework.Panel", "peakHi", "white", "178", "0", "2", "20")
      PLACED("Framework.Button", "clipButton", "button", "0", "20", "10", "10")
    "</SubControl>"
    PLACED_OPEN("Framework.LevelMeter", "vmeter", "green", "220", "50", "20", "100")
      PLACED("Framework.Panel", "activeOverlay", "dark", "0", "0", "20", "0")
      PLACED("Framework.Panel", "peakLo", "white", "0", "98", "20", "2")
      PLACED("Framework.Panel", "peakHi", "white", "0", "0", "20", "2")
    "</SubControl>"
    PLACED_OPEN("Test.Probe", "rows", "grey", "250", "50", "160", "150") R"(
      <SubControl Class="Framework.Panel" Name="upper" XSizeToControl="Self" XSizeAbs="160" YSizeToControl="Self"
                  YSizeAbs="50" YMinSizeAbs="20"><Skin Name="green" LookList="green"/></SubControl>
      <SubControl Class="Framework.SplitterH" Name="bar" LayoutOrder="1" YPositionToControl="upper" YPositionRel="1"
                  XSizeToControl="Self" XSizeAbs="160" YSizeToControl="Self" YSizeAbs="6">
        <Skin Name="button" LookList="button"/></SubControl>
      <SubControl Class="Framework.Panel" Name="lower" LayoutOrder="2" YPositionToControl="bar" YPositionRel="1"
                  XSizeToControl="Self" XSizeAbs="160" YSizeToControl="Client" YSizeRel="1" YSizeAbs="0"
                  YMinSizeAbs="20"><Skin Name="blue" LookList="blue"/></SubControl>
    </SubControl>)"
    PLACED("Framework.FileDropper", "dropper", "white", "10", "150", "20", "20")
    PLACED_OPEN("Framework.StatusBar", "status", "dark", "0", "270", "420", "30")
      PLACED("Framework.Label", "label1", "label", "4", "4", "412", "22")
    "</SubControl>"
    "</SubControl>";

using qlharness::RealWindow;

// Derives from the plain test class and not from ControlsTest, whose window and input driver
// belong to the test application. Here the window is a real one and the input comes from xdotool.
class ControlsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a usable display the test is skipped and not failed. TearDown still runs after a
        // skip, so it has to cope with real and top being null.
        if (const std::string why = RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(LoadControlsSkin(app, kWindow, {{"Framework.StatusBar|label1", {{"LABEL", "Ready"}}}}), S_OK)
            << U8(app.Factory()->GetParseErrorText());
        // A place of its own on the display.
        real = std::make_unique<RealWindow>(app, "more controls", 600, 40, kWidth, kHeight);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        top = app.Factory()->CreateControlByName(W("top"), real->Root());
        ASSERT_TRUE(top);
        real->Root()->SetRootControl(top);
        qlharness::PlaceWithRules(*top, 0, 0, kWidth, kHeight);
        // The rows depend on layout rules: the bar sits below "upper", and "lower" takes what is
        // left. This pass places them within the same rectangle the skin gives to "rows".
        qlharness::PlaceWithRules(*top->FindChild(W("rows")), 250, 50, 160, 150);
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
    }

    void TearDown() override
    {
        // Lets the window go before the last reference held here to its control. Left to the
        // destructor the order would be the reverse, since top is declared after real.
        real = nullptr;
        top = nullptr;
    }

    bool PumpUntil(const std::function<bool()>& done) { return real->PumpUntil(done); }
    uint32_t Shown(int x, int y) { return real->Shown(x, y); }
    // A change reaches the screen only after events have been handled and the window painted, so
    // the pixel is read again and again while events are pumped. A single comparison right after
    // an action could still see the old picture.
    bool ShowsSoon(int x, int y, uint32_t rgb)
    {
        return PumpUntil([&] { return Shown(x, y) == rgb; });
    }
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }
    static int Shell(const std::string& command) { return RealWindow::Shell(command); }
    // The window as the X server shows it, as a PNG file.
    void SaveScreenshot(const std::string& path)
    {
        std::string error;
        // An image without width stands for a failed capture, and the reason is then in error.
        const qltest::XwdImage shot = qltest::CaptureWindow(real->Window().GetTopWindow()->GetNativeId(), &error);
        ASSERT_GT(shot.width, 0) << error;
        platform::image::Status status;
        const std::unique_ptr<platform::image::Image> image =
            platform::image::Image::Create(shot.width, shot.height, 0, status);
        ASSERT_TRUE(image);
        // The captured pixels are taken as plain colours, so the alpha byte is set to opaque for
        // every pixel of the image.
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                *image->GetPixelAddress(x, y) = 0xFF000000u | shot.At(x, y);
        std::vector<unsigned char> png;
        ASSERT_TRUE(platform::image::EncodePng(*image, png, platform::image::PngLayout::Rgb));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                     static_cast<std::streamsize>(png.size()));
    }
    template <class T = QL::LControl>
    RCPtr<T> Find(const char* name) const
    {
        return RCPtr<T>(dynamic_cast<T*>(top->FindDescendant(W(name)).Get()));
    }

    // The application is declared first and so destroyed last, after the window and the control
    // that were made with it.
    qlharness::TestApplication app;
    std::unique_ptr<RealWindow> real;
    RCPtr<QL::LControl> top;
};

TEST_F(ControlsWindowTest, ATabClickAndASplitterDragShowOnTheScreen)
{
    ASSERT_TRUE(ShowsSoon(100, 90, kGreen)) << std::hex << Shown(100, 90) << ": the first page";
    // The levels are set before the clicks and checked at the end of the test, so the meter also
    // has to keep its picture while the other controls work.
    Find<QL::LLevelMeter>("meter")->SetLevel(0.6, 0.8, 1);
    Find<QL::LLevelMeter>("vmeter")->SetLevel(0.5, 0.7);
    Find<QL::LStatusBar>("status")->PostText(W("Mixer found: firmware 1.2"));

    // The second tab's page shows where the first's was.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(104, 25) + " click 1"), 0);
    EXPECT_TRUE(ShowsSoon(100, 90, kBlue)) << std::hex << Shown(100, 90);
    EXPECT_EQ(U8(Find<QL::LTabControl>("tabs")->GetSelectedTabName()), "two");

    // The bar below the upper pane, dragged 40 down: the upper pane grows
    // over what was the lower one.
    ASSERT_TRUE(ShowsSoon(330, 120, kBlue)) << std::hex << Shown(330, 120);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(330, 103) + " mousedown 1"), 0);
    // xdotool returns once the press is sent, not once it is handled. Waiting for the capture
    // makes sure that the moves after it count as a drag.
    ASSERT_TRUE(PumpUntil([&] { return Find("bar")->HasCapture(); }));
    // The pointer goes from 103 to 143 in two steps of 20, so the bar has to follow more than one
    // move.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(330, 123)), 0);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(330, 143)), 0);
    // The position is relative to "rows": the bar started at 50 and has gone 40 down. In the
    // window the upper pane now reaches from 50 to 140 and covers the point 330, 120.
    ASSERT_TRUE(PumpUntil([&] { return Find("bar")->GetRect().y == 90; })) << Find("bar")->GetRect().y;
    ASSERT_EQ(Shell("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ShowsSoon(330, 120, kGreen)) << std::hex << Shown(330, 120);
    EXPECT_EQ(Find("upper")->GetRect().height, 90);
    // The text was posted at the start of the test, so the check pumps events until the status bar
    // shows it and does not expect it at once.
    EXPECT_TRUE(PumpUntil([&] { return U8(Find<QL::LStatusBar>("status")->GetShownText()) == "Mixer found: firmware 1.2"; }));

    // Parks the pointer at 415, 230, an empty place between the rows and the status bar, before
    // the last pixels are read.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(kWidth - 5, 230)), 0);
    // At 0.6 the overlay covers 108 of the meter's 180 pixels. The point 100 in is still green,
    // and the one 110 in shows the dark background.
    EXPECT_TRUE(ShowsSoon(220 + 100, 10 + 10, kGreen)) << "inside the meter's overlay at 60 %";
    EXPECT_TRUE(ShowsSoon(220 + 110, 10 + 10, 0x202020)) << "past it";
    if (const char* dir = std::getenv("QL_SCREENSHOT_DIR"))
        SaveScreenshot(std::string(dir) + "/controls.png");
}

} // namespace
} // namespace controls_test
