// Controls painted by the GDI+ renderer into a headless window through the
// root window's own painting: a button's look for each state the pointer
// gives it, a wrapped label's lines, and a progress bar at 0, 0.5 and 1.
#include "ControlsTestSupport.h"

#include <HeadlessCanvas.h>

#include <ql/Button.h>
#include <ql/ProgressBar.h>

#include <functional>

namespace controls_test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 120;

const char* const kPainted = R"(
<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.Button" Name="button" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self"
              XSizeAbs="60" YSizeToControl="Self" YSizeAbs="30"><Skin Name="button" LookList="button"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
  <SubControl Class="Framework.Label" Name="wrapped" TextOverflowXType="Wrap" XPositionAbs="100" YPositionAbs="10"
              XSizeToControl="Self" XSizeAbs="60" YSizeToControl="Self" YSizeAbs="48"><Skin Name="label" LookList="label"/></SubControl>
  <SubControl Class="Framework.Label" Name="clipped" XPositionAbs="180" YPositionAbs="10"
              XSizeToControl="Self" XSizeAbs="60" YSizeToControl="Self" YSizeAbs="48"><Skin Name="label" LookList="label"/></SubControl>
  <SubControl Class="Framework.ProgressBar" Name="bar" XPositionAbs="10" YPositionAbs="80" XSizeToControl="Self"
              XSizeAbs="200" YSizeToControl="Self" YSizeAbs="20"><Skin Name="dark" LookList="dark"/>
    <SubControl Class="Framework.Panel" Name="activeOverlay" XSizeToControl="Self" XSizeAbs="0"
                YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0"><Skin Name="green" LookList="green"/></SubControl>
  </SubControl>
</SubControl>)";

class PaintedTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(canvas.GetRenderer());
        qlharness::ReleaseWindow(window);
        window = QL::LRootWindow::Create(canvas.GetRenderer(), &services);
        Build(kPainted, {}, kWidth, kHeight);
        ASSERT_TRUE(top);
    }
    void TearDown() override
    {
        if (top)
            top->Detach();
        top = nullptr;
        qlharness::ReleaseWindow(window);
    }

    void Paint()
    {
        QL::RectRegion all;
        all.AddRect(0, 0, kWidth, kHeight);
        canvas.Paint([&] { window->Paint(all); });
    }
    uint32_t Px(int x, int y) const { return canvas.Pixel(x, y); }
    static bool Near(uint32_t a, uint32_t b) { return qlharness::HeadlessCanvas::Near(a, b); }
    // Whether any pixel of the band (window coordinates) is lighter than grey.
    bool HasInk(int x, int y, int w, int h) const
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if ((Px(i, j) & 0xFF) > 0x80)
                    return true;
        return false;
    }

    qlharness::HeadlessCanvas canvas{kWidth, kHeight, 0x203040};
};

TEST_F(PaintedTest, ButtonShowsTheColourOfEachLookThePointerGivesIt)
{
    // The driver must route through the window that paints.
    qlharness::InputDriver in{window, services, app};
    const QL::RCPtr<QL::LButton> button = Find<QL::LButton>("button");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t look;
    };
    const Step steps[] = {
        {"normal", [] {}, 0},
        {"hovered", [&] { in.Move(40, 25); }, 1},
        {"pressed and moved: focused, pressed", [&] { in.Press(1, 40, 25); in.Move(42, 25); }, 5},
        {"released: focused, hovered", [&] { in.Release(1, 42, 25); }, 4},
        {"checked, away", [&] { button->SetChecked(true); in.Move(300, 110); }, 10},
        {"disabled and checked", [&] { button->SetEnabled(false); }, 13},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ASSERT_EQ(button->GetActiveLookIndex(), s.look);
        Paint();
        EXPECT_TRUE(Near(Px(40, 25), ButtonLookColor(s.look))) << std::hex << Px(40, 25);
        EXPECT_TRUE(Near(Px(5, 5), 0xFF808080u)) << "the window around it stays grey";
    }
}

TEST_F(PaintedTest, WrappedLabelBreaksItsTextIntoLinesAndAClippedOneKeepsOne)
{
    // Seven glyphs of 6 pixels fit the 56 pixels of the text box; lines are
    // 12 pixels high.
    for (const char* name : {"wrapped", "clipped"})
        Find(name)->SetText(W("aaa bbb ccc ddd"));
    Paint();
    EXPECT_TRUE(HasInk(102, 10, 56, 12));
    EXPECT_TRUE(HasInk(102, 22, 56, 12)) << "second line";
    EXPECT_FALSE(HasInk(102, 36, 56, 12)) << "no third";
    EXPECT_TRUE(HasInk(182, 10, 56, 12));
    EXPECT_FALSE(HasInk(182, 24, 56, 24)) << "a clipped label keeps one line";
    EXPECT_FALSE(HasInk(100, 10, 2, 48)) << "the box starts 2 pixels in";
}

TEST_F(PaintedTest, ProgressBarFillsItsWidthInProportion)
{
    const QL::RCPtr<QL::LProgressBar> bar = Find<QL::LProgressBar>("bar");
    constexpr uint32_t kDark = 0xFF202020u, kGreen = 0xFF00C000u;
    struct Case
    {
        double value;
        uint32_t at11, at109, at111, at209;  // just inside the start, either side of the middle, the end
    };
    const Case cases[] = {
        {0.0, kDark, kDark, kDark, kDark},
        {0.5, kGreen, kGreen, kDark, kDark},
        {1.0, kGreen, kGreen, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        Paint();
        EXPECT_TRUE(Near(Px(11, 90), c.at11)) << std::hex << Px(11, 90);
        EXPECT_TRUE(Near(Px(109, 90), c.at109)) << std::hex << Px(109, 90);
        EXPECT_TRUE(Near(Px(111, 90), c.at111)) << std::hex << Px(111, 90);
        EXPECT_TRUE(Near(Px(209, 90), c.at209)) << std::hex << Px(209, 90);
    }
}

} // namespace
} // namespace controls_test
