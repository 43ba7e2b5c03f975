// Controls painted by the GDI+ renderer into a headless window through the
// root window's own painting: a button's look for each state the pointer
// gives it, a wrapped label's lines, a progress bar at 0, 0.5 and 1, a
// slider's thumb along its track, a knob's frame for its value and its
// focus and disabled pictures.
#include "ControlsTestSupport.h"

#include <HeadlessCanvas.h>

#include <ql/Button.h>
#include <ql/Knob.h>
#include <ql/ProgressBar.h>
#include <ql/Slider.h>

#include <functional>

namespace controls_test {
namespace {

// The canvas, Build and the painted region share these two sizes, so they have to hold everything
// in kPainted: the knob ends lowest, at 130 + 40 = 170, and nothing reaches past x 240. That
// leaves (300, 110) inside the window but off all controls, which the button test uses to move the
// pointer away.
constexpr int kWidth = 320;
constexpr int kHeight = 190;

// The tests read fixed window pixels, so a changed position or size here means changed coordinates
// below. Children are placed relative to their parent: thumbStart at 10 in a slider at 10 stands
// at window x 20, thumbEnd at 147, which gives the thumb its 127 pixels of travel. The button and
// the knob both set NOT_FOCUSABLE to false so that a click can take the focus from one to the
// other.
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
  <SubControl Class="Framework.Slider" Name="slider" XPositionAbs="10" YPositionAbs="130" XSizeToControl="Self"
              XSizeAbs="160" YSizeToControl="Self" YSizeAbs="20"><Skin Name="dark" LookList="dark"/>
    <SubControl Class="Framework.Button" Name="thumbStart" XPositionAbs="10" XSizeToControl="Self" XSizeAbs="10"
                YSizeToControl="Self" YSizeAbs="20"><Skin Name="button" LookList="button"/></SubControl>
    <SubControl Class="Framework.Button" Name="thumbEnd" XPositionAbs="137" XSizeToControl="Self" XSizeAbs="10"
                YSizeToControl="Self" YSizeAbs="20"><Skin Name="button" LookList="button"/></SubControl>
  </SubControl>
  <SubControl Class="Framework.Knob" Name="knob" XPositionAbs="200" YPositionAbs="130" XSizeToControl="Self"
              XSizeAbs="40" YSizeToControl="Self" YSizeAbs="40"><Skin Name="knob" LookList="knob"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
</SubControl>)";

// Swaps the window it inherits for one that draws with the canvas's renderer. A test changes a
// control's state, calls Paint and then reads pixels; Px and HasInk show the last Paint, not the
// current state of the controls.
class PaintedTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(canvas.GetRenderer());
        // The inherited window is released before its member is overwritten, and the new one has
        // to be in place before Build, so that the skin ends up in the window that paints.
        qlharness::ReleaseWindow(window);
        window = QL::LRootWindow::Create(canvas.GetRenderer(), &services);
        Build(kPainted, {}, kWidth, kHeight);
        ASSERT_TRUE(top);
    }
    void TearDown() override
    {
        // top is still null when SetUp stopped at an early assertion, and TearDown runs even then.
        if (top)
            top->Detach();
        top = nullptr;
        // Members of this class are destroyed before those of its base, so a window left in the
        // base's member would outlive the canvas whose renderer it was created with.
        qlharness::ReleaseWindow(window);
    }

    void Paint()
    {
        // The region spans the whole canvas, so no area is left out that could still show the
        // picture of an earlier step.
        QL::RectRegion all;
        all.AddRect(0, 0, kWidth, kHeight);
        canvas.Paint([&] { window->Paint(all); });
    }
    uint32_t Px(int x, int y) const { return canvas.Pixel(x, y); }
    static bool Near(uint32_t a, uint32_t b) { return qlharness::HeadlessCanvas::Near(a, b); }
    // Whether any pixel of the band (window coordinates) is lighter than grey.
    bool HasInk(int x, int y, int w, int h) const
    {
        // The ranges are half open: a band of width 2 at x 100 reads columns 100 and 101 only.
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
    // The steps build on each other: each starts from the pointer, focus and checked state the one
    // before it left. Reordering them or dropping one changes the look indexes expected
    // afterwards.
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
        // The index is checked before painting and ends the test if wrong, because the colour to
        // compare and all later steps depend on it.
        ASSERT_EQ(button->GetActiveLookIndex(), s.look);
        Paint();
        // (40, 25) is the middle of the button: 10 + 60 / 2 and 10 + 30 / 2.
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
    // The band is the text box: 60 pixels less 2 on either side, starting at 100 + 2. The first
    // line covers rows 10 to 21, the second 22 to 33.
    EXPECT_TRUE(HasInk(102, 10, 56, 12));
    EXPECT_TRUE(HasInk(102, 22, 56, 12)) << "second line";
    // Starts at row 36, a little below the end of the second line at 34, and reads to the label's
    // bottom edge.
    EXPECT_FALSE(HasInk(102, 36, 56, 12)) << "no third";
    EXPECT_TRUE(HasInk(182, 10, 56, 12));
    EXPECT_FALSE(HasInk(182, 24, 56, 24)) << "a clipped label keeps one line";
    EXPECT_FALSE(HasInk(100, 10, 2, 48)) << "the box starts 2 pixels in";
}

