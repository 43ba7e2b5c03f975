// The render state the base keeps for every renderer: contexts started and
// finished, pushes and pops of translation, clip and stencil, checked through
// the virtual calls a recording renderer sees.
#include "RecordingRenderer.h"

#include <ql/D3D9Renderer.h>
#include <ql/Renderer.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using QL::PointD;
using QL::RectD;
using QLTest::RecordingRenderer;
using QLTest::TestRenderContext;

namespace {

using Calls = std::vector<std::string>;

std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// A recording renderer in a frame on a fresh context.
class RenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override { renderer->RenderStart(context); }
    void TearDown() override
    {
        if (renderer->GetCurrentContext())
            renderer->RenderFinish(context);
    }

    QL::RenderState& State() { return context->state; }

    QL::RCPtr<RecordingRenderer> renderer = RecordingRenderer::Create();
    QL::RCPtr<TestRenderContext> context = TestRenderContext::Create();
};

} // namespace

TEST(RenderContextStack, StartAndFinishErrorsNameTheFault)
{
    auto renderer = RecordingRenderer::Create();
    auto a = TestRenderContext::Create();
    auto b = TestRenderContext::Create();

    EXPECT_EQ(ThrownText([&] { renderer->RenderStart(nullptr); }),
              "Runtime Error : Render context is NULL : QL::LRenderer::RenderStart : Renderer\\Renderer : Line 231");
    const std::string mismatch = "Runtime Error : RenderFinish context does not match RenderStart context : "
                                 "QL::LRenderer::RenderFinish : Renderer\\Renderer : Line 250";
    EXPECT_EQ(ThrownText([&] { renderer->RenderFinish(a); }), mismatch) << "nothing started";

    renderer->RenderStart(a);
    EXPECT_EQ(ThrownText([&] { renderer->RenderStart(a); }),
              "Runtime Error : Render context reentered. : QL::LRenderer::RenderStart : Renderer\\Renderer : Line 237");
    renderer->RenderStart(b);
    EXPECT_EQ(renderer->GetCurrentContext(), b.Get());
    EXPECT_NE(ThrownText([&] { renderer->RenderStart(a); }).find("reentered"), std::string::npos)
        << "a context below the current one is still started";
    EXPECT_EQ(ThrownText([&] { renderer->RenderFinish(a); }), mismatch) << "A finished before B";
    EXPECT_EQ(renderer->RenderFinish(b), S_OK);
    EXPECT_EQ(renderer->GetCurrentContext(), a.Get()) << "the outer context is current again";
    EXPECT_EQ(renderer->RenderFinish(a), S_OK);
    EXPECT_EQ(renderer->GetCurrentContext(), nullptr);
}

TEST(RenderContextStack, TheStackHoldsOneReferenceUntilFinishOrDestruction)
{
    auto context = TestRenderContext::Create();
    {
        auto renderer = RecordingRenderer::Create();
        renderer->RenderStart(context);
        EXPECT_EQ(context->GetRefCount(), 2);
        renderer->RenderFinish(context);
        EXPECT_EQ(context->GetRefCount(), 1);
        renderer->RenderStart(context);
    }
    EXPECT_EQ(context->GetRefCount(), 1) << "destroying the renderer releases started contexts";
}

TEST(RenderStateDefaults, ANewContextClipsNothing)
{
    auto context = TestRenderContext::Create();
    const QL::RenderState& s = context->state;
    EXPECT_EQ(s.origin, (PointD{0, 0}));
    EXPECT_EQ(s.clip, (RectD{-5000000136282112.0, -5000000136282112.0, 10000000272564224.0, 10000000272564224.0}));
    EXPECT_EQ(s.opacity, 1.0f);
    EXPECT_FALSE(s.stencilActive);
    EXPECT_TRUE(s.stencil.IsNull());
    EXPECT_TRUE(context->savedStates.empty());
    EXPECT_TRUE(context->dirtyRegion.IsEmpty());
}

TEST(RenderStateDefaults, DestroyingAContextGivesItsDirtyRegionBack)
{
    QL::RectRegion::Pool& pool = QL::RectRegion::Pool::Get();
    const uint32_t used = pool.GetUsedCount();
    {
        auto context = TestRenderContext::Create();
        context->dirtyRegion.AddRect(0, 0, 10, 10);
        context->dirtyRegion.AddRect(20, 20, 30, 30);
        EXPECT_EQ(pool.GetUsedCount(), used + 2);
    }
    EXPECT_EQ(pool.GetUsedCount(), used);
}

