// Layout rules: frames, anchors, docking, sizes, limits, text-driven sizes,
// propagation through siblings and parents, and the rule setters.
#include "ControlTestFixture.h"

#include <ql/LookDescriptor.h>

#include <cmath>
#include <functional>

namespace control_test {
namespace {

using QL::LPositionRules;
using QL::LSizeLimit;
using QL::LSizeRules;
using QL::PointD;
using QL::RCPtr;
using QL::RectD;

LPositionRules Pos(float anchor, int32_t kind, float rel, double abs, bool docked = false, const char16_t* name = u"")
{
    LPositionRules r;
    r.PlacementAnchor = anchor;
    r.PositionToControl = kind;
    r.PositionControlName = QL::WString(name);
    r.PositionRel = rel;
    r.PositionAbs = abs;
    r.IsDocked = docked;
    return r;
}

LSizeRules Size(int32_t kind, float rel, double abs, const char16_t* name = u"")
{
    LSizeRules r;
    r.SizeToControl = kind;
    r.SizeControlName = QL::WString(name);
    r.SizeRel = rel;
    r.SizeAbs = abs;
    return r;
}

LSizeLimit Limit(bool bound, const char16_t* name, float rel, double abs)
{
    LSizeLimit l;
    l.Bound = bound;
    l.ControlName = QL::WString(name);
    l.Rel = rel;
    l.Abs = abs;
    return l;
}

// Places a child on both axes with the given X rules and a fixed Y.
void PlaceX(const RCPtr<QL::LControl>& c, const LPositionRules& x, const LSizeRules& w)
{
    c->SetPlacement(x, w, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 10));
}

// A control that lays itself out by its rules.
RCPtr<ProbeControl> Ruled(const RCPtr<QL::LControl>& parent, const char16_t* name)
{
    const RCPtr<ProbeControl> c = ProbeControl::Make(parent, name);
    c->followsLayoutRules = true;
    return c;
}

class LayoutTest : public ControlTest
{
protected:
    RCPtr<ProbeControl> Make(const RCPtr<QL::LControl>& parent, const char16_t* name) { return Ruled(parent, name); }

    LayoutTest()
    {
        parent = Make(nullptr, u"parent");
        Place(parent, 0, 0, 400, 300);
    }

