// The harness itself: what later control tests rely on it to report.
#include "ControlTestFixture.h"

#include <ql/AutoClip.h>
#include <ql/Font.h>
#include <ql/MeasurementRenderer.h>
#include <ql/RenderContextInfo.h>

namespace control_test {
namespace {

using QL::PointD;
using QL::RCPtr;
using QL::RectD;
using qlharness::DrawOp;
using qlharness::RecordingRenderer;

TEST(ControlHarness, RecordingRendererReportsEffectiveOriginClipAndOpacity)
{
    const RCPtr<RecordingRenderer> renderer = RecordingRenderer::Create();
    renderer->FillRect(QL::RectL{0, 0, 5, 5}, QL::Color::FromARGB(0xFF000000), true);
    EXPECT_TRUE(renderer->GetOps().empty());  // nothing outside a frame

    renderer->BeginFrame(200, 100);
    renderer->PushClipRect(RectD{10.6, 20.4, 50, 50}, RectD{0, 0, 30, 30}, nullptr, true);
    renderer->GetCurrentContext()->state.opacity *= 0.5f;
    renderer->FillRect(QL::RectL{1, 2, 3, 4}, QL::Color::FromARGB(0xFF112233), true);
    renderer->PushTranslation(PointD{5, 5});
    renderer->DrawText(W("abc"), QL::LFont::Create(W("Test Sans"), 10.0f, 0), QL::PointL{0, 0},
                       QL::Color::FromARGB(0xFFFFFFFF));
    renderer->PopState();
    renderer->PopState();
    renderer->FillRect(QL::RectL{0, 0, 1, 1}, QL::Color::FromARGB(0xFF000000), true);
    renderer->EndFrame();

    const std::vector<DrawOp>& ops = renderer->GetOps();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, DrawOp::FillRect);
    EXPECT_EQ(ops[0].origin, (PointD{11, 20}));
    EXPECT_EQ(ops[0].rect, (RectD{12, 22, 3, 4}));
    EXPECT_EQ(ops[0].opacity, 0.5f);
    EXPECT_EQ(ops[0].argb, 0xFF112233u);
    // The clip, in surface coordinates, lies within both the area and the asked clip.
    EXPECT_GE(ops[0].clip.x, 10.0);
    EXPECT_GE(ops[0].clip.y, 20.0);
    EXPECT_LE(ops[0].clip.x + ops[0].clip.width, 30.0);
    EXPECT_LE(ops[0].clip.y + ops[0].clip.height, 30.0);
    EXPECT_EQ(ops[1].kind, DrawOp::DrawText);
    EXPECT_EQ(ops[1].text, "abc");
    EXPECT_EQ(ops[1].origin, (PointD{16, 25}));
    EXPECT_EQ(ops[1].rect.width, 18.0);  // 3 glyphs of 6 pixels
    EXPECT_EQ(ops[1].opacity, 0.5f);
    // Popped back to the frame's state.
    EXPECT_EQ(ops[2].origin, (PointD{0, 0}));
    EXPECT_EQ(ops[2].opacity, 1.0f);
}

TEST(ControlHarness, TestApplicationServesTheClockFactoryMetricsAndFontAndRestoresThePrevious)
{
    const QL::IApplicationServices* before = &QL::GetApplicationServices();
    {
        qlharness::TestApplication app;
        EXPECT_EQ(&QL::GetApplicationServices(), &app);
        EXPECT_EQ(QL::GetApplicationServices().GetTimeMilliseconds(), 1000000u);
        app.Clock().Advance(250);
        EXPECT_EQ(QL::GetApplicationServices().GetTimeMilliseconds(), 1000250u);
        app.Clock().Set(0xFFFFFFF0u);
        app.Clock().Advance(0x20);
        EXPECT_EQ(QL::GetApplicationServices().GetTimeMilliseconds(), 0x10u);
        EXPECT_EQ(QL::GetApplicationServices().GetControlFactory().Get(), app.Factory().Get());

        const QL::ConstRCPtr<QL::LMeasurementRenderer> measure = QL::GetMeasurementRenderer();
        ASSERT_TRUE(measure);
        const QL::ConstRCPtr<QL::LFont> font = QL::LFont::Create(W("Harness Font"), 20.0f, 0);
        EXPECT_EQ(measure->MeasureText(W("four"), font), (QL::RectF{0, -20, 48, 24}));
        EXPECT_EQ(font->GetHeight(), 24);

        QL::WString name;
        float size = 0;
        int32_t style = -1;
        app.SetDefaultFont(W("Face"), 7.5f, 2);
        EXPECT_EQ(QL::GetApplicationServices().GetDefaultFont(name, size, style), S_OK);
        EXPECT_EQ(U8(name), "Face");
        EXPECT_EQ(size, 7.5f);
        EXPECT_EQ(style, 2);
    }
    EXPECT_EQ(&QL::GetApplicationServices(), before);
}

TEST_F(ControlTest, FakeWindowLogsTitlesInvalidationsAndResizes)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    top->SetText(W("Before"));
    window->SetRootControl(top);
    EXPECT_EQ(services.GetTitle(), "Before");
    services.SetScreenOrigin(300, 200);
    Place(top, 0, 0, 120, 80);
    EXPECT_EQ(services.GetClientRectRequests().back(), (QL::RectL{300, 200, 120, 80}));
    EXPECT_EQ(window->GetClientSize(), (QL::PointL{120, 80}));
    services.ClearInvalidated();
    top->InvalidateRect(RectD{10, 10, 20, 20}, true);
    top->InvalidateRect(RectD{20, 20, 20, 20}, true);
    EXPECT_EQ(services.GetInvalidated().size(), 2u);
    const QL::RectRegion region = services.GetInvalidatedRegion();
    QL::Array<QL::RectL> rects;
    region.GetRects(rects);
    int32_t area = 0;
    for (uint32_t i = 0; i < rects.GetCount(); ++i)
        area += rects[i].width * rects[i].height;
    EXPECT_EQ(area, 400 + 400 - 100);
    QL::RectRegion dirty;
    EXPECT_TRUE(window->TakeDirtyRegion(dirty));
    EXPECT_FALSE(window->TakeDirtyRegion(dirty));
}

} // namespace
} // namespace control_test
