// The scene of the GDI+ renderer's benchmark (a 640 x 480 background picture,
// six buttons cut from a sprite sheet, six labels and a progress bar) drawn by
// the OpenGL renderer on the headless context (an EGL pbuffer on Mesa's
// software rasteriser), and by the GDI+ renderer into a headless window.
//
// GLFullFrame waits for OpenGL to finish each frame (glFinish), so it measures
// the drawing, not only its submission. GDIFullFrame includes presenting the
// frame into the window. The ratio worth reading: GLFullFrame / GDIFullFrame.
#include <ql/ApplicationServices.h>
#include <ql/Bitmap.h>
#include <ql/Font.h>
#include <ql/GDIRenderer.h>
#include <ql/GLRenderer.h>
#include <ql/Polyline.h>

#include <platform/window/sim/HeadlessWindow.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "UpdaterScene.h"

#include <cstdint>
#include <vector>

namespace {

using namespace benchscene;

// Fonts measure through the renderer that draws them.
class Services final : public QL::IApplicationServices
{
public:
    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override { return measurer; }
    QL::ConstRCPtr<QL::LMeasurementRenderer> measurer;
};

struct Scene
{
    explicit Scene(QL::RCPtr<QL::LRenderer> r, int32_t offscreen) : renderer(std::move(r))
    {
        services.measurer = renderer;
        previous = QL::SetApplicationServices(&services);
        renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&window), offscreen,
                                        context);
        for (int i = 0; i < kButtons; ++i)
            buttons.push_back(sheet->CreateSubBitmap(0, i * kButtonHeight, kButtonWidth, kButtonHeight));
        for (const char16_t* label : kLabels)
            labels.emplace_back(label);
    }
    ~Scene()
    {
        context = nullptr;
        services.measurer = nullptr;
        renderer = nullptr;
        QL::SetApplicationServices(previous);
    }

    void FullFrame()
    {
        context->dirtyRegion.Clear();
        context->dirtyRegion.AddRect(0, 0, kWidth, kHeight);
        renderer->RenderStart(context);
        renderer->SetClipRect({0, 0, kWidth, kHeight});
        renderer->DrawBitmap(background, {0, 0, kWidth, kHeight}, QL::ResizeType_Stretch);
        for (int i = 0; i < kButtons; ++i)
            renderer->DrawBitmap(buttons[i], ButtonRect(i), QL::ResizeType_Stretch);
        for (int i = 0; i < kButtons; ++i)
            renderer->DrawText(labels[i], font, LabelPosition(i), QL::Color::FromARGB(0xFF000000));
        progress = (progress + 7) % (kBar.width - 2);
        renderer->DrawRect(kBar, QL::Color::FromARGB(0xFF303030), 1.0f);
        renderer->FillRect({kBar.x + 1, kBar.y + 1, progress + 1, kBar.height - 1}, QL::Color::FromARGB(0xFF2080E0),
                           true);
        renderer->RenderFinish(context);
    }

    Services services;
    const QL::IApplicationServices* previous = nullptr;
    platform::window::HeadlessWindow window{kWidth, kHeight};
    QL::RCPtr<QL::LRenderer> renderer;
    QL::RCPtr<QL::LRenderContextInfo> context;
    QL::RCPtr<QL::LBitmap> background = MakeBitmap(kWidth, kHeight, BackgroundPixel);
    QL::RCPtr<QL::LBitmap> sheet = MakeBitmap(kButtonWidth, kButtonHeight * kButtons, SheetPixel);
    std::vector<QL::RCPtr<QL::LBitmap>> buttons;
    QL::ConstRCPtr<QL::LFont> font = QL::LFont::Create(QL::WString(u"DejaVu Sans"), 9.0f, 0);
    std::vector<QL::WString> labels;
    int progress = 0;
};

void GLFullFrame(benchmark::State& state)
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    // An off-screen context keeps the renderer's context current after the
    // frame, so the benchmark can wait for the frame to be drawn.
    Scene scene(QL::LRenderer::Create(0, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&window)), 1);
    scene.FullFrame();  // fills the caches and the glyph atlas
    glFinish();
    for (auto _ : state) {
        scene.FullFrame();
        glFinish();
    }
}
BENCHMARK(GLFullFrame)->Unit(benchmark::kMicrosecond);

void GDIFullFrame(benchmark::State& state)
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    Scene scene(QL::LRenderer::Create(1, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&window)), 0);
    scene.FullFrame();
    for (auto _ : state)
        scene.FullFrame();
    benchmark::DoNotOptimize(scene.window.GetPixel(1, 1));
}
BENCHMARK(GDIFullFrame)->Unit(benchmark::kMicrosecond);