    RCPtr<ProbeControl> parent;
};

TEST_F(LayoutTest, PositionAndSizeRulesMeasureAgainstTheParentItsClientAndNamedSiblings)
{
    struct Case
    {
        const char* what;
        LPositionRules x;
        LSizeRules w;
        double expectX;
        double expectWidth;
    };
    const Case cases[] = {
        {"relative position rounded", Pos(0, QL::RefParent, 0.05f, 0), Size(QL::RefSelf, 0, 16), 20, 16},
        {"opposite edge 10 short of the parent's right", Pos(0, QL::RefParent, 0, 20),
         Size(QL::RefParent, 1, -10), 20, 370},
        {"opposite edge beyond an anchor of 1 gives no width", Pos(1, QL::RefParent, 0, 380),
         Size(QL::RefParent, 1, -10), 380, 0},
        {"centred anchor doubles the distance", Pos(0.5f, QL::RefParent, 0, 200), Size(QL::RefParent, 0, 300),
         100, 200},
        {"opposite edge before a centred anchor", Pos(0.5f, QL::RefParent, 0, 300), Size(QL::RefParent, 0, 100),
         100, 400},
        {"opposite edge before an anchor of 0 gives no width", Pos(0, QL::RefParent, 0, 300),
         Size(QL::RefParent, 0, 100), 300, 0},
        {"negative own size is none", Pos(0, QL::RefClient, 0, 5), Size(QL::RefSelf, 0, -30), 5, 0},
        {"half pixels round away from zero, edges snapped", Pos(0, QL::RefClient, 0, 133.5),
         Size(QL::RefSelf, 0, 10.4), 134, 10},
        {"named sibling's far edge", Pos(0, QL::RefPositionNamed, 1, 5, false, u"a"), Size(QL::RefSelf, 0, 16),
         155, 16},
        {"unknown name measures from 0 with no extent", Pos(0, QL::RefPositionNamed, 1, 7, false, u"nobody"),
         Size(QL::RefSizeNamed, 1, 50, u"nobody"), 7, 43},
    };
    const RCPtr<ProbeControl> a = Make(parent, u"a");
    PlaceX(a, Pos(0, QL::RefClient, 0, 50), Size(QL::RefSelf, 0, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> child = Make(parent, u"child");
        PlaceX(child, c.x, c.w);
        EXPECT_EQ(child->GetRect().x, c.expectX);
        EXPECT_EQ(child->GetRect().width, c.expectWidth);
        child->Detach();
    }
}

TEST_F(LayoutTest, ParentFrameCoversTheNonClientEdgesAndClientFrameDoesNot)
{
    parent->AddLook(qlharness::SolidLook::Create(0xFF000000u, 10, 20, 30, 0));
    parent->SelectLook(0);
    parent->SetLookWeight(0, 1.0f, true);
    const RCPtr<ProbeControl> child = Make(parent, u"child");
    PlaceX(child, Pos(0, QL::RefParent, 0, 0), Size(QL::RefParent, 1, 0));
    EXPECT_EQ(child->GetRect().x, -10);
    EXPECT_EQ(child->GetRect().width, 400);
    PlaceX(child, Pos(0, QL::RefClient, 0, 0), Size(QL::RefClient, 1, 0));
    EXPECT_EQ(child->GetRect().x, 0);
    EXPECT_EQ(child->GetRect().width, 360);
    // Y: client 300 - 20 high; anchored at its bottom at 90 % of it.
    child->SetAxisPlacement(1, Pos(1, QL::RefClient, 0.9f, 0), Size(QL::RefSelf, 0, 50));
    EXPECT_EQ(child->GetRect().y, 202);  // round(0.9 * 280) = 252, minus 50
    EXPECT_EQ(child->GetRect().height, 50);
}

TEST_F(LayoutTest, BottomAnchoredControlInA300HighClientEndsAt270)
{
    const RCPtr<ProbeControl> child = Make(parent, u"child");
    child->SetAxisPlacement(1, Pos(1, QL::RefClient, 0.9f, 0), Size(QL::RefSelf, 0, 50));
    EXPECT_EQ(child->GetRect().y, 220);
    EXPECT_EQ(child->GetRect().height, 50);
}

TEST_F(LayoutTest, DockedChildKeepsItsPlaceOnScreenWhenTheParentScrolls)
{
    const RCPtr<ProbeControl> docked = Make(parent, u"docked");
    docked->SetAxisPlacement(1, Pos(0, QL::RefClient, 0, 40, true), Size(QL::RefSelf, 0, 20));
    const RCPtr<ProbeControl> plain = Make(parent, u"plain");
    plain->SetAxisPlacement(1, Pos(0, QL::RefClient, 0, 40), Size(QL::RefSelf, 0, 20));
    parent->SetScrollOffset(PointD{0, 100});
    // Children appear at their position minus the scroll offset.
    EXPECT_EQ(docked->GetRect().y - parent->GetScrollOffset().y, 40);
    EXPECT_EQ(plain->GetRect().y - parent->GetScrollOffset().y, -60);
    // A rule naming the docked sibling measures where it shows, not where it sits.
    const RCPtr<ProbeControl> below = Make(parent, u"below");
    below->SetAxisPlacement(1, Pos(0, QL::RefPositionNamed, 1, 0, false, u"docked"), Size(QL::RefSelf, 0, 5));
    EXPECT_EQ(below->GetRect().y, 60);
}

TEST_F(LayoutTest, UnboundLimitsMoveTheEdgeByTheAnchorShare)
{
    struct Case
    {
        const char* what;
        float anchor;
        double width;
        double minimum;
        double maximum;
        double expectX;
        double expectWidth;
    };
    const Case cases[] = {
        {"maximum wins, centred anchor moves the left edge by half", 0.5f, 450, 0, 400, 200 - 225 + 25, 400},
        {"a maximum of 0 never limits", 0.5f, 450, 0, 0, 200 - 225, 450},
        {"minimum grows to the left with an anchor of 1", 1, 40, 100, 0, 200 - 100, 100},
        {"minimum grows to the right with an anchor of 0", 0, 40, 100, 0, 200, 100},
        {"maximum beats a larger minimum", 0, 40, 100, 60, 200, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> child = Make(parent, u"child");
        child->SetAxisSizeLimits(0, Limit(false, u"", 0, c.minimum), Limit(false, u"", 0, c.maximum));
        PlaceX(child, Pos(c.anchor, QL::RefClient, 0, 200), Size(QL::RefSelf, 0, c.width));
        EXPECT_EQ(child->GetRect().x, c.expectX);
        EXPECT_EQ(child->GetRect().width, c.expectWidth);
        child->Detach();
    }
}

TEST_F(LayoutTest, LimitsBoundToChildrenFollowTheirBoxAndTheNonClientEdges)
{
    struct Case
    {
        const char* what;
        bool minimum;
        bool secondClipped;
        bool firstDockedBoth;
        double ownWidth;
        double expectWidth;
    };
    // Children at 0..50 and 100..130 of a box whose client area starts 4 in.
    const Case cases[] = {
        {"minimum grows to the children's box plus the edges", true, true, false, 20, 130 + 4},
        {"minimum leaves out unclipped children after the first", true, false, false, 20, 50 + 4},
        {"maximum shrinks to the children's box plus the edges", false, true, false, 300, 130 + 4},
        {"maximum takes unclipped children too", false, false, false, 300, 130 + 4},
        {"a first child docked on both axes cancels the maximum", false, true, true, 300, 300},
        {"a minimum already met adds no edges", true, true, false, 200, 200},
        {"a maximum not reached adds no edges", false, true, false, 100, 100},
        {"a minimum is met by the client area, not the whole size", true, true, false, 132, 134},
        {"a maximum is passed by the client area, not the whole size", false, true, false, 132, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> box = Make(parent, u"box");
        box->AddLook(qlharness::SolidLook::Create(0xFF000000u, 4, 0, 0, 0));
        box->SetLookWeight(0, 1.0f, true);
        const RCPtr<ProbeControl> first = Make(box, u"first");
        first->SetPlacement(Pos(0, QL::RefClient, 0, 0, c.firstDockedBoth), Size(QL::RefSelf, 0, 50),
                            Pos(0, QL::RefClient, 0, 0, c.firstDockedBoth), Size(QL::RefSelf, 0, 10));
        const RCPtr<ProbeControl> second = Make(box, u"second");
        second->GetLayout()->ClipToParent = c.secondClipped;
        PlaceX(second, Pos(0, QL::RefClient, 0, 100), Size(QL::RefSelf, 0, 30));
        const LSizeLimit children = Limit(true, u"Children", 1, 0);
        const LSizeLimit none = Limit(false, u"", 0, 0);
        box->SetAxisSizeLimits(0, c.minimum ? children : none, c.minimum ? none : children);
        PlaceX(box, Pos(0, QL::RefClient, 0, 10), Size(QL::RefSelf, 0, c.ownWidth));
        EXPECT_EQ(box->GetRect().x, 10);
        EXPECT_EQ(box->GetRect().width, c.expectWidth);
        box->Detach();
    }
}

TEST_F(LayoutTest, BoundMinimumWithAnAnchorOutOfRangeFailsAndLeavesThatAxis)
{
    const RCPtr<ProbeControl> box = Make(parent, u"box");
    const RCPtr<ProbeControl> inner = Make(box, u"inner");
    PlaceX(inner, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 80));
    box->GetLayout()->XMinSize = Limit(true, u"inner", 1, 0);
    box->GetLayout()->XPosition.PlacementAnchor = 1;
    PointD position{10, 0};
    PointD size{20, 10};
    EXPECT_EQ(box->ApplyMinSize(position, size), E_FAIL);
    EXPECT_EQ(position.x, 10);
    EXPECT_EQ(size.x, 20);
    // In range it grows to the named child's far edge.
    box->GetLayout()->XPosition.PlacementAnchor = 0;
    EXPECT_EQ(box->ApplyMinSize(position, size), 1);
    EXPECT_EQ(position.x, 10);
    EXPECT_EQ(size.x, 80);
}

class TextLayoutTest : public LayoutTest
{
protected:
    // A control whose look's text box runs from leftRel x w + leftAbs to
    // rightRel x w + rightAbs (and the whole height), with a 10-point font:
    // 6 pixels a character, 12 a line.
    RCPtr<ProbeControl> Label(float leftRel, int32_t leftAbs, float rightRel, int32_t rightAbs, const char16_t* text,
                              bool wrap = false)
    {
        const RCPtr<ProbeControl> c = Make(parent, u"label");
        QL::RCPtr<QL::LLookDescriptor> look(new QL::LLookDescriptor(QL::WString(u"look")));
        look->SetTextProperties(leftRel, leftAbs, rightRel, rightAbs, 0, 0, 0, 1, 0, 0, nullptr);
        c->ApplyFontSettings(QL::WString(), 0, -1, false);
        c->AddLook(QL::LLook::Create(look, wrap));
        c->SetLookWeight(0, 1.0f, true);
        c->ChangeText(QL::WString(text), false);
        return c;
    }
};

TEST_F(TextLayoutTest, ExpandingTextRaisesTheMinimumByTheMissingWidthOverTheRelativeSpan)
{
    struct Case
    {
        const char* what;
        float leftRel;
        int32_t leftAbs;
        float rightRel;
        int32_t rightAbs;
        double maximum;
        double expectWidth;
    };
    // Ten characters need 60 pixels; the control is 30 wide.
    const Case cases[] = {
        {"text box spans the control: grows by the missing 30", 0, 0, 1, 0, 0, 60},
        {"text box spans half the control: the missing 45 twice over", 0.25f, 0, 0.75f, 0, 0, 30 + 90},
        {"an unbound maximum below the need caps it", 0, 0, 1, 0, 45, 45},
        {"text box with fixed edges cannot grow: no change", 0, 2, 0, 28, 0, 30},
        {"text box with crossed edges: no change", 1, 0, 0, 0, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> label = Label(c.leftRel, c.leftAbs, c.rightRel, c.rightAbs, u"0123456789");
        label->GetLayout()->TextOverflowXType = QL::OverflowExpand;
        label->SetAxisSizeLimits(0, Limit(false, u"", 0, 0), Limit(false, u"", 0, c.maximum));
        PlaceX(label, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 30));
        EXPECT_TRUE(std::isfinite(label->GetRect().width));
        EXPECT_EQ(label->GetRect().width, c.expectWidth);
        label->Detach();
    }
}

TEST_F(TextLayoutTest, ExpandingTextOnYTakesTheWrappedHeightAndClipLeavesTheSize)
{
    const RCPtr<ProbeControl> label = Label(0, 0, 1, 0, u"aaaa bbbb", true);
    label->GetLayout()->TextOverflowYType = QL::OverflowExpand;
    label->SetPlacement(Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 30), Pos(0, QL::RefClient, 0, 0),
                        Size(QL::RefSelf, 0, 12));
    EXPECT_EQ(label->GetRect().height, 24);  // two lines of 12
    label->GetLayout()->TextOverflowYType = QL::OverflowClip;
    label->UpdateLayout();
    EXPECT_EQ(label->GetRect().height, 12);
}

TEST_F(TextLayoutTest, ExpandingTextWrapsOnlyWhenTheMaximumCapsTheWidth)
{
    struct Case
    {
        const char* what;
        bool lookWraps;  // the look's wrap before the layout
        double maximum;
        double expectWidth;
        bool expectWrap;
        double expectHeight;  // grown on Y by the wrapped lines
    };
    // "aaaa bbbb" needs 54 pixels on one line; the control starts 30 x 12.
    const Case cases[] = {
        {"no maximum: one line, wrap stays off", false, 0, 54, false, 12},
        {"no maximum: a wrapping look is switched to one line", true, 0, 54, false, 12},
        {"a maximum above the need: one line", true, 60, 54, false, 12},
        {"a maximum below the need: capped, wrapped on two lines", false, 36, 36, true, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> label = Label(0, 0, 1, 0, u"aaaa bbbb", c.lookWraps);
        label->GetLayout()->TextOverflowXType = QL::OverflowExpand;
        label->GetLayout()->TextOverflowYType = QL::OverflowExpand;
        label->GetLayout()->XMaxSize = Limit(false, u"", 0, c.maximum);
        label->SetPlacement(Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 30), Pos(0, QL::RefClient, 0, 0),
                            Size(QL::RefSelf, 0, 12));
        const RCPtr<QL::LLook> look = label->GetLook(-1);
        EXPECT_EQ(label->GetRect().width, c.expectWidth);
        EXPECT_EQ(look->GetWrap(), c.expectWrap);
        ASSERT_TRUE(look->GetFontText());
        EXPECT_EQ(look->GetFontText()->GetWrap(), c.expectWrap);  // what paints the label
        EXPECT_EQ(label->GetRect().height, c.expectHeight);
        label->Detach();
    }
}

TEST_F(TextLayoutTest, MinimumSizeIsWhatTheMinimumRulesAloneGive)
{
    struct Case
    {
        const char* what;
        std::function<RCPtr<ProbeControl>()> make;
        PointD expect;
    };
    const auto sized = [this](double width, double height) {
        const RCPtr<ProbeControl> c = Make(parent, u"c");
        c->SetPlacement(Pos(0, QL::RefClient, 0, 5), Size(QL::RefSelf, 0, width), Pos(0, QL::RefClient, 0, 6),
                        Size(QL::RefSelf, 0, height));
        return c;
    };
    const Case cases[] = {
        {"plain minimums", [&] {
             const RCPtr<ProbeControl> c = sized(70, 80);
             c->SetAxisSizeLimits(0, Limit(false, u"", 0, 30), Limit(false, u"", 0, 0));
             c->SetAxisSizeLimits(1, Limit(false, u"", 0, 12), Limit(false, u"", 0, 0));
             return c;
         },
         PointD{30, 12}},
        // Children at 0..50 and 100..130 (10 high) of a box whose client area
        // starts 4 in.
        {"the children's box plus the border", [&] {
             const RCPtr<ProbeControl> box = sized(200, 100);
             box->AddLook(qlharness::SolidLook::Create(0xFF000000u, 4, 0, 0, 0));
             box->SetLookWeight(0, 1.0f, true);
             PlaceX(Make(box, u"first"), Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 50));
             PlaceX(Make(box, u"second"), Pos(0, QL::RefClient, 0, 100), Size(QL::RefSelf, 0, 30));
             box->SetAxisSizeLimits(0, Limit(true, u"Children", 1, 0), Limit(false, u"", 0, 0));
             box->SetAxisSizeLimits(1, Limit(true, u"Children", 1, 0), Limit(false, u"", 0, 0));
             return box;
         },
         PointD{130 + 4, 10}},
        {"a named child's far edge", [&] {
             const RCPtr<ProbeControl> box = sized(200, 100);
             PlaceX(Make(box, u"inner"), Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 80));
             box->SetAxisSizeLimits(0, Limit(true, u"inner", 1, 0), Limit(false, u"", 0, 0));
             return box;
         },
         PointD{80, 0}},
        {"label text kept on one line", [&] {
             const RCPtr<ProbeControl> label = Label(0, 0, 1, 0, u"0123456789");
             label->GetLayout()->TextOverflowXType = QL::OverflowExpand;
             PlaceX(label, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 100));
             return label;
         },
         PointD{60, 0}},
        {"label text in a box half the width", [&] {
             const RCPtr<ProbeControl> label = Label(0.25f, 0, 0.75f, 0, u"0123456789");
             label->GetLayout()->TextOverflowXType = QL::OverflowExpand;
             PlaceX(label, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 300));
             return label;
         },
         PointD{120, 0}},
        {"wrapped label lines at the current width", [&] {
             const RCPtr<ProbeControl> label = Label(0, 0, 1, 0, u"aaaa bbbb", true);
             label->GetLayout()->TextOverflowYType = QL::OverflowExpand;
             label->SetPlacement(Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 30),
                                 Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 50));
             return label;
         },
         PointD{0, 24}},
        {"the maximum still wins over a larger minimum", [&] {
             const RCPtr<ProbeControl> c = sized(50, 50);
             c->SetAxisSizeLimits(0, Limit(false, u"", 0, 100), Limit(false, u"", 0, 60));
             return c;
         },
         PointD{60, 0}},
        {"anchored at its far edge, still no size of its own", [&] {
             const RCPtr<ProbeControl> c = Make(parent, u"c");
             c->SetPlacement(Pos(1, QL::RefParent, 0, 200), Size(QL::RefSelf, 0, 50), Pos(1, QL::RefParent, 0, 150),
                             Size(QL::RefSelf, 0, 50));
             return c;
         },
         PointD{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> control = c.make();
        const RectD before = control->GetRect();
        EXPECT_EQ(control->GetMinSize(), c.expect);
        EXPECT_EQ(control->GetRect(), before);
        control->Detach();
    }
}

