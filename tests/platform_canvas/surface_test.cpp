#include "CanvasTestHelpers.h"

#include <platform/canvas/Surface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace platform::canvas;
using canvastest::CountOf;
using canvastest::CountOther;
using canvastest::MakeSurface;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGreen = 0xFF00FF00;

TEST(CanvasSurface, CreationRefusesUnusableSizes)
{
    struct Case
    {
        int w, h;
        bool made;
    };
    const Case cases[] = {{1, 1, true},           {0, 5, false}, {5, -1, false}, {kMaxSurfaceSide + 1, 1, false},
                          {1, kMaxSurfaceSide + 1, false}, {640, 480, true}};
    for (const Case& c : cases) {
        auto s = Surface::Create(c.w, c.h);
        EXPECT_EQ(s != nullptr, c.made) << c.w << "x" << c.h;
        if (s) {
            EXPECT_EQ(s->Width(), c.w);
            EXPECT_EQ(s->GetPixel(0, 0), 0u) << "a new surface is transparent";
        }
    }
}

TEST(CanvasSurface, FillRectCoversExactlyItsPixelsAndBlends)
{
    auto s = MakeSurface(40, 40, kWhite);
    s->FillRect(10, 5, 4, 3, kRed);
    EXPECT_EQ(CountOther(*s, 10, 5, 4, 3, kRed), 0);
    EXPECT_EQ(CountOf(*s, kRed), 12) << "nothing outside columns 10..13 and rows 5..7";
    EXPECT_EQ(s->GetPixel(9, 5), kWhite);
    EXPECT_EQ(s->GetPixel(14, 5), kWhite);
    EXPECT_EQ(s->GetPixel(10, 8), kWhite);

    // Half-transparent blue over white.
    s->FillRect(20, 20, 2, 2, 0x800000FF);
    const uint32_t p = s->GetPixel(20, 20);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 127, 1);
    EXPECT_EQ(p & 0xFF, 0xFFu);
}

TEST(CanvasSurface, HugeAndEmptyRectanglesAreSafe)
{
    auto s = MakeSurface(20, 20);
    s->FillRect(-2147483647, -2147483647, 2147483647, 2147483647, kRed);  // ends at 0: nothing
    EXPECT_EQ(CountOf(*s, kRed), 0);
    s->FillRect(-1000000000, -1000000000, 2000000000, 2000000000, kRed);
    EXPECT_EQ(CountOf(*s, kRed), 400);
    s->FillRect(5, 5, 0, 10, kBlue);
    s->FillRect(5, 5, 10, -3, kBlue);
    EXPECT_EQ(CountOf(*s, kBlue), 0);
}

TEST(CanvasSurface, ClipStaysOnItsPixelsWhenTheTranslationChanges)
{
    auto s = MakeSurface(40, 40);
    s->SetTranslation(10, 5);
    s->SetClip(0, 0, 5, 5);  // surface pixels 10..14, 5..9
    s->SetTranslation(0, 0);
    s->FillRect(0, 0, 40, 40, kRed);
    EXPECT_EQ(CountOf(*s, kRed), 25);
    EXPECT_EQ(CountOther(*s, 10, 5, 5, 5, kRed), 0);

    // The clip and translation persist across later calls until replaced.
    s->SetTranslation(12, 7);
    s->FillRect(0, 0, 1, 1, kBlue);  // surface (12, 7): inside the clip
    s->FillRect(-12, -7, 1, 1, kBlue);  // surface (0, 0): outside
    EXPECT_EQ(s->GetPixel(12, 7), kBlue);
    EXPECT_EQ(s->GetPixel(0, 0), 0u);

    s->ResetClip();
    s->FillRect(-12, -7, 1, 1, kBlue);
    EXPECT_EQ(s->GetPixel(0, 0), kBlue);
}

