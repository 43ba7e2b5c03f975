// Control geometry: containment, scrolling, rectangles, invalidation, size
// limits, coordinate conversions and hit testing.
#include "ControlTestFixture.h"

#include <ql/FontText.h>
#include <ql/Look.h>
#include <ql/LookDescriptor.h>

#include <functional>
#include <limits>
#include <vector>

namespace control_test {
namespace {

using QL::PointD;
using QL::PointL;
using QL::RCPtr;

void Solid(const RCPtr<ProbeControl>& c, uint32_t argb, int32_t inset = 0)
{
    c->AddLook(qlharness::SolidLook::Create(argb, inset, inset, inset, inset));
    c->SelectLook(0);
}

TEST_F(ControlTest, ContainsPointIsHalfOpenAgainstTheRoundedPosition)
{
    struct Case
    {
        double x;
        double width;
        int32_t point;
        bool inside;
    };
    const Case cases[] = {
        {10, 20, 0, true},     {10, 20, 19, true},     {10, 20, 20, false},   {10, 20, -1, false},
        // The point is moved by the rounded position but tested against the
        // exact edges.
        {10.4, 20, 0, false},  {10.4, 20, 1, true},    {10.4, 20, 20, true},  {10.4, 20, 21, false},
        {10.6, 20, 0, true},   {10.6, 20, 19, true},   {10.6, 20, 20, false}, {-2.5, 10, 0, false},
        {-2.5, 10, 1, true},   {-2.5, 10, 10, true},   {-2.5, 10, 11, false},
    };
    const RCPtr<ProbeControl> c = Make(nullptr, u"c");
    // Each case on one axis, the other axis well inside (and placed and
    // sized differently), so that neither axis can stand in for the other.
    for (int32_t axis = 0; axis < 2; ++axis) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " at " << k.x << " point " << k.point);
            if (axis == 0)
                Place(c, k.x, 300.4, k.width, 50);
            else
                Place(c, 300.4, k.x, 50, k.width);
            const PointL point = axis == 0 ? PointL{k.point, 25} : PointL{25, k.point};
            EXPECT_EQ(c->ContainsPoint(point), k.inside);
        }
    }
}

TEST_F(ControlTest, ScrollOffsetsAreRoundedAndAnnouncedOnlyWhenTheyChange)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    window->SetRootControl(top);
    Place(top, 0, 0, 100, 100);
    const RCPtr<ProbeControl> docked = Make(top, u"docked");
    docked->GetLayout()->XPosition.IsDocked = true;
    const RCPtr<ProbeControl> plain = Make(top, u"plain");
    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(top, {QL::nid::kScrollOffsetChange});

    struct Step
    {
        PointD asked;
        PointD stored;
        bool announced;
    };
    const Step steps[] = {
        {{10.5, -2.5}, {11, -3}, true},
        {{11.4, -2.5}, {11, -3}, false},
        {{0.49, -0.5}, {0, -1}, true},
        {{-0.4, -1.49}, {0, -1}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.asked.x << ", " << s.asked.y);
        recorder->Clear();
        docked->log.clear();
        plain->log.clear();
        services.ClearInvalidated();
        const PointD& stored = top->SetScrollOffset(s.asked);
        EXPECT_EQ(stored, s.stored);
        EXPECT_EQ(recorder->Records().size(), s.announced ? 1u : 0u);
        EXPECT_EQ(services.GetInvalidated().empty(), !s.announced);
        // Docked children lay themselves out again to stay in place.
        EXPECT_EQ(docked->log, s.announced ? std::vector<std::string>{"UpdateLayout"} : std::vector<std::string>{});
        EXPECT_TRUE(plain->log.empty());
        EXPECT_FALSE(top->IsScrolling());
    }
}

