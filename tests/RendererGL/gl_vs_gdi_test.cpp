// The same scene drawn by the OpenGL renderer and the GDI+ renderer, compared
// pixel by pixel. Fills, bitmaps and polygon interiors agree exactly; edges
// may differ where OpenGL smooths lines (a stated tolerance), and text is
// compared by where its ink lies, since the two rasterise glyphs differently.
// A second scene is drawn translated and clipped, and must agree exactly.
// Bitmaps are drawn at their own size: OpenGL filters a stretched bitmap
// linearly (blending the clamped border in at its edges) where GDI+ samples
// the nearest pixel, and OpenGL draws the last tile whole where GDI+ cuts it
// at the rectangle; both are known differences of the two renderers.
#include "GLRendererFixture.h"
#include "GLTestBitmaps.h"

#include <ql/Font.h>
#include <ql/GDIRenderer.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using namespace gltest;

// Opaque scene over an opaque background (the two store alpha differently).
void DrawScene(QL::LRenderer& r, const QL::ConstRCPtr<QL::LBitmap>& bitmap, bool withText)
{
    r.SetClipRect({0, 0, 64, 48});
    r.FillRect({0, 0, 64, 48}, C(0xFFF0F0F0), true);
    r.FillRect({4, 4, 20, 12}, C(0xFF2060C0), true);
    r.FillRect({6, 6, 8, 4}, C(0x80FF0000), true);
    r.DrawBitmap(bitmap, {30, 2, 8, 8}, QL::ResizeType_Stretch);
    r.DrawBitmap(bitmap, {48, 2, 16, 16}, QL::ResizeType_Tile);
    r.DrawBitmap(bitmap, {36, 8, 12, 12}, QL::ResizeType_Center);
    QL::PolylineF l;
    for (QL::PointT<float> p : {QL::PointT<float>{4, 20}, {14, 20}, {14, 32}, {26, 32}, {26, 40}, {4, 40}})
        l.AddItem(p);
    r.FillPolygon(l, C(0xFF008000), {0, 0}, {1, 1}, true);
    if (!withText)
        r.DrawRect({32, 24, 24, 16}, C(0xFF000000), 1.0f);
    else
        r.DrawText(QL::WString(u"Hi"), QL::LFont::Create(QL::WString(u"DejaVu Sans"), 12.0f, 1), {34, 24},
                   C(0xFF000000));
}

// Fills, a bitmap and a polygon under a translation and inside a clip
// rectangle that cuts all three.
void DrawClippedScene(QL::LRenderer& r, const QL::ConstRCPtr<QL::LBitmap>& bitmap)
{
    r.SetClipRect({0, 0, 64, 48});
    r.FillRect({0, 0, 64, 48}, C(0xFFF0F0F0), true);
    r.PushClipRect({0, 0, 64, 48}, {0, 0, 64, 48}, nullptr, true);  // a paint's first state, as the root window's
    r.PushTranslation({3, 2});
    // The clip (7, 5) to (32, 22) there: in the window (10, 7) to (35, 24),
    // with the origin at (10, 7).
    r.PushClipRect({7, 5, 40, 30}, {2, 2, 30, 20}, nullptr, true);
    r.FillRect({-5, -5, 20, 10}, C(0xFF2060C0), true);
    r.DrawBitmap(bitmap, {20, 10, 8, 8}, QL::ResizeType_Stretch);
    r.DrawBitmap(bitmap, {-6, 12, 16, 16}, QL::ResizeType_Tile);
    // Edges along the pixel grid: the two sample slanted edges half a pixel apart.
    QL::PolylineF notched;
    for (QL::PointT<float> p : {QL::PointT<float>{12, -3}, {40, -3}, {40, 30}, {30, 30}, {30, 6}, {12, 6}})
        notched.AddItem(p);
    r.FillPolygon(notched, C(0xFF008000), {0, 0}, {1, 1}, false);
    r.PopState();
    r.FillRect({40, 30, 6, 6}, C(0xFF800080), true);  // after the pop: translated only
    r.PopState();
    r.PopState();
}

class GLvsGDITest : public GLRendererTest
{
protected:
    // The GDI+ renderer's pixels (0xAARRGGBB) of the same scene.
    std::vector<uint32_t> DrawGdi(const std::function<void(QL::LRenderer&)>& scene)
    {
        platform::window::HeadlessWindow gdiWindow(kWidth, kHeight);
        auto gdi = QL::LGDIRenderer::Create(platform::window::ToHandle(&gdiWindow));
        QL::RCPtr<QL::LRenderContextInfo> gdiContext;
        EXPECT_EQ(gdi->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&gdiWindow), 0,
                                             gdiContext),
                  S_OK);
        gdiContext->dirtyRegion.AddRect(0, 0, kWidth, kHeight);
        gdi->RenderStart(gdiContext);
        scene(*gdi);
        gdi->RenderFinish(gdiContext);
        const platform::canvas::Surface& front =
            *dynamic_cast<QL::LGDIRenderContextInfo&>(*gdiContext).GetFrontGraphics();
        std::vector<uint32_t> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.push_back(front.GetPixel(x, y));
        return out;
    }
    // Colour channels only: OpenGL blends the stored alpha with the colour's
    // own factor (a translucent fill leaves it below opaque), and a window
    // shows only the colour.
    // Whether the pixel's centre lies within a pixel of the outline
    // (32, 24, 24, 16)'s path.
    static bool TouchesOutline(int x, int y)
    {
        const double cx = x + 0.5, cy = y + 0.5;
        const bool vertical = (std::fabs(cx - 32) <= 1 || std::fabs(cx - 56) <= 1) && cy >= 23 && cy <= 41;
        const bool horizontal = (std::fabs(cy - 24) <= 1 || std::fabs(cy - 40) <= 1) && cx >= 31 && cx <= 57;
        return vertical || horizontal;
    }
    static int ChannelDifference(uint32_t a, uint32_t b)
    {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        return worst;
    }
};

