// Combo sliders through the root window's routing: the drop-down panel
// opened and closed by presses and kept inside the top-level control, the
// value mirrored between the field and the slider, and the field's text.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/ComboSlider.h>
#include <ql/NotificationIds.h>
#include <ql/Panel.h>
#include <ql/Slider.h>

#include <cmath>

namespace controls_test {
namespace {

// The field can take the focus, while the panel and the slider parts inside it cannot. A press on
// the thumb therefore leaves the focus with the field, and the panel stays open during the drag.
#define FOCUSABLE "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"
#define NOFOCUS "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList>"
// The panel 160 x 30 below the field, closed; its slider's track runs 127
// pixels from x 10 to x 137.
#define COMBO(name, where)                                                                                         \
    "<SubControl Class=\"Framework.ComboSlider\" Name=\"" name "\"" where ">" SKIN("button") FOCUSABLE \
    "<SubControl Class=\"Framework.ComboSlider.DropDownPanel\" Name=\"dropDownPanel\" YPositionAbs=\"20\""         \
    " XSizeToControl=\"Self\" XSizeAbs=\"160\" YSizeToControl=\"Self\" YSizeAbs=\"30\" IsVisible=\"False\""      \
    " ClipToParent=\"False\" Z_Order=\"999\">" SKIN("grey") NOFOCUS                                                 \
    "<SubControl Class=\"Framework.Slider\" Name=\"slider\"" AT(0, 0, 160, 30) ">" SKIN("grey") NOFOCUS            \
    "<SubControl Class=\"Framework.Button\" Name=\"thumbStart\"" AT(10, 5, 10, 20) ">" SKIN("button") NOFOCUS       \
    "</SubControl><SubControl Class=\"Framework.Button\" Name=\"thumbEnd\"" AT(137, 5, 10, 20) ">" SKIN("button")  \
    NOFOCUS "</SubControl></SubControl></SubControl></SubControl>"

// In a window 300 wide the panel of "right" would end at 200 + 160 = 360 and has to move, while
// that of "left" ends at 10 + 160 = 170 and fits. "bare" has no children, so it has neither a
// panel nor a slider.
const char* const kCombos = "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    COMBO("right", AT(200, 10, 60, 20)) COMBO("left", AT(10, 100, 60, 20))
    "<SubControl Class=\"Framework.ComboSlider\" Name=\"bare\"" AT(10, 200, 60, 20) ">" SKIN("button") "</SubControl>"
    "</SubControl>";

class ComboSliderTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kCombos, {}, 300, 250);
        ASSERT_TRUE(top);
        combo = Find<QL::LComboSlider>("right");
        // A failed assertion in SetUp keeps the test body from running, so the tests of this
        // fixture use combo and slider without checking for null.
        ASSERT_TRUE(combo && combo->GetDropDownPanel() && combo->GetSlider());
        slider = combo->GetSlider();
    }
    // Turns a point inside the control into window coordinates, which the input driver expects.
    // The origin is read at the call, so a thumb or panel that has moved is found where it is now.
    static QL::PointL At(const RCPtr<QL::LControl>& c, int32_t x, int32_t y)
    {
        const QL::PointD o = c->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }
    void ClickOn(const RCPtr<QL::LControl>& c)
    {
        // The point 5, 5 lies within the 60 x 20 field and above the panel, which starts 20 below
        // the field's top. A second click thus reaches the field again and not the open panel.
        const QL::PointL p = At(c, 5, 5);
        input.Click(p.x, p.y);
    }

    RCPtr<QL::LComboSlider> combo;
    RCPtr<QL::LSlider> slider;
};

