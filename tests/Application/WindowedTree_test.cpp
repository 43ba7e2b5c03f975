// A control tree in a real window on the X display (Xvfb in the test run):
// the framework application's window shows the tree's looks, read back from
// the X server, and input synthesised with xdotool reaches the controls
// through the window system, the operating-system window and the root
// window: hovering and pressing a control change its look on the screen.
#include "ControlHarness.h"
#include "RealWindow.h"

#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/Look.h>
#include <ql/RootWindow.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using QL::RCPtr;

constexpr uint32_t kBackground = 0xFF203040;
constexpr uint32_t kIdle = 0xFF808080;
constexpr uint32_t kHover = 0xFF00A0FF;
constexpr uint32_t kPressed = 0xFFFF4000;

// A control with three looks: idle, hovered, pressed.
class LookButton : public QL::LControl
{
public:
    LookButton(const RCPtr<QL::LControl>& parent, const char16_t* name) : QL::LControl(parent, QL::WString(name)) {}

    static RCPtr<LookButton> Make(const RCPtr<QL::LControl>& parent, const char16_t* name, std::initializer_list<uint32_t> looks,
                                  double x, double y, double w, double h)
    {
        RCPtr<LookButton> control(new LookButton(parent, name));
        control->Initialize();
        control->SetSkinned(true);
        for (uint32_t argb : looks)
            control->AddLook(qlharness::FillLook(argb));
        control->SelectLook(0);
        qlharness::PlaceWithRules(*control, x, y, w, h);
        return control;
    }

    QLRESULT OnMouseEnter() override { return Show(1); }
    QLRESULT OnMouseLeave() override { return Show(0); }
    // As a button does: the press takes the capture, so the release comes back.
    QLRESULT OnMouseDown(const RCPtr<QL::LMouseButtonParam>&) override
    {
        if (const RCPtr<QL::LRootWindow> root = GetRootWindow())
            root->SetCaptureControl(RCPtr<QL::LControl>(this));
        return Show(2);
    }
    QLRESULT OnMouseUp(const RCPtr<QL::LMouseButtonParam>&) override
    {
        if (const RCPtr<QL::LRootWindow> root = GetRootWindow())
            root->ReleaseCaptureControl();
        return Show(1);
    }

private:
    QLRESULT Show(int32_t look)
    {
        if (look < static_cast<int32_t>(GetLookCount()))
            SelectLook(look);
        return S_OK;
    }
};

using qlharness::RealWindow;

class WindowedTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        // A place of its own on the display: window tests run in parallel.
        real = std::make_unique<RealWindow>(app, "control tree", 420, 300, 160, 100);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        root = LookButton::Make(nullptr, u"main", {kBackground}, 0, 0, 160, 100);
        real->Root()->SetRootControl(root);
        button = LookButton::Make(root, u"button", {kIdle, kHover, kPressed}, 20, 30, 60, 40);
        root->GetChildren().Changed();
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
    }

    void TearDown() override
    {
        real = nullptr;
        root = nullptr;
        button = nullptr;
    }

    uint32_t Shown(int x, int y) { return real->Shown(x, y); }
    // Waits until the X server shows the colour at the client point.
    bool ShowsSoon(int x, int y, uint32_t argb)
    {
        return real->PumpUntil([&] { return Shown(x, y) == (argb & 0xFFFFFF); });
    }
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }
    static int Shell(const std::string& command) { return RealWindow::Shell(command); }

    qlharness::TestApplication app;
    std::unique_ptr<RealWindow> real;
    RCPtr<LookButton> root;
    RCPtr<LookButton> button;
};

TEST_F(WindowedTreeTest, HoverAndPressChangeTheLookOnTheScreen)
{
    ASSERT_TRUE(ShowsSoon(5, 5, kBackground)) << std::hex << Shown(5, 5);
    ASSERT_TRUE(ShowsSoon(50, 50, kIdle)) << std::hex << Shown(50, 50);

    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(50, 50)), 0);
    EXPECT_TRUE(ShowsSoon(50, 50, kHover)) << std::hex << Shown(50, 50);
    EXPECT_EQ(Shown(5, 5), kBackground & 0xFFFFFF) << "only the hovered control changed";

    ASSERT_EQ(Shell("xdotool mousedown 1"), 0);
    EXPECT_TRUE(ShowsSoon(50, 50, kPressed)) << std::hex << Shown(50, 50);
    ASSERT_EQ(Shell("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ShowsSoon(50, 50, kHover)) << std::hex << Shown(50, 50);

    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(120, 80)), 0);
    EXPECT_TRUE(ShowsSoon(50, 50, kIdle)) << std::hex << Shown(50, 50);
}

} // namespace
