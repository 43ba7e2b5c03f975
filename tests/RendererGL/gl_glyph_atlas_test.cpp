// Glyph atlases: shelf packing (positions, new rows, rows under a tall
// glyph), growth by powers of two keeping the rows, the dirty rectangle,
// glyphs too wide or too tall for any atlas; the glyph renderer's lookups,
// bounds, font cache, and uploads of glyphs added while measuring.
#include "GLContextFixture.h"

#include <ql/Font.h>
#include <ql/GLGlyphRenderer.h>

#include <vector>

namespace {

using namespace gltest;
using Atlas = QL::LGLGlyphRenderer::LCachedFont;
using Glyph = QL::LGlyphProcessor::SCachedGlyph;
using Info = QL::LGlyphProcessor::SGlyphInfo;

QL::ConstRCPtr<QL::LFont> Font(float size, const char16_t* name = u"Atlas Test")
{
    return QL::LFont::Create(QL::WString(name), size, 0);
}

// A w x h coverage bitmap of one value.
QL::ConstRCPtr<QL::LPixelBuffer<unsigned char>> Bitmap(int w, int h, unsigned char value = 200)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h, value);
    return QL::LPixelBuffer<unsigned char>::Create(w, h, w, bytes.empty() ? nullptr : bytes.data());
}

QL::RCPtr<Atlas> MakeAtlas(float size)
{
    return QL::RCPtr<Atlas>(new Atlas(Font(size)));
}

TEST(GlyphAtlas, StartsAsHighAsThePowerOfTwoHoldingTheSize)
{
    const std::pair<float, int32_t> cases[] = {{12.0f, 16}, {9.5f, 16}, {16.0f, 16}, {17.0f, 32}, {7.0f, 8}, {33.0f, 64}};
    for (const auto& [size, height] : cases) {
        auto atlas = MakeAtlas(size);
        EXPECT_EQ(atlas->GetAtlasHeight(), height) << size;
        EXPECT_EQ(atlas->GetAtlasPixels()->GetWidth(), 512);
        EXPECT_EQ(atlas->GetRowX(), 0);
        EXPECT_EQ(atlas->GetRowY(), 0);
    }
}

TEST(GlyphAtlas, GlyphsFillRowsLeftToRightAndStartNewRowsAtColumn512)
{
    auto atlas = MakeAtlas(12.0f);
    auto bitmap = Bitmap(10, 8);
    std::vector<Glyph> placed(44);
    for (Glyph& g : placed)
        ASSERT_TRUE(atlas->PlaceGlyph(g, bitmap.Get(), false));
    // Cells are 12 wide: 42 end before column 512, the 43rd would end at 516.
    const struct
    {
        int index;
        uint32_t x;
        uint32_t y;
    } expected[] = {{0, 1, 1}, {1, 13, 1}, {2, 25, 1}, {41, 493, 1}, {42, 1, 13}, {43, 13, 13}};
    for (const auto& e : expected) {
        EXPECT_EQ(placed[e.index].atlasX, e.x) << e.index;
        EXPECT_EQ(placed[e.index].atlasY, e.y) << e.index;
    }
    // The glyph's pixels are in its cell, the border empty.
    const auto* pixels = atlas->GetAtlasPixels();
    EXPECT_EQ(*pixels->GetPixelAddress(13, 13), 200);
    EXPECT_EQ(*pixels->GetPixelAddress(22, 20), 200);
    EXPECT_EQ(*pixels->GetPixelAddress(23, 13), 0);
    EXPECT_EQ(*pixels->GetPixelAddress(13, 21), 0);
}

