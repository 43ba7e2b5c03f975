// Controls that are not clipped to their parent, painted by the root window
// into a headless canvas: they blend exactly as they would clipped, and a
// frame that repaints only what changed shows what a fresh window shows.
#include "WindowPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace painting_test {
namespace {

using qlharness::HeadlessCanvas;
using qlharness::ProbeControl;

constexpr uint32_t kTopRgb = 0x203040u;  // the top control's opaque look

// White blended over the top control's colour at that opacity.
uint32_t WhiteOverTop(float opacity)
{
    uint32_t rgb = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double under = (kTopRgb >> shift) & 0xFF;
        rgb |= static_cast<uint32_t>(std::lround(under + (255.0 - under) * opacity)) << shift;
    }
    return 0xFF000000u | rgb;
}

struct OpacityCase {
    const char* name;
    float grandparent, parent, own;
};

void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.name; }

class UnclippedOpacity : public WindowPaint, public ::testing::WithParamInterface<OpacityCase>
{
};

// A clipped and an unclipped white child side by side in a parent that paints
// nothing itself: both show the product of every opacity on their path, also
// where the unclipped one reaches outside its parent.
TEST_P(UnclippedOpacity, BlendsWithItsAncestorsOpacitiesAsAClippedOneDoes)
{
    const OpacityCase& c = GetParam();
    const RCPtr<ProbeControl> grandparent = Add(top, u"grandparent", 0x00000000u, {6, 6, 80, 56}, c.grandparent);
    const RCPtr<ProbeControl> parent = Add(grandparent, u"parent", 0x00000000u, {4, 4, 40, 30}, c.parent);
    Add(parent, u"clipped", 0xFFFFFFFFu, {2, 2, 12, 12}, c.own);
    Add(parent, u"unclipped", 0xFFFFFFFFu, {30, 16, 20, 20}, c.own, false);
    window->RedrawNow();
    PaintDirty();

    const uint32_t expected = WhiteOverTop(c.grandparent * c.parent * c.own);
    // Root coordinates: top's client area at 4, grandparent at 10, parent at 14.
    const struct {
        const char* what;
        int x, y;
    } probes[] = {{"clipped child", 20, 20}, {"unclipped child inside its parent", 47, 33},
                  {"unclipped child outside its parent", 60, 46}};
    for (const auto& p : probes)
        EXPECT_TRUE(HeadlessCanvas::Near(canvas.Pixel(p.x, p.y), expected))
            << p.what << ": " << std::hex << canvas.Pixel(p.x, p.y) << " instead of " << expected;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnclippedOpacity,
                         ::testing::Values(OpacityCase{"OwnOnly", 1.0f, 1.0f, 0.5f},
                                           OpacityCase{"ParentOnly", 1.0f, 0.5f, 1.0f},
                                           OpacityCase{"ParentAndOwn", 1.0f, 0.5f, 0.75f},
                                           OpacityCase{"EveryAncestor", 0.5f, 0.8f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// During a fade a control paints its children once per weighted look; an
// unclipped control under one of them still blends once, in its own pass.
TEST_F(WindowPaint, AnUnclippedControlUnderAFadeIsPaintedOnce)
{
    const RCPtr<ProbeControl> fading = Add(top, u"fading", 0x00000000u, {6, 6, 60, 40});
    fading->AddLook(SolidLook(0x00000000u));
    ASSERT_EQ(fading->SetLookWeight(0, 0.5f, false), S_OK);
    ASSERT_EQ(fading->SetLookWeight(1, 0.5f, false), S_OK);
    const RCPtr<ProbeControl> child = Add(fading, u"child", 0x00000000u, {4, 4, 30, 20});
    Add(child, u"unclipped", 0xFFFFFFFFu, {10, 10, 40, 20}, 0.5f, false);
    window->RedrawNow();
    PaintDirty();
    // Root coordinates: top's client area at 4, fading at 10, child at 14.
    for (const int x : {30, 60}) {
        EXPECT_TRUE(HeadlessCanvas::Near(canvas.Pixel(x, 30), WhiteOverTop(0.5f)))
            << "at x " << x << ": " << std::hex << canvas.Pixel(x, 30);
    }
}

// An opaque picture goes; a panel shrinks so that its unclipped child panel
// lies outside it; that child's unclipped, half-transparent bar is resized.
// The bar is painted once over a freshly painted background.
TEST_F(WindowPaint, AnUnclippedGrandchildOutsideItsParentIsPaintedOnce)
{
    const RCPtr<ProbeControl> picture = Add(top, u"picture", 0xFF808080u, {0, 0, 88, 64});
    const RCPtr<ProbeControl> panel = Add(top, u"panel", 0xFF304050u, {8, 8, 60, 40}, 1.0f, true, 2);
    const RCPtr<ProbeControl> child = Add(panel, u"child", 0x40FFFFFFu, {30, 20, 40, 24}, 1.0f, false, 2);
    const RCPtr<ProbeControl> bar = Add(child, u"bar", 0xFF00FF00u, {2, 2, 20, 8}, 0.5f, false);
    window->RedrawNow();
    PaintDirty();
    ASSERT_EQ(DifferenceFromFresh(), "");

    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"picture removed", [&] { picture->Detach(); }},
        {"panel shrunk", [&] { control_test::Place(panel, 8, 8, 24, 16); }},
        {"bar resized", [&] { control_test::Place(bar, 2, 2, 30, 10); }},
    };
    for (const auto& s : steps) {
        s.change();
        PaintDirty();
        EXPECT_EQ(DifferenceFromFresh(), "") << s.step;
    }
}

// Changes that move unclipped descendants, or change the order they paint
// in, without changing their own rectangles: they are repainted all the same.
struct IndirectChange {
    const char* name;
    void (*change)(const RCPtr<ProbeControl>& parent, const RCPtr<ProbeControl>& middle);
};

void PrintTo(const IndirectChange& c, std::ostream* os) { *os << c.name; }

class UnclippedIndirectly : public WindowPaint, public ::testing::WithParamInterface<IndirectChange>
{
};

// An unclipped parent with an opaque unclipped child, and an unclipped middle
// control whose own unclipped child paints over that child.
TEST_P(UnclippedIndirectly, TheirNewLookIsPainted)
{
    const RCPtr<ProbeControl> parent = Add(top, u"parent", 0x40FFFFFFu, {40, 10, 30, 30}, 1.0f, false);
    Add(parent, u"red", 0xFFC03030u, {0, 0, 20, 20}, 1.0f, false);
    const RCPtr<ProbeControl> middle = Add(parent, u"middle", 0x00000000u, {5, 5, 10, 10}, 1.0f, false);
    Add(middle, u"blue", 0xFF3030C0u, {0, 0, 15, 15}, 1.0f, false);
    window->RedrawNow();
    PaintDirty();
    ASSERT_EQ(DifferenceFromFresh(), "");
    GetParam().change(parent, middle);
    PaintDirty();
    EXPECT_EQ(DifferenceFromFresh(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnclippedIndirectly,
    ::testing::Values(
        // Painted in its parent's pass now, its child comes before the red one.
        IndirectChange{"MiddleClipped", [](const auto&, const auto& middle) { middle->SetClipToParent(true); }},
        // The children move with the content, the blue one outside the parent.
        IndirectChange{"ParentScrolled",
                       [](const auto& parent, const auto&) { parent->SetScrollOffset(QL::PointD{-12, -9}); }},
        IndirectChange{"MiddleScrolled",
                       [](const auto&, const auto& middle) { middle->SetScrollOffset(QL::PointD{-8, 4}); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace painting_test