TEST_F(RenderStateTest, TranslationInsideASavedStateRoundsAndKeepsTheClipOnItsPixels)
{
    State().clip = RectD{5, 6, 100, 200};
    State().opacity = 0.5f;
    renderer->PushState();
    renderer->PushTranslation({10.5, -2.5});
    EXPECT_EQ(renderer->calls, (Calls{"Translate 11,-3"}));
    EXPECT_EQ(State().origin, (PointD{11, -3}));
    EXPECT_EQ(State().clip, (RectD{-6, 9, 100, 200}));
    EXPECT_EQ(context->savedStates.size(), 2u);

    renderer->calls.clear();
    State().opacity = 0.25f;
    renderer->PopState();
    EXPECT_EQ(renderer->calls, (Calls{"Translate -11,3", "SetClipRect 5,6,100,200", "SetStencil null"}))
        << "restored through the virtual operations, in this order";
    EXPECT_EQ(State().origin, (PointD{0, 0}));
    EXPECT_EQ(State().clip, (RectD{5, 6, 100, 200}));
    EXPECT_EQ(State().opacity, 0.5f);
}

TEST_F(RenderStateTest, TranslationWithoutASavedStateChangesNothing)
{
    renderer->PushTranslation({10, 10});
    renderer->PopState();
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(State().origin, (PointD{0, 0}));
    EXPECT_TRUE(context->savedStates.empty());
}

struct ClipCase {
    const char* name;
    PointD origin;  // translation in force before the push
    RectD area;
    RectD clip;
    bool relative;
    Calls calls;      // what the renderer is told
    RectD storedClip;  // the state's clip afterwards
    PointD origin2;    // the origin afterwards
};

class PushClipRectTable : public RenderStateTest, public ::testing::WithParamInterface<ClipCase>
{
};

