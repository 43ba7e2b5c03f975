// Splitters through the window: a drag moves the bar along its own axis
// only, inside the range its neighbour's and the tied pane's size limits
// give, grows or shrinks the neighbour and ties the bar to it again; the
// cursor and the looks by state; a resize bringing the bar back into range.
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <ql/CursorNames.h>
#include <ql/Splitter.h>

namespace controls_test {
namespace {

// Rows: "upper" (100 high, 50 to 200), the bar below it, and "lower" from
// the bar to the bottom (at least 40). Columns: "left" (80 wide, at least
// 30), the bar right of it, and "right" from the bar to the right edge (at
// least 60).
const char* const kSplit = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED_OPEN("Test.Probe", "rows", "grey", "0", "0", "200", "300") R"(
      <SubControl Class="Framework.Panel" Name="upper" XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self"
                  YSizeAbs="100" YMinSizeAbs="50" YMaxSizeAbs="200"><Skin Name="green" LookList="green"/></SubControl>
      <SubControl Class="Framework.SplitterH" Name="bar" LayoutOrder="1" YPositionToControl="upper" YPositionRel="1"
                  XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Self" YSizeAbs="6">
        <Skin Name="button" LookList="button"/></SubControl>
      <SubControl Class="Framework.Panel" Name="lower" LayoutOrder="2" YPositionToControl="bar" YPositionRel="1"
                  XSizeToControl="Self" XSizeAbs="200" YSizeToControl="Client" YSizeRel="1" YSizeAbs="0" YMinSizeAbs="40">
        <Skin Name="blue" LookList="blue"/></SubControl>
    </SubControl>)"
    PLACED_OPEN("Test.Probe", "cols", "grey", "200", "0", "200", "300") R"(
      <SubControl Class="Framework.Panel" Name="left" XSizeToControl="Self" XSizeAbs="80" XMinSizeAbs="30"
                  YSizeToControl="Self" YSizeAbs="300"><Skin Name="green" LookList="green"/></SubControl>
      <SubControl Class="Framework.SplitterV" Name="vbar" LayoutOrder="1" XPositionToControl="left" XPositionRel="1"
                  XSizeToControl="Self" XSizeAbs="6" YSizeToControl="Self" YSizeAbs="300">
        <Skin Name="button" LookList="button"/></SubControl>
      <SubControl Class="Framework.Panel" Name="right" LayoutOrder="2" XPositionToControl="vbar" XPositionRel="1"
                  XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" XMinSizeAbs="60" YSizeToControl="Self" YSizeAbs="300">
        <Skin Name="blue" LookList="blue"/></SubControl>
    </SubControl>)"
    PLACED_OPEN("Test.Probe", "free", "grey", "0", "300", "400", "100")
      PLACED("Framework.SplitterH", "loose", "button", "0", "50", "400", "6")
    "</SubControl>"
    "</SubControl>";

class SplitterTest : public ControlsTest
{
protected:
    void SetUp() override { Rebuild(); }
    void Rebuild()
    {
        if (top)
            top->Detach();
        Build(kSplit, {}, 400, 400);
        bar = Find<QL::LSplitterH>("bar");
        vbar = Find<QL::LSplitterV>("vbar");
        ASSERT_TRUE(bar);
        ASSERT_TRUE(vbar);
        // The containers are plain controls: placed here, their children
        // lay themselves out against them.
        qlharness::PlaceWithRules(*Find("rows"), 0, 0, 200, 300);
        qlharness::PlaceWithRules(*Find("cols"), 200, 0, 200, 300);
        qlharness::PlaceWithRules(*Find("free"), 0, 300, 400, 100);
    }
    double Y(const char* name) const { return Find(name)->GetRect().y; }
    double H(const char* name) const { return Find(name)->GetRect().height; }
    double X(const char* name) const { return Find(name)->GetRect().x; }
    double Wd(const char* name) const { return Find(name)->GetRect().width; }

    RCPtr<QL::LSplitterH> bar;
    RCPtr<QL::LSplitterV> vbar;
};

TEST_F(SplitterTest, TheSkinPlacesThePanesAroundTheBars)
{
    EXPECT_EQ(Y("bar"), 100);
    EXPECT_EQ(Y("lower"), 106);
    EXPECT_EQ(H("lower"), 194);
    EXPECT_EQ(X("vbar"), 80);
    EXPECT_EQ(Wd("right"), 114);
    EXPECT_EQ(bar->GetAxis(), 1);
    EXPECT_EQ(vbar->GetAxis(), 0);
    EXPECT_EQ(bar->GetCursorId(), QL::GetCursorId(QL::WString(QL::cursor::kSizeNS)));
    EXPECT_EQ(vbar->GetCursorId(), QL::GetCursorId(QL::WString(QL::cursor::kSizeWE)));
}

