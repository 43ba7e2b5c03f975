// Menus built from definition entries: a real menu bar's worth, and a bad
// definition whose groups each open the next group twice (without a bound
// it builds 2^n items from 2n entries: 786,431 from 38). The bound on the
// items of one definition keeps the bad one at a few milliseconds however
// many groups it chains (reported as the items built).
#include <ql/MenuDescriptor.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

QL::WString Text(const std::string& text)
{
    return QL::WString(text.c_str());
}

uint32_t CountItems(const QL::LMenuDescriptor& menu)
{
    uint32_t count = menu.GetItemCount();
    for (uint32_t i = 0; i < menu.GetItemCount(); ++i)
        count += CountItems(*menu.GetItem(i));
    return count;
}

void Build(benchmark::State& state, const QL::LMenuDescriptor::Entries& entries)
{
    uint32_t items = 0;
    for (auto _ : state) {
        const QL::RCPtr<QL::LMenuDescriptor> menu = QL::LMenuDescriptor::BuildFromEntries(entries);
        items = CountItems(*menu);
        benchmark::DoNotOptimize(menu.Get());
    }
    state.counters["items"] = items;
}

// Ten submenus of twenty items each under one menu.
void BM_RealMenu(benchmark::State& state)
{
    QL::LMenuDescriptor::Entries entries;
    char key[48];
    for (int group = 0; group < 10; ++group) {
        std::snprintf(key, sizeof key, "%02d.G%02d.", group, group);
        entries.emplace_back(Text(key), Text("Group"));
    }
    for (int group = 0; group < 10; ++group) {
        for (int item = 0; item < 20; ++item) {
            std::snprintf(key, sizeof key, "G%02d.%02d.NID_%d_%d", group, item, group, item);
            entries.emplace_back(Text(key), Text("Item|status"));
        }
    }
    Build(state, entries);
}
BENCHMARK(BM_RealMenu)->Unit(benchmark::kMicrosecond);

// Groups that each open the next one twice, `state.range(0)` of them.
void BM_DoublingGroups(benchmark::State& state)
{
    const auto groups = static_cast<int>(state.range(0));
    QL::LMenuDescriptor::Entries entries = {{Text("00.G00."), Text("g")}};
    char key[48];
    for (int group = 0; group < groups; ++group) {
        for (int opener = 0; opener < 2; ++opener) {
            std::snprintf(key, sizeof key, "G%02d.%02d.G%02d.", group, opener, group + 1);
            entries.emplace_back(Text(key), Text("more"));
        }
    }
    std::snprintf(key, sizeof key, "G%02d.00.NID_LAST", groups);
    entries.emplace_back(Text(key), Text("last"));
    Build(state, entries);
}
BENCHMARK(BM_DoublingGroups)->Arg(12)->Arg(19)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
