// Scroll views (panels) with their bars through the root window's routing:
// bars shown at one pixel more, both when one bar's thickness crowds the
// other axis, the unlimited range, bar values to the offset without feeding
// back, item stepping (and its fallback without an item size), the wheel,
// the automatic extent, and views whose bars are missing or deaf.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/InputParams.h>
#include <ql/NotificationIds.h>
#include <ql/Panel.h>
#include <ql/Scrollbar.h>

namespace controls_test {
namespace {

// Four views: "view" and "auto" have both bars, "list" only a vertical one and "bare" none. "auto"
// spells one parameter " True ", with spaces and a capital, and still has to be taken as true. The
// label "content" lies inside "view" so that the wheel can start at a child.
const char* const kViews =
    "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    "<SubControl Class=\"Framework.Panel\" Name=\"view\"" AT(10, 10, 200, 100) ">" SKIN("white") CORNER VBAR HBAR
    "<SubControl Class=\"Framework.Label\" Name=\"content\"" AT(0, 0, 50, 50) ">" SKIN("green") "</SubControl></SubControl>"
    "<SubControl Class=\"Framework.Panel\" Name=\"list\"" AT(250, 10, 100, 70) ">" SKIN("white") CORNER VBAR "</SubControl>"
    "<SubControl Class=\"Framework.Panel\" Name=\"auto\"" AT(10, 150, 200, 100) ">" SKIN("white") CORNER VBAR HBAR
    "<SubControl Class=\"Framework.Label\" Name=\"wide\"" AT(0, 0, 300, 50) ">" SKIN("label") "</SubControl>"
    "<CreateParamList><CreateParam ID=\"AUTO_CLIENT_EXTENT_X\"> True </CreateParam>"
    "<CreateParam ID=\"AUTO_CLIENT_EXTENT_Y\">true</CreateParam></CreateParamList></SubControl>"
    "<SubControl Class=\"Framework.Panel\" Name=\"bare\"" AT(250, 150, 100, 100) ">" SKIN("white") "</SubControl>"
    "</SubControl>";

class ScrollViewTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kViews, {}, 500, 400);
        view = Find<QL::LScrollView>("view");
        // The tests use both bars and the corner without checking them again, so their absence
        // ends the test here.
        ASSERT_TRUE(view && view->GetVerticalBar() && view->GetHorizontalBar() && view->GetCorner());
    }
    // Turns a point within a control into window coordinates, which the input driver and the wheel
    // parameters take. The origin's fraction is cut off.
    QL::PointL At(const RCPtr<QL::LControl>& part, int32_t x, int32_t y) const
    {
        const QL::PointD o = part->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }

    RCPtr<QL::LScrollView> view;
};

TEST_F(ScrollViewTest, BarsStartRightAndCountTheirThicknessFromTheCorner)
{
    EXPECT_TRUE(view->GetVerticalBar()->IsVertical());
    EXPECT_FALSE(view->GetHorizontalBar()->IsVertical());
    // Axis 0 is the horizontal bar and axis 1 the vertical one. With no extent set yet neither
    // shows, and the client area is the whole 200 x 100.
    EXPECT_FALSE(view->IsBarShown(0));
    EXPECT_FALSE(view->IsBarShown(1));
    EXPECT_EQ(view->GetClientSize(), (QL::RectD{0, 0, 200, 100}));
}

