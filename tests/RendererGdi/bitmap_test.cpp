// Bitmaps drawn by the GDI+ renderer: stretched, tiled and centred into a
// pre-scaled bitmap per destination size, the cache of those, and its purge
// on the application's clock.
#include "GdiFixture.h"

#include <ql/Bitmap.h>
#include <ql/VisualPart.h>
#include <ql/VisualPartDescriptor.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace gditest;

// A bitmap whose pixel (x, y) is pixel(x, y).
QL::RCPtr<QL::LBitmap> MakeBitmap(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    QL::RCPtr<QL::LBitmap> bitmap = QL::LBitmap::CreateFilledBitmap({w, h}, QL::Color());
    QL::ConstRCPtr<QL::LBitmapData> data(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite));
    QL::RCPtr<QL::LBitmapData> lock(data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *lock->GetPixelAddress(x, y) = pixel(x, y);
    return bitmap;
}

// Every pixel distinct and opaque.
uint32_t Pattern(int x, int y)
{
    return 0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x40u;
}

std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class GdiBitmapTest : public GdiTest
{
protected:
    // The rectangle of the front surface shows pixel(x, y) at (rx + x, ry + y).
    void ExpectShows(const QL::RectL& r, const std::function<uint32_t(int, int)>& pixel, const char* what)
    {
        int wrong = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                wrong += Px(r.x + x, r.y + y) != pixel(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << what;
        // Nothing around it.
        for (int x = r.x - 1; x <= r.x + r.width; ++x) {
            EXPECT_EQ(Px(x, r.y - 1) >> 24, 0u) << what << " above " << x;
            EXPECT_EQ(Px(x, r.y + r.height) >> 24, 0u) << what << " below " << x;
        }
    }
};

TEST_F(GdiBitmapTest, StretchScalesNearestNeighbour)
{
    auto bitmap = MakeBitmap(3, 2, Pattern);
    BeginWhole();
    renderer->DrawBitmap(bitmap, {5, 6, 9, 8}, QL::ResizeType_Stretch);
    End();
    ExpectShows({5, 6, 9, 8}, [](int x, int y) { return Pattern(x / 3, y / 4); }, "3x2 into 9x8");
}

TEST_F(GdiBitmapTest, TileCutsTheLastRowAndColumnWhetherTiledOrFilled)
{
    struct Case
    {
        QL::RectL rect;
        const char* what;
    };
    // 25 x 25: fewer than 3 tiles each way, drawn tile by tile; 40 x 10: four
    // across, filled at once. Both repeat from the top left corner.
    const Case cases[] = {{{2, 3, 25, 25}, "25x25"}, {{2, 3, 40, 10}, "40x10"}, {{1, 1, 31, 9}, "31x9"}};
    auto bitmap = MakeBitmap(10, 10, Pattern);
    for (const Case& c : cases) {
        BeginWhole();
        renderer->DrawBitmap(bitmap, c.rect, QL::ResizeType_Tile);
        End();
        ExpectShows(c.rect, [](int x, int y) { return Pattern(x % 10, y % 10); }, c.what);
    }
}

TEST_F(GdiBitmapTest, CenterShowsTheMiddleOfALargerBitmap)
{
    auto large = MakeBitmap(30, 30, Pattern);
    auto small = MakeBitmap(4, 2, Pattern);
    BeginWhole();
    renderer->DrawBitmap(large, {1, 1, 20, 20}, QL::ResizeType_Center);
    renderer->DrawBitmap(small, {30, 30, 10, 10}, QL::ResizeType_Center);
    End();
    ExpectShows({1, 1, 20, 20}, [](int x, int y) { return Pattern(x + 5, y + 5); }, "30x30 in 20x20");
    ExpectShows({33, 34, 4, 2}, Pattern, "4x2 in 10x10");
    EXPECT_EQ(Px(32, 34), 0u);
}

TEST_F(GdiBitmapTest, ResizeTypeIsIgnoredForEqualSizesElseAnUnknownOneThrows)
{
    auto bitmap = MakeBitmap(10, 10, Pattern);
    BeginWhole();
    EXPECT_EQ(ErrorOf([&] { renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, 7); }), "");
    ExpectShows({0, 0, 10, 10}, Pattern, "type 7, same size");
    EXPECT_EQ(ErrorOf([&] { renderer->DrawBitmap(bitmap, {0, 20, 20, 10}, 7); }),
              "Invalid Argument : Invalid ResizeType passed to DrawBitmap. : QL::LGDIRenderer::DrawBitmap : "
              "Renderer\\Gdi\\GDIRenderer : Line 553");
    EXPECT_FALSE(renderer->IsBitmapCached(bitmap, 20, 10)) << "nothing half-built is kept";
    EXPECT_EQ(Px(5, 25), 0u);
    End();
    EXPECT_EQ(ErrorOf([&] { renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, 0); }),
              "Runtime Error : QL::LGDIRenderer::DrawBitmap : Renderer\\Gdi\\GDIRenderer : Line 562");
}