TEST_F(ControlTest, SetRectTellsChildrenOnlyOfSizeChangesAndResizesTheWindowForTheTopLevel)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    window->SetRootControl(top);
    const RCPtr<ProbeControl> child = Make(top, u"child");
    const RCPtr<ProbeControl> first = Make(child, u"first");
    const RCPtr<ProbeControl> later = Make(top, u"later");

    Place(top, 0, 0, 300, 200);
    ASSERT_FALSE(services.GetClientRectRequests().empty());
    EXPECT_EQ(services.GetClientRectRequests().back(), (QL::RectL{0, 0, 300, 200}));
    EXPECT_EQ(later->log, (std::vector<std::string>{"OnWindowResized:300x200", "UpdateLayout"}));
    later->log.clear();

    Place(child, 10, 10, 30.5, 20);
    EXPECT_EQ(first->log, (std::vector<std::string>{"OnWindowResized:31x20", "UpdateLayout"}));
    // Later siblings are laid out again until one reports no change.
    EXPECT_EQ(later->log, (std::vector<std::string>{"UpdateLayout"}));

    first->log.clear();
    services.ClearInvalidated();
    EXPECT_EQ(child->SetRect(PointD{10, 10}, PointD{30.5, 20}), S_FALSE);
    EXPECT_TRUE(services.GetInvalidated().empty());
    EXPECT_EQ(child->SetRect(PointD{15, 12}, PointD{30.5, 20}), S_OK);
    EXPECT_TRUE(first->log.empty());
    // Both the old and the new place are repainted.
    const QL::RectRegion dirty = services.GetInvalidatedRegion();
    EXPECT_TRUE(dirty.IntersectsRect(10, 10, 11, 11));
    EXPECT_TRUE(dirty.IntersectsRect(45, 31, 46, 32));
    EXPECT_FALSE(child->AreClientOffsetsSaved());
}

TEST_F(ControlTest, InvalidationOfAClippedControlStaysInsideItsParent)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    window->SetRootControl(top);
    Place(top, 0, 0, 100, 100);
    const RCPtr<ProbeControl> parent = Make(top, u"parent");
    Place(parent, 10, 10, 50, 50);
    const RCPtr<ProbeControl> child = Make(parent, u"child");
    Place(child, 40, 40, 20, 20);
    struct Case
    {
        bool clip;
        QL::RectL reached;
    };
    for (const Case& c : {Case{true, {50, 50, 10, 10}}, Case{false, {50, 50, 20, 20}}}) {
        SCOPED_TRACE(c.clip);
        child->SetClipToParent(c.clip);
        services.ClearInvalidated();
        child->InvalidateWhole();
        ASSERT_EQ(services.GetInvalidated().size(), 1u);
        EXPECT_EQ(services.GetInvalidated()[0], c.reached);
    }
    // A hidden control invalidates nothing.
    child->SetVisible(false);
    services.ClearInvalidated();
    child->InvalidateWhole();
    EXPECT_TRUE(services.GetInvalidated().empty());
}