TEST_F(ScrollViewTest, ABarAppearsAtOnePixelMoreAndCrowdsTheOtherAxisIntoABarToo)
{
    struct Case
    {
        double width, height;
        bool vertical, horizontal;
        double viewWidth, viewHeight;
    };
    // A shown bar takes 15 pixels from the other axis. 201 x 100 needs the horizontal bar, which
    // leaves a height of 85 for 100, so the vertical one comes too and the view shrinks to 185 x
    // 85. 201 x 85 still fits that height exactly and stays at one bar. 186 x 101 is the same in
    // the other direction, one pixel over the 185 left.
    const Case cases[] = {
        {200, 100, false, false, 200, 100}, {201, 100, true, true, 185, 85},  {201, 85, false, true, 200, 85},
        {200, 101, true, true, 185, 85},    {185, 101, true, false, 185, 100}, {186, 101, true, true, 185, 85},
        {185, 85, false, false, 200, 100},  {0, 0, false, false, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // All cases run on the same view, so the last two also show that bars disappear again and
        // give their space back.
        view->SetClientExtent(QL::PointD{c.width, c.height});
        EXPECT_EQ(view->IsBarShown(1), c.vertical);
        EXPECT_EQ(view->IsBarShown(0), c.horizontal);
        EXPECT_EQ(view->GetClientSize(), (QL::RectD{0, 0, c.viewWidth, c.viewHeight}));
        EXPECT_EQ(view->GetBarThickness(), (QL::PointD{c.vertical ? 15.0 : 0.0, c.horizontal ? 15.0 : 0.0}));
    }
}

TEST_F(ScrollViewTest, RangeFollowsTheExtentAndIsUnlimitedOnAnAxisWithoutOne)
{
    struct Case
    {
        double width, height;
        double rangeX, rangeY;
    };
    // The range is the extent less the visible size, never below 0: 50 x 50 in the larger view
    // gives 0 on both axes. An extent of zero or less means that the axis has none, hence the
    // coordinate limit. For 185 x 400 the vertical bar leaves a width of exactly 185, so x cannot
    // scroll and y gets 400 - 100 = 300.
    const Case cases[] = {
        {0, 0, QL::kCoordLimit, QL::kCoordLimit},
        {-5, 300, QL::kCoordLimit, 300 - 100},  // the vertical bar narrows the view, not its height
        {185, 400, 0, 300},
        {400, 85, 200, 0},
        {50, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        view->SetClientExtent(QL::PointD{c.width, c.height});
        EXPECT_EQ(view->GetScrollRange(), (QL::RectD{0, 0, c.rangeX, c.rangeY}));
    }
}

TEST_F(ScrollViewTest, SameExtentTwiceNotifiesOnce)
{
    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(RCPtr<QL::LNotificationDistributor>(view), {QL::NID_CLIENT_EXTENT_CHANGE});
    EXPECT_EQ(view->SetClientExtent(QL::PointD{300, 300}), S_OK);
    EXPECT_EQ(view->SetClientExtent(QL::PointD{300, 300}), S_FALSE);
    // The gap between doubles near 300 is far larger than 1e-15, so the sum is 300 again and
    // counts as the same extent.
    EXPECT_EQ(view->SetClientExtent(QL::PointD{300, 300 + 1e-15}), S_FALSE);
    EXPECT_EQ(recorder->Records().size(), 1u);
    // The recorder is taken off its distributors before the test lets go of it.
    recorder->UnregisterFromAllDistributors();
}

TEST_F(ScrollViewTest, DraggingTheThumbScrollsAndTheOffsetMovesTheBar)
{
    view->SetClientExtent(QL::PointD{185, 400});  // vertical bar only: view 185 x 100, range 300
    const RCPtr<QL::LScrollbar> bar = view->GetVerticalBar();
    // The thumb shows the visible share, 100 of 400. The steps are parts of the range instead: a
    // page is 100 of 300, and a line a tenth of that, 10 of 300.
    EXPECT_DOUBLE_EQ(bar->GetThumbFraction(), 0.25);
    EXPECT_DOUBLE_EQ(bar->GetPageStep(), 1.0 / 3);
    EXPECT_DOUBLE_EQ(bar->GetLineStep(), 1.0 / 30);
    EXPECT_EQ(bar->GetMaximum(), 300.0);
    // Channel 70 - 15 - 15 = 40 long... of a bar as high as the view less the corner.
    const double travel = bar->GetChannelEnd() - bar->GetThumbLength();
    // Without room to travel the drag below could not change the value.
    ASSERT_GT(travel, 0);
    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(RCPtr<QL::LNotificationDistributor>(bar), {QL::NID_VALUE_CHANGE});
    const QL::PointL grab = At(bar->GetThumb(), 5, 5);
    input.Press(1, grab.x, grab.y);
    // Goes far beyond the channel, so the value has to stop at 1.0 and the offset at the end of
    // the range, 300.
    input.Move(grab.x, grab.y + 1000);
    input.Release(1, grab.x, grab.y + 1000);
    EXPECT_FALSE(recorder->Records().empty());
    EXPECT_EQ(bar->GetValue(), 1.0);
    EXPECT_EQ(view->GetScrollOffset(), (QL::PointD{0, 300}));
    // The other way round: the view sets the bar's value.
    view->SetScrollOffset(QL::PointD{0, 150});
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
    recorder->UnregisterFromAllDistributors();
}

TEST_F(ScrollViewTest, ItemSteppingCountsWholeItemsAndTheOffsetChangeDoesNotFeedBack)
{
    const RCPtr<QL::LScrollView> list = Find<QL::LScrollView>("list");
    ASSERT_TRUE(list);
    // A view 70 high shows 3 whole items of 20, so there are 10 - 3 = 7 positions to step through.
    // From that follow a line of 1/7, a page of 3/7, a thumb of 3/10 and a maximum of 7.
    list->SetVerticalItemStepping(true, 20);
    // A width of 85 is just what the 15 pixel bar leaves of the 100.
    list->SetClientExtent(QL::PointD{85, 200});  // 10 items of 20 in a view 70 high
    const RCPtr<QL::LScrollbar> bar = list->GetVerticalBar();
    ASSERT_TRUE(list->IsBarShown(1));
    EXPECT_EQ(list->GetClientSize().height, 70.0);
    EXPECT_DOUBLE_EQ(bar->GetLineStep(), 1.0 / 7);
    EXPECT_DOUBLE_EQ(bar->GetPageStep(), 3.0 / 7);
    EXPECT_DOUBLE_EQ(bar->GetThumbFraction(), 0.3);
    EXPECT_EQ(bar->GetMaximum(), 7.0);
    const QL::PointL inc = At(bar->FindChild(W("inc")), 5, 5);
    // Each click moves by one whole item.
    for (double offset : {20.0, 40.0, 60.0}) {
        input.Click(inc.x, inc.y);
        EXPECT_EQ(list->GetScrollOffset().y, offset);
    }
    // An offset between items moves the bar, and the bar's change is not
    // heard back: heard, it would snap the offset to a whole item.
    list->SetScrollOffset(QL::PointD{0, 30});
    EXPECT_EQ(list->GetScrollOffset().y, 30.0);
    // Setting an offset directly is measured in pixels, over the range 200 - 70 = 130, and not in
    // items.
    EXPECT_DOUBLE_EQ(bar->GetValue(), 30.0 / 130);
}

TEST_F(ScrollViewTest, ItemSteppingWithoutAnItemSizeStepsInPixels)
{
    const RCPtr<QL::LScrollView> list = Find<QL::LScrollView>("list");
    // An item size of 0 cannot be divided by, so the request is not taken up and the view goes on
    // in pixels: a range of 130, a thumb of 70 / 200 = 0.35, and 0.5 standing for an offset of 65.
    list->SetVerticalItemStepping(true, 0);
    list->SetClientExtent(QL::PointD{85, 200});
    EXPECT_FALSE(list->IsVerticalItemStepping());
    const RCPtr<QL::LScrollbar> bar = list->GetVerticalBar();
    EXPECT_EQ(bar->GetMaximum(), 130.0);
    EXPECT_DOUBLE_EQ(bar->GetThumbFraction(), 0.35);
    bar->SetValue(0.5);
    EXPECT_EQ(list->GetScrollOffset().y, 65.0);
}

TEST_F(ScrollViewTest, WheelScrollsTheShownBarWithShiftForPagesAndAltForTheHorizontalOne)
{
    struct Case
    {
        const char* what;
        double width, height;
        uint32_t direction, modifiers;
        double x, y;
    };
    // Line steps are a tenth of a page; pages of 200 or 100 pixels here.
    const Case cases[] = {
        {"vertical bar, wheel 0", 185, 400, 0, 0, 0, 10},
        {"vertical bar, wheel 1 from the end", 185, 400, 1, 0, 0, 290},
        {"vertical bar, Shift", 185, 400, 0, 0x08, 0, 100},
        {"only a horizontal bar: the vertical wheel scrolls it", 400, 85, 0, 0, 20, 0},
        {"both bars, Alt: horizontal", 400, 400, 0, 0x40, 19, 0},
        {"both bars, plain: vertical", 400, 400, 0, 0, 0, 9},
        {"horizontal wheel 2", 400, 85, 2, 0, 20, 0},
        {"horizontal wheel with only a vertical bar", 185, 400, 2, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetClientExtent(QL::PointD{c.width, c.height});
        const bool fromEnd = c.direction == 1;
        // Both bars are set anew for each case, so no offset carries over from the one before.
        view->GetVerticalBar()->SetValue(fromEnd ? 1.0 : 0.0);
        view->GetHorizontalBar()->SetValue(0.0);
        const QL::PointL p = At(RCPtr<QL::LControl>(view), 100, 40);
        const RCPtr<QL::LMouseWheelParam> wheel = QL::LMouseWheelParam::Create(p, c.modifiers, c.direction);
        // The wheel goes to the label inside the view, yet it is the view's offset that has to
        // change: the event must find its way from the child to the view.
        EXPECT_EQ(window->GetRootControl()->FindDescendant(W("content"))->OnMouseWheel(wheel), S_OK);
        EXPECT_NEAR(view->GetScrollOffset().x, c.x, 0.5);
        EXPECT_NEAR(view->GetScrollOffset().y, c.y, 0.5);
    }
    // Through the window: only the horizontal bar, the vertical wheel.
    view->SetClientExtent(QL::PointD{400, 85});
    view->GetHorizontalBar()->SetValue(0.0);
    const QL::PointL p = At(RCPtr<QL::LControl>(view), 100, 40);
    // The same once more from the window's side, which has to find the control under the pointer
    // itself.
    input.Wheel(p.x, p.y, 0);
    EXPECT_EQ(view->GetScrollOffset(), (QL::PointD{20, 0}));
}

TEST_F(ScrollViewTest, AutomaticExtentFollowsTheChildren)
{
    const RCPtr<QL::LScrollView> autoView = Find<QL::LScrollView>("auto");
    ASSERT_TRUE(autoView);
    EXPECT_EQ(autoView->GetAutoClientExtent(), QL::LScrollView::kAutoExtentX | QL::LScrollView::kAutoExtentY);
    // Nobody set this extent; it comes from the label "wide", 300 x 50. Only its width exceeds the
    // 200 x 100 view, so only the horizontal bar shows.
    EXPECT_EQ(autoView->GetClientExtent(), (QL::PointD{300, 50}));
    EXPECT_TRUE(autoView->IsBarShown(0));
    EXPECT_FALSE(autoView->IsBarShown(1));
    // Only the child is placed anew. The view has to notice it, and the bars change over because
    // 150 fits the width while 250 exceeds the height.
    qlharness::PlaceWithRules(*autoView->FindChild(W("wide")), 0, 0, 150, 250);
    EXPECT_EQ(autoView->GetClientExtent(), (QL::PointD{150, 250}));
    EXPECT_TRUE(autoView->IsBarShown(1));
    EXPECT_FALSE(autoView->IsBarShown(0));
}

TEST_F(ScrollViewTest, SkinAppliedAgainKeepsTheBarsBoundAndTheAutomaticExtent)
{
    const RCPtr<QL::LScrollView> autoView = Find<QL::LScrollView>("auto");
    ASSERT_TRUE(autoView->IsSkinned());
    // Applying the same descriptor a second time must neither lose the extent settings nor cut the
    // link between the view and its bar, which is then tested in both directions over a range of
    // 300 - 200 = 100.
    ASSERT_EQ(autoView->ApplyDescriptor(autoView->GetDescriptor()), S_OK);
    EXPECT_EQ(autoView->GetAutoClientExtent(), QL::LScrollView::kAutoExtentX | QL::LScrollView::kAutoExtentY);
    EXPECT_EQ(autoView->GetClientExtent(), (QL::PointD{300, 50}));
    ASSERT_TRUE(autoView->IsBarShown(0));
    const RCPtr<QL::LScrollbar> bar = autoView->GetHorizontalBar();
    bar->SetValue(1.0);
    EXPECT_EQ(autoView->GetScrollOffset().x, 100.0);
    autoView->SetScrollOffset(QL::PointD{50, 0});
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
}

TEST_F(ScrollViewTest, ViewWithoutBarsTakesExtentsAndLeavesTheWheelToOthers)
{
    const RCPtr<QL::LScrollView> bare = Find<QL::LScrollView>("bare");
    ASSERT_TRUE(bare);
    // The extent is accepted although there is no bar to show for it, and the client area keeps
    // its full 100 x 100.
    EXPECT_EQ(bare->SetClientExtent(QL::PointD{1000, 1000}), S_OK);
    EXPECT_FALSE(bare->IsBarShown(0) || bare->IsBarShown(1));
    EXPECT_EQ(bare->GetClientSize(), (QL::RectD{0, 0, 100, 100}));
    const QL::PointL p = At(RCPtr<QL::LControl>(bare), 50, 50);
    // S_FALSE reports the wheel as not handled, even though the extent would leave room to scroll.
    // Setting the offset directly still works.
    EXPECT_EQ(bare->OnMouseWheel(QL::LMouseWheelParam::Create(p, 0, 0)), S_FALSE);
    bare->SetScrollOffset(QL::PointD{10, 20});
    EXPECT_EQ(bare->GetScrollOffset(), (QL::PointD{10, 20}));
}

TEST_F(ScrollViewTest, BarThatLostItsListenerIsLeftAloneWithoutAnException)
{
    view->SetClientExtent(QL::PointD{185, 400});
    const RCPtr<QL::LScrollbar> bar = view->GetVerticalBar();
    // First shows that the link works: 0.25 of the range of 300 is 75.
    bar->SetValue(0.25);
    ASSERT_EQ(view->GetScrollOffset().y, 75.0);
    // Removes the view from the bar's listeners without the view's knowledge, so its next attempt
    // to stop listening finds nothing to remove.
    bar->UnregisterAllClients();
    EXPECT_NO_THROW(view->SetScrollOffset(QL::PointD{0, 150}));
    // The view's own offset must change even though the bar stays where it was.
    EXPECT_EQ(view->GetScrollOffset().y, 150.0);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25) << "not moved: the view could not stop hearing it";
}

} // namespace
} // namespace controls_test
