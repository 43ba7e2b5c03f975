// Scroll bars through the root window's routing with the fake clock:
// orientation from the buttons, thumb size and position, button steps with
// auto-repeat, channel paging and its look, thumb drags with deferred
// values, navigation keys, ranges, and bars whose skin leaves parts out.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/KeyCode.h>
#include <ql/Panel.h>
#include <ql/Scrollbar.h>

#include <functional>

namespace controls_test {
namespace {

// Skin text is built into a control tree before each test, and the fixture picks out the two
// complete bars. A test then sends presses, moves, idle time or keys through input and reads the
// value and the thumb back from the bar. Values run from 0 to 1 and thumb positions are pixels in
// the channel, tied by position = value * (channel length - thumb length). Idle calls advance the
// clock, so their order and size in a step table matter, and each later row starts from the state
// the row before it left.
#define CHANNEL(where, thumb) \
    "<SubControl Class=\"Framework.ScrollChannel\" Name=\"channel\"" where "><Skin Name=\"channel\" LookList=\"channel\"/>" \
    thumb "</SubControl>"
// The create parameter makes this button focusable. The key test needs that, because the parts of
// a bar refuse the focus and a key has to start from a sibling of the bar.
#define FOCUS(name, where) \
    "<SubControl Class=\"Framework.Button\" Name=\"" name "\"" where "><Skin Name=\"button\" LookList=\"button\"/>" \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList></SubControl>"

// A vertical bar 16 x 232 (channel 200 long from y 16) and a horizontal one
// 232 x 16, each in a panel with a focusable button; bars without parts.
const char* const kBars =
    "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    "<SubControl Class=\"Framework.Panel\" Name=\"vpanel\"" AT(0, 0, 100, 240) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"vbar\"" AT(10, 0, 16, 232) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    BTN("dec", AT(0, 0, 16, 16)) BTN("inc", AT(0, 216, 16, 16))
    CHANNEL(AT(0, 16, 16, 200), BTN("thumb", AT(0, 0, 16, 16)))
    "</SubControl>" FOCUS("vfocus", AT(50, 0, 30, 30)) "</SubControl>"
    "<SubControl Class=\"Framework.Panel\" Name=\"hpanel\"" AT(100, 0, 300, 100) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"hbar\"" AT(0, 10, 232, 16) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    BTN("dec", AT(0, 0, 16, 16)) BTN("inc", AT(216, 0, 16, 16))
    CHANNEL(AT(16, 0, 200, 16), BTN("thumb", AT(0, 0, 16, 16)))
    "</SubControl>" FOCUS("hfocus", AT(0, 50, 30, 30)) "</SubControl>"
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"onlyInc\"" AT(100, 150, 232, 16) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    BTN("inc", AT(216, 0, 16, 16)) "</SubControl>"
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"noThumb\"" AT(100, 180, 16, 232) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    BTN("dec", AT(0, 0, 16, 16)) BTN("inc", AT(0, 216, 16, 16)) CHANNEL(AT(0, 16, 16, 200), "") "</SubControl>"
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"noChannel\"" AT(130, 180, 16, 232) "><Skin Name=\"grey\" LookList=\"grey\"/>"
    BTN("dec", AT(0, 0, 16, 16)) BTN("inc", AT(0, 216, 16, 16)) "</SubControl>"
    "</SubControl>";

// Each code carries the Windows virtual-key code in its second highest byte, such as 0x26 for Up.
// A modifier is added by OR, as the Shift case of the key test does.
constexpr uint32_t kUp = 0x20260000u, kDown = 0x20280000u, kLeft = 0x20250000u, kRight = 0x20270000u,
                   kPageUp = 0x20210000u, kPageDown = 0x20220000u, kHome = 0x20240000u, kEnd = 0x20230000u;

// Keeps the two complete bars. The three incomplete ones are looked up by name in the tests that
// need them.
class ScrollbarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kBars, {}, 600, 500);
        // A failed assertion here keeps the test body from running, so the tests can use both bars
        // without checking them again.
        ASSERT_TRUE(top);
        vbar = Find<QL::LScrollbar>("vbar");
        hbar = Find<QL::LScrollbar>("hbar");
        ASSERT_TRUE(vbar && hbar);
    }
    // A point of a part of the bar, in window coordinates.
    QL::PointL At(const RCPtr<QL::LControl>& part, int32_t x, int32_t y) const
    {
        // The origin is read at the time of the call. A point taken on the thumb is therefore a
        // fixed window position and does not follow the thumb when it moves later.
        const QL::PointD o = part->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }
    RCPtr<QL::LControl> Part(const RCPtr<QL::LScrollbar>& bar, const char* name) const
    {
        // The names dec, inc, channel and thumb occur in several bars, so the search has to start
        // at the bar itself to reach the right part.
        return bar->FindDescendant(W(name));
    }
    double ThumbAt(const RCPtr<QL::LScrollbar>& bar) const
    {
        // The rectangle is relative to the channel, the thumb's parent. Position 0 is thus the
        // start of the travel, 16 pixels inside the bar.
        const QL::RectD& r = bar->GetThumb()->GetRect();
        return bar->IsVertical() ? r.y : r.x;
    }

    RCPtr<QL::LScrollbar> vbar;
    RCPtr<QL::LScrollbar> hbar;
};

