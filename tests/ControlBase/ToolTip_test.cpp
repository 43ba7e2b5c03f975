// Tool tips shown by the root window's mouse-over tracking: the wait, the
// showing time, the quick show after another tip, the place at the pointer,
// a clock near 0 or wrapping round, and windows narrower than the margin.
#include "ControlTestFixture.h"

#include <ql/ToolTip.h>

namespace control_test {
namespace {

using QL::RCPtr;

class ToolTipTest : public ControlTest
{
protected:
    void SetUp() override
    {
        QL::LToolTip::ResetLastHideTime();
        const qlharness::StringTables tables = {
            {"Test.Probe|a", {{"TOOLTIP", "tip of a"}}},
            {"Test.Probe|b", {{"TOOLTIP", "tip of b"}}},
        };
        ASSERT_EQ(qlharness::LoadFixture(app, qlharness::MainSkin(R"(
<SubControl Class="Test.Probe" Name="top">
  <SubControl Class="Test.Probe" Name="a">
    <SubControl Class="Test.Probe" Name="inner">
      <CreateParamList><CreateParam ID="USE_PARENT_TOOLTIP">true</CreateParam></CreateParamList>
    </SubControl>
  </SubControl>
  <SubControl Class="Test.Probe" Name="b">
    <SubControl Class="Test.Probe" Name="own"/>
  </SubControl>
  <SubControl Class="Test.Probe" Name="plain"/>
</SubControl>
<SubControl Class="Framework.ToolTip" Name="toolTip" XSizeToControl="Self" XSizeAbs="60"
            YSizeToControl="Self" YSizeAbs="22"/>)"),
                                         tables),
                  S_OK);
        app.Factory()->RegisterControlCreateFunction(QL::WString(QL::LToolTip::kClassName),
                                                     &QL::CreateControlOfType<QL::LToolTip>);
        top = app.Factory()->CreateControlByName(W("top"), window);
        ASSERT_TRUE(top);
        window->SetRootControl(top);
        Solid(top, 0, 0, 640, 480);
        Solid(top->FindChild(W("a")), 0, 0, 100, 100);
        Solid(top->FindChild(W("b")), 100, 0, 100, 100);
        Solid(top->FindChild(W("plain")), 200, 0, 100, 100);
        // Children without tips of their own: one uses its parent's, one not.
        Solid(top->FindChild(W("a"))->FindChild(W("inner")), 60, 60, 30, 30);
        Solid(top->FindChild(W("b"))->FindChild(W("own")), 60, 60, 30, 30);
    }

    static void Solid(const RCPtr<QL::LControl>& c, double x, double y, double w, double h)
    {
        c->AddLook(qlharness::SolidLook::Create(0xFF808080u));
        c->SetLookWeight(0, 1.0f, true);
        qlharness::PlaceWithRules(*c, x, y, w, h);
    }

    RCPtr<QL::LToolTip> TipOf(const char* name)
    {
        const RCPtr<QL::LControl> owner = top->FindChild(W(name));
        const RCPtr<QL::LControl> tip = owner ? owner->FindChild(W("toolTip")) : RCPtr<QL::LControl>();
        return RCPtr<QL::LToolTip>(dynamic_cast<QL::LToolTip*>(tip.Get()));
    }
    bool Showing(const char* name)
    {
        const RCPtr<QL::LToolTip> tip = TipOf(name);
        return tip && tip->IsVisible(true);
    }

