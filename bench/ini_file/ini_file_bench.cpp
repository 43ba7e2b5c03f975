// Reading a settings file of many keys, and finding each of them again: both
// should grow in proportion to the number of keys (the reported complexity is
// O(N); an O(N^2) fit means a lookup went back to a search).
#include "IniDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// `keys` keys in one section (the hardest case for a check of duplicates),
// and as many again over sections of 100 keys.
std::string SettingsText(int64_t keys)
{
    std::string text = "; Bench settings 1\n[One]\n";
    for (int64_t i = 0; i < keys; ++i)
        text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    for (int64_t i = 0; i < keys; ++i) {
        if (i % 100 == 0)
            text += "[Many/" + std::to_string(i / 100) + "]\n";
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    return text;
}

void BM_ReadSettings(benchmark::State& state)
{
    const std::string text = SettingsText(state.range(0));
    for (auto _ : state) {
        inifile::IniDocument document;
        std::string error;
        if (!document.Parse(text, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSettings)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FindEveryKey(benchmark::State& state)
{
    inifile::IniDocument document;
    std::string error;
    if (!document.Parse(SettingsText(state.range(0)), error))
        state.SkipWithError(error.c_str());
    for (auto _ : state)
        for (int64_t i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(document.Find("One", "Key" + std::to_string(i)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindEveryKey)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