TEST(CanvasSurface, EmptyOrHugeClipRectangles)
{
    auto s = MakeSurface(20, 20);
    s->SetClip(5, 5, 0, 10);
    s->FillRect(0, 0, 20, 20, kRed);
    EXPECT_EQ(CountOf(*s, kRed), 0) << "a clip of no area draws nothing";

    // The "no clip" default of the renderers: far beyond cairo's fixed-point range.
    s->SetClip(-5000000136282112.0, -5000000136282112.0, 10000000272564224.0, 10000000272564224.0);
    s->FillRect(0, 0, 20, 20, kRed);
    EXPECT_EQ(CountOf(*s, kRed), 400);

    s->SetClip(std::nan(""), 0, 10, 10);
    s->FillRect(0, 0, 20, 20, kBlue);  // must not leave the context unusable
    s->ResetClip();
    s->FillRect(0, 0, 1, 1, kGreen);
    EXPECT_EQ(s->GetPixel(0, 0), kGreen);
}

TEST(CanvasSurface, ClearReplacesPixelsInsideTheClip)
{
    auto s = MakeSurface(10, 10, kRed);
    s->SetClip(2, 2, 3, 3);
    s->Clear(0);
    EXPECT_EQ(s->GetPixel(2, 2), 0u);
    EXPECT_EQ(s->GetPixel(4, 4), 0u);
    EXPECT_EQ(s->GetPixel(5, 5), kRed);
    EXPECT_EQ(CountOf(*s, 0u), 9);
    s->ResetClip();
    s->Clear(0x80FF0000);
    EXPECT_EQ(s->GetPixel(9, 9), 0x80FF0000u) << "no blending";
}