TEST_F(GdiBitmapTest, SpritesCutFromASheetNeverShowTheirNeighbours)
{
    // A sheet of three 4x4 sprites side by side, red, green and blue.
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    auto sheet = MakeBitmap(12, 4, [&](int x, int) { return colours[x / 4]; });
    auto middle = sheet->CreateSubBitmap(4, 0, 4, 4);
    BeginWhole();
    renderer->DrawBitmap(middle, {0, 0, 4, 4}, QL::ResizeType_Stretch);
    renderer->DrawBitmap(middle, {10, 0, 13, 9}, QL::ResizeType_Stretch);
    renderer->DrawBitmap(middle, {30, 0, 10, 10}, QL::ResizeType_Tile);
    End();
    EXPECT_EQ(CountOf(kRed) + CountOf(kBlue), 0);
    EXPECT_EQ(CountOf(kGreen), 16 + 13 * 9 + 100);
}

TEST_F(GdiBitmapTest, EmptyAndNullBitmapsAndRectanglesDrawNothing)
{
    auto bitmap = MakeBitmap(10, 10, Pattern);
    auto outside = bitmap->CreateSubBitmap(8, 8, 6, 6);  // partly outside the image
    QL::RCPtr<QL::LBitmap> missing(new QL::LBitmap(QL::WString(u"/no/such/picture.png"), QL::WString()));
    BeginWhole();
    for (int32_t type : {0, 1, 2}) {
        renderer->DrawBitmap(nullptr, {0, 0, 10, 10}, type);
        renderer->DrawBitmap(missing, {0, 0, 10, 10}, type);
        renderer->DrawBitmap(bitmap, {0, 0, 0, 10}, type);
        renderer->DrawBitmap(bitmap, {0, 0, 10, -5}, type);
        renderer->DrawBitmap(bitmap, {0, 0, 100000, 10}, type);  // too large to pre-scale
    }
    EXPECT_EQ(renderer->GetCachedBitmapCount(), 0u);
    EXPECT_EQ(CountOf(0u), kWidth * kHeight);
    // The part of the image inside the sub-bitmap's rectangle, nothing beyond it.
    renderer->DrawBitmap(outside, {20, 20, 6, 6}, QL::ResizeType_Stretch);
    renderer->DrawBitmap(outside, {30, 20, 18, 18}, QL::ResizeType_Tile);
    End();
    EXPECT_EQ(Px(20, 20), Pattern(8, 8));
    EXPECT_EQ(Px(21, 21), Pattern(9, 9));
    EXPECT_EQ(Px(22, 22), 0u);
    EXPECT_EQ(Px(30, 20), Pattern(8, 8));
}

TEST_F(GdiBitmapTest, OnePrescaledBitmapPerDestinationSize)
{
    auto bitmap = MakeBitmap(8, 8, Pattern);
    BeginWhole();
    renderer->DrawBitmap(bitmap, {0, 0, 16, 16}, QL::ResizeType_Stretch);
    renderer->DrawBitmap(bitmap, {20, 0, 8, 8}, QL::ResizeType_Stretch);
    EXPECT_EQ(renderer->GetCachedBitmapCount(), 2u);
    renderer->DrawBitmap(bitmap, {40, 20, 16, 16}, QL::ResizeType_Stretch);  // another place, same size
    EXPECT_EQ(renderer->GetCachedBitmapCount(), 2u);
    EXPECT_TRUE(renderer->IsBitmapCached(bitmap, 16, 16));
    EXPECT_TRUE(renderer->IsBitmapCached(bitmap, 8, 8));
    End();
    ExpectShows({40, 20, 16, 16}, [](int x, int y) { return Pattern(x / 2, y / 2); }, "reused");
}