TEST_F(LayoutTest, LaterSiblingsFollowAChangeThroughTheChain)
{
    struct Case
    {
        const char* what;
        bool secondFollowsFirst;
        const char16_t* thirdNames;
        double expectThirdX;
    };
    const Case cases[] = {
        {"second follows the first, third follows the second", true, u"b", 70 + 20},
        {"second unchanged, third naming the first still follows it", false, u"a", 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> a = Make(parent, u"a");
        PlaceX(a, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 50));
        const RCPtr<ProbeControl> b = Make(parent, u"b");
        PlaceX(b, c.secondFollowsFirst ? Pos(0, QL::RefPositionNamed, 1, 0, false, u"a") : Pos(0, QL::RefClient, 0, 300),
               Size(QL::RefSelf, 0, 20));
        const RCPtr<ProbeControl> d = Make(parent, u"d");
        PlaceX(d, Pos(0, QL::RefPositionNamed, 1, 0, false, c.thirdNames), Size(QL::RefSelf, 0, 20));
        // Only the first's rectangle changes; nothing lays the others out by hand.
        a->GetLayout()->XSize.SizeAbs = 70;
        a->UpdateLayout();
        EXPECT_EQ(d->GetRect().x, c.expectThirdX);
        a->Detach();
        b->Detach();
        d->Detach();
    }
}