TEST_P(PushClipRectTable, ClipsTranslatesAndRestores)
{
    const ClipCase& c = GetParam();
    State().origin = c.origin;
    const QL::RenderState before = State();
    renderer->PushClipRect(c.area, c.clip, nullptr, c.relative);
    EXPECT_EQ(renderer->calls, c.calls);
    EXPECT_EQ(State().clip, c.storedClip);
    EXPECT_EQ(State().origin, c.origin2);
    renderer->PopState();
    EXPECT_EQ(State().origin, before.origin);
    EXPECT_EQ(State().clip, before.clip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushClipRectTable,
    ::testing::Values(
        ClipCase{"relative_under_default", {0, 0}, {10, 10, 100, 50}, {0, 0, 1000, 1000}, true,
                 {"SetClipRect 10,10,100,50", "Translate 10,10"}, {0, 0, 100, 50}, {10, 10}},
        ClipCase{"relative_fractional_area_rounds_offset", {0, 0}, {10.5, 9.5, 20, 20}, {0, 0, 1000, 1000}, true,
                 {"SetClipRect 10,9,20,20", "Translate 11,10"}, {-1, -1, 20, 20}, {11, 10}},
        ClipCase{"absolute_fractional_clip_snaps_down", {0, 0}, {0, 0, 0, 0}, {0.5, 0.5, 10, 10}, false,
                 {"SetClipRect 0,0,10,10", "Translate 0,0"}, {0, 0, 10, 10}, {0, 0}},
        ClipCase{"absolute_area_is_taken_less_the_origin", {10, 20}, {30, 40, 5, 5}, {1, 2, 3, 4}, false,
                 {"SetClipRect 1,2,3,4", "Translate 20,20"}, {1, 2, 3, 4}, {30, 40}},
        ClipCase{"absolute_negative_clip_is_turned_over", {0, 0}, {0, 0, 0, 0}, {10, 10, -4, -6}, false,
                 {"SetClipRect 6,4,4,6", "Translate 0,0"}, {6, 4, 4, 6}, {0, 0}},
        // Rectangles that do not overlap clip everything away: turning the
        // negative overlap over would open the gap between them instead.
        ClipCase{"relative_clip_beside_area_is_empty", {0, 0}, {0, 0, 10, 10}, {20, 0, 10, 10}, true,
                 {"SetClipRect 20,0,0,0", "Translate 0,0"}, {20, 0, 0, 0}, {0, 0}},
        ClipCase{"relative_area_below_clip_is_empty", {0, 0}, {0, 50, 10, 10}, {0, 0, 10, 10}, true,
                 {"SetClipRect 0,50,0,0", "Translate 0,50"}, {0, 0, 0, 0}, {0, 50}},
        ClipCase{"relative_touching_edges_is_empty", {0, 0}, {0, 0, 10, 10}, {10, 0, 10, 10}, true,
                 {"SetClipRect 10,0,0,0", "Translate 0,0"}, {10, 0, 0, 0}, {0, 0}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(RenderStateTest, ANestedClipOutsideTheCurrentClipIsEmpty)
{
    renderer->PushClipRect({0, 0, 50, 50}, {0, 0, 50, 50}, nullptr, true);
    renderer->PushClipRect({100, 100, 20, 20}, {0, 0, 20, 20}, nullptr, true);
    EXPECT_EQ(State().clip.width, 0);
    EXPECT_EQ(State().clip.height, 0);
    renderer->PopState();
    EXPECT_EQ(State().clip, (RectD{0, 0, 50, 50}));
    renderer->PopState();
}

TEST_F(RenderStateTest, ASecondStencilInstallsAFreshOneOfItsSize)
{
    const auto first = QL::LStencil::Create({30, 20});
    const auto second = QL::LStencil::Create({50, 40});

    renderer->PushClipRect({0, 0, 30, 20}, {0, 0, 30, 20}, first, true);
    EXPECT_EQ(State().stencil.Get(), first.Get());
    EXPECT_TRUE(State().stencilActive);

    renderer->calls.clear();
    renderer->PushClipRect({0, 0, 50, 40}, {0, 0, 50, 40}, second, true);
    ASSERT_FALSE(State().stencil.IsNull());
    EXPECT_NE(State().stencil.Get(), second.Get());
    EXPECT_NE(State().stencil.Get(), first.Get());
    const int32_t* v = State().stencil->GetValues();
    EXPECT_EQ((std::vector<int32_t>(v, v + 6)), (std::vector<int32_t>{50, 40, 0, 0, 50, 40}));
    EXPECT_EQ(renderer->calls.back(), "SetStencil 50x40");

    renderer->PopState();
    EXPECT_EQ(State().stencil.Get(), first.Get());
    EXPECT_TRUE(State().stencilActive);
    renderer->PopState();
    EXPECT_TRUE(State().stencil.IsNull());
    EXPECT_FALSE(State().stencilActive);
    EXPECT_EQ(first->GetRefCount(), 1) << "the popped states gave their stencil references back";
}

TEST_F(RenderStateTest, APushWithoutStencilKeepsTheActiveOne)
{
    const auto stencil = QL::LStencil::Create({8, 8});
    renderer->PushClipRect({0, 0, 8, 8}, {0, 0, 8, 8}, stencil, true);
    renderer->calls.clear();
    renderer->PushClipRect({1, 1, 4, 4}, {0, 0, 4, 4}, nullptr, true);
    EXPECT_EQ(renderer->calls, (Calls{"SetClipRect 1,1,3,3", "Translate 1,1"}));
    EXPECT_EQ(State().stencil.Get(), stencil.Get());
    renderer->PopState();
    renderer->PopState();
}

TEST(RenderStateWithoutContext, EveryStateOperationIsHarmless)
{
    auto renderer = RecordingRenderer::Create();
    const auto stencil = QL::LStencil::Create({4, 4});
    EXPECT_EQ(renderer->SetViewport({0, 0, 10, 10}), S_OK);
    EXPECT_EQ(renderer->SetStencil(stencil), S_OK);
    renderer->PushState();
    renderer->PushTranslation({3, 3});
    renderer->PushClipRect({0, 0, 5, 5}, {0, 0, 5, 5}, stencil, true);
    renderer->PopState();
    renderer->SetClipRect({0, 0, 1, 1});
    renderer->Translate({1, 1});
    // Only the overridden virtuals called directly above were reached.
    EXPECT_EQ(renderer->calls, (Calls{"SetStencil 4x4", "SetClipRect 0,0,1,1", "Translate 1,1"}));
    EXPECT_EQ(stencil->GetRefCount(), 1);
}

TEST(RenderStateWithoutContext, TheEmptyRendererNeverHasOne)
{
    auto renderer = QL::LRenderer::Create(2, QL::RectL{0, 0, 10, 10}, nullptr);
    QL::RCPtr<QL::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 10, 10}, nullptr, 0, context), S_OK);
    EXPECT_EQ(renderer->RenderStart(context), S_OK);
    EXPECT_EQ(renderer->RenderStart(context), S_OK) << "nothing was pushed, so nothing is reentered";
    EXPECT_EQ(renderer->GetCurrentContext(), nullptr);
    renderer->PushState();
    renderer->PushClipRect({0, 0, 5, 5}, {0, 0, 5, 5}, QL::LStencil::Create({5, 5}), true);
    renderer->PushTranslation({1, 1});
    renderer->PopState();
    EXPECT_TRUE(context->savedStates.empty());
    EXPECT_EQ(context->state.origin, (PointD{0, 0}));
    EXPECT_EQ(renderer->RenderFinish(context), S_OK);
    EXPECT_EQ(renderer->RenderFinish(nullptr), S_OK) << "no context to mismatch";
}

TEST_F(RenderStateTest, ViewportAndStencilGoToTheCurrentContext)
{
    EXPECT_EQ(renderer->SetViewport({1, 2, 3, 4}), S_OK);
    EXPECT_EQ(context->viewport, (QL::RectL{1, 2, 3, 4}));
    const auto stencil = QL::LStencil::Create({2, 2});
    renderer->SetStencil(stencil);
    renderer->SetStencil(stencil);
    EXPECT_EQ(stencil->GetRefCount(), 2) << "setting the same stencil again takes no second reference";
    EXPECT_FALSE(State().stencilActive) << "SetStencil alone does not activate it";
}

struct FilledRectCase {
    float fillAlpha;
    float borderAlpha;
    Calls calls;
};

class DrawFilledRectTable : public ::testing::TestWithParam<FilledRectCase>
{
};

TEST_P(DrawFilledRectTable, DrawsOnlyTheVisibleParts)
{
    const FilledRectCase& c = GetParam();
    auto renderer = RecordingRenderer::Create();
    renderer->DrawFilledRect({0, 0, 10, 10}, QL::Color(1, 0, 0, c.fillAlpha), QL::Color(0, 0, 1, c.borderAlpha),
                             2.0f);
    EXPECT_EQ(renderer->calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawFilledRectTable,
                         ::testing::Values(FilledRectCase{1.0f, 1.0f, {"FillRect 1 blend", "DrawRect 1 2"}},
                                           FilledRectCase{0.0f, 0.5f, {"DrawRect 0.5 2"}},
                                           FilledRectCase{0.25f, 0.0f, {"FillRect 0.25 blend"}},
                                           FilledRectCase{0.0f, 0.0f, {}}));

TEST_F(RenderStateTest, AutoClipPopsWhatItPushed)
{
    QL::RCPtr<QL::LRenderer> base = renderer;
    renderer->PushState();  // so that the translation flavour pushes
    {
        QL::SClipRequest clip;
        clip.flavor = QL::SClipRequest::Flavor_ClipRect;
        clip.area = {10, 10, 20, 20};
        clip.clip = {0, 0, 20, 20};
        clip.relative = true;
        QL::CAutoClip a(base, clip);
        EXPECT_EQ(State().origin, (PointD{10, 10}));
        {
            QL::SClipRequest move;
            move.flavor = QL::SClipRequest::Flavor_Translation;
            move.offset = {5, 5};
            QL::CAutoClip b(base, move);
            EXPECT_EQ(State().origin, (PointD{15, 15}));
            QL::SClipRequest plain;
            QL::CAutoClip c(base, plain);
            EXPECT_EQ(context->savedStates.size(), 4u);
        }
        EXPECT_EQ(State().origin, (PointD{10, 10}));
    }
    EXPECT_EQ(State().origin, (PointD{0, 0}));
    EXPECT_EQ(context->savedStates.size(), 1u);
    renderer->PopState();
}

TEST_F(RenderStateTest, AutoClipRefusesAnUnknownFlavourAndPushesNothing)
{
    QL::SClipRequest request;
    request.flavor = 3;
    EXPECT_EQ(ThrownText([&] { QL::CAutoClip clip(renderer, request); }),
              "Runtime Error : Unknown PushClip flavor : QL::CAutoClip::CAutoClip : Renderer\\Renderer : Line 404");
    EXPECT_TRUE(context->savedStates.empty());
    EXPECT_EQ(renderer->GetRefCount(), 1);
}