TEST_F(GdiBitmapTest, OpaqueBitmapsCoverTranslucentOnesBlend)
{
    auto opaque = MakeBitmap(4, 4, [](int, int) { return kBlue; });
    auto translucent = MakeBitmap(4, 4, [](int x, int) { return x < 2 ? 0x800000FFu : 0u; });
    BeginWhole();
    renderer->FillRect({0, 0, 20, 10}, C(kRed), true);
    renderer->DrawBitmap(opaque, {0, 0, 4, 4}, 0);
    renderer->DrawBitmap(translucent, {10, 0, 4, 4}, 0);
    End();
    EXPECT_EQ(Px(1, 1), kBlue);
    const uint32_t mixed = Px(10, 0);
    EXPECT_EQ(mixed >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 1);
    EXPECT_EQ(Px(12, 0), kRed) << "transparent pixels leave what is there";
}

TEST_F(GdiBitmapTest, CachedBitmapsFollowTranslationAndClip)
{
    auto bitmap = MakeBitmap(10, 10, Pattern);
    BeginWhole();
    renderer->PushState();
    renderer->PushClipRect({20, 20, 5, 5}, {20, 20, 5, 5}, nullptr, true);
    renderer->DrawBitmap(bitmap, {-2, -2, 10, 10}, QL::ResizeType_Stretch);
    renderer->PopState();
    renderer->PopState();
    End();
    EXPECT_EQ(Px(20, 20), Pattern(2, 2));
    EXPECT_EQ(Px(24, 24), Pattern(6, 6));
    EXPECT_EQ(Px(25, 24), 0u);
    EXPECT_EQ(Px(19, 19), 0u);
}

TEST_F(GdiBitmapTest, PurgeDropsBitmapsUnusedForTwoPeriods)
{
    auto often = MakeBitmap(4, 4, Pattern);
    auto once = MakeBitmap(5, 5, Pattern);
    auto frame = [&](bool drawOnce) {
        BeginWhole();
        renderer->DrawBitmap(often, {0, 0, 4, 4}, 0);
        if (drawOnce)
            renderer->DrawBitmap(once, {10, 0, 5, 5}, 0);
        End();
    };
    frame(true);
    time.now += 300000;  // not more than the period: no purge
    frame(false);
    EXPECT_TRUE(renderer->IsBitmapCached(once, 5, 5));
    time.now += 1;  // first purge: everything was used since the last mark
    frame(false);
    EXPECT_TRUE(renderer->IsBitmapCached(once, 5, 5));
    time.now += 300001;  // second purge: `once` unused since the first
    frame(false);
    EXPECT_FALSE(renderer->IsBitmapCached(once, 5, 5));
    EXPECT_TRUE(renderer->IsBitmapCached(often, 4, 4));
    EXPECT_EQ(renderer->GetCachedBitmapCount(), 1u);
}

TEST_F(GdiBitmapTest, APurgedBitmapIsNoLongerHeldByTheCache)
{
    auto kept = MakeBitmap(4, 4, Pattern);
    auto dropped = MakeBitmap(640, 480, Pattern);
    auto frame = [&](bool both) {
        BeginWhole();
        renderer->DrawBitmap(kept, {0, 0, 4, 4}, 0);
        if (both)
            renderer->DrawBitmap(dropped, {10, 0, 5, 5}, 0);
        End();
    };
    frame(true);
    EXPECT_GT(dropped->GetRefCount(), 1) << "the pre-scaled copy holds its bitmap";
    time.now += 300001;
    frame(false);
    time.now += 300001;
    frame(false);
    EXPECT_FALSE(renderer->IsBitmapCached(dropped, 5, 5));
    EXPECT_EQ(dropped->GetRefCount(), 1) << "only the test holds the purged bitmap";
    EXPECT_EQ(kept->GetRefCount(), 2);
}

