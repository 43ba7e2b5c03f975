// A frame's worth of region work (invalid rectangles collected, intersected
// with a clip, coalesced for presenting), and picture decoding and tinting.
#include <ql/Bitmap.h>
#include <ql/RectRegion.h>

#include "platform/image/Image.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void RegionFrame(benchmark::State& state)
{
    const int32_t rects = static_cast<int32_t>(state.range(0));
    QL::RectRegion clip;
    clip.AddRect(0, 0, 800, 600);
    for (auto _ : state) {
        QL::RectRegion dirty;
        for (int32_t i = 0; i < rects; ++i) {
            const int32_t x = (i * 97) % 760, y = (i * 53) % 560;
            dirty.AddRect(x, y, x + 40, y + 24);
        }
        dirty.Intersect(clip);
        if (state.range(1))
            dirty.Coalesce();
        benchmark::DoNotOptimize(dirty.GetRectCount());
    }
}
BENCHMARK(RegionFrame)->ArgsProduct({{8, 32, 128}, {0, 1}});

void DecodePng(benchmark::State& state)
{
    platform::image::Status status;
    auto image = platform::image::Image::Create(256, 256, 0x80FF8040u, status);
    std::vector<unsigned char> png;
    platform::image::EncodePng(*image, png);
    for (auto _ : state) {
        auto decoded = platform::image::Image::Decode(png.data(), png.size(), status);
        benchmark::DoNotOptimize(decoded.get());
    }
}
BENCHMARK(DecodePng);

void TintBitmap(benchmark::State& state)
{
    const auto bitmap = QL::LBitmap::CreateFilledBitmap(QL::PointL{256, 256}, QL::Color(1, 1, 1, 1));
    const QL::ColorizerFill red{QL::ColorizerFill::SolidFill, QL::Color(1, 0, 0, 1), QL::Color()};
    for (auto _ : state)
        QL::LBitmap::ApplyColorizer(bitmap, &red, 0.5f);
}
BENCHMARK(TintBitmap);

} // namespace

BENCHMARK_MAIN();