TEST_F(ScrollbarTest, OrientationComesFromWhereIncLiesAgainstDec)
{
    EXPECT_TRUE(vbar->IsVertical());
    EXPECT_FALSE(hbar->IsVertical());
    // This bar is 232 wide and 16 high and still counts as vertical, so its shape decides nothing.
    // Without dec there is no pair of buttons to compare.
    EXPECT_TRUE(Find<QL::LScrollbar>("onlyInc")->IsVertical()) << "one button: vertical stays";
    for (const char* part : {"vbar", "dec", "inc", "channel", "thumb"})
        EXPECT_TRUE(Find(part)->IsNotFocusable()) << part;
}

TEST_F(ScrollbarTest, ThumbIsAFractionOfTheChannelAtLeastItsWidthAndFollowsTheValue)
{
    // The skin's thumb is 16 wide, which sets the lower limit; the 20 below is a tenth of the 200
    // pixel channel.
    EXPECT_EQ(vbar->GetMinimumThumbLength(), 16.0);
    EXPECT_EQ(vbar->GetThumbLength(), 20.0);
    EXPECT_EQ(vbar->GetThumb()->GetRect().height, 20.0);
    struct Case
    {
        double fraction, value, length, position;
    };
    // For 0.05 the fraction gives 10 pixels, the minimum raises that to 16, and half of the
    // remaining 184 is 92. For 0.25 the thumb is 50 long and a quarter of the remaining 150 is
    // 37.5, which rounds to 38.
    const Case cases[] = {
        {0.1, 0.0, 20, 0},   {0.1, 0.5, 20, 90},  {0.1, 1.0, 20, 180}, {0.05, 0.5, 16, 92},
        {0.25, 0.25, 50, 38}, {0.5, 1.0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " at " << c.value);
        vbar->SetThumbFraction(c.fraction);
        // The length has to be current when the position is checked, because it determines the
        // travel: 180 pixels for a thumb of 20, but 100 for a thumb of 100.
        vbar->UpdateThumbSize();
        vbar->SetValue(c.value);
        EXPECT_EQ(vbar->GetThumb()->GetRect().height, c.length);
        EXPECT_EQ(ThumbAt(vbar), c.position);
    }
}