TEST_F(LayoutTest, ALongChainOfSiblingsFollowsItsFirstToTheEnd)
{
    // Each sibling starts where the one before it ends: one pixel more at
    // the head moves every one of them, however long the chain.
    constexpr int32_t kCount = 400;
    std::vector<RCPtr<ProbeControl>> chain;
    std::vector<QL::WString> names;
    for (int32_t i = 0; i < kCount; ++i)
        names.push_back(W("s" + std::to_string(i)));
    for (int32_t i = 0; i < kCount; ++i) {
        chain.push_back(Make(parent, names[i].c_str()));
        PlaceX(chain.back(), i == 0 ? Pos(0, QL::RefClient, 0, 0) : Pos(0, QL::RefPositionNamed, 1, 0, false, names[i - 1].c_str()),
               Size(QL::RefSelf, 0, 2));
    }
    ASSERT_EQ(chain.back()->GetRect().x, 2.0 * (kCount - 1));
    PlaceX(chain.front(), Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 3));
    for (int32_t i = 1; i < kCount; ++i)
        ASSERT_EQ(chain[i]->GetRect().x, 2.0 * i + 1) << "sibling " << i;
}

TEST_F(LayoutTest, ParentSizedByItsChildrenFollowsAChildThatGrows)
{
    const RCPtr<ProbeControl> box = Make(parent, u"box");
    box->SetAxisSizeLimits(0, Limit(true, u"Children", 1, 0), Limit(false, u"", 0, 0));
    const RCPtr<ProbeControl> inner = Make(box, u"inner");
    PlaceX(inner, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 40));
    PlaceX(box, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 10));
    EXPECT_EQ(box->GetRect().width, 40);
    PlaceX(inner, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 90));
    EXPECT_EQ(box->GetRect().width, 90);
}