    qlharness::InputDriver input{window, services, app};
    RCPtr<QL::LControl> top;
};

TEST_F(ToolTipTest, WaitsMoreThanHalfASecondShowsFiveSecondsThenGoes)
{
    input.Move(50, 50);
    const RCPtr<QL::LToolTip> tip = TipOf("a");
    ASSERT_TRUE(tip);
    EXPECT_EQ(U8(tip->GetText()), "tip of a");
    struct Step
    {
        uint32_t advance;
        bool showing;
    };
    const Step steps[] = {{500, false}, {1, true}, {5000, true}, {1, false}};
    for (const Step& s : steps) {
        input.Idle(s.advance);
        EXPECT_EQ(Showing("a"), s.showing) << "after " << s.advance;
    }
    // The hidden tip leaves the tree at the next idle pass.
    input.Idle(0);
    EXPECT_FALSE(TipOf("a"));
}

TEST_F(ToolTipTest, NextTipShowsAtOnceOnlyWithinFiftyMillisecondsOfAVisibleOneHiding)
{
    struct Case
    {
        const char* what;
        bool firstShown;
        uint32_t gap;
        bool quick;
    };
    const Case cases[] = {
        {"right after a shown tip", true, 0, true},
        {"49 ms later", true, 49, true},
        {"50 ms later", true, 50, false},
        {"after a tip that never showed", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QL::LToolTip::ResetLastHideTime();
        input.Move(50, 50);
        if (c.firstShown)
            input.Idle(501);
        ASSERT_EQ(Showing("a"), c.firstShown);
        input.Move(250, 50);  // no tip here: a's tip goes
        app.Clock().Advance(c.gap);
        input.Move(150, 50);
        EXPECT_EQ(Showing("b"), c.quick);
        input.Move(250, 50);
        input.Idle(0);
    }
}

TEST_F(ToolTipTest, FirstTipWaitsEvenWithTheClockNearZeroOrWrappingRound)
{
    struct Case
    {
        const char* what;
        uint32_t start;
        uint32_t notYet;
        uint32_t then;
    };
    const Case cases[] = {
        {"clock at 0", 0, 500, 1},
        {"clock about to wrap", 0xFFFFFF00u, 400, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QL::LToolTip::ResetLastHideTime();
        app.Clock().Set(c.start);
        input.Move(50, 50);
        EXPECT_FALSE(Showing("a"));
        input.Idle(c.notYet);
        EXPECT_FALSE(Showing("a"));
        input.Idle(c.then);
        EXPECT_TRUE(Showing("a"));
        input.Move(250, 50);
        input.Idle(0);
    }
}

TEST_F(ToolTipTest, TipSitsTwentyPixelsBelowThePointerInsideTheWindow)
{
    struct Case
    {
        const char* what;
        QL::PointL pointer;
        QL::PointL expect;
    };
    const Case cases[] = {
        {"below the pointer", {30, 40}, {30, 60}},
        {"kept inside the right and bottom edges", {99, 95}, {130 - 60, 100 - 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.SetClientSize(130, 100);
        input.Move(c.pointer.x, c.pointer.y);
        input.Idle(501);
        const RCPtr<QL::LToolTip> tip = TipOf("a");
        ASSERT_TRUE(tip && tip->IsVisible(true));
        const QL::PointD at = tip->GetRootOrigin();
        EXPECT_EQ(at.x, c.expect.x);
        EXPECT_EQ(at.y, c.expect.y);
        input.Move(250, 50);
        input.Idle(0);
    }
}

TEST_F(ToolTipTest, AChildWithoutATipShowsItsParentsOnlyWhenItUsesIt)
{
    input.Move(70, 70);  // over a's child, which uses a's tip
    EXPECT_EQ(U8(window->GetMouseOverControl()->GetName()), "inner");
    ASSERT_TRUE(window->GetToolTipControl());
    EXPECT_EQ(U8(window->GetToolTipControl()->GetName()), "a");
    input.Idle(501);
    ASSERT_TRUE(Showing("a"));
    EXPECT_EQ(U8(TipOf("a")->GetText()), "tip of a");

    input.Move(170, 70);  // over b's child, which does not use b's tip
    EXPECT_EQ(U8(window->GetMouseOverControl()->GetName()), "own");
    EXPECT_FALSE(window->GetToolTipControl());
    input.Idle(501);
    EXPECT_FALSE(Showing("a"));
    EXPECT_FALSE(TipOf("b"));
}

TEST_F(ToolTipTest, TheTipIsNeverTransparentToThePointer)
{
    input.Move(30, 40);
    input.Idle(501);
    const RCPtr<QL::LToolTip> tip = TipOf("a");
    ASSERT_TRUE(tip && tip->IsVisible(true));
    // The tip has no look to paint, yet what lies under it is not reached
    // through it.
    ASSERT_EQ(tip->GetLookCount(), 0u);
    QL::PointL local;
    EXPECT_EQ(window->HitTest(QL::PointL{35, 65}, local, false).Get(), tip.Get());
    EXPECT_EQ(local.x, 5);
    EXPECT_EQ(local.y, 5);
}

TEST_F(ToolTipTest, WindowNarrowerThanTheMarginGivesATipOfAtLeastOnePixel)
{
    services.SetClientSize(5, 480);
    input.Move(2, 50);
    input.Idle(501);
    const RCPtr<QL::LToolTip> tip = TipOf("a");
    ASSERT_TRUE(tip);
    EXPECT_GE(tip->GetLayout()->XMaxSize.Abs, 1);
    EXPECT_GE(tip->GetRect().width, 1);
    EXPECT_LE(tip->GetRect().width, 60);
    EXPECT_GE(tip->GetRootOrigin().x, 0);
}

} // namespace
} // namespace control_test
