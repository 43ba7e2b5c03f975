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
#include <ql/NotificationIds.h>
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

// A control that leaves the pointer to the control base: it only shows its
// conditions (idle, hovered, pressed or dragged) as looks, and takes a
// move drag when its left button goes down if asked to.
class PlainControl : public QL::LControl
{
public:
    PlainControl(const RCPtr<QL::LControl>& parent, const char16_t* name) : QL::LControl(parent, QL::WString(name)) {}

    static RCPtr<PlainControl> Make(const RCPtr<QL::LControl>& parent, const char16_t* name, double x, double y,
                                    double w, double h)
    {
        RCPtr<PlainControl> control(new PlainControl(parent, name));
        control->Initialize();
        control->SetSkinned(true);
        for (uint32_t argb : {kIdle, kHover, kPressed})
            control->AddLook(qlharness::FillLook(argb));
        control->SelectLook(0);
        control->SetNotFocusable(false);
        qlharness::PlaceWithRules(*control, x, y, w, h);
        return control;
    }

    bool movesWhenDragged = false;

    void OnConditionsChanged(const RCPtr<QL::LConditionsParam>& param) override
    {
        const uint32_t now = param->CurrentConditions;
        const uint32_t held = QL::kCondLeftPressed | QL::kCondLeftDrag;
        if (movesWhenDragged && (now & QL::kCondLeftPressed) && !(param->PreviousConditions & QL::kCondLeftPressed))
            SetDragMode(2, 3);
        SelectLook((now & held) ? 2 : (now & QL::kCondHover) ? 1 : 0);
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

namespace {

TEST_F(WindowedTreeTest, TheControlBasesOwnPressClickFocusAndDragWorkInARealWindow)
{
    const RCPtr<PlainControl> plain = PlainControl::Make(root, u"plain", 90, 10, 50, 30);
    root->SetNotFocusable(false);
    root->GetChildren().Changed();
    const RCPtr<qlharness::NotificationRecorder> clicks = qlharness::NotificationRecorder::Create();
    clicks->Listen(plain, {QL::NID_LEFT_CLICK});
    const RCPtr<QL::LRootWindow> rootWindow = real->Root();
    ASSERT_TRUE(ShowsSoon(110, 20, kIdle)) << std::hex << Shown(110, 20);

    // Hover, press (focus and capture), release over it: one click.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(110, 20)), 0);
    EXPECT_TRUE(ShowsSoon(110, 20, kHover)) << std::hex << Shown(110, 20);
    ASSERT_EQ(Shell("xdotool mousedown 1"), 0);
    EXPECT_TRUE(ShowsSoon(110, 20, kPressed)) << std::hex << Shown(110, 20);
    EXPECT_TRUE(plain->HasFocus());
    EXPECT_EQ(rootWindow->GetFocusControl().Get(), plain.Get());
    EXPECT_EQ(rootWindow->GetCaptureControl().Get(), plain.Get());
    ASSERT_EQ(Shell("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ShowsSoon(110, 20, kHover)) << std::hex << Shown(110, 20);
    EXPECT_FALSE(rootWindow->GetCaptureControl());
    EXPECT_EQ(clicks->Ids(), (std::vector<std::string>{"NID_LEFT_CLICK"}));

    // Dragged 30 left and 40 down, it moves there and no click comes.
    clicks->Clear();
    plain->movesWhenDragged = true;
    ASSERT_EQ(Shell("xdotool mousedown 1"), 0);
    ASSERT_TRUE(real->PumpUntil([&] { return plain->HasCapture(); }));
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(95, 40)), 0);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(80, 60)), 0);
    ASSERT_TRUE(real->PumpUntil([&] { return plain->GetRect().x == 60 && plain->GetRect().y == 50; }))
        << plain->GetRect().x << "," << plain->GetRect().y;
    EXPECT_TRUE(ShowsSoon(80, 60, kPressed)) << std::hex << Shown(80, 60);
    ASSERT_EQ(Shell("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ShowsSoon(80, 60, kHover)) << std::hex << Shown(80, 60);
    EXPECT_EQ(Shown(110, 20), kBackground & 0xFFFFFF) << "the place it left";
    EXPECT_TRUE(clicks->Ids().empty());
    clicks->UnregisterFromAllDistributors();
}

} // namespace