TEST_F(ScrollbarTest, RangeChangeKeepsTheMappedValueAndRefusesBadMappings)
{
    vbar->SetValue(0.5);  // 50 of 0 .. 100
    // The mapped value 50 is what survives, so the normalized value drops to 50 / 200 = 0.25 and
    // the thumb moves to 0.25 * 180 = 45.
    EXPECT_EQ(vbar->SetValueRange(0, 200, QL::kMappingLinear), S_OK);
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.25);
    EXPECT_EQ(ThumbAt(vbar), 45);
    // 2 is not an accepted mapping, and a logarithmic range cannot start at 0, which has no
    // logarithm. Both refusals must leave the maximum at 200 and the value at 0.25.
    EXPECT_EQ(vbar->SetValueRange(0, 300, 2), E_INVALIDARG);
    EXPECT_EQ(vbar->SetValueRange(0, 300, QL::kMappingLogarithmic), E_INVALIDARG);
    EXPECT_EQ(vbar->GetMaximum(), 200.0);
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.25);
    EXPECT_EQ(vbar->SetValueRange(0, 40, QL::kMappingLinear), S_OK);
    EXPECT_EQ(vbar->GetValue(), 1.0) << "50 lies beyond the new range";
}

TEST_F(ScrollbarTest, ButtonsStepByALineAtThePressThenRepeat)
{
    // The buttons stay in place while the value changes, so these two points hold for the whole
    // test.
    const QL::PointL inc = At(Part(vbar, "inc"), 8, 8);
    const QL::PointL dec = At(Part(vbar, "dec"), 8, 8);
    input.Click(inc.x, inc.y);
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.02);
    input.Click(dec.x, dec.y);
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.0);
    input.Click(dec.x, dec.y);
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.0) << "clamped at the start";
    // The press starts from value 0. Four steps of 0.02 fall within the 500 ms, the first without
    // any idle time, which gives 0.08.
    input.Press(1, inc.x, inc.y);
    for (int i = 0; i < 10; ++i)
        input.Idle(50);  // 500 ms: at the press, 300 ms, 400 ms, 500 ms
    input.Release(1, inc.x, inc.y);
    // The sum of repeated steps need not equal the literal exactly, hence the small tolerance.
    EXPECT_NEAR(vbar->GetValue(), 0.08, 1e-12);
}

TEST_F(ScrollbarTest, PressingTheChannelPagesUntilTheThumbPassesThePointer)
{
    vbar->SetValue(0.5);  // thumb 90 .. 110 in the channel
    const RCPtr<QL::LControl> channel = Part(vbar, "channel");
    // Pixel 30 lies before the thumb at 90, so paging runs toward the start. The first page of 0.2
    // puts the thumb at 54 .. 74, still past the pointer, and leaves a second page to do.
    const QL::PointL above = At(channel, 8, 30);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double value;
        float pagedLook;
    };
    const Step steps[] = {
        {"press above the thumb", [&] { input.Press(1, above.x, above.y); }, 0.3, 1.0f},
        {"399 ms", [&] { input.Idle(200); input.Idle(199); }, 0.3, 1.0f},
        {"400 ms", [&] { input.Idle(1); }, 0.1, 0.0f},   // thumb 18 .. 38 now covers the pointer
        {"much later", [&] { input.Idle(1000); }, 0.1, 0.0f},
        {"release", [&] { input.Release(1, above.x, above.y); }, 0.1, 0.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_NEAR(vbar->GetValue(), s.value, 1e-12);
        // Look 1 marks paging in progress. It goes out when the thumb reaches the pointer, even
        // though the button is still held, while look 0 keeps its full weight throughout.
        EXPECT_EQ(channel->GetLookWeight(1), s.pagedLook);
        EXPECT_EQ(channel->GetLookWeight(0), 1.0f);
    }
    // After the release no paged part and no request for idle time may be left over, or the bar
    // would go on being called.
    EXPECT_EQ(vbar->GetPagedPart(), QL::LScrollbar::kPageNone);
    EXPECT_EQ(vbar->GetIdleRequestCount(), 0);
}

