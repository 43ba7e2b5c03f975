// Reading long texts from string tables and skins: the time should grow in
// step with the text (the reported complexity), however many pieces the
// parser cuts it into.
#include <ql/ControlFactory.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// `lines` short lines, which the parser hands over two pieces a line.
std::string Lines(int64_t lines)
{
    std::string text;
    for (int64_t i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + " &amp; more\n";
    return text;
}

void StringTableText(benchmark::State& state)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><StringTable ID=\"|App\">"
                                 "<String ID=\"LONG\"><Locale LCID=\"9\">" +
                                 Lines(state.range(0)) + "</Locale></String></StringTable></Root>";
    for (auto _ : state) {
        QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(u"App"));
        factory->LoadStringDocuments(document.data(), document.size(), nullptr, 0, 9);
        benchmark::DoNotOptimize(factory.Get());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(StringTableText)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond)
    ->Complexity();

void CreateParameterText(benchmark::State& state)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Skins><Skin Name=\"s\">"
                                 "<SubControl Class=\"A\" Name=\"c\"><CreateParamList><CreateParam ID=\"P\">" +
                                 Lines(state.range(0)) +
                                 "</CreateParam></CreateParamList></SubControl></Skin></Skins></Root>";
    for (auto _ : state) {
        QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(u"App"));
        benchmark::DoNotOptimize(factory->LoadSkinDocument(document.data(), document.size()));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(CreateParameterText)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