// A cell that would end exactly at column 512 starts a new row; one ending
// a column before stays in the row.
TEST(GlyphAtlas, ACellReachingColumn512StartsANewRow)
{
    for (const auto& [width, newRow] : {std::pair{12, true}, std::pair{11, false}}) {
        auto atlas = MakeAtlas(12.0f);
        Glyph wide{};  // a 500 wide cell, 10 high with its border: the cursor at column 500
        ASSERT_TRUE(atlas->PlaceGlyph(wide, Bitmap(498, 8).Get(), false));
        ASSERT_EQ(atlas->GetRowX(), 500);
        const int32_t rowHeight = atlas->GetRowHeight();
        ASSERT_TRUE(atlas->Reserve(width, 10));
        EXPECT_EQ(atlas->GetRowX(), newRow ? 0 : 500) << width;
        EXPECT_EQ(atlas->GetRowY(), newRow ? rowHeight : 0) << width;
    }
}

TEST(GlyphAtlas, RowAfterATallGlyphStartsBelowIt)
{
    auto atlas = MakeAtlas(12.0f);
    Glyph g;
    // Fill the first row up to where the next cell must wrap.
    for (int i = 0; i < 42; ++i)
        ASSERT_TRUE(atlas->PlaceGlyph(g, Bitmap(10, 8).Get(), false));
    Glyph tall;
    ASSERT_TRUE(atlas->PlaceGlyph(tall, Bitmap(10, 30).Get(), false));  // first of row 2, 32 high
    // The row height is raised before the wrap test, so the finished row
    // is taken as tall as the cell that did not fit in it.
    EXPECT_EQ(tall.atlasY, 33u);
    Glyph small;
    ASSERT_TRUE(atlas->PlaceGlyph(small, Bitmap(10, 4).Get(), false));
    EXPECT_EQ(small.atlasY, 33u);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(atlas->PlaceGlyph(g, Bitmap(10, 4).Get(), false));
    Glyph third;
    ASSERT_TRUE(atlas->PlaceGlyph(third, Bitmap(10, 4).Get(), false));
    EXPECT_EQ(third.atlasY, 32u + 32u + 1u) << "below the tall glyph's cell";
    EXPECT_EQ(*atlas->GetAtlasPixels()->GetPixelAddress(1, 33 + 29), 200) << "the tall glyph is untouched";
    EXPECT_EQ(*atlas->GetAtlasPixels()->GetPixelAddress(1, 65), 200) << "the third row's first glyph";
}

TEST(GlyphAtlas, GrowthDoublesTheHeightKeepsTheRowsAndDirtiesEverything)
{
    auto atlas = MakeAtlas(12.0f);
    Glyph first;
    ASSERT_TRUE(atlas->PlaceGlyph(first, Bitmap(5, 5, 77).Get(), false));
    EXPECT_EQ(atlas->GetAtlasHeight(), 16);
    Glyph tall;
    ASSERT_TRUE(atlas->PlaceGlyph(tall, Bitmap(5, 40).Get(), false));  // needs 42 rows
    EXPECT_EQ(atlas->GetAtlasHeight(), 64);
    EXPECT_EQ(*atlas->GetAtlasPixels()->GetPixelAddress(1, 1), 77) << "rows kept across the growth";
    EXPECT_EQ(*atlas->GetAtlasPixels()->GetPixelAddress(100, 63), 0) << "new rows empty";
    const QL::RectT<float> whole{0, 0, 512, 64};
    EXPECT_EQ(atlas->GetDirtyRect(), whole);
}

