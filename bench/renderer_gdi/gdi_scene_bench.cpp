// A scene like the updater's window drawn by the GDI+ renderer and presented
// into a headless window: a 640 x 480 background picture, six buttons cut
// from a sprite sheet, six labels and a progress bar.
//
// FullFrame: the whole window dirty (surfaces renewed, everything drawn, all
// of it presented). ProgressFrame: only the progress bar changed (its
// rectangle is dirty, the background behind it and the bar are redrawn under
// a clip, only it is presented). BareCairo: the same full scene drawn with
// cairo directly into an image surface, nothing presented: the floor.
// FullVsBareCopy and DirtyVsFull run two of them in turn and give their
// ratios as counters.
//
// Ratios worth reading: FullFrame / BareCairo (the framework's overhead on a
// full redraw) and ProgressFrame / FullFrame (what dirty rectangles save).
#include <ql/Bitmap.h>
#include <ql/Font.h>
#include <ql/GDIRenderer.h>

#include <platform/window/sim/HeadlessWindow.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "UpdaterScene.h"
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace benchscene;

struct RendererScene
{
    platform::window::HeadlessWindow window{kWidth, kHeight};
    QL::RCPtr<QL::LGDIRenderer> renderer = QL::LGDIRenderer::Create(platform::window::ToHandle(&window));
    QL::RCPtr<QL::LRenderContextInfo> context;
    QL::RCPtr<QL::LBitmap> background = MakeBitmap(kWidth, kHeight, BackgroundPixel);
    QL::RCPtr<QL::LBitmap> sheet = MakeBitmap(kButtonWidth, kButtonHeight * kButtons, SheetPixel);
    std::vector<QL::RCPtr<QL::LBitmap>> buttons;
    QL::ConstRCPtr<QL::LFont> font = QL::LFont::Create(QL::WString(u"DejaVu Sans"), 9.0f, 0);
    std::vector<QL::WString> labels;
    int progress = 0;

    RendererScene()
    {
        renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&window), 0, context);
        for (int i = 0; i < kButtons; ++i)
            buttons.push_back(sheet->CreateSubBitmap(0, i * kButtonHeight, kButtonWidth, kButtonHeight));
        for (const char16_t* label : kLabels)
            labels.emplace_back(label);
    }

    void DrawBar()
    {
        progress = (progress + 7) % (kBar.width - 2);
        renderer->DrawRect(kBar, QL::Color::FromARGB(0xFF303030), 1.0f);
        renderer->FillRect({kBar.x + 1, kBar.y + 1, progress + 1, kBar.height - 1}, QL::Color::FromARGB(0xFF2080E0), true);
    }

    void Dirty(const QL::RectL& r)
    {
        context->dirtyRegion.Clear();
        context->dirtyRegion.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
    }

    void FullFrame()
    {
        Dirty({0, 0, kWidth, kHeight});
        renderer->RenderStart(context);
        renderer->DrawBitmap(background, {0, 0, kWidth, kHeight}, QL::ResizeType_Stretch);
        for (int i = 0; i < kButtons; ++i)
            renderer->DrawBitmap(buttons[i], ButtonRect(i), QL::ResizeType_Stretch);
        for (int i = 0; i < kButtons; ++i)
            renderer->DrawText(labels[i], font, LabelPosition(i), QL::Color::FromARGB(0xFF000000));
        DrawBar();
        renderer->RenderFinish(context);
    }

    void ProgressFrame()
    {
        const QL::RectL area{kBar.x, kBar.y, kBar.width + 1, kBar.height + 1};
        Dirty(area);
        renderer->RenderStart(context);
        renderer->PushState();
        renderer->PushClipRect({area.x * 1.0, area.y * 1.0, area.width * 1.0, area.height * 1.0},
                               {area.x * 1.0, area.y * 1.0, area.width * 1.0, area.height * 1.0}, nullptr, false);
        renderer->PushTranslation({-area.x * 1.0, -area.y * 1.0});
        renderer->DrawBitmap(background, {0, 0, kWidth, kHeight}, QL::ResizeType_Stretch);
        renderer->PopState();
        DrawBar();
        renderer->PopState();
        renderer->PopState();
        renderer->RenderFinish(context);
    }
};

void FullFrame(benchmark::State& state)
{
    RendererScene scene;
    scene.FullFrame();  // fills the caches
    for (auto _ : state)
        scene.FullFrame();
    benchmark::DoNotOptimize(scene.window.GetPixel(1, 1));
}
BENCHMARK(FullFrame)->Unit(benchmark::kMicrosecond);

void ProgressFrame(benchmark::State& state)
{
    RendererScene scene;
    scene.FullFrame();
    for (auto _ : state)
        scene.ProgressFrame();
    benchmark::DoNotOptimize(scene.window.GetPixel(kBar.x + 5, kBar.y + 5));
}
BENCHMARK(ProgressFrame)->Unit(benchmark::kMicrosecond);

