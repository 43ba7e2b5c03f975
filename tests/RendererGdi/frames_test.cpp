// Frames of the GDI+ renderer: surfaces kept or renewed, only dirty
// rectangles presented, nested and off-screen contexts, the purge schedule.
#include "GdiFixture.h"

#include <ql/Renderer.h>

namespace {

using namespace gditest;

TEST_F(GdiTest, PresentsOnlyTheDirtyRectanglesOfAFrame)
{
    BeginWhole();
    renderer->FillRect({0, 0, kWidth, kHeight}, C(kRed), true);
    End();
    EXPECT_EQ(window.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(window.GetPixel(kWidth - 1, kHeight - 1), 0xFF0000u);

    // The next frame draws everything green but only two areas are dirty.
    Begin({{10, 10, 5, 5}, {40, 30, 3, 2}});
    renderer->FillRect({0, 0, kWidth, kHeight}, C(kGreen), true);
    End();
    EXPECT_EQ(window.GetPresentCount(), 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool dirty = (x >= 10 && x < 15 && y >= 10 && y < 15) || (x >= 40 && x < 43 && y >= 30 && y < 32);
            ASSERT_EQ(window.GetPixel(x, y), dirty ? 0x00FF00u : 0xFF0000u) << x << "," << y;
        }
    // Presented last to first, and the region is left to its owner.
    ASSERT_EQ(window.GetLastRects().size(), 2u);
    EXPECT_EQ(context->dirtyRegion.GetRectCount(), 2u);
}

TEST_F(GdiTest, AFrameDrawsOverThePreviousUnlessTheWholeViewportIsDirty)
{
    struct Case
    {
        const char* name;
        std::initializer_list<QL::RectL> dirty;
        bool renewed;
    };
    const Case cases[] = {
        {"one small rectangle", {{1, 1, 2, 2}}, false},
        {"the whole viewport", {{0, 0, kWidth, kHeight}}, true},
        {"the viewport in two pieces", {{0, 0, kWidth, 10}, {0, 10, kWidth, kHeight - 10}}, false},
        {"larger than the viewport", {{0, 0, kWidth + 1, kHeight}}, false},
    };
    for (const Case& c : cases) {
        BeginWhole();
        renderer->FillRect({0, 0, kWidth, kHeight}, C(kRed), true);
        End();
        Begin(c.dirty);
        EXPECT_EQ(Px(30, 30), c.renewed ? 0u : kRed) << c.name;
        End();
    }
}

TEST_F(GdiTest, AViewportOfAnotherSizeRenewsBothSurfaces)
{
    BeginWhole();
    renderer->FillRect({0, 0, kWidth, kHeight}, C(kRed), true);
    End();
    context->viewport = {0, 0, 20, 10};
    Begin({{0, 0, 1, 1}});
    EXPECT_EQ(Front().Width(), 20);
    EXPECT_EQ(Px(0, 0), 0u);
    End();
    auto& gdi = dynamic_cast<QL::LGDIRenderContextInfo&>(*context);
    EXPECT_EQ(gdi.GetBackSurface()->GetSize(), (QL::SizeL{20, 10}));
}

TEST_F(GdiTest, SurfacesThatCannotBeMadeAreNeverDrawnTo)
{
    context->viewport = {0, 0, 100000, 10};  // beyond any surface
    BeginWhole();
    EXPECT_EQ(dynamic_cast<QL::LGDIRenderContextInfo&>(*context).GetFrontGraphics(), nullptr);
    renderer->FillRect({0, 0, 10, 10}, C(kRed), false);
    renderer->FillRect({0, 0, 10, 10}, C(kRed), true);
    renderer->DrawLine({0, 0}, {5, 5}, C(kRed), 1.0f);
    End();
    EXPECT_EQ(window.GetPresentCount(), 0);
    EXPECT_EQ(dynamic_cast<QL::LGDIRenderContextInfo&>(*context).GetMaxViewportSize(), (QL::SizeL{4096, 4096}));
}

TEST_F(GdiTest, OffscreenContextsPresentNothing)
{
    QL::RCPtr<QL::LRenderContextInfo> offscreen;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 16, 16}, platform::window::ToHandle(&window), 1, offscreen), S_OK);
    Begin({{0, 0, 16, 16}}, offscreen);
    renderer->FillRect({0, 0, 16, 16}, C(kRed), true);
    End(offscreen);
    EXPECT_EQ(window.GetPresentCount(), 0);
    EXPECT_EQ(FrontOf(offscreen).GetPixel(3, 3), kRed);
}