TEST_F(PaintedTest, ProgressBarFillsItsWidthInProportion)
{
    const QL::RCPtr<QL::LProgressBar> bar = Find<QL::LProgressBar>("bar");
    // At 0.5 the fill is 100 of 200 pixels, window x 10 to 109, so 109 is its last green pixel and
    // 111 is already dark. 209 is the bar's last pixel, which only a full bar may colour.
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
        // Row 90 is half way down the bar, which covers rows 80 to 99.
        EXPECT_TRUE(Near(Px(11, 90), c.at11)) << std::hex << Px(11, 90);
        EXPECT_TRUE(Near(Px(109, 90), c.at109)) << std::hex << Px(109, 90);
        EXPECT_TRUE(Near(Px(111, 90), c.at111)) << std::hex << Px(111, 90);
        EXPECT_TRUE(Near(Px(209, 90), c.at209)) << std::hex << Px(209, 90);
    }
}

TEST_F(PaintedTest, SliderThumbStandsAtItsValueAndKnobShowsTheFrameOfItsValue)
{
    const QL::RCPtr<QL::LSlider> slider = Find<QL::LSlider>("slider");
    const QL::RCPtr<QL::LKnob> knob = Find<QL::LKnob>("knob");
    ASSERT_TRUE(slider && knob);
    // The pointer never touches the thumb in this test, so it keeps look 0. As a constexpr this
    // also requires ButtonLookColor to be usable at compile time.
    constexpr uint32_t kDark = 0xFF202020u, kThumb = ButtonLookColor(0);
    struct Case
    {
        double value;
        int32_t thumbLeft;  // window x of the thumb: 20 + 127 x value, rounded
        uint32_t frame;     // the knob's frame of four: green, white, black, blue
    };
    // Worked through: 0.34 x 127 = 43.18 gives 20 + 43 = 63, and 0.66 x 127 = 83.82 rounds up to
    // give 104. The same four values, both ends and two near the thirds, reach each of the knob's
    // four frames once.
    const Case cases[] = {
        {0.0, 20, 0xFF00C000u}, {0.34, 63, 0xFFFFFFFFu}, {0.66, 104, 0xFF000000u}, {1.0, 147, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        slider->SetValue(c.value);
        knob->SetValue(c.value);
        Paint();
        // The thumb is 10 pixels wide, so its first and last columns are left and left + 9, and
        // the columns just outside must show the track. A shift of a single pixel either way fails
        // one of the four checks.
        EXPECT_TRUE(Near(Px(c.thumbLeft, 140), kThumb)) << std::hex << Px(c.thumbLeft, 140);
        EXPECT_TRUE(Near(Px(c.thumbLeft + 9, 140), kThumb)) << std::hex << Px(c.thumbLeft + 9, 140);
        EXPECT_TRUE(Near(Px(c.thumbLeft - 1, 140), kDark)) << std::hex << Px(c.thumbLeft - 1, 140);
        EXPECT_TRUE(Near(Px(c.thumbLeft + 10, 140), kDark)) << std::hex << Px(c.thumbLeft + 10, 140);
        // The middle of the knob: 200 + 20 and 130 + 20.
        EXPECT_TRUE(Near(Px(220, 150), c.frame)) << std::hex << Px(220, 150);
    }
}

TEST_F(PaintedTest, KnobShowsItsFocusAndDisabledPicturesInEveryFrame)
{
    qlharness::InputDriver in{window, services, app};
    const QL::RCPtr<QL::LKnob> knob = Find<QL::LKnob>("knob");
    ASSERT_TRUE(knob);
    knob->SetValue(0.34);
    constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kBlue = 0xFF0000FFu;
    // The half transparent focus picture is drawn instead of the frame: over
    // the grey behind the knob, not over the frame's white.
    constexpr uint32_t kFocusOverGrey = 0xFFC04040u;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool focused, enabled;
        uint32_t colour;  // at the knob's centre
    };
    // The steps build on each other. A value set while the focus or disabled picture covers the
    // frame has to be kept: 0.66 first shows, as black, once the focus has gone to the button, and
    // 1.0 first shows, as blue, once the knob is enabled again.
    const Step steps[] = {
        {"its frame", [] {}, false, true, kWhite},
        {"focused by a click", [&] { in.Click(220, 150); }, true, true, kFocusOverGrey},
        {"another value, still focused", [&] { knob->SetValue(0.66); }, true, true, kFocusOverGrey},
        {"the focus goes to the button", [&] { in.Click(40, 25); }, false, true, kBlack},
        {"disabled", [&] { knob->SetEnabled(false); }, false, false, kKnobDisabledColor},
        {"another value, still disabled", [&] { knob->SetValue(1.0); }, false, false, kKnobDisabledColor},
        {"enabled again", [&] { knob->SetEnabled(true); }, false, true, kBlue},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // The state is asserted before the pixels, so a focus that did not move stops the test
        // here and is not reported as a wrong colour.
        ASSERT_EQ(knob->HasFocus(), s.focused);
        ASSERT_EQ(knob->IsEnabled(false), s.enabled);
        Paint();
        EXPECT_TRUE(Near(Px(220, 150), s.colour)) << std::hex << Px(220, 150);
        // One pixel in from the corner: each picture must fill the whole knob, not just its
        // middle.
        EXPECT_TRUE(Near(Px(201, 131), s.colour)) << std::hex << Px(201, 131);
        // x 199 is the first column left of the knob.
        EXPECT_TRUE(Near(Px(199, 150), 0xFF808080u)) << "the window around it stays grey";
    }
}

} // namespace
} // namespace controls_test