TEST_F(ComboSliderTest, PressOpensThePanelInsideTheTopLevelControlAndPressAgainClosesIt)
{
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboSlider::kLookClosed);
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetActiveLookIndex(), QL::LComboSlider::kLookOpenHover);
    // 200 + 160 would pass the right edge at 300: moved left to 140.
    EXPECT_EQ(combo->GetDropDownPanel()->GetRootOrigin().x, 140.0);
    ClickOn(combo);
    EXPECT_FALSE(combo->IsDropDownOpen());

    const RCPtr<QL::LComboSlider> left = Find<QL::LComboSlider>("left");
    ClickOn(left);
    ASSERT_TRUE(left->IsDropDownOpen());
    EXPECT_EQ(left->GetDropDownPanel()->GetRootOrigin().x, 10.0) << "room enough: where the skin puts it";
    EXPECT_FALSE(combo->IsDropDownOpen());

    const RCPtr<QL::LComboSlider> bare = Find<QL::LComboSlider>("bare");
    // Without a panel there is nothing to show, and the call reports that as a failure code.
    EXPECT_EQ(bare->ShowDropDown(true), E_FAIL);
    bare->SetValueRange(0, 10, QL::kMappingLinear);
    // The text is the value spread over the range: 0.25 x 10 = 2.5. Rounding halves away from zero
    // would show 3 instead.
    bare->SetValue(0.25);
    EXPECT_EQ(U8(bare->GetText()), "2") << "2.5: the half goes to the even number";
}

// A window narrower than the panel: the panel starts at the left edge.
class NarrowComboSliderTest : public ComboSliderTest
{
protected:
    // Replaces the base SetUp without calling it, so combo and slider stay null here and the test
    // has to look up its own control.
    void SetUp() override { Build(kCombos, {}, 150, 250); }
};

TEST_F(NarrowComboSliderTest, APanelWiderThanTheWindowStartsAtItsLeftEdge)
{
    const RCPtr<QL::LComboSlider> left = Find<QL::LComboSlider>("left");
    ASSERT_TRUE(left && left->GetDropDownPanel());
    ClickOn(left);
    ASSERT_TRUE(left->IsDropDownOpen());
    // The panel would end at 10 + 160 = 170, past the edge at 150. Moving it left by the excess
    // gives -10, which is then limited to 0.
    EXPECT_EQ(left->GetDropDownPanel()->GetRootOrigin().x, 0.0) << "150 - 160 would be left of the window";
}

TEST_F(ComboSliderTest, MovingTheSliderChangesTheValueAndTheTextAndTheValueMovesTheSlider)
{
    // The range scales the text but not the value, which stays between 0 and 1: 20 / 127 below is
    // shown as 0.15748 x 1000.
    ASSERT_EQ(combo->SetValueRange(0, 1000, QL::kMappingLinear), S_OK);
    auto recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(combo, {QL::NID_VALUE_CHANGE});
    ClickOn(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    // The middle of the 10 x 20 thumb. The moves that follow are measured from it, so 20 pixels to
    // the right are 20 of the track's 127.
    const QL::PointL grab = At(slider->GetThumb(), 5, 10);
    input.Press(1, grab.x, grab.y);
    input.Move(grab.x + 10, grab.y);
    input.Move(grab.x + 20, grab.y);
    input.Release(1, grab.x + 20, grab.y);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "the panel takes neither the focus nor the press";
    EXPECT_DOUBLE_EQ(combo->GetValue(), 20.0 / 127);
    EXPECT_EQ(U8(combo->GetText()), "157");  // 157.48
    // One record for each of the two moves; the press and the release leave the value alone and
    // add none.
    EXPECT_EQ(recorder->Records().size(), 2u);

    combo->SetValue(0.5);
    EXPECT_EQ(slider->GetValue(), 0.5);
    // Half of the track is 63.5 pixels, and 10 + 63.5 = 73.5 comes out as the whole pixel 74.
    EXPECT_EQ(slider->GetThumb()->GetRect().x, 74.0);
    EXPECT_EQ(U8(combo->GetText()), "500");
    // A value that is not a number is dropped, and both the field and the slider keep the 0.5 set
    // before.
    combo->SetValue(std::nan(""));
    EXPECT_EQ(combo->GetValue(), 0.5);
    EXPECT_EQ(slider->GetValue(), 0.5);
}

} // namespace
} // namespace controls_test
