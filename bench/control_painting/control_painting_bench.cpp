// A window-sized control tree painted through the GDI+ renderer into a
// headless window: a panel with a client area and a border strip, and 60
// children in a grid, each with a fill, a picture overlay and a label.
//
// FullFrame: everything invalid. SmallRegion: one 20 x 20 rectangle invalid,
// so nearly every child is skipped at its root. FadeFrame: every child shows
// two looks at half weight (pictures drawn through their faded copies).
// FadingVsFull gives the ratio of the last to the first, side by side.
#include <ql/Bitmap.h>
#include <ql/Control.h>
#include <ql/Font.h>
#include <ql/GDIRenderContextInfo.h>
#include <ql/GDIRenderer.h>
#include <ql/Look.h>
#include <ql/RenderContextInfo.h>

#include <platform/canvas/Surface.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

namespace {

using QL::ConstRCPtr;
using QL::RCPtr;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

ConstRCPtr<QL::LVisualPartDescriptor> Fill(uint32_t argb)
{
    ConstRCPtr<QL::LColorizer> colorizer(new QL::LColorizer(QL::WString(u"c"), QL::LColorizer::SolidFill,
                                                            QL::Color::FromARGB(argb), QL::Color(), 0, 0, 0, 0));
    return ConstRCPtr<QL::LVisualPartDescriptor>(new QL::LVisualPartDescriptor(
        QL::WString(u"p"), 1, 1, QL::LVisualPartDescriptor::ResizeStretch, colorizer, 1.0f, QL::WString(), {}));
}

RCPtr<QL::LLook> Look(uint32_t argb, int inset, bool text)
{
    RCPtr<QL::LLookDescriptor> d(new QL::LLookDescriptor(QL::WString(u"look")));
    d->SetClientPart(ConstRCPtr<QL::LDockedPart>(new QL::LDockedPart(
        Fill(argb), QL::LDockedPart::AllOffsetsGiven, inset, inset, -inset, -inset, false, 0, false, 0)));
    d->AddNonClientPart(ConstRCPtr<QL::LDockedPart>(
        new QL::LDockedPart(Fill(0xFF808080u), 1 | 2 | 4, 0, 0, 0, 0, false, 0, true, inset > 0 ? inset : 2)));
    if (text)
        d->SetTextProperties(0, 4, 1, -4, 0, 0, 0, 1, 0, 0.5f, Fill(0xFFFFFFFFu));
    return QL::LLook::Create(d, false);
}

class Control : public QL::LControl
{
public:
    using QL::LControl::LControl;
};

struct Scene
{
    explicit Scene(bool fade)
    {
        top = RCPtr<QL::LControl>(new Control(nullptr, QL::WString(u"top")));
        top->SetRect({0, 0}, {kWidth, kHeight});
        top->AddLook(Look(0xFF101010u, 10, false));
        top->SelectLook(0);
        const ConstRCPtr<QL::LBitmap> picture = QL::LBitmap::CreateFilledBitmap({16, 16}, QL::Color::FromARGB(0xC0FF8000u));
        const ConstRCPtr<QL::LFont> font = QL::LFont::Create(QL::WString(u"DejaVu Sans"), 9.0f, 0);
        for (int i = 0; i < 60; ++i) {
            RCPtr<QL::LControl> c(new Control(top, QL::WString(u"c") + QL::WString::FromFixedPoint(i, 0)));
            c->SetRect({double(i % 6) * 100.0, double(i / 6) * 44.0}, {96, 40});
            c->AddLook(Look(0xFF203050u, 1, true));
            c->AddLook(Look(0xFF502030u, 1, true));
            c->SetFont(font);
            c->SetText(QL::WString(u"Label text"));
            c->SetLookBitmap(picture, QL::ResizeType_Center, 0, false);
            c->SetLookBitmap(picture, QL::ResizeType_Tile, 1, false);
            if (fade) {
                c->SetLookWeight(0, 0.5f, false);
                c->SetLookWeight(1, 0.5f, false);
            } else {
                c->SelectLook(0);
            }
        }
        renderer = QL::LGDIRenderer::Create(platform::window::ToHandle(&window));
        renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&window), 0, context);
    }
    ~Scene()
    {
        top->Detach();
        top = nullptr;
    }

    void Frame(const QL::RectL& dirty)
    {
        context->dirtyRegion.Clear();
        context->dirtyRegion.AddRect(dirty.x, dirty.y, dirty.x + dirty.width, dirty.y + dirty.height);
        const QL::RectRegion invalid = context->dirtyRegion;
        renderer->RenderStart(context);
        std::vector<RCPtr<QL::LControl>> unclipped;
        top->Draw(renderer, invalid, unclipped, 0);
        renderer->RenderFinish(context);
    }

    // How often the frame's surface has built a clip so far.
    uint64_t ClipBuilds() const
    {
        const auto* gdi = dynamic_cast<const QL::LGDIRenderContextInfo*>(context.Get());
        return gdi && gdi->GetFrontGraphics() ? gdi->GetFrontGraphics()->GetClipChangeCount() : 0;
    }

    platform::window::HeadlessWindow window{kWidth, kHeight};
    RCPtr<QL::LControl> top;
    RCPtr<QL::LRenderer> renderer;
    RCPtr<QL::LRenderContextInfo> context;
};

void FullFrame(benchmark::State& state)
{
    Scene scene(false);
    for (auto _ : state)
        scene.Frame({0, 0, kWidth, kHeight});
}
BENCHMARK(FullFrame)->Unit(benchmark::kMicrosecond);

void SmallRegion(benchmark::State& state)
{
    Scene scene(false);
    scene.Frame({0, 0, kWidth, kHeight});
    for (auto _ : state)
        scene.Frame({215, 60, 20, 20});
}
BENCHMARK(SmallRegion)->Unit(benchmark::kMicrosecond);

void FadeFrame(benchmark::State& state)
{
    Scene scene(true);
    for (auto _ : state)
        scene.Frame({0, 0, kWidth, kHeight});
}
BENCHMARK(FadeFrame)->Unit(benchmark::kMicrosecond);

// "fading_vs_full": the fading frame against the full frame, both in turn on
// the thread's CPU clock; "fading_clips_built" the clips a fading frame built.
void FadingVsFull(benchmark::State& state)
{
    Scene fading(true);
    Scene full(false);
    const QL::RectL all{0, 0, kWidth, kHeight};
    fading.Frame(all);
    full.Frame(all);
    double fadingNs = 0;
    double fullNs = 0;
    const uint64_t fadingClips = fading.ClipBuilds();
    // A few frames of each scene in turn: each scene finds its own pixels
    // and pictures in the cache as a window painting frame after frame does.
    constexpr int kFrames = 4;
    for (auto _ : state) {
        qlbench::AddTime(fullNs, qlbench::ThreadCpuNs, [&] {
            for (int i = 0; i < kFrames; ++i)
                full.Frame(all);
        });
        qlbench::AddTime(fadingNs, qlbench::ThreadCpuNs, [&] {
            for (int i = 0; i < kFrames; ++i)
                fading.Frame(all);
        });
    }
    fullNs /= kFrames;
    fadingNs /= kFrames;
    state.counters["full_us"] = fullNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["fading_us"] = fadingNs / 1e3 / static_cast<double>(state.iterations());
    state.counters["fading_vs_full"] = fadingNs / fullNs;
    state.counters["fading_clips_built"] =
        static_cast<double>(fading.ClipBuilds() - fadingClips) / static_cast<double>(state.iterations() * kFrames);
}
BENCHMARK(FadingVsFull)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
