// Text of the GDI+ renderer: line metrics, measuring at 96 and other screen
// resolutions, and drawn text that keeps its pixel size at any resolution.
#include "GdiFixture.h"

#include <ql/Font.h>

#include <platform/canvas/Font.h>
#include <platform/window/Screen.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace gditest;

QL::ConstRCPtr<QL::LFont> MakeFont(const char16_t* name, float size, int32_t style = 0)
{
    return QL::LFont::Create(QL::WString(name), size, style);
}

TEST_F(GdiTest, FontMetricsFollowTheCellFormulas)
{
    struct Case
    {
        const char16_t* name;
        float size;
        int32_t height, ascent, descent;
    };
    // DejaVu Sans: 2048 units per em, cell ascent 1901, descent 483, spacing 2384.
    const Case cases[] = {
        {u"DejaVu Sans", 12.0f, 19, -15, 4},
        {u"DejaVu Sans", 9.0f, 14, -12, 3},
        {u"DejaVu Sans", 24.0f, 38, -30, 8},
        {u"No Such Family 4711", 12.0f, 19, -15, 4},  // the sans-serif fallback
    };
    for (const Case& c : cases) {
        int32_t height = -1, ascent = 0, descent = 0;
        EXPECT_EQ(renderer->GetFontMetrics(MakeFont(c.name, c.size), &height, &ascent, &descent), S_OK);
        EXPECT_EQ(height, c.height) << c.size;
        EXPECT_EQ(ascent, c.ascent) << c.size;
        EXPECT_EQ(descent, c.descent) << c.size;
    }
    EXPECT_EQ(renderer->GetFontMetrics(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(GdiTest, MeasureTextAt96DotsPerInch)
{
    const auto font = MakeFont(u"DejaVu Sans", 12.0f);
    EXPECT_EQ(renderer->MeasureText(QL::WString(u""), font), (QL::RectF{0, 0, 0, 0}));
    const QL::RectF box = renderer->MeasureText(QL::WString(u"Update now "), font);
    // 12 pt on the 96-dpi measuring bitmap is 16 px: lead 16/6 plus the advance.
    const auto reference = platform::canvas::Font::Create("DejaVu Sans", 0, 16.0f);
    const platform::canvas::TextExtent extent = reference->Measure("Update now ");
    EXPECT_FLOAT_EQ(box.width, extent.lead + extent.advance);
    EXPECT_EQ(box.x, 0.0f);
    EXPECT_EQ(box.y, -15.0f);
    EXPECT_EQ(box.height, 19.0f);
    EXPECT_GT(box.width, renderer->MeasureText(QL::WString(u"Update now"), font).width) << "trailing blank counts";
}

TEST(GdiText, MeasureTextAtOtherResolutionsScalesAndAddsThree)
{
    platform::window::FixedScreen screen(120);
    platform::window::ScopedScreen scope(screen);
    auto at120 = QL::LGDIRenderer::Create(nullptr);
    EXPECT_EQ(at120->GetScreenResolution(), 120);
    const auto font = MakeFont(u"DejaVu Sans", 12.0f);
    // Measured at the screen's 120 dpi (12 pt is 20 px), then scaled by 96/120.
    const auto reference = platform::canvas::Font::Create("DejaVu Sans", 0, 20.0f);
    const platform::canvas::TextExtent extent = reference->Measure("Progress");
    const float expected = std::trunc(0.8f * (extent.lead + extent.advance) + 3.0f + 0.5f);
    EXPECT_EQ(at120->MeasureText(QL::WString(u"Progress"), font).width, expected);
}

// The ink's bounding box of a text drawn into a window of that resolution.
struct Ink
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    float measured = 0;  // the renderer's measured width of the same text
};

Ink DrawAndFindInk(int dpi, float textScaleExpected)
{
    platform::window::HeadlessWindow window(120, 40, 0, dpi);
    auto renderer = QL::LGDIRenderer::Create(platform::window::ToHandle(&window));
    QL::RCPtr<QL::LRenderContextInfo> context;
    renderer->InitRenderContextInfo({0, 0, 120, 40}, platform::window::ToHandle(&window), 0, context);
    context->dirtyRegion.AddRect(0, 0, 120, 40);
    renderer->RenderStart(context);
    EXPECT_FLOAT_EQ(renderer->GetTextScale(), textScaleExpected);
    renderer->DrawText(QL::WString(u"Hello"), MakeFont(u"DejaVu Sans", 12.0f), {10, 10}, C(0xFF000000));
    renderer->RenderFinish(context);
    Ink ink;
    ink.measured = renderer->MeasureText(QL::WString(u"Hello"), MakeFont(u"DejaVu Sans", 12.0f)).width;
    const platform::canvas::Surface& front = *dynamic_cast<QL::LGDIRenderContextInfo&>(*context).GetFrontGraphics();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if ((front.GetPixel(x, y) >> 24) != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(GdiText, DrawnTextHasTheSamePixelSizeAtAnyResolution)
{
    const Ink at96 = DrawAndFindInk(96, 1.0f);
    const Ink at120 = DrawAndFindInk(120, 0.8f);
    // The line box starts one pixel above the position; the cell ascent of a
    // 16 px DejaVu Sans is 14.85 px, a capital H stands about 11.7 px on the
    // baseline, and the first glyph starts after the lead of 16/6 px.
    EXPECT_GE(at96.left, 12);
    EXPECT_LE(at96.left, 14);
    EXPECT_GE(at96.top, 11);
    EXPECT_LE(at96.bottom, 10 - 1 + 19);
    EXPECT_EQ(at96.left, at120.left);
    EXPECT_EQ(at96.top, at120.top);
    EXPECT_EQ(at96.right, at120.right);
    EXPECT_EQ(at96.bottom, at120.bottom);
}

TEST(GdiText, MeasuredWidthCoversTheDrawnTextAtAnyResolution)
{
    // Drawn from x = 10, the ink ends a pixel or two before the advance does;
    // other resolutions add 3 pixels and a rounding.
    const struct
    {
        int dpi;
        float textScale;
        float slack;
    } cases[] = {{96, 1.0f, 2.0f}, {120, 0.8f, 6.0f}, {144, 96.0f / 144.0f, 6.0f}};
    for (const auto& c : cases) {
        const Ink ink = DrawAndFindInk(c.dpi, c.textScale);
        const float inked = static_cast<float>(ink.right + 1 - 10);
        EXPECT_GE(ink.measured, inked) << c.dpi << " dpi";
        EXPECT_LE(ink.measured, inked + c.slack) << c.dpi << " dpi";
    }
}

TEST_F(GdiTest, TextIsDrawnInItsColourWithinTheClip)
{
    BeginWhole();
    renderer->PushState();
    renderer->PushClipRect({0, 0, 20, kHeight}, {0, 0, 20, kHeight}, nullptr, true);
    renderer->DrawText(QL::WString(u"WWWWWW"), MakeFont(u"DejaVu Sans", 12.0f), {2, 2}, C(kRed));
    renderer->PopState();
    renderer->PopState();
    End();
    int red = 0, beyond = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = Px(x, y);
            if (x >= 20 && p != 0)
                ++beyond;
            red += p == kRed ? 1 : 0;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(beyond, 0);
}

} // namespace