TEST_F(GLvsGDITest, SceneAgreesWithinTheTolerance)
{
    auto bitmap = MakeBitmap(8, 8, Pattern);
    Frame([&] { DrawScene(*renderer, bitmap, false); });
    const std::vector<uint32_t> gdi = DrawGdi([&](QL::LRenderer& r) { DrawScene(r, bitmap, false); });
    // Tolerance: every pixel within 2 levels per channel, except along the
    // outline: OpenGL smooths lines, so a 1-pixel line on whole coordinates
    // covers the two half-lit pixels beside it where GDI+ lights one. Those
    // differ, each with its centre within a pixel of the outline's path, at
    // most two per pixel of its length (80).
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (ChannelDifference(pixels[i], gdi[i]) <= 2)
                continue;
            ++off;
            EXPECT_TRUE(TouchesOutline(x, y)) << x << "," << y << std::hex << " gl " << pixels[i] << " gdi " << gdi[i];
        }
    EXPECT_LE(off, 2 * 80);
    // Spot checks: a blend, a stretched and a tiled bitmap pixel, the L.
    EXPECT_EQ(Px(8, 7) & 0xFFFFFF, gdi[7 * kWidth + 8] & 0xFFFFFF);
    EXPECT_EQ(Px(31, 3), Pattern(1, 1)) << std::hex << Px(30, 2) << " " << Px(31, 3) << " " << gdi[3 * kWidth + 31];
    EXPECT_EQ(Px(58, 13), Pattern(2, 3));
    EXPECT_EQ(Px(20, 30), 0xFFF0F0F0u) << "the L's notch in both";
    EXPECT_EQ(gdi[30 * kWidth + 20], 0xFFF0F0F0u);
}

TEST_F(GLvsGDITest, TranslatedAndClippedSceneAgreesExactly)
{
    auto bitmap = MakeBitmap(8, 8, Pattern);
    Frame([&] { DrawClippedScene(*renderer, bitmap); });
    const std::vector<uint32_t> gdi = DrawGdi([&](QL::LRenderer& r) { DrawClippedScene(r, bitmap); });
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (ChannelDifference(pixels[i], gdi[i]) > 2 && ++off <= 10)
                ADD_FAILURE() << x << "," << y << std::hex << " gl " << pixels[i] << " gdi " << gdi[i];
        }
    EXPECT_EQ(off, 0);
    // The fill stops at the clip's edges, the bitmap at (20, 10) from the
    // origin is cut at its right edge, and the last fill is only translated.
    EXPECT_EQ(Px(10, 7), 0xFF2060C0u);
    EXPECT_EQ(Px(9, 7), 0xFFF0F0F0u);
    EXPECT_EQ(Px(10, 6), 0xFFF0F0F0u);
    EXPECT_EQ(Px(30, 17), Pattern(0, 0));
    EXPECT_EQ(Px(34, 17), Pattern(4, 0));
    EXPECT_EQ(Px(35, 17), 0xFFF0F0F0u);
    EXPECT_EQ(Px(43, 32), 0xFF800080u);
}

TEST_F(GLvsGDITest, TextInkLiesInTheSamePlace)
{
    auto bitmap = MakeBitmap(8, 8, Pattern);
    Frame([&] { DrawScene(*renderer, bitmap, true); });
    const std::vector<uint32_t> gdi = DrawGdi([&](QL::LRenderer& r) { DrawScene(r, bitmap, true); });
    auto inkBox = [](const std::vector<uint32_t>& p) {
        int left = kWidth, top = kHeight, right = -1, bottom = -1;
        for (int y = 25; y < 40; ++y)
            for (int x = 33; x < 56; ++x)
                if ((p[static_cast<size_t>(y) * kWidth + x] & 0xFF) < 0x80) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        return std::vector<int>{left, top, right, bottom};
    };
    const std::vector<int> gl = inkBox(pixels);
    const std::vector<int> canvas = inkBox(gdi);
    ASSERT_GE(gl[2], gl[0]) << "OpenGL drew text";
    ASSERT_GE(canvas[2], canvas[0]) << "GDI+ drew text";
    // GDI+ starts a line after a small leading space (a sixth of the em, 3
    // pixels at 12 points) that the OpenGL renderer does not add: the ink is
    // moved right by about that much, and otherwise the same.
    EXPECT_NEAR(canvas[0] - gl[0], 3, 1) << "left: " << gl[0] << " vs " << canvas[0];
    EXPECT_NEAR(canvas[2] - gl[2], 3, 1) << "right: " << gl[2] << " vs " << canvas[2];
    EXPECT_NEAR(gl[1], canvas[1], 1) << "top";
    EXPECT_NEAR(gl[3], canvas[3], 1) << "bottom (the baseline)";
}

} // namespace