TEST(CanvasSurface, SetPixelsIgnoresTranslationAndClipAndStaysOnTheSurface)
{
    struct Case
    {
        int x, y, w, h;
        int expected;  // pixels written
    };
    const Case cases[] = {
        {2, 3, 4, 2, 8},        {-5, -5, 10, 10, 25},       {18, 18, 10, 10, 4},
        {20, 0, 5, 5, 0},       {0, -10, 5, 5, 0},          {-2147483647 - 1, 0, 2147483647, 1, 0},
        {5, 5, 2147483647, 2147483647, 225}, {3, 3, 0, 5, 0},
    };
    for (const Case& c : cases) {
        auto s = MakeSurface(20, 20);
        s->SetTranslation(7, 7);
        s->SetClip(0, 0, 1, 1);
        s->SetPixels(c.x, c.y, c.w, c.h, 0x80FF0000);
        EXPECT_EQ(CountOf(*s, 0x80FF0000), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(CanvasSurface, OutlinesAndLinesSitOnWholePixels)
{
    auto s = MakeSurface(30, 30);
    s->StrokeRect(5, 5, 10, 6, kRed, 1.0f);
    // A width-1 outline covers columns 5 and 15 and rows 5 and 11, inclusive.
    for (int x = 5; x <= 15; ++x) {
        EXPECT_EQ(s->GetPixel(x, 5), kRed) << x;
        EXPECT_EQ(s->GetPixel(x, 11), kRed) << x;
    }
    for (int y = 5; y <= 11; ++y) {
        EXPECT_EQ(s->GetPixel(5, y), kRed) << y;
        EXPECT_EQ(s->GetPixel(15, y), kRed) << y;
    }
    EXPECT_EQ(CountOther(*s, 6, 6, 9, 5, 0), 0) << "inside stays empty";
    EXPECT_EQ(CountOf(*s, kRed), 2 * 11 + 2 * 5);

    auto l = MakeSurface(30, 30);
    l->DrawLine(2, 10, 20, 10, kBlue, 1.0f);
    EXPECT_EQ(CountOther(*l, 2, 10, 18, 1, kBlue), 0);
    EXPECT_EQ(CountOf(*l, kBlue), 18);
    // A thinner pen still draws one pixel.
    l->DrawLine(2, 20, 6, 20, kGreen, 0.1f);
    EXPECT_EQ(CountOf(*l, kGreen), 4);
    // Translation applies.
    l->SetTranslation(0, 5);
    l->DrawLine(2, 20, 6, 20, kRed, 1.0f);
    EXPECT_EQ(l->GetPixel(3, 25), kRed);
}

TEST(CanvasSurface, PathsFillEvenOddAndScalePointsNotThePen)
{
    // Two nested squares: the alternate rule leaves the inner one empty.
    const float outer[] = {0, 0, 20, 0, 20, 20, 0, 20};
    const float inner[] = {5, 5, 15, 5, 15, 15, 5, 15};
    Path path;
    path.AddPolygon(outer, 4);
    path.AddPolygon(inner, 4);
    auto s = MakeSurface(40, 40);
    s->FillPath(path, kRed);
    EXPECT_EQ(s->GetPixel(2, 2), kRed);
    EXPECT_EQ(s->GetPixel(10, 10), 0u);
    EXPECT_EQ(s->GetPixel(25, 25), 0u);

    auto scaled = MakeSurface(50, 50);
    scaled->FillPath(path, kRed, 2.0f, 2.0f);
    EXPECT_EQ(scaled->GetPixel(5, 5), kRed);
    EXPECT_EQ(scaled->GetPixel(20, 20), 0u);
    EXPECT_EQ(scaled->GetPixel(35, 35), kRed);

    // A stroked open line scaled by 3 is 3 times as long and still 1 pixel wide.
    Path line;
    line.AddLines(std::vector<float>{1, 2, 5, 2}.data(), 2);
    auto st = MakeSurface(30, 30);
    st->StrokePath(line, kBlue, 1.0f, 3.0f, 3.0f);
    EXPECT_EQ(CountOther(*st, 3, 6, 12, 1, kBlue), 0);
    EXPECT_EQ(CountOf(*st, kBlue), 12);
}

TEST(CanvasSurface, PathFiguresStayApartWhenStarted)
{
    // Segments 0-1 and 2-3 as separate figures: no line between them.
    Path path;
    path.StartFigure();
    path.AddLine(0, 0, 4, 0);
    path.StartFigure();
    path.AddLine(0, 10, 4, 10);
    auto s = MakeSurface(20, 20);
    s->StrokePath(path, kRed, 1.0f);
    EXPECT_EQ(CountOf(*s, kRed), 8);

    // Joined: AddLine without a new figure connects (4,0) to (0,10) as well.
    Path joined;
    joined.AddLine(0, 0, 4, 0);
    joined.AddLine(0, 10, 4, 10);
    auto j = MakeSurface(20, 20);
    j->StrokePath(joined, kRed, 1.0f);
    EXPECT_GT(CountOf(*j, kRed), 8);
}

// A straight-alpha block: 2 x 2 of red, green / blue, half-transparent white.
struct Block
{
    uint32_t pixels[4] = {kRed, kGreen, kBlue, 0x80FFFFFF};
    PixelBlock View() { return {pixels, 2, 2, 8}; }
};

TEST(CanvasSurface, DrawPixelsScalesNearestWithoutBleeding)
{
    Block b;
    auto s = MakeSurface(10, 10);
    ASSERT_TRUE(s->DrawPixels(b.View(), {0, 0, 2, 2}, 2, 2, 4, 4));
    EXPECT_EQ(CountOther(*s, 2, 2, 2, 2, kRed), 0);
    EXPECT_EQ(CountOther(*s, 4, 2, 2, 2, kGreen), 0);
    EXPECT_EQ(CountOther(*s, 2, 4, 2, 2, kBlue), 0);
    EXPECT_EQ(s->GetPixel(4, 4), 0x80FFFFFFu) << "straight alpha kept";
    EXPECT_EQ(s->GetPixel(1, 1), 0u);
    EXPECT_EQ(s->GetPixel(6, 6), 0u);

    // One pixel of the block stretched: its neighbours never show.
    auto one = MakeSurface(10, 10);
    ASSERT_TRUE(one->DrawPixels(b.View(), {1, 0, 1, 1}, 0, 0, 7, 7));
    EXPECT_EQ(CountOther(*one, 0, 0, 7, 7, kGreen), 0);
}

TEST(CanvasSurface, SourceBeyondTheBlockIsTransparentNotItsEdgeRepeated)
{
    Block b;
    auto s = MakeSurface(10, 10);
    ASSERT_TRUE(s->DrawPixels(b.View(), {1, 1, 2, 2}, 0, 0, 4, 4));
    EXPECT_EQ(CountOther(*s, 0, 0, 2, 2, 0x80FFFFFF), 0);
    EXPECT_EQ(CountOther(*s, 2, 0, 2, 4, 0), 0);
    EXPECT_EQ(CountOther(*s, 0, 2, 4, 2, 0), 0);

    auto t = MakeSurface(10, 10);
    ASSERT_TRUE(t->TilePixels(b.View(), {1, 0, 2, 1}, 0, 0, 8, 1));  // green, then nothing
    const uint32_t row[] = {kGreen, 0, kGreen, 0, kGreen, 0, kGreen, 0};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(t->GetPixel(x, 0), row[x]) << x;
}

TEST(CanvasSurface, TilePixelsRepeatsFromTheTopLeftCorner)
{
    Block b;
    auto s = MakeSurface(10, 10);
    ASSERT_TRUE(s->TilePixels(b.View(), {0, 0, 2, 1}, 1, 1, 5, 3));
    const uint32_t row[] = {kRed, kGreen, kRed, kGreen, kRed};
    for (int y = 1; y <= 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s->GetPixel(1 + x, y), row[x]) << x << "," << y;
    EXPECT_EQ(s->GetPixel(6, 1), 0u);
    EXPECT_EQ(s->GetPixel(1, 4), 0u);
}

TEST(CanvasSurface, PictureCallsRefuseEmptyInputs)
{
    Block b;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        PixelBlock block;
        SourceRect source;
        float x, y, w, h;
    };
    const Case cases[] = {
        {{nullptr, 2, 2, 8}, {0, 0, 2, 2}, 0, 0, 4, 4},  // no pixels
        {{b.pixels, 0, 2, 8}, {0, 0, 2, 2}, 0, 0, 4, 4},  // empty block
        {{b.pixels, 2, 2, 4}, {0, 0, 2, 2}, 0, 0, 4, 4},  // stride too short
        {b.View(), {0, 0, 0, 2}, 0, 0, 4, 4},             // empty source
        {b.View(), {0, 0, 2, -1}, 0, 0, 4, 4},
        {b.View(), {5, 5, 2, 2}, 0, 0, 4, 4},              // source off the block
        {b.View(), {0, 0, 2, 2}, 0, 0, 0, 4},              // empty destination
        {b.View(), {0, 0, 2, 2}, 0, 0, 4, -4},
        {b.View(), {nan, 0, 2, 2}, 0, 0, 4, 4},
        {b.View(), {0, 0, 2, 2}, 0, nan, 4, 4},
    };
    for (const Case& c : cases) {
        auto s = MakeSurface(8, 8);
        EXPECT_FALSE(s->DrawPixels(c.block, c.source, c.x, c.y, c.w, c.h));
        EXPECT_FALSE(s->TilePixels(c.block, c.source, c.x, c.y, c.w, c.h));
        EXPECT_EQ(CountOf(*s, 0u), 64);
    }
}

TEST(CanvasSurface, OpaqueFormOnlyForFullyOpaqueSurfacesAndDrawsTheSame)
{
    auto translucent = MakeSurface(4, 4, kRed);
    translucent->SetPixels(3, 3, 1, 1, 0x80FF0000);
    EXPECT_FALSE(translucent->MakeOpaqueIfPossible());
    EXPECT_EQ(translucent->GetPixel(3, 3), 0x80FF0000u);

    auto opaque = MakeSurface(4, 4, kRed);
    opaque->SetPixels(1, 1, 1, 1, kBlue);
    ASSERT_TRUE(opaque->MakeOpaqueIfPossible());
    EXPECT_TRUE(opaque->IsOpaque());
    EXPECT_EQ(opaque->GetPixel(1, 1), kBlue);
    EXPECT_EQ(opaque->GetPixel(0, 0), kRed);
    auto target = MakeSurface(6, 6, kWhite);
    ASSERT_TRUE(target->DrawSurface(*opaque, 1, 1, 0, 0, 4, 4));
    EXPECT_EQ(target->GetPixel(2, 2), kBlue);
    EXPECT_EQ(target->GetPixel(1, 1), kRed);
    EXPECT_EQ(target->GetPixel(5, 5), kWhite);
    // Still drawable.
    opaque->FillRect(0, 0, 1, 1, kGreen);
    EXPECT_EQ(opaque->GetPixel(0, 0), kGreen);
}

TEST(CanvasSurface, ResetGivesBackANewSurface)
{
    auto s = MakeSurface(8, 8, kRed);
    s->SetTranslation(3, 3);
    s->SetClip(0, 0, 1, 1);
    s->Reset();
    EXPECT_EQ(CountOf(*s, 0u), 64);
    s->FillRect(0, 0, 8, 8, kBlue);
    EXPECT_EQ(CountOf(*s, kBlue), 64) << "no clip and no translation left";
}

TEST(CanvasSurface, AResetSurfaceCoveredByAnOpaquePictureIsThatPicture)
{
    // What is drawn right after a reset, and what the surface then holds.
    struct Case
    {
        const char* what;
        bool opaquePicture;
        int x, y;          // where the 8 x 8 picture goes
        double clip;       // side of a clip at the origin; 0: none
        double translate;  // translation before the draw
        bool known;        // known opaque afterwards
    };
    const Case cases[] = {
        {"an opaque picture over all of it", true, 0, 0, 0, 0, true},
        {"placed through the translation", true, 2, 2, 0, -2, true},
        {"under a clip holding the surface", true, 0, 0, 8, 0, true},
        {"under a smaller clip", true, 0, 0, 6, 0, false},
        {"over part of it", true, 1, 0, 0, 0, false},
        {"a translucent picture", false, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = MakeSurface(8, 8, c.opaquePicture ? kBlue : 0x800000FF);
        if (c.opaquePicture) {
            ASSERT_TRUE(picture->MakeOpaqueIfPossible());
        }
        auto s = MakeSurface(8, 8, kRed);
        s->Reset();
        s->SetTranslation(c.translate, c.translate);
        if (c.clip > 0)
            s->SetClip(-c.translate, -c.translate, c.clip, c.clip);
        ASSERT_TRUE(s->DrawSurface(*picture, c.x, c.y, 0, 0, 8, 8));
        EXPECT_EQ(s->IsKnownOpaque(), c.known);
        // Whatever the picture left uncovered was cleared, never the old red.
        EXPECT_EQ(CountOf(*s, kRed), 0);
        if (c.known) {
            EXPECT_EQ(CountOf(*s, kBlue), 64);
        }
    }
}

TEST(CanvasSurface, KnownOpacityEndsWithTranslucentWritesAndResets)
{
    auto picture = MakeSurface(4, 4, kBlue);
    ASSERT_TRUE(picture->MakeOpaqueIfPossible());
    auto cover = [&](Surface& s) {
        s.Reset();
        ASSERT_TRUE(s.DrawSurface(*picture, 0, 0, 0, 0, 4, 4));
        ASSERT_TRUE(s.IsKnownOpaque());
    };
    auto s = Surface::Create(4, 4);
    EXPECT_FALSE(s->IsKnownOpaque()) << "a new surface is transparent";
    cover(*s);
    s->FillRect(0, 0, 2, 2, 0x80FF0000);  // blended over opaque pixels: still opaque
    s->Clear(kWhite);
    s->SetPixels(0, 0, 1, 1, kGreen);
    EXPECT_TRUE(s->IsKnownOpaque());
    s->SetPixels(0, 0, 1, 1, 0x80FF0000);
    EXPECT_FALSE(s->IsKnownOpaque());
    cover(*s);
    s->Clear(0);
    EXPECT_FALSE(s->IsKnownOpaque());
    cover(*s);
    s->Reset();
    EXPECT_FALSE(s->IsKnownOpaque());
    EXPECT_EQ(CountOf(*s, 0u), 16);
}

TEST(CanvasSurface, AClipAlreadyInForceIsNotBuiltAgain)
{
    auto s = MakeSurface(10, 10);
    const uint64_t start = s->GetClipChangeCount();
    s->SetClip(2, 2, 4, 4);
    s->SetClip(2, 2, 4, 4);
    EXPECT_EQ(s->GetClipChangeCount(), start + 1);
    // The same pixels reached through a translation: the same clip.
    s->SetTranslation(1, 1);
    s->SetClip(1, 1, 4, 4);
    EXPECT_EQ(s->GetClipChangeCount(), start + 1);
    // Cut to the surface alike: the same clip.
    s->SetTranslation(0, 0);
    s->SetClip(-50, -50, 200, 200);
    s->SetClip(-60, -60, 300, 300);
    EXPECT_EQ(s->GetClipChangeCount(), start + 2);
    // After the clip was dropped the same rectangle must clip again.
    s->SetClip(2, 2, 4, 4);
    s->ResetClip();
    s->SetClip(2, 2, 4, 4);
    s->FillRect(0, 0, 10, 10, kRed);
    EXPECT_EQ(CountOf(*s, kRed), 16);
    s->Reset();
    s->SetClip(2, 2, 4, 4);
    s->FillRect(0, 0, 10, 10, kBlue);
    EXPECT_EQ(CountOf(*s, kBlue), 16);
    // Empty clips of any place are one clip: nothing is drawn.
    s->SetClip(3, 3, 0, 5);
    s->SetClip(7, 1, 2, -1);
    s->FillRect(0, 0, 10, 10, kGreen);
    EXPECT_EQ(CountOf(*s, kGreen), 0);
    // A surface made opaque has a new context without the clip.
    auto o = MakeSurface(4, 4, kWhite);
    o->SetClip(0, 0, 1, 1);
    ASSERT_TRUE(o->MakeOpaqueIfPossible());
    o->SetClip(0, 0, 1, 1);
    o->FillRect(0, 0, 4, 4, kBlue);
    EXPECT_EQ(CountOf(*o, kBlue), 1);
}

TEST(CanvasSurface, DrawSurfaceCopiesOnlyThePartOnTheSource)
{
    auto src = MakeSurface(10, 10, kRed);
    src->SetPixels(0, 0, 1, 1, kBlue);
    auto dst = MakeSurface(20, 20, kWhite);
    ASSERT_TRUE(dst->DrawSurface(*src, 5, 6, 0, 0, 3, 2));
    EXPECT_EQ(dst->GetPixel(5, 6), kBlue);
    EXPECT_EQ(CountOf(*dst, kRed) + CountOf(*dst, kBlue), 6);

    // A rectangle half off the source: only the part on it is drawn, in place.
    auto d2 = MakeSurface(20, 20, kWhite);
    ASSERT_TRUE(d2->DrawSurface(*src, 0, 0, -2, -2, 4, 4));
    EXPECT_EQ(d2->GetPixel(2, 2), kBlue);
    EXPECT_EQ(d2->GetPixel(1, 1), kWhite);
    EXPECT_EQ(CountOf(*d2, kWhite), 400 - 4);

    EXPECT_FALSE(d2->DrawSurface(*src, 0, 0, 10, 0, 4, 4));
    EXPECT_FALSE(d2->DrawSurface(*src, 0, 0, 0, 0, 0, 4));
    EXPECT_FALSE(d2->DrawSurface(*d2, 0, 0, 0, 0, 4, 4));

    // Semi-transparent source pixels compose over.
    auto half = MakeSurface(1, 1, 0x800000FF);
    auto d3 = MakeSurface(1, 1, kWhite);
    ASSERT_TRUE(d3->DrawSurface(*half, 0, 0, 0, 0, 1, 1));
    EXPECT_NEAR(static_cast<int>((d3->GetPixel(0, 0) >> 16) & 0xFF), 127, 1);
}

} // namespace
