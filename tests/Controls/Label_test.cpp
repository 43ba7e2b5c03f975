// Labels: never focusable once skinned, and their own tool tip while their
// text does not fit, shown through the root window's mouse-over tracking.
#include "ControlsTestSupport.h"

#include <ql/Label.h>
#include <ql/ToolTip.h>

namespace controls_test {
namespace {

const char* const kLabels = R"(
<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.Label" Name="label"><Skin Name="label" LookList="label"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
  </SubControl>
  <SubControl Class="Framework.Label" Name="bare"><Skin Name="label" LookList="label"/></SubControl>
  <SubControl Class="Test.Probe" Name="probe"><Skin Name="grey" LookList="grey"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
  </SubControl>
</SubControl>)";

class LabelTest : public ControlsTest
{
protected:
    void Make()
    {
        Build(kLabels, {{"Test.Probe|label", {{"TOOLTIP", "the tip"}}}});
        label = Find<QL::LLabel>("label");
        ASSERT_TRUE(label);
        // Text boxes 56 pixels wide: nine glyphs of 6 pixels fit.
        qlharness::PlaceWithRules(*label, 10, 10, 60, 20);
        qlharness::PlaceWithRules(*Find("bare"), 10, 40, 60, 20);
        qlharness::PlaceWithRules(*Find("probe"), 100, 10, 60, 20);
    }
    // The text of the tip shown after the pointer rested on the label.
    std::string TipAfterRest(const RCPtr<QL::LControl>& owner)
    {
        const QL::PointD at = owner->GetRootOrigin();
        input.Move(static_cast<int32_t>(at.x) + 20, static_cast<int32_t>(at.y) + 10);
        input.Idle(501);
        const RCPtr<QL::LControl> tip = owner->FindChild(W("toolTip"));
        const bool shown = tip && tip->IsVisible(true);
        std::string text = shown ? U8(tip->GetText()) : "(none)";
        input.Move(300, 200);
        input.Idle(0);
        return text;
    }

    RCPtr<QL::LLabel> label;
};

TEST_F(LabelTest, NeverTakesTheFocusWhateverItsCreateParametersSay)
{
    Make();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(label->IsNotFocusable());
    EXPECT_FALSE(label->IsFocusTarget());
    // The same parameter makes an ordinary control focusable.
    EXPECT_TRUE(Find("probe")->IsFocusTarget());
    input.Click(30, 20);
    EXPECT_NE(window->GetFocusControl().Get(), label.Get());
    EXPECT_FALSE(label->HasFocus());
}

TEST_F(LabelTest, ShowsItsWholeTextAsToolTipOnlyWhileTheTextIsClipped)
{
    Make();
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char* what;
        const char* label;  // "label" has a "TOOLTIP" text, "bare" none
        const char* text;
        std::string shown;
    };
    const Case cases[] = {
        {"clipped, with a tip text", "label", "Far too long for it", "Far too long for it"},
        {"clipped, without a tip text", "bare", "Far too long for it", "Far too long for it"},
        {"fits, with a tip text", "label", "Short", "the tip"},
        {"fits exactly, with a tip text", "label", "Nine char", "the tip"},
        {"one glyph too many", "label", "Ten chars!", "Ten chars!"},
        {"fits, without a tip text", "bare", "Short", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<QL::LControl> owner = Find(c.label);
        owner->SetText(W(c.text));
        EXPECT_EQ(TipAfterRest(owner), c.shown);
    }
}

} // namespace
} // namespace controls_test