TEST(GlyphAtlas, DirtyRectangleAlwaysHoldsTheOrigin)
{
    auto clean = MakeAtlas(64.0f);  // 64 rows: no growth below
    EXPECT_EQ(clean->GetDirtyRect(), (QL::RectT<float>{0, 0, 512, 64})) << "made: all of it to upload";
    Glyph a;
    Atlas& fresh = *clean;
    // Pretend the atlas was uploaded (that needs GL, tested below).
    const_cast<QL::RectT<float>&>(fresh.GetDirtyRect()) = {};
    ASSERT_TRUE(fresh.PlaceGlyph(a, Bitmap(3, 3).Get(), false));  // at (1, 1)
    EXPECT_EQ(fresh.GetDirtyRect(), (QL::RectT<float>{0, 0, 5, 5}));
    Glyph b;
    ASSERT_TRUE(fresh.PlaceGlyph(b, Bitmap(4, 2).Get(), false));  // at (6, 1)
    EXPECT_EQ(fresh.GetDirtyRect(), (QL::RectT<float>{0, 0, 11, 5}));
    const_cast<QL::RectT<float>&>(fresh.GetDirtyRect()) = {};
    Glyph c;
    ASSERT_TRUE(fresh.PlaceGlyph(c, Bitmap(2, 2).Get(), false));  // at (12, 1)
    EXPECT_EQ(fresh.GetDirtyRect(), (QL::RectT<float>{0, 0, 15, 4})) << "(0, 0) stays in the union";
    // A space: a cell but no copy, nothing dirtied.
    const_cast<QL::RectT<float>&>(fresh.GetDirtyRect()) = {};
    const int32_t before = fresh.GetRowX();
    Glyph space;
    ASSERT_TRUE(fresh.PlaceGlyph(space, Bitmap(6, 0).Get(), false));
    EXPECT_EQ(fresh.GetRowX(), before + 8);
    EXPECT_EQ(fresh.GetDirtyRect(), (QL::RectT<float>{}));
}

TEST(GlyphAtlas, GlyphsNoAtlasCanHoldAreRefusedWithoutChange)
{
    auto atlas = MakeAtlas(12.0f);
    Glyph wide;
    EXPECT_FALSE(atlas->PlaceGlyph(wide, Bitmap(511, 4).Get(), false)) << "wider than a row";
    EXPECT_EQ(atlas->GetRowX(), 0);
    EXPECT_EQ(atlas->GetAtlasHeight(), 16);
    Glyph widest;
    EXPECT_TRUE(atlas->PlaceGlyph(widest, Bitmap(510, 4).Get(), false)) << "a whole row";
    EXPECT_EQ(widest.atlasX, 1u);
    EXPECT_EQ(*atlas->GetAtlasPixels()->GetPixelAddress(510, widest.atlasY), 200);

    // Rows of tall glyphs until the atlas would pass the largest texture side.
    Glyph tall;
    int placed = 0;
    while (atlas->PlaceGlyph(tall, Bitmap(300, 1000).Get(), false))
        ++placed;
    EXPECT_EQ(atlas->GetAtlasHeight(), 16384);
    EXPECT_GT(placed, 10);
    EXPECT_LE(int64_t{tall.atlasY} + 1000, 16384);
    const int32_t rowY = atlas->GetRowY();
    Glyph small;
    EXPECT_FALSE(atlas->PlaceGlyph(small, Bitmap(300, 1000).Get(), false));
    EXPECT_EQ(atlas->GetRowY(), rowY) << "a refused cell leaves the cursor";
}

TEST(GlyphAtlas, LargeGlyphBoxesKeepTheirValues)
{
    // Boxes beyond 8 bits and positions beyond 16 bits survive in the record.
    Glyph g{u'W', 5, -300, -200, 300, 100, 600 * 64, 0, 70000, 70000};
    EXPECT_EQ(g.left, -300);
    EXPECT_EQ(g.advanceX, 38400);
    EXPECT_EQ(g.atlasY, 70000u);
}

// Glyph renderer without GL: lookups, bounds and the font cache.
class GlyphRendererTest : public ::testing::Test
{
protected:
    static Info GlyphInfo(char16_t c, float penX, int w, int h)
    {
        Info info;
        info.character = c;
        info.glyphIndex = c + 1000u;
        info.penX = penX;
        info.left = 1;
        info.top = -h;
        info.right = 1 + w;
        info.bottom = 0;
        info.advanceX = (w + 2) * 64;
        info.bitmap = Bitmap(w, h);
        return info;
    }
    QL::RCPtr<QL::LGLGlyphRenderer> renderer{new QL::LGLGlyphRenderer};
};