TEST_F(GdiBitmapTest, PixelsWrittenInPlaceAfterADrawAreShownByTheNextOne)
{
    auto bitmap = MakeBitmap(4, 4, Pattern);
    for (const auto& [size, resize] : {std::pair{4, 0}, std::pair{8, 0}, std::pair{8, 1}}) {
        auto frame = [&] {
            BeginWhole();
            ClearFront();
            renderer->DrawBitmap(bitmap, {0, 0, size, size}, resize);
            End();
        };
        QL::RCPtr<QL::LBitmapData>(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite))->GetPixelAddress(0, 0)[0] =
            kRed;
        frame();
        EXPECT_EQ(Px(0, 0), kRed) << size << " " << resize;
        QL::RCPtr<QL::LBitmapData>(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite))->GetPixelAddress(0, 0)[0] =
            kBlue;
        frame();
        EXPECT_EQ(Px(0, 0), kBlue) << size << " " << resize;
        EXPECT_EQ(Px(size - 1, size - 1), Pattern(3, 3)) << size << " " << resize;
    }
}

// Pictures wider or taller than the canvas takes (up to 65535 on a side)
// are drawn in every resize type, never cached as nothing.
TEST_F(GdiBitmapTest, PicturesLargerThanTheCanvasTakesAreDrawn)
{
    struct Case
    {
        int w, h;
        QL::RectL rect;
        int32_t resize;
        // What the rectangle shows at its left and right ends, top row.
        uint32_t left, right;
    };
    auto halves = [](int w, int h) {
        return MakeBitmap(w, h, [w, h](int x, int y) { return (w > h ? x < w / 2 : y < h / 2) ? kRed : kBlue; });
    };
    const Case cases[] = {
        {20000, 4, {0, 0, 64, 4}, 0, kRed, kBlue},     // stretched: each half to its half
        {4, 20000, {0, 0, 4, 40}, 0, kRed, kRed},      // tall: the top half in the top rows
        {20000, 4, {0, 0, 64, 4}, 1, kRed, kRed},      // tiled: the first 64 columns
        {20000, 4, {0, 0, 64, 4}, 2, kRed, kBlue},     // centred: the middle 64 columns
    };
    for (const Case& c : cases) {
        auto bitmap = halves(c.w, c.h);
        BeginWhole();
        ClearFront();
        renderer->DrawBitmap(bitmap, c.rect, c.resize);
        End();
        EXPECT_EQ(Px(0, 0), c.left) << c.w << "x" << c.h << " type " << c.resize;
        EXPECT_EQ(Px(c.rect.width - 1, 0), c.right) << c.w << "x" << c.h << " type " << c.resize;
        EXPECT_EQ(Px(0, c.rect.height - 1), c.h > c.w ? kBlue : c.left) << c.w << "x" << c.h;
        if (c.resize == 0 && c.w > c.h) {
            EXPECT_EQ(Px(31, 0), kRed);
            EXPECT_EQ(Px(32, 0), kBlue) << "the halves meet in the middle";
        }
    }
}

// A fade draws a part at one opacity after another: the renderer keeps one
// pre-scaled copy of it, showing the latest opacity.
TEST_F(GdiBitmapTest, AFadingPartKeepsOnePrescaledCopy)
{
    const auto part = QL::LVisualPart::CreateFromBitmap(MakeBitmap(4, 4, [](int, int) { return kRed; }),
                                                        QL::LVisualPartDescriptor::ResizeStretch);
    for (const float opacity : {0.9f, 0.7f, 0.5f, 0.3f}) {
        BeginWhole();
        ClearFront();
        renderer->GetCurrentContext()->state.opacity = opacity;
        EXPECT_EQ(part->Draw(renderer, {4, 4}), S_OK);
        End();
        EXPECT_NEAR(static_cast<double>(Px(1, 1) >> 24), 255.0 * opacity, 1.0) << opacity;
    }
    EXPECT_EQ(renderer->GetCachedBitmapCount(), 1u);
}

} // namespace