TEST_F(LayoutTest, RulesThatFeedEachOtherEnd)
{
    // The box is at least as wide as its child, the child 10 wider than the
    // box: every pass grows both, without end unless passes are bounded.
    const RCPtr<ProbeControl> box = Make(parent, u"box");
    box->SetAxisSizeLimits(0, Limit(true, u"Children", 1, 0), Limit(false, u"", 0, 0));
    const RCPtr<ProbeControl> inner = Make(box, u"inner");
    PlaceX(inner, Pos(0, QL::RefParent, 0, 0), Size(QL::RefParent, 1, 10));
    PlaceX(box, Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 10));
    EXPECT_TRUE(std::isfinite(box->GetRect().width));
    EXPECT_GT(box->GetRect().width, 10);
    EXPECT_LT(box->GetRect().width, 10.0 * 4 * QL::LControl::kMaxLayoutReentry);
    // Layout still works afterwards: the guard was given back.
    const RCPtr<ProbeControl> other = Make(parent, u"other");
    PlaceX(other, Pos(0, QL::RefClient, 0, 3), Size(QL::RefSelf, 0, 7));
    EXPECT_EQ(other->GetRect().x, 3);
    EXPECT_EQ(other->GetRect().width, 7);
}

// A container that lays a changed child out once more (as a container
// fitting its children might), and a child that grows at every pass: each
// change brings the layout back to the same child, without end unless the
// passes are bounded.
class Refitting : public ProbeControl
{
public:
    Refitting(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}
    QLRESULT OnChildLayoutChanged(const RCPtr<QL::LControl>& child) override { return child->UpdateLayout(); }
};

