#include "CanvasTestHelpers.h"

#include <platform/canvas/Font.h>
#include <platform/canvas/Surface.h>

#include <gtest/gtest.h>

namespace {

using namespace platform::canvas;
using canvastest::MakeSurface;

TEST(CanvasFont, FindsInstalledFamiliesAndFallsBackToSansSerif)
{
    struct Case
    {
        const char* family;
        int style;
        bool requested;
        const char* installed;
    };
    const Case cases[] = {
        {"DejaVu Sans", 0, true, "DejaVu Sans"},
        {"dejavu sans", kStyleBold, true, "DejaVu Sans"},
        {"DejaVu Sans Mono", kStyleItalic, true, "DejaVu Sans Mono"},
        {"No Such Family 4711", 0, false, "DejaVu Sans"},
        {"", 0, false, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        auto font = Font::Create(c.family, c.style, 16.0f);
        ASSERT_NE(font, nullptr) << c.family;
        EXPECT_EQ(font->IsRequestedFamily(), c.requested) << c.family;
        EXPECT_EQ(font->FamilyName(), c.installed) << c.family;
    }
}

TEST(CanvasFont, RefusesUnusableSizes)
{
    for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Font::Create("DejaVu Sans", 0, size), nullptr) << size;
}

TEST(CanvasFont, DesignMetricsComeFromTheFontTables)
{
    // DejaVu Sans: 2048 units per em, Windows ascent 1901 and descent 483.
    auto font = Font::Create("DejaVu Sans", 0, 16.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Metrics().emHeight, 2048.0f);
    EXPECT_EQ(font->Metrics().cellAscent, 1901.0f);
    EXPECT_EQ(font->Metrics().cellDescent, 483.0f);
    EXPECT_GE(font->Metrics().lineSpacing, 1901.0f + 483.0f);
    EXPECT_NEAR(font->CellAscentPixels(), 1901.0f * 16 / 2048, 1e-4);
    EXPECT_FLOAT_EQ(font->LeadPixels(), 16.0f / 6);
}

TEST(CanvasFont, MeasureGivesTheAdvanceIncludingTrailingBlanks)
{
    auto font = Font::Create("DejaVu Sans Mono", 0, 20.0f);
    ASSERT_NE(font, nullptr);
    const float one = font->Measure("W").advance;
    EXPECT_GT(one, 5.0f);
    EXPECT_NEAR(font->Measure("WWW").advance, 3 * one, 0.01);
    EXPECT_NEAR(font->Measure("WW ").advance, 3 * one, 0.01) << "a trailing blank counts";
    EXPECT_EQ(font->Measure("").advance, 0.0f);
    EXPECT_FLOAT_EQ(font->Measure("").lead, 20.0f / 6);
    // Malformed UTF-8 is measured with a replacement character, and the font
    // stays usable.
    EXPECT_GT(font->Measure("\xC3\x28\xFF").advance, 0.0f);
    EXPECT_NEAR(font->Measure("WWW").advance, 3 * one, 0.01);

    auto big = Font::Create("DejaVu Sans Mono", 0, 40.0f);
    EXPECT_NEAR(big->Measure("WWW").advance, 2 * font->Measure("WWW").advance, 0.5);
}

TEST(CanvasFont, TextInksOnlyInsideItsLineBox)
{
    auto font = Font::Create("DejaVu Sans", 0, 16.0f);
    ASSERT_NE(font, nullptr);
    auto s = MakeSurface(80, 50);
    s->DrawText(*font, "HH", 10, 10, 0xFF000000);
    const int lineHeight = 19;  // 2384 units at 16 px
    const int right = 10 + static_cast<int>(font->LeadPixels() + font->Measure("HH").advance) + 1;
    int inside = 0, outside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool ink = (s->GetPixel(x, y) >> 24) != 0;
            const bool inBox = x >= 10 && x < right && y >= 10 && y < 10 + lineHeight;
            (inBox ? inside : outside) += ink ? 1 : 0;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // The glyph starts after the lead, not at the line's start.
    for (int y = 10; y < 10 + lineHeight; ++y)
        EXPECT_EQ(s->GetPixel(10, y) >> 24, 0u) << y;
    // The colour is what was asked (a fully covered pixel of a stem).
    int opaqueBlack = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < right; ++x)
            opaqueBlack += s->GetPixel(x, y) == 0xFF000000 ? 1 : 0;
    EXPECT_GT(opaqueBlack, 5);
}

TEST(CanvasFont, MalformedTextLeavesTheSurfaceUsable)
{
    auto font = Font::Create("DejaVu Sans", 0, 12.0f);
    auto s = MakeSurface(40, 20);
    s->DrawText(*font, std::string("\xED\xA0\x80 \xF4\x90\x80\x80", 8), 0, 0, 0xFF000000);
    s->FillRect(30, 10, 2, 2, 0xFFFF0000);
    EXPECT_EQ(s->GetPixel(31, 11), 0xFFFF0000u);
}

} // namespace