TEST_F(GlyphRendererTest, UnknownGlyphsAreAskedForThenKnown)
{
    Info probe;
    probe.character = u'A';
    EXPECT_EQ(renderer->LookupGlyph(probe), 0) << "without an atlas every glyph counts as known";
    renderer->BeginText(Font(12.0f), QL::LGlyphProcessor::flagsMeasure);
    EXPECT_EQ(renderer->LookupGlyph(probe), 7);
    Info a = GlyphInfo(u'A', 0, 7, 9);
    renderer->ProcessGlyph(a);
    Info again;
    again.character = u'A';
    EXPECT_EQ(renderer->LookupGlyph(again), 0);
    EXPECT_EQ(again.glyphIndex, a.glyphIndex);
    EXPECT_EQ(again.top, -9);
    EXPECT_EQ(again.right, 8);
    EXPECT_EQ(again.advanceX, 9 * 64);
    renderer->EndText();
    EXPECT_EQ(renderer->GetCurrentAtlas(), nullptr);
}

TEST_F(GlyphRendererTest, BoundsAreTheUnionOfGlyphBoxesAndTheOrigin)
{
    renderer->BeginText(Font(12.0f), QL::LGlyphProcessor::flagsMeasure);
    Info first = GlyphInfo(u'x', 5.0f, 6, 8);
    EXPECT_EQ(renderer->LookupGlyph(first), 7);
    renderer->ProcessGlyph(first);
    Info second = GlyphInfo(u'y', 13.0f, 6, 10);
    second.bottom = 3;
    EXPECT_EQ(renderer->LookupGlyph(second), 7);
    renderer->ProcessGlyph(second);
    const QL::RectT<float> bounds = renderer->GetBounds();
    EXPECT_EQ(bounds.x, 0.0f) << "the text starts at 5 but the bounds at 0";
    EXPECT_EQ(bounds.y, -10.0f);
    EXPECT_EQ(bounds.width, 21.0f) << "right edge: 13 + advance 8";
    EXPECT_EQ(bounds.height, 3.0f);
    renderer->EndText();
}

TEST_F(GlyphRendererTest, OneFontMoreThanTheCacheHoldsDropsTheLeastRecentlyUsedAtlas)
{
    constexpr int kKept = static_cast<int>(QL::LGLGlyphRenderer::FontCacheSize);
    std::vector<QL::ConstRCPtr<QL::LFont>> fonts;
    for (int i = 0; i <= kKept; ++i)
        fonts.push_back(Font(10.0f + static_cast<float>(i), u"Cache Test"));
    renderer->BeginText(fonts[0], QL::LGlyphProcessor::flagsMeasure);
    Info q = GlyphInfo(u'q', 0, 4, 4);
    renderer->LookupGlyph(q);
    renderer->ProcessGlyph(q);
    const Atlas* firstAtlas = renderer->GetCurrentAtlas().Get();
    renderer->EndText();
    for (int i = 1; i < kKept; ++i) {
        renderer->BeginText(fonts[i], QL::LGlyphProcessor::flagsMeasure);
        renderer->EndText();
    }
    renderer->BeginText(fonts[0], QL::LGlyphProcessor::flagsMeasure);
    EXPECT_EQ(renderer->GetCurrentAtlas().Get(), firstAtlas) << "as many fonts as the cache holds fit";
    renderer->EndText();
    for (int i = 1; i <= kKept; ++i) {
        renderer->BeginText(fonts[i], QL::LGlyphProcessor::flagsMeasure);
        renderer->EndText();
    }
    renderer->BeginText(fonts[0], QL::LGlyphProcessor::flagsMeasure);
    Info again;
    again.character = u'q';
    EXPECT_EQ(renderer->LookupGlyph(again), 7) << "rebuilt: its glyphs are gone";
    renderer->EndText();
}

class GlyphUploadTest : public GLContextTest
{
};