TEST_F(ScrollbarTest, PagingRepeatsEveryFifthAndPausesWhileThePointerIsOutside)
{
    const RCPtr<QL::LControl> channel = Part(vbar, "channel");
    // Pixel 190 is far enough down that the thumb does not reach it in this test: at value 0.8 it
    // covers 144 .. 164.
    const QL::PointL below = At(channel, 8, 190);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double value;
    };
    // The 2 s outside do not count. The 300 ms before them and the 100 ms after the return make up
    // the 400 ms wait for the second page; after that a page takes 200 ms, whether it passes in
    // one Idle call or in two.
    const Step steps[] = {
        {"press below the thumb", [&] { input.Press(1, below.x, below.y); }, 0.2},
        {"300 ms", [&] { input.Idle(300); }, 0.2},
        {"out for 2 s", [&] { input.Move(500, 450); input.Idle(1000); input.Idle(1000); }, 0.2},
        {"back, 99 ms", [&] { input.Move(below.x, below.y); input.Idle(99); }, 0.2},
        {"100 ms: the 400 ms are full", [&] { input.Idle(1); }, 0.4},
        {"200 ms later", [&] { input.Idle(100); input.Idle(100); }, 0.6},
        {"another 200 ms", [&] { input.Idle(200); }, 0.8},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_NEAR(vbar->GetValue(), s.value, 1e-12);
    }
    input.Release(1, below.x, below.y);
}