TEST_F(ControlTest, MinimumSizeIsComputedWithoutTouchingTheLayoutTheWindowOrTheListeners)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    window->SetRootControl(top);
    Place(top, 0, 0, 100, 100);
    const RCPtr<ProbeControl> c = Make(top, u"c");
    Place(c, 5, 6, 70, 80);
    // A wrapping label of ten characters (6 pixels each, 12 a line) that
    // asks for one line: a layout pass would switch the wrap off and repaint.
    QL::RCPtr<QL::LLookDescriptor> text(new QL::LLookDescriptor(QL::WString(u"look")));
    text->SetTextProperties(0, 0, 1, 0, 0, 0, 0, 1, 0, 0, nullptr);
    c->ApplyFontSettings(QL::WString(), 0, -1, false);
    c->AddLook(QL::LLook::Create(text, true));
    c->SetLookWeight(0, 1.0f, true);
    c->ChangeText(QL::WString(u"0123456789"), false);
    c->GetLayout()->TextOverflowXType = QL::OverflowExpand;
    c->GetLayout()->XMinSize.Abs = 30;
    c->GetLayout()->XMaxSize.Abs = 90;
    // At least as high as the child's far edge, and the child 25 high.
    const RCPtr<ProbeControl> inner = Make(c, u"inner");
    Place(inner, 0, 0, 10, 25);
    c->GetLayout()->YMinSize = QL::LSizeLimit{true, W("Children"), 1, 0};
    c->GetLayout()->YMaxSize = QL::LSizeLimit{true, W("Children"), 0, 50};
    c->SetFocusFlags(true, false);
    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->ListenToControl(c);
    const QL::LLayoutDescriptor before = *c->GetLayout();
    services.ClearInvalidated();
    const size_t resizes = services.GetClientRectRequests().size();
    c->log.clear();
    inner->log.clear();

    EXPECT_EQ(c->GetMinSize(), (PointD{60, 25}));
    EXPECT_EQ(c->GetMaxSize(), (PointD{90, 0}));
    EXPECT_EQ(c->GetRect(), (QL::RectD{5, 6, 70, 80}));
    EXPECT_EQ(inner->GetRect(), (QL::RectD{0, 0, 10, 25}));
    EXPECT_TRUE(c->GetLayout()->FieldsEqual(before));
    EXPECT_TRUE(c->GetLook(-1)->GetWrap());
    ASSERT_TRUE(c->GetLook(-1)->GetFontText());
    EXPECT_TRUE(c->GetLook(-1)->GetFontText()->GetWrap());
    EXPECT_TRUE(services.GetInvalidated().empty());
    EXPECT_EQ(services.GetClientRectRequests().size(), resizes);
    EXPECT_TRUE(recorder->Records().empty());
    EXPECT_TRUE(c->log.empty()) << c->log.front();
    EXPECT_TRUE(inner->log.empty()) << inner->log.front();
    EXPECT_TRUE(c->HasFocus());

    // The top-level control measures against the window with the same rules.
    top->GetLayout()->XSize = QL::LSizeRules{QL::RefSelf, QL::WString(), 0, 100};
    top->GetLayout()->XMinSize.Abs = 20;
    EXPECT_EQ(top->GetMinSize(), (PointD{20, 0}));
    EXPECT_EQ(top->GetRect(), (QL::RectD{0, 0, 100, 100}));
}

// An off-screen drawing surface of no renderer in particular.
class Surface : public QL::LRenderContextInfo
{
public:
    Surface() : QL::LRenderContextInfo(nullptr, 1, QL::RectL{7, 7, 1, 1}) {}
    QL::SizeL GetMaxViewportSize() const override { return {4096, 4096}; }
};

std::vector<QL::RectL> Rects(const QL::RectRegion& region)
{
    QL::Array<QL::RectL> rects;
    region.GetRects(rects);
    return std::vector<QL::RectL>(rects.GetData(), rects.GetData() + rects.GetCount());
}