TEST_F(SplitterTest, AHorizontalBarFollowsThePointerUpAndDownWithinItsPanesLimits)
{
    struct Case
    {
        int32_t dx, dy;
        double lowerMinimum;  // 0: the skin's 40
        double barY;
    };
    const Case cases[] = {
        {0, 50, 0, 150},    {0, -30, 0, 70},     {40, 20, 0, 120},  // sideways movement is ignored
        {0, 150, 0, 200},   // the upper pane's maximum: forward by at most 100
        {0, -90, 0, 50},    // its minimum: back by at most 50
        {0, 150, 100, 194}, // the lower pane's minimum ties it first
        {60, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " min " << c.lowerMinimum);
        Rebuild();
        if (c.lowerMinimum > 0)
            Find("lower")->SetAxisSizeLimits(1, QL::LSizeLimit{false, QL::WString(), 0, c.lowerMinimum},
                                              QL::LSizeLimit{});
        input.Drag({{100, 103}, {100 + c.dx / 2, 103 + c.dy / 2}, {100 + c.dx, 103 + c.dy}}, 20);
        EXPECT_EQ(Y("bar"), c.barY);
        EXPECT_EQ(X("bar"), 0);
        EXPECT_EQ(H("upper"), c.barY) << "the neighbour keeps its new size";
        EXPECT_EQ(Find("upper")->GetLayout()->YSize.SizeAbs, c.barY);
        EXPECT_EQ(Y("lower"), c.barY + 6);
        EXPECT_EQ(H("lower"), 300 - c.barY - 6);
        const QL::LPositionRules& rule = bar->GetLayout()->YPosition;
        EXPECT_EQ(rule.PositionToControl, QL::RefPositionNamed) << "tied to its neighbour again";
        EXPECT_EQ(U8(rule.PositionControlName), "upper");
        EXPECT_FALSE(bar->GetNeighbour());
    }
}

TEST_F(SplitterTest, AVerticalBarFollowsThePointerLeftAndRightOnly)
{
    struct Case
    {
        int32_t dx, dy;
        double barX;
    };
    const Case cases[] = {{30, 0, 110}, {100, 0, 134}, {-100, 0, 30}, {0, 80, 80}, {-20, 40, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        Rebuild();
        input.Drag({{283, 150}, {283 + c.dx, 150 + c.dy}}, 20);
        EXPECT_EQ(X("vbar"), c.barX);
        EXPECT_EQ(Y("vbar"), 0);
        EXPECT_EQ(Wd("left"), c.barX);
        EXPECT_EQ(Wd("right"), 200 - c.barX - 6);
    }
}

TEST_F(SplitterTest, ABarTiedToNothingIsLimitedOnlyByItsContainer)
{
    const RCPtr<QL::LSplitterH> loose = Find<QL::LSplitterH>("loose");
    ASSERT_TRUE(loose);
    input.Press(1, 200, 353);
    input.Move(200, 340);
    EXPECT_FALSE(loose->GetNeighbour());
    EXPECT_EQ(loose->GetRangeStart(), 3) << "0, moved by where the bar was pressed";
    EXPECT_EQ(loose->GetRangeEnd(), QL::kCoordLimit + 3);
    EXPECT_EQ(Y("loose"), 37);
    input.Move(200, 250);
    EXPECT_EQ(Y("loose"), 0) << "not above the container's top";
    input.Release(1, 200, 250);
    EXPECT_EQ(loose->GetLayout()->YPosition.PositionAbs, 0) << "its own rule moved with it";
}

TEST_F(SplitterTest, SecondDragStartsWhereTheFirstLeftTheBar)
{
    input.Drag({{100, 103}, {100, 153}}, 20);
    ASSERT_EQ(Y("bar"), 150);
    input.Drag({{100, 153}, {100, 103}, {100, 33}}, 20);
    EXPECT_EQ(Y("bar"), 50);
}

TEST_F(SplitterTest, LooksFollowHoverDragAndEnabling)
{
    EXPECT_EQ(bar->GetActiveLookIndex(), 0);
    input.Move(100, 103);
    EXPECT_EQ(bar->GetActiveLookIndex(), 1) << "hovered";
    EXPECT_EQ(app.CursorName(services.GetCursor()), "UI_CURSOR_SIZE_NS");
    input.Press(1, 100, 103);
    ASSERT_TRUE(bar->HasFocus()) << "the press gave it the focus: the looks from 3 on";
    input.Move(100, 120);
    input.Move(100, 121);
    EXPECT_EQ(Y("bar"), 118);
    EXPECT_EQ(bar->GetActiveLookIndex(), 5) << "dragged, the pointer on the bar";
    input.Move(100, 290);
    input.Move(100, 291);
    EXPECT_EQ(Y("bar"), 200);
    EXPECT_EQ(bar->GetActiveLookIndex(), 4) << "dragged, the pointer beyond the bar's range";
    input.Release(1, 100, 291);
    EXPECT_EQ(bar->GetActiveLookIndex(), 3);
    bar->SetEnabled(false);
    EXPECT_EQ(bar->GetActiveLookIndex(), 6);
}

TEST_F(SplitterTest, AResizeBringsABarOutsideItsRangeBackThroughItsNeighbour)
{
    // The neighbour's rule asks for more than its maximum or less than its
    // minimum allows; the resize brings the rule back to the limit, so that
    // the next drag answers at once.
    struct Case
    {
        double asked;
        double limit;
        double pressY;
        double releaseY;
    };
    for (const Case c : {Case{260, 200, 203, 193}, Case{20, 50, 53, 63}}) {
        Rebuild();
        const RCPtr<QL::LControl> upper = Find("upper");
        QL::LPositionRules position;
        QL::LSizeRules size;
        upper->GetLayout()->GetAxisPlacement(1, position, size);
        size.SizeAbs = c.asked;
        upper->SetAxisPlacement(1, position, size);
        ASSERT_EQ(H("upper"), c.limit) << c.asked;
        qlharness::PlaceWithRules(*Find("rows"), 0, 0, 200, 280);
        EXPECT_EQ(upper->GetLayout()->YSize.SizeAbs, c.limit) << c.asked;
        EXPECT_EQ(Y("bar"), c.limit) << c.asked;
        input.Drag({{100, static_cast<int>(c.pressY)}, {100, static_cast<int>(c.releaseY)}}, 20);
        EXPECT_EQ(Y("bar"), c.limit + c.releaseY - c.pressY) << c.asked << ": the next drag answers at once";
    }
}

} // namespace
} // namespace controls_test