class Growing : public ProbeControl
{
public:
    Growing(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}
    QLRESULT UpdateLayout() override
    {
        ++passes;
        GetLayout()->XSize.SizeAbs += 1;
        return QL::LControl::UpdateLayout();
    }
    int32_t passes = 0;
};

TEST_F(LayoutTest, AControlTheLayoutKeepsComingBackToEndsAtTheReentryGuard)
{
    const RCPtr<Refitting> box(new Refitting(parent, QL::WString(u"box")));
    box->Initialize();
    box->SetSkinned(true);
    Place(box, 0, 0, 300, 100);
    const RCPtr<Growing> inner(new Growing(box, QL::WString(u"inner")));
    inner->Initialize();
    inner->SetSkinned(true);
    inner->SetPlacement(Pos(0, QL::RefClient, 0, 0), Size(QL::RefSelf, 0, 10), Pos(0, QL::RefClient, 0, 0),
                        Size(QL::RefSelf, 0, 10));
    // Ended: each pass under way may run a few more as it unwinds, no more.
    constexpr int32_t kLimit = QL::LControl::kMaxLayoutReentry;
    EXPECT_GT(inner->passes, kLimit);
    EXPECT_LT(inner->passes, kLimit * kLimit);
    EXPECT_LT(inner->GetRect().width, 10 + kLimit * kLimit);
    // The guard was given back: the child is laid out again later.
    const double width = inner->GetRect().width;
    inner->passes = 0;
    static_cast<QL::LControl&>(*inner).UpdateLayout();
    EXPECT_GT(inner->GetRect().width, width);
}