TEST_F(ControlTest, AnOffscreenSurfaceFollowsTheViewAndIsDrawnAgainWholeWhenItChanges)
{
    const RCPtr<ProbeControl> c = Make(nullptr, u"c");
    Solid(c, 0xFF808080u, 5);
    Place(c, 0, 0, 100, 60);
    const RCPtr<Surface> surface(new Surface());
    c->SetOffscreenSurface(surface);
    // The view is the client area: 5 pixels in on every side.
    EXPECT_EQ(surface->viewport, (QL::RectL{0, 0, 90, 50}));
    EXPECT_EQ(Rects(surface->dirtyRegion), (std::vector<QL::RectL>{{0, 0, 90, 50}}));

    struct Step
    {
        const char* what;
        std::function<void()> change;
        QL::RectL viewport;
    };
    const Step steps[] = {
        {"resized", [&] { Place(c, 0, 0, 130, 40); }, {0, 0, 120, 30}},
        {"scrolled", [&] { c->SetScrollOffset(PointD{3, 4}); }, {0, 0, 120, 30}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        surface->dirtyRegion.Clear();
        step.change();
        EXPECT_EQ(surface->viewport, step.viewport);
        EXPECT_EQ(Rects(surface->dirtyRegion), (std::vector<QL::RectL>{step.viewport}));
    }

    // Without the surface the control draws into its window's: nothing is written.
    c->SetOffscreenSurface(nullptr);
    surface->dirtyRegion.Clear();
    Place(c, 0, 0, 70, 70);
    EXPECT_EQ(surface->viewport, (QL::RectL{0, 0, 120, 30}));
    EXPECT_TRUE(surface->dirtyRegion.IsEmpty());
}

TEST_F(ControlTest, PointsConvertBetweenControlsThroughRoundedRootOrigins)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    Place(top, 100, 50, 400, 300);
    Solid(top, 0xFF000000, 4);
    top->SetScrollOffset(PointD{10, 20});
    const RCPtr<ProbeControl> a = Make(top, u"a");
    Place(a, 30.4, 40.6, 50, 50);
    const RCPtr<ProbeControl> b = Make(a, u"b");
    Place(b, 5, 5, 10, 10);

    // Root origin: own place + parent's client origin - parent's scroll, up the chain.
    const auto near = [](const PointD& p, double x, double y) {
        EXPECT_NEAR(p.x, x, 1e-9);
        EXPECT_NEAR(p.y, y, 1e-9);
    };
    near(a->GetRootOrigin(), 124.4, 74.6);
    near(b->GetRootOrigin(), 129.4, 79.6);
    near(b->GetPositionInRootWindow(), 129.4, 79.6);
    near(b->GetRootOffset(), -129.4, -79.6);
    // Each origin is rounded on its own: 124.4 -> 124, 74.6 -> 75.
    EXPECT_EQ(top->ConvertPointFromControl(a.Get(), PointL{1, 1}), (PointL{1 + 124 - 100, 1 + 75 - 50}));
    EXPECT_EQ(a->ConvertPointFromControl(top.Get(), PointL{0, 0}), (PointL{-24, -25}));
    EXPECT_EQ(b->GetClipBounds(), (QL::RectD{-5, -5, 50, 50}));
    EXPECT_EQ(top->GetClipBounds(), (QL::RectD{0, 0, 400, 300}));
}

TEST_F(ControlTest, VisibilityNeedsASizeAtEveryLevel)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    const RCPtr<ProbeControl> child = Make(top, u"child");
    Place(child, 0, 0, 10, 10);
    EXPECT_TRUE(child->IsVisible(false));
    EXPECT_FALSE(child->IsVisible(true));
    EXPECT_EQ(child->GetConditions() & QL::kCondVisible, 0u);
    Place(top, 0, 0, 10, 10);
    EXPECT_TRUE(child->IsVisible(true));
    EXPECT_NE(child->GetConditions() & QL::kCondVisible, 0u);
    EXPECT_FALSE(child->SetVisible(false));
    EXPECT_TRUE(child->SetVisible(true));
}

// --- Hit testing ------------------------------------------------------------------------

class HitTest : public ControlTest
{
protected:
    HitTest()
    {
        window->SetRootControl(top);
        Place(top, 10, 10, 200, 200);
        Solid(top, 0xFF101010, 5);  // client area 5..195
        Place(low, 0, 0, 50, 50);
        Solid(low, 0xFF0000FF);
        Place(high, 20, 20, 50, 50);
        Solid(high, 0xFF00FF00);
        high->GetLayout()->ZOrder = 1;
        top->GetChildren().Changed();
        Place(holey, 100, 0, 40, 40);
        Solid(holey, 0xFFFF0000);
        RCPtr<qlharness::SolidLook>(holey->GetLook(0))->SetHole(QL::RectL{0, 0, 10, 10});
        Place(outside, 180, 180, 60, 60);
        Solid(outside, 0x80FFFFFF);
        outside->SetClipToParent(false);
        outside->GetLayout()->ZOrder = 5;
        Place(overlay, 40, 40, 30, 30);
        Solid(overlay, 0xFFFFFF00);
        overlay->SetClipToParent(false);
        overlay->GetLayout()->ZOrder = 3;
    }