TEST_F(ScrollbarTest, DraggingTheThumbSetsTheValueStopsAtTheEndsAndDefersOutsideValues)
{
    const RCPtr<QL::LControl> thumb = vbar->GetThumb();
    // The thumb starts at 0 with length 20 and is held at its middle. Each dy below is measured
    // from this point and not from the previous move, so a row's position is dy limited to 0 ..
    // 180.
    const QL::PointL grab = At(thumb, 8, 10);
    input.Press(1, grab.x, grab.y);
    struct Step
    {
        const char* what;
        int32_t dy;
        double position;
        double value;
    };
    const Step steps[] = {
        {"45 down", 45, 45, 0.25},
        // Past the end by less than the thumb's length (20), then by more.
        {"10 past the end", 190, 180, 1.0}, {"19 past the end", 199, 180, 1.0}, {"back to 170", 170, 170, 170.0 / 180},
        {"far past the end", 500, 180, 1.0}, {"far before the start", -500, 0, 0.0},
        {"90 down", 90, 90, 0.5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        input.Move(grab.x, grab.y + s.dy);
        EXPECT_EQ(ThumbAt(vbar), s.position);
        EXPECT_EQ(vbar->GetValue(), s.value);
    }
    EXPECT_TRUE(vbar->IsDragging());
    // During a drag SetValue returns the value still in force, 0.5, and only stores the new one,
    // so outside code cannot pull the thumb from under the pointer.
    EXPECT_EQ(vbar->SetValue(0.3), 0.5) << "kept for the end of the drag";
    EXPECT_EQ(vbar->GetDeferredValue(), 0.3);
    EXPECT_EQ(ThumbAt(vbar), 90);
    input.Release(1, grab.x, grab.y + 90);
    EXPECT_FALSE(vbar->IsDragging());
    // The release applies the stored value: 0.3 * 180 = 54. Afterwards -1.0, which lies outside
    // the value range, says that nothing is stored.
    EXPECT_DOUBLE_EQ(vbar->GetValue(), 0.3);
    EXPECT_EQ(ThumbAt(vbar), 54);
    EXPECT_EQ(vbar->GetDeferredValue(), -1.0);
}

TEST_F(ScrollbarTest, ThumbLongerThanItsChannelDragsToValueZero)
{
    // A fraction of 1.5 asks for 300 pixels in a channel of 200, so there is no travel to divide
    // by. The drag has to end at 0.0 and not at a quotient of a zero or negative length.
    vbar->SetThumbFraction(1.5);
    vbar->UpdateThumbSize();
    vbar->SetValue(0.5);
    const QL::PointL grab = At(vbar->GetThumb(), 8, 60);
    input.Press(1, grab.x, grab.y);
    input.Move(grab.x, grab.y + 30);
    EXPECT_EQ(vbar->GetValue(), 0.0);
    input.Release(1, grab.x, grab.y + 30);
}

TEST_F(ScrollbarTest, NavigationKeysFromAFocusedSiblingFollowTheOrientationAndMask)
{
    struct Case
    {
        const char* bar;
        uint32_t key;
        double expected;  // from 0.5
    };
    // Line keys move by 0.02 and page keys by 0.2. Arrows across the bar's axis do nothing, the
    // page keys do nothing on the horizontal bar, Home and End work on both, and Shift disables
    // the Down step.
    const Case cases[] = {
        {"vbar", kUp, 0.48},     {"vbar", kDown, 0.52},   {"vbar", kPageUp, 0.3}, {"vbar", kPageDown, 0.7},
        {"vbar", kLeft, 0.5},    {"vbar", kRight, 0.5},   {"vbar", kHome, 0.0},   {"vbar", kEnd, 1.0},
        {"hbar", kLeft, 0.48},   {"hbar", kRight, 0.52},  {"hbar", kPageUp, 0.5}, {"hbar", kPageDown, 0.5},
        {"hbar", kUp, 0.5},      {"hbar", kHome, 0.0},    {"hbar", kEnd, 1.0},
        {"vbar", kDown | QL::KeyCode::kShift, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bar << " " << std::hex << c.key);
        const bool vertical = std::string(c.bar) == "vbar";
        // One panel is shown at a time, and this is done before the focus is set, so the focused
        // button and the bar under test are both in the visible panel.
        Find("vpanel")->SetVisible(vertical);
        Find("hpanel")->SetVisible(!vertical);
        const RCPtr<QL::LScrollbar> bar = vertical ? vbar : hbar;
        bar->SetValue(0.5);
        ASSERT_TRUE(QL::Succeeded(Find(vertical ? "vfocus" : "hfocus")->SetFocus(true)));
        input.Key(c.key);
        EXPECT_NEAR(bar->GetValue(), c.expected, 1e-12);
    }
    // The mask turns keys off; bits above the eighth are refused.
    Find("vpanel")->SetVisible(true);
    Find("vfocus")->SetFocus(true);
    // 0x7F clears the eighth bit, the one for End, so the key leaves the value at 0.5.
    EXPECT_EQ(vbar->SetKeyMask(0x7F), S_OK);
    vbar->SetValue(0.5);
    input.Key(kEnd);
    EXPECT_EQ(vbar->GetValue(), 0.5);
    // The call reports an error but still takes over the lower eight bits. The mask goes from 0x7F
    // to 0xFF, which is why End works again below.
    EXPECT_EQ(vbar->SetKeyMask(0x1FF), E_INVALIDARG);
    EXPECT_EQ(vbar->GetKeyMask(), 0xFFu);
    input.Key(kEnd);
    EXPECT_EQ(vbar->GetValue(), 1.0);
}

TEST_F(ScrollbarTest, BarsWithoutThumbOrChannelStepAndTakeValuesWithoutTouchingThem)
{
    for (const char* name : {"noThumb", "noChannel"}) {
        SCOPED_TRACE(name);
        const RCPtr<QL::LScrollbar> bar = Find<QL::LScrollbar>(name);
        ASSERT_TRUE(bar);
        EXPECT_FALSE(bar->GetThumb());
        const QL::PointL inc = At(Part(bar, "inc"), 8, 8);
        input.Click(inc.x, inc.y);
        EXPECT_DOUBLE_EQ(bar->GetValue(), 0.02);
        // This point is in the channel of noThumb and on the bare bar of noChannel. One second
        // would be enough for several pages on a complete bar.
        const QL::PointL middle = At(bar, 8, 100);
        input.Press(1, middle.x, middle.y);
        input.Idle(1000);
        input.Release(1, middle.x, middle.y);
        EXPECT_DOUBLE_EQ(bar->GetValue(), 0.02) << "no paging without a thumb";
        // The fraction, the geometry update, the value and the new size each lead to thumb layout
        // on a complete bar. Here they have to pass over the absent parts, and the value is still
        // stored.
        bar->SetThumbFraction(0.5);
        bar->UpdateGeometry();
        bar->SetValue(0.75);
        EXPECT_EQ(bar->GetValue(), 0.75);
        bar->SetRect(QL::PointD{0, 0}, QL::PointD{16, 100});
    }
}

} // namespace
} // namespace controls_test