TEST_F(LayoutTest, SettersStoreTheRulesReportAndReorderOnDockingChanges)
{
    const RCPtr<ProbeControl> a = Make(parent, u"a");
    const RCPtr<ProbeControl> b = Make(parent, u"b");
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"a", "b"}));
    const LPositionRules docked = Pos(0, QL::RefClient, 0, 5, true);
    EXPECT_FALSE(a->SetAxisPlacement(0, docked, Size(QL::RefSelf, 0, 9)));
    EXPECT_EQ(a->GetLayout()->XPosition, docked);
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(a->SetAxisPlacement(2, docked, Size(QL::RefSelf, 0, 9)));
    EXPECT_FALSE(a->SetAxisSizeLimits(1, Limit(false, u"", 0, 50), Limit(false, u"", 0, 0)));
    EXPECT_EQ(a->GetRect().height, 50);
}

TEST_F(LayoutTest, RenamingAChildCarriesLaterSiblingsPositionAndSizeRulesButNotLimits)
{
    const RCPtr<ProbeControl> early = Make(parent, u"early");
    early->GetLayout()->XPosition = Pos(0, QL::RefPositionNamed, 0, 0, false, u"a");
    const RCPtr<ProbeControl> a = Make(parent, u"a");
    const RCPtr<ProbeControl> late = Make(parent, u"late");
    late->GetLayout()->XPosition = Pos(0, QL::RefPositionNamed, 0, 0, false, u"a");
    late->GetLayout()->YSize = Size(QL::RefSizeNamed, 1, 0, u"a");
    late->GetLayout()->XMinSize = Limit(true, u"a", 1, 0);

    EXPECT_EQ(parent->RenameChild(a, QL::WString(u"a")), S_FALSE);
    EXPECT_EQ(parent->RenameChild(a, QL::WString(u"late")), E_FAIL);
    EXPECT_EQ(parent->RenameChild(RCPtr<QL::LControl>(Make(nullptr, u"stranger")), QL::WString(u"x")), E_INVALIDARG);
    EXPECT_EQ(U8(a->GetName()), "a");

    EXPECT_EQ(parent->RenameChild(a, QL::WString(u"z")), S_OK);
    EXPECT_EQ(U8(a->GetName()), "z");
    EXPECT_EQ(U8(late->GetLayout()->XPosition.PositionControlName), "z");
    EXPECT_EQ(U8(late->GetLayout()->YSize.SizeControlName), "z");
    EXPECT_EQ(U8(late->GetLayout()->XMinSize.ControlName), "a");
    EXPECT_EQ(U8(early->GetLayout()->XPosition.PositionControlName), "a");
}