TEST_F(GdiTest, NestedContextsDrawIntoTheInnermostThenTheOuterAgain)
{
    QL::RCPtr<QL::LRenderContextInfo> inner;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 16, 16}, nullptr, 1, inner), S_OK);
    BeginWhole();
    Begin({{0, 0, 16, 16}}, inner);
    renderer->FillRect({0, 0, 4, 4}, C(kRed), true);
    End(inner);
    renderer->FillRect({0, 0, 4, 4}, C(kGreen), true);
    // The off-screen surface copied into the window's at (20, 20).
    EXPECT_EQ(renderer->DrawRenderContextRect(inner, {20, 20}, {0, 0, 4, 4}), S_OK);
    End();
    EXPECT_EQ(FrontOf(inner).GetPixel(1, 1), kRed);
    EXPECT_EQ(Px(1, 1), kGreen);
    EXPECT_EQ(Px(21, 21), kRed);
    EXPECT_EQ(Px(24, 24), 0u);
}

TEST_F(GdiTest, ASavedOriginIsAppliedWhenTheOnlyContextStarts)
{
    context->state.origin = {5, 7};
    BeginWhole();
    renderer->FillRect({0, 0, 1, 1}, C(kRed), true);
    End();
    EXPECT_EQ(Px(5, 7), kRed);
    EXPECT_EQ(CountOf(kRed), 1);
}

TEST_F(GdiTest, MovingAnOffscreenSurfaceByAnOffset)
{
    QL::RCPtr<QL::LRenderContextInfo> offscreen;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 16, 16}, nullptr, 1, offscreen), S_OK);
    Begin({{0, 0, 16, 16}}, offscreen);
    renderer->FillRect({0, 0, 2, 2}, C(kRed), true);
    End(offscreen);

    // Outside any frame as well: only the source context is touched.
    EXPECT_EQ(renderer->DrawRenderContext(offscreen, {3, 4}), S_OK);
    platform::canvas::Surface& moved = FrontOf(offscreen);
    EXPECT_EQ(moved.GetPixel(3, 4), kRed);
    EXPECT_EQ(moved.GetPixel(4, 5), kRed);
    EXPECT_EQ(moved.GetPixel(0, 0), 0u) << "the old place is cleared";
    EXPECT_EQ(moved.GetPixel(5, 6), 0u);

    // A window's context is refused, and stays as it was.
    BeginWhole();
    renderer->FillRect({0, 0, 1, 1}, C(kGreen), true);
    End();
    EXPECT_EQ(renderer->DrawRenderContext(context, {3, 4}), E_INVALIDARG);
    EXPECT_EQ(renderer->DrawRenderContextRect(context, {3, 4}, {0, 0, 1, 1}), E_INVALIDARG);
    EXPECT_EQ(Px(0, 0), kGreen);
    EXPECT_EQ(Px(3, 4), 0u);
    EXPECT_EQ(renderer->DrawRenderContext(nullptr, {0, 0}), E_INVALIDARG);
}

TEST_F(GdiTest, BitmapCachePurgeRunsOnlyAfterFiveMinutesOfTheApplicationClock)
{
    struct Step
    {
        uint32_t advance;
        bool purged;
    };
    // Strictly more than 300000 ms since the last purge (or construction).
    const Step steps[] = {{299999, false}, {1, false}, {1, true}, {300000, false}, {1, true}};
    uint32_t lastPurge = time.now;
    EXPECT_EQ(renderer->GetLastPurgeTime(), lastPurge);
    for (const Step& s : steps) {
        time.now += s.advance;
        BeginWhole();
        End();
        if (s.purged)
            lastPurge = time.now;
        EXPECT_EQ(renderer->GetLastPurgeTime(), lastPurge) << time.now;
    }
}

TEST_F(GdiTest, PurgeScheduleSurvivesTheClockWrapping)
{
    time.now = 0xFFFFFF00u;
    auto fresh = QL::LGDIRenderer::Create(nullptr);
    QL::RCPtr<QL::LRenderContextInfo> ctx;
    ASSERT_EQ(fresh->InitRenderContextInfo({0, 0, 4, 4}, nullptr, 1, ctx), S_OK);
    time.now = 300000;  // wrapped: 300256 ms later
    fresh->RenderStart(ctx);
    fresh->RenderFinish(ctx);
    EXPECT_EQ(fresh->GetLastPurgeTime(), 300000u);
}

TEST(GdiFactory, KindOneMakesTheGdiRenderer)
{
    QL::RCPtr<QL::LRenderer> renderer = QL::LRenderer::Create(1, QL::RectL{0, 0, 10, 10}, nullptr);
    ASSERT_FALSE(renderer.IsNull());
    EXPECT_EQ(renderer->GetRendererType(), 1);
    EXPECT_NE(dynamic_cast<QL::LGDIRenderer*>(renderer.Get()), nullptr);
}

} // namespace
