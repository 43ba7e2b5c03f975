// A skinned window on the X display (Xvfb in the test run) with a panel, a
// label, a button and a progress bar: input synthesised with xdotool goes
// through the window system, the operating-system window, the root window
// and the control base's own mouse and key handling, and the button's look
// for hover, press, focus and Enter's simulated click shows on the screen,
// read back from the X server.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <HeadlessCanvas.h>
#include <RealWindow.h>

#include <ql/Button.h>
#include <ql/NotificationIds.h>
#include <ql/ProgressBar.h>
#include <ql/ScrollView.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <X11/Xlib.h>

namespace controls_test {
namespace {

const char* const kWindowSkin = R"(
<SubControl Class="Framework.Panel" Name="main"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.Label" Name="title" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self"
              XSizeAbs="300" YSizeToControl="Self" YSizeAbs="24"><Skin Name="label" LookList="label"/></SubControl>
  <SubControl Class="Framework.Button" Name="go" XPositionAbs="20" YPositionAbs="50" XSizeToControl="Self"
              XSizeAbs="100" YSizeToControl="Self" YSizeAbs="40"><Skin Name="button" LookList="button"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
  <SubControl Class="Framework.Button" Name="other" XPositionAbs="140" YPositionAbs="50" XSizeToControl="Self"
              XSizeAbs="100" YSizeToControl="Self" YSizeAbs="40"><Skin Name="button" LookList="button"/></SubControl>
  <SubControl Class="Framework.ProgressBar" Name="progress" XPositionAbs="20" YPositionAbs="110" XSizeToControl="Self"
              XSizeAbs="280" YSizeToControl="Self" YSizeAbs="24"><Skin Name="dark" LookList="dark"/>
    <SubControl Class="Framework.Panel" Name="activeOverlay" XSizeToControl="Self" XSizeAbs="0"
                YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0"><Skin Name="green" LookList="green"/></SubControl>
    <SubControl Class="Framework.Label" Name="percentCompleteLabel" XPositionAbs="240" XSizeToControl="Self"
                XSizeAbs="40" YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
  <SubControl Class="Framework.Panel" Name="list")" AT(330, 10, 140, 130) ">" SKIN("white") CORNER VBAR R"(
    <SubControl Class="Framework.Label" Name="lines" TextOverflowXType="Wrap")" AT(0, 0, 125, 300) ">" SKIN("label") R"(</SubControl>
    <CreateParamList><CreateParam ID="AUTO_CLIENT_EXTENT_Y">true</CreateParam></CreateParamList>
  </SubControl>
</SubControl>)";

using qlharness::RealWindow;

class WindowedButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(LoadControlsSkin(app, kWindowSkin), S_OK) << U8(app.Factory()->GetParseErrorText());
        real = std::make_unique<RealWindow>(app, "controls", 60, 80, 480, 150);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        root = app.Factory()->CreateControlByName(W("main"), real->Root());
        ASSERT_TRUE(root);
        real->Root()->SetRootControl(root);
        qlharness::PlaceWithRules(*root, 0, 0, 480, 150);
        root->FindChild(W("title"))->SetText(W("Controls on a real window"));
        const RCPtr<QL::LProgressBar> progress(dynamic_cast<QL::LProgressBar*>(root->FindChild(W("progress")).Get()));
        ASSERT_TRUE(progress);
        progress->SetValue(0.5);
        root->FindDescendant(W("lines"))->SetText(
            W("A panel taller than its view shows its vertical bar; the wheel scrolls it."));
        button = RCPtr<QL::LButton>(dynamic_cast<QL::LButton*>(root->FindChild(W("go")).Get()));
        ASSERT_TRUE(button);
        clicks = qlharness::NotificationRecorder::Create();
        clicks->Listen(RCPtr<QL::LNotificationDistributor>(button), {QL::NID_LEFT_CLICK});
        if (TakesFocusFirst()) {
            ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
        }
    }

    virtual bool TakesFocusFirst() const { return true; }

    void TearDown() override
    {
        if (clicks)
            clicks->UnregisterFromAllDistributors();
        real = nullptr;
        button = nullptr;
        root = nullptr;
    }

    bool PumpUntil(const std::function<bool()>& done) { return real->PumpUntil(done); }
    uint32_t Shown(int x, int y) { return real->Shown(x, y); }
    // Waits until the button's middle shows the colour of the look (the
    // server's visual may round a channel a little).
    bool ShowsLook(int32_t look)
    {
        return PumpUntil([&] { return qlharness::HeadlessCanvas::Near(Shown(70, 70), ButtonLookColor(look), 24); });
    }
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }
    static int Shell(const std::string& command) { return RealWindow::Shell(command); }

    qlharness::TestApplication app;
    std::unique_ptr<RealWindow> real;
    RCPtr<QL::LControl> root;
    RCPtr<QL::LButton> button;
    RCPtr<qlharness::NotificationRecorder> clicks;
};