TEST_F(GlyphUploadTest, GlyphsMeasuredAreUploadedAtTheNextDrawingText)
{
    {
        QL::RCPtr<QL::LGLGlyphRenderer> renderer(new QL::LGLGlyphRenderer);
        auto font = Font(12.0f, u"Upload Test");
        renderer->BeginText(font, QL::LGlyphProcessor::flagsMeasure);
        Info m{};
        m.character = u'm';
        m.right = 6;
        m.top = -6;
        m.bitmap = Bitmap(6, 6, 255);
        ASSERT_EQ(renderer->LookupGlyph(m), 7);
        renderer->ProcessGlyph(m);
        const QL::RCPtr<Atlas> atlas = renderer->GetCurrentAtlas();
        renderer->EndText();
        EXPECT_EQ(atlas->GetName(), QL::LGLTexture::NoName) << "measuring uploads nothing";
        EXPECT_GT(atlas->GetDirtyRect().width, 0.0f);

        renderer->BeginText(font, QL::LGlyphProcessor::flagsDraw);
        ASSERT_TRUE(glIsTexture(atlas->GetName())) << "uploaded at BeginText";
        EXPECT_EQ(atlas->GetDirtyRect(), (QL::RectT<float>{}));
        EXPECT_EQ(atlas->GetTextureWidth(), 512.0f);
        EXPECT_EQ(atlas->GetTextureHeight(), 16.0f) << "the atlas's exact size";
        std::vector<unsigned char> texels(512 * 16, 9);
        glBindTexture(GL_TEXTURE_2D, atlas->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[1 * 512 + 1], 255);
        EXPECT_EQ(texels[6 * 512 + 6], 255);
        EXPECT_EQ(texels[0], 0);
        renderer->EndText();
    }
}

// A run of glyphs is drawn as one batch when it ends, with the atlas as it
// stands then: glyphs placed early in a run that grew the atlas (a new,
// taller texture) are drawn from where they are in it.
TEST_F(GlyphUploadTest, ARunIsDrawnInOneBatchWhenItEnds)
{
    QL::RCPtr<QL::LGLGlyphRenderer> renderer(new QL::LGLGlyphRenderer);
    auto font = Font(12.0f, u"Batch Test");
    renderer->BeginText(font, QL::LGlyphProcessor::flagsDraw);
    const QL::RCPtr<Atlas> atlas = renderer->GetCurrentAtlas();
    ASSERT_TRUE(atlas);
    const uint64_t before = atlas->GetQuadsDrawn();
    constexpr int kGlyphs = 60;  // 12 x 14 cells: past one row, the atlas grows
    for (int i = 0; i < kGlyphs; ++i) {
        Info g;
        g.character = static_cast<char16_t>(u'A' + i);
        ASSERT_EQ(renderer->LookupGlyph(g), 7);
        g.glyphIndex = 2000u + static_cast<uint32_t>(i);
        g.penX = 12.0f * static_cast<float>(i);
        g.right = 10;
        g.top = -12;
        g.advanceX = 12 * 64;
        g.bitmap = Bitmap(10, 12, 255);
        renderer->ProcessGlyph(g);
    }
    EXPECT_EQ(atlas->GetQuadsDrawn(), before) << "nothing drawn before the run ends";
    EXPECT_GT(atlas->GetTextureHeight(), 16.0f) << "the run grew the atlas";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer->EndText();
    EXPECT_EQ(atlas->GetQuadsDrawn(), before + kGlyphs);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A run cut short by a new one draws nothing of the old one.
    renderer->BeginText(font, QL::LGlyphProcessor::flagsDraw);
    Info known;
    known.character = u'A';
    renderer->LookupGlyph(known);
    renderer->ProcessGlyph(known);
    renderer->BeginText(font, QL::LGlyphProcessor::flagsDraw);
    renderer->EndText();
    EXPECT_EQ(atlas->GetQuadsDrawn(), before + kGlyphs);
}

} // namespace
