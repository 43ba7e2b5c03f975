// The renderer factory and the empty renderer of kind 2.
#include <ql/D3D9Renderer.h>
#include <ql/Font.h>
#include <ql/GLRenderer.h>
#include <ql/Renderer.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string CreateError(int32_t kind)
{
    try {
        QL::LRenderer::Create(kind, QL::RectL{0, 0, 640, 480}, nullptr);
    } catch (const std::domain_error& e) {
        return std::string("domain: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(RendererFactory, UnknownKindsAreADomainError)
{
    for (int32_t kind : {3, -1, 1000})
        EXPECT_EQ(CreateError(kind), "domain: Domain Error : QL::LRenderer::Create : Renderer\\Renderer : Line 116")
            << kind;
}

TEST(RendererFactory, KindZeroIsTheOpenGLRenderer)
{
    // Without a window the renderer draws on a headless target.
    QL::RCPtr<QL::LRenderer> renderer = QL::LRenderer::Create(0, QL::RectL{0, 0, 640, 480}, nullptr);
    ASSERT_FALSE(renderer.IsNull());
    EXPECT_EQ(renderer->GetRendererType(), 0);
    EXPECT_NE(dynamic_cast<QL::LGLRenderer*>(renderer.Get()), nullptr);
}

TEST(EmptyRenderer, MakesContextsButDrawsAndMeasuresNothing)
{
    QL::RCPtr<QL::LRenderer> renderer = QL::LRenderer::Create(2, QL::RectL{0, 0, 640, 480}, nullptr);
    ASSERT_FALSE(renderer.IsNull());
    EXPECT_EQ(renderer->GetRendererType(), 2);
    EXPECT_NE(dynamic_cast<QL::LD3D9Renderer*>(renderer.Get()), nullptr);

    int dummy = 0;
    QL::RCPtr<QL::LRenderContextInfo> context(QL::RCPtr<QL::LRenderContextInfo>(
        new QL::LD3D9RenderContextInfo(&dummy, 0, QL::RectL{})));
    const QL::LRenderContextInfo* old = context.Get();
    EXPECT_EQ(renderer->InitRenderContextInfo({1, 2, 30, 40}, &dummy, 5, context), S_OK);
    ASSERT_FALSE(context.IsNull());
    EXPECT_NE(context.Get(), old) << "the out reference is replaced";
    EXPECT_NE(dynamic_cast<QL::LD3D9RenderContextInfo*>(context.Get()), nullptr);
    EXPECT_EQ(context->window, &dummy);
    EXPECT_EQ(context->offscreen, 5);
    EXPECT_EQ(context->viewport, (QL::RectL{1, 2, 30, 40}));
    EXPECT_EQ(context->GetMaxViewportSize(), (QL::SizeL{0, 0}));

    const auto font = QL::LFont::Create(u"EmptyRendererFont", 9.0f, 0);
    int32_t height = 7, ascent = 8, descent = 9;
    EXPECT_EQ(renderer->GetFontMetrics(font, &height, &ascent, &descent), S_OK);
    EXPECT_EQ(height, 7);
    EXPECT_EQ(ascent, 8);
    EXPECT_EQ(descent, 9);
    EXPECT_EQ(renderer->MeasureText(u"text", font), (QL::RectF{}));

    EXPECT_EQ(renderer->DrawRenderContextRect(context, {0, 0}, {0, 0, 1, 1}), E_NOTIMPL);
    EXPECT_EQ(renderer->DrawRenderContext(context, {0, 0}), E_NOTIMPL);
    // Drawing without a frame in progress is harmless.
    renderer->DrawText(u"x", font, {0, 0}, QL::Color(1, 1, 1, 1));
    renderer->DrawFilledRect({0, 0, 5, 5}, QL::Color(1, 1, 1, 1), QL::Color(1, 1, 1, 1), 1.0f);
}