TEST_F(ControlTest, TopLevelControlsMeasureAgainstTheWindowTheScreenAndTheCursor)
{
    struct Case
    {
        const char* what;
        LPositionRules x;
        LSizeRules w;
        double expectX;
        double expectWidth;
    };
    // Window client 640 wide, its client area at screen x 100; work area 1920.
    const Case cases[] = {
        {"centred in the active window", Pos(0.5f, QL::RefClient, 0.5f, 0), Size(QL::RefSelf, 0, 200), 220, 200},
        {"the screen's left edge in client coordinates", Pos(0, QL::RefParent, 0, 0), Size(QL::RefParent, 1, 0),
         -100, 1920},
        {"at the cursor", Pos(0, QL::RefPositionNamed, 0, 3, false, u"cursor"), Size(QL::RefSelf, 0, 10), 33, 10},
    };
    services.SetScreenOrigin(100, 0);
    services.SetPointer(30, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.SetClientSize(640, 480);
        const RCPtr<ProbeControl> top = Ruled(nullptr, u"top");
        window->SetRootControl(top);
        PlaceX(top, c.x, c.w);
        EXPECT_EQ(top->GetRect().x, c.expectX);
        EXPECT_EQ(top->GetRect().width, c.expectWidth);
        window->SetRootControl(nullptr);
    }
    const RCPtr<ProbeControl> detached = Ruled(nullptr, u"detached");
    EXPECT_EQ(detached->UpdateLayout(), E_FAIL);
}

} // namespace
} // namespace control_test