// "gl_vs_gdi": the OpenGL full frame (waited for with glFinish) against the
// GDI+ full frame, both in turn on the wall clock (OpenGL draws on Mesa's
// own threads).
void GLVsGDI(benchmark::State& state)
{
    platform::window::HeadlessWindow glWindow{kWidth, kHeight};
    platform::window::HeadlessWindow gdiWindow{kWidth, kHeight};
    Scene gl(QL::LRenderer::Create(0, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&glWindow)), 1);
    Scene gdi(QL::LRenderer::Create(1, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&gdiWindow)), 0);
    gl.FullFrame();
    glFinish();
    gdi.FullFrame();
    double glNs = 0;
    double gdiNs = 0;
    for (auto _ : state) {
        // Each side measures its text through its own renderer.
        QL::SetApplicationServices(&gl.services);
        qlbench::AddTime(glNs, qlbench::WallNs, [&] {
            gl.FullFrame();
            glFinish();
        });
        QL::SetApplicationServices(&gdi.services);
        qlbench::AddTime(gdiNs, qlbench::WallNs, [&] { gdi.FullFrame(); });
    }
    state.counters["gl_us"] = glNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["gdi_us"] = gdiNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["gl_vs_gdi"] = glNs / gdiNs;
}
BENCHMARK(GLVsGDI)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 1 x 1 picture tiled over 1000 x 1000: only the tiles in the window
// (640 x 480 quads) are drawn, not a million.
void GLTinyTilesFrame(benchmark::State& state)
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    Scene scene(QL::LRenderer::Create(0, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&window)), 1);
    const QL::RCPtr<QL::LBitmap> dot = MakeBitmap(1, 1, BackgroundPixel);
    auto frame = [&] {
        scene.renderer->RenderStart(scene.context);
        scene.renderer->SetClipRect({0, 0, kWidth, kHeight});
        scene.renderer->DrawBitmap(dot, {0, 0, 1000, 1000}, QL::ResizeType_Tile);
        scene.renderer->RenderFinish(scene.context);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(GLTinyTilesFrame)->Unit(benchmark::kMillisecond);

// Seventeen fonts in one frame: every atlas stays cached between frames.
void GLSeventeenFontsFrame(benchmark::State& state)
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    Scene scene(QL::LRenderer::Create(0, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&window)), 1);
    std::vector<QL::ConstRCPtr<QL::LFont>> fonts;
    for (int i = 0; i < 17; ++i)
        fonts.push_back(QL::LFont::Create(QL::WString(u"DejaVu Sans"), 8.0f + static_cast<float>(i), 0));
    auto frame = [&] {
        scene.renderer->RenderStart(scene.context);
        scene.renderer->SetClipRect({0, 0, kWidth, kHeight});
        for (size_t i = 0; i < fonts.size(); ++i)
            scene.renderer->DrawText(scene.labels[i % scene.labels.size()], fonts[i],
                                     {10, 10 + 25 * static_cast<int32_t>(i)}, QL::Color::FromARGB(0xFF000000));
        scene.renderer->RenderFinish(scene.context);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(GLSeventeenFontsFrame)->Unit(benchmark::kMillisecond);

// A self-crossing outline of state.range(0) points scattered over the
// window, filled without caching (each frame fills it anew).
QL::PolylineF Scribble(int64_t points)
{
    QL::PolylineF outline;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 10000) / 10000.0f;
    };
    for (int64_t i = 0; i < points; ++i)
        outline.AddItem({next() * kWidth, next() * kHeight});
    return outline;
}

void FillScribble(benchmark::State& state, int32_t kind)
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    Scene scene(QL::LRenderer::Create(kind, {0, 0, kWidth, kHeight}, platform::window::ToHandle(&window)),
                kind == 0 ? 1 : 0);
    const QL::PolylineF outline = Scribble(state.range(0));
    auto frame = [&] {
        scene.context->dirtyRegion.Clear();
        scene.context->dirtyRegion.AddRect(0, 0, kWidth, kHeight);
        scene.renderer->RenderStart(scene.context);
        scene.renderer->SetClipRect({0, 0, kWidth, kHeight});
        scene.renderer->FillPolygon(outline, QL::Color::FromARGB(0xFF2080E0), {0, 0}, {1, 1}, false);
        scene.renderer->RenderFinish(scene.context);
        if (kind == 0)
            glFinish();
    };
    for (auto _ : state)
        frame();
}

void GLFillSelfCrossing(benchmark::State& state)
{
    FillScribble(state, 0);
}
BENCHMARK(GLFillSelfCrossing)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void GDIFillSelfCrossing(benchmark::State& state)
{
    FillScribble(state, 1);
}
BENCHMARK(GDIFillSelfCrossing)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