    RCPtr<ProbeControl> top = Make(nullptr, u"top");
    RCPtr<ProbeControl> low = Make(top, u"low");
    RCPtr<ProbeControl> high = Make(top, u"high");
    RCPtr<ProbeControl> holey = Make(top, u"holey");
    RCPtr<ProbeControl> outside = Make(top, u"outside");
    RCPtr<ProbeControl> overlay = Make(low, u"overlay");  // unclipped, inside low
};

TEST_F(HitTest, TheTopmostOpaqueControlWinsAndUnclippedControlsCompeteByZOrder)
{
    // Window points; the top control's content starts at (15, 15).
    struct Case
    {
        PointL point;
        const char* hit;  // nullptr: nothing
        PointL local;
    };
    const Case cases[] = {
        {{20, 20}, "low", {5, 5}},
        {{45, 45}, "high", {10, 10}},           // low and high overlap: the later in paint order
        {{75, 75}, "overlay", {20, 20}},        // unclipped Z 3 beats high, outside its own parent
        {{120, 20}, "top", {110, 10}},          // holey's transparent corner lets the point through
        {{130, 30}, "holey", {15, 15}},
        {{12, 12}, "top", {2, 2}},              // the top control's border, outside its client area
        {{209, 100}, "top", {199, 90}},         // right edge - 1
        {{210, 100}, nullptr, {0, 0}},          // right edge: outside
        {{235, 235}, "outside", {40, 40}},      // unclipped child beyond its parent
        {{5, 5}, nullptr, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        PointL local{-7, -7};
        const RCPtr<QL::LControl> found = window->HitTest(c.point, local, false);
        if (c.hit == nullptr) {
            EXPECT_FALSE(found) << U8(found->GetName());
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(U8(found->GetName()), c.hit);
        EXPECT_EQ(local, c.local);
    }
}

TEST_F(HitTest, ExcludedHiddenAndFullyTransparentControlsAreSkipped)
{
    PointL local;
    high->SetHitTestExcluded(true);
    EXPECT_EQ(U8(window->HitTest(PointL{45, 45}, local, false)->GetName()), "low");
    high->SetHitTestExcluded(false);
    high->SetVisible(false);
    EXPECT_EQ(U8(window->HitTest(PointL{45, 45}, local, false)->GetName()), "low");
    high->SetVisible(true);
    // A control whose looks all have weight 0 is transparent everywhere.
    high->SetLookWeight(0, 0.0f, false);
    EXPECT_EQ(U8(window->HitTest(PointL{45, 45}, local, false)->GetName()), "low");
    // A weight that is not a number is never stored.
    EXPECT_EQ(high->SetLookWeight(0, std::numeric_limits<float>::quiet_NaN(), false), S_OK);
    EXPECT_EQ(high->GetLookWeight(0), 0.0f);
    EXPECT_EQ(high->SetLookWeight(3, 1.0f, false), E_INVALIDARG);
}

TEST_F(HitTest, HitDepthIsTheLargestUnclippedZOrderOnThePathToTheRoot)
{
    EXPECT_EQ(top->GetHitDepth(), QL::kNoHitDepth);
    EXPECT_EQ(low->GetHitDepth(), QL::kNoHitDepth);
    EXPECT_EQ(overlay->GetHitDepth(), 3);
    const RCPtr<ProbeControl> under = Make(overlay, u"under");
    EXPECT_EQ(under->GetHitDepth(), 3);
    under->SetClipToParent(false);
    under->GetLayout()->ZOrder = -4;
    EXPECT_EQ(under->GetHitDepth(), 3);
}

TEST_F(HitTest, HoverFollowsTheContentWhenItScrollsUnderAStillPointer)
{
    services.SetPointer(20, 20);
    PointL local;
    window->HitTest(PointL{20, 20}, local, true);
    EXPECT_TRUE(low->IsHovered());
    top->SetScrollOffset(PointD{0, -100});  // content moves down: the pointer is over top now
    EXPECT_FALSE(low->IsHovered());
    EXPECT_TRUE(top->IsHovered());
}

} // namespace
} // namespace control_test