TEST_F(WindowedButtonTest, HoverPressClickFocusAndEnterShowOnTheScreen)
{
    // The window's first focus goes to its first focusable control.
    ASSERT_TRUE(ShowsLook(QL::LButton::kLookFocused)) << std::hex << Shown(70, 70);
    EXPECT_TRUE(button->HasFocus());

    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(70, 70)), 0);
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookFocused + QL::LButton::kLookHover)) << std::hex << Shown(70, 70);

    // Another button's press takes the focus from it.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(190, 70) + " click 1"), 0);
    EXPECT_TRUE(PumpUntil([this] { return root->FindChild(W("other"))->HasFocus(); }));
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookNormal)) << std::hex << Shown(70, 70);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(70, 70)), 0);
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookHover)) << std::hex << Shown(70, 70);

    // The press takes the focus; moving while held makes it a press.
    ASSERT_EQ(Shell("xdotool mousedown 1"), 0);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(74, 70)), 0);
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookFocused + QL::LButton::kLookPressed)) << std::hex << Shown(70, 70);
    EXPECT_TRUE(button->HasFocus());

    ASSERT_EQ(Shell("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookFocused + QL::LButton::kLookHover)) << std::hex << Shown(70, 70);
    EXPECT_TRUE(PumpUntil([this] { return clicks->Records().size() == 1; }));

    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(300, 140)), 0);
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookFocused)) << std::hex << Shown(70, 70);

    if (const char* shot = std::getenv("QL_CONTROLS_SCREENSHOT"))
        real->SaveXwd(shot);

    // Enter on the focused button: the pressed look for a moment, then a click.
    ASSERT_EQ(Shell("xdotool key Return"), 0);
    EXPECT_TRUE(PumpUntil([this] { return clicks->Records().size() == 2; }));
    EXPECT_TRUE(ShowsLook(QL::LButton::kLookFocused)) << std::hex << Shown(70, 70);
    EXPECT_EQ(clicks->Records().size(), 2u);
}

// The window opens where the pointer already rests (as the second program's
// window opens where the user just clicked in the first), and the user
// clicks before the window has handled anything, its focus included: that
// first click, with no move before it, is a click.
class WindowUnderAStillPointerTest : public WindowedButtonTest
{
protected:
    void SetUp() override
    {
        if (const std::string why = RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        // The display resets, centring its pointer, once its last client has
        // gone: this connection stays while the pointer waits for the window.
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        // The button's middle once the window is open at (60, 80).
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 130, 150);
        XSync(m_display, False);
        WindowedButtonTest::SetUp();
    }
    bool TakesFocusFirst() const override { return false; }
    void TearDown() override
    {
        WindowedButtonTest::TearDown();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Where the display's pointer is, as "x y".
    std::string Pointer()
    {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &wx, &wy, &mask);
        return std::to_string(x) + " " + std::to_string(y);
    }

    Display* m_display = nullptr;
};

TEST_F(WindowUnderAStillPointerTest, TheFirstClickCountsWithoutAMoveBeforeIt)
{
    ASSERT_EQ(ScreenPoint(70, 70), "130 150") << "the window is not where the pointer waits";
    ASSERT_EQ(Pointer(), "130 150");
    ASSERT_EQ(Shell("xdotool click 1"), 0);
    EXPECT_TRUE(PumpUntil([this] { return clicks->Records().size() == 1; }));
    EXPECT_EQ(Pointer(), "130 150") << "the pointer moved";
}

TEST_F(WindowedButtonTest, PanelTallerThanItsViewShowsItsBarAndTheWheelScrollsIt)
{
    const RCPtr<QL::LScrollView> list(dynamic_cast<QL::LScrollView*>(root->FindChild(W("list")).Get()));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->IsBarShown(1));
    EXPECT_FALSE(list->IsBarShown(0));
    list->GetVerticalBar()->SetValue(0.5);
    const double before = list->GetScrollOffset().y;
    EXPECT_GT(before, 0);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(390, 60) + " click 5"), 0);
    EXPECT_TRUE(PumpUntil([&] { return list->GetScrollOffset().y != before; }));
    if (const char* shot = std::getenv("QL_CONTROLS_SCREENSHOT"))
        real->SaveXwd(std::string(shot) + ".list");
}

} // namespace
} // namespace controls_test