// The floor: cairo alone, pictures already premultiplied in image surfaces,
// one context and surface kept for every frame, as the renderer keeps its.
cairo_surface_t* MakeSurface(int w, int h, uint32_t (*pixel)(int, int))
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y), a = p >> 24;
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    cairo_surface_mark_dirty(s);
    return s;
}

// The same scene drawn by a bare cairo program, and copied once into an
// image in the window's own format (opaque 0x00RRGGBB pixels), as a program
// shows its frame.
struct BareScene
{
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* windowCr = cairo_create(window);
    cairo_surface_t* background = MakeSurface(kWidth, kHeight, BackgroundPixel);
    cairo_surface_t* sheet = MakeSurface(kButtonWidth, kButtonHeight * kButtons, SheetPixel);
    std::vector<std::string> labels;
    int progress = 0;

    BareScene()
    {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12.0);
        for (const char16_t* label : kLabels)
            labels.push_back(QL::ToUTF8String(QL::WString(label)));
        cairo_set_operator(windowCr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(windowCr, target, 0, 0);
    }
    ~BareScene()
    {
        cairo_surface_destroy(sheet);
        cairo_surface_destroy(background);
        cairo_destroy(windowCr);
        cairo_surface_destroy(window);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    BareScene(const BareScene&) = delete;
    BareScene& operator=(const BareScene&) = delete;

    void Frame()
    {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, background, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (int i = 0; i < kButtons; ++i) {
            const QL::RectL r = ButtonRect(i);
            cairo_set_source_surface(cr, sheet, r.x, r.y - i * kButtonHeight);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < kButtons; ++i) {
            const QL::PointL p = LabelPosition(i);
            cairo_move_to(cr, p.x + 2, p.y + 11);
            cairo_show_text(cr, labels[i].c_str());
        }
        progress = (progress + 7) % (kBar.width - 2);
        cairo_set_source_rgb(cr, 0.19, 0.19, 0.19);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, kBar.x + 0.5, kBar.y + 0.5, kBar.width, kBar.height);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.125, 0.5, 0.875);
        cairo_rectangle(cr, kBar.x + 1, kBar.y + 1, progress + 1, kBar.height - 1);
        cairo_fill(cr);
        cairo_surface_flush(target);
    }

    void Copy()
    {
        cairo_paint(windowCr);
        cairo_surface_flush(window);
    }
};

void BareCairo(benchmark::State& state)
{
    BareScene bare;
    for (auto _ : state)
        bare.Frame();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(bare.target));
}
BENCHMARK(BareCairo)->Unit(benchmark::kMicrosecond);

// The ratios, both sides in turn on the thread's CPU clock:
// "full_vs_bare_copy" is the renderer's full frame (presented) against the
// bare program's frame and its one copy into the window's image;
// "dirty_vs_full" the progress-bar frame against the full frame.
void FullVsBareCopy(benchmark::State& state)
{
    RendererScene scene;
    BareScene bare;
    scene.FullFrame();
    double fullNs = 0;
    double bareNs = 0;
    for (auto _ : state) {
        qlbench::AddTime(fullNs, qlbench::ThreadCpuNs, [&] { scene.FullFrame(); });
        qlbench::AddTime(bareNs, qlbench::ThreadCpuNs, [&] {
            bare.Frame();
            bare.Copy();
        });
    }
    state.counters["full_us"] = fullNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["bare_copy_us"] = bareNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["full_vs_bare_copy"] = fullNs / bareNs;
}
BENCHMARK(FullVsBareCopy)->Unit(benchmark::kMicrosecond);

// The progress bar moves many times between full frames: a full frame, the
// first dirty frame after it (its rows no longer in the cache after the full
// frame's 3.6 MB of pixels: "first_dirty_vs_full"), then more dirty frames
// ("dirty_vs_full", the dirty frame as a stream of them costs).
void DirtyVsFull(benchmark::State& state)
{
    constexpr int kDirtyFrames = 16;
    RendererScene scene;
    scene.FullFrame();
    double firstNs = 0;
    double dirtyNs = 0;
    double fullNs = 0;
    for (auto _ : state) {
        qlbench::AddTime(fullNs, qlbench::ThreadCpuNs, [&] { scene.FullFrame(); });
        qlbench::AddTime(firstNs, qlbench::ThreadCpuNs, [&] { scene.ProgressFrame(); });
        qlbench::AddTime(dirtyNs, qlbench::ThreadCpuNs, [&] {
            for (int i = 0; i < kDirtyFrames; ++i)
                scene.ProgressFrame();
        });
    }
    state.counters["first_dirty_vs_full"] = firstNs / fullNs;
    state.counters["dirty_vs_full"] = dirtyNs / kDirtyFrames / fullNs;
}
BENCHMARK(DirtyVsFull)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
