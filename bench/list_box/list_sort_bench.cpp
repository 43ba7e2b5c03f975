// Sorting a list box's items by text: a whole list given in reversed order,
// and one new item added to a sorted list. Both are measured at 10,000,
// 20,000 and 40,000 items; from 10,000 to 40,000 items the time should grow
// about as n log n (a sort) or less (an insert), not as n squared.
#include "ControlScene.h"
#include "ListBoxSkin.h"

#include <ql/ListBox.h>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using QL::RCPtr;

// "item 000042": texts that sort as their numbers.
RCPtr<QL::LTaggableObject> ItemText(uint32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "item %06u", number);
    return QL::LListBox::CreateTextData(QL::WString(text));
}

struct Scene : bench_support::ControlScene<QL::LListBox>
{
    Scene() : ControlScene(bench_support::kListBoxSkin, u"list") {}
};

void BM_SortReversedList(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    Scene scene;
    scene.control->SetItemCount(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < count; ++i)
            scene.control->SetItemData(i, ItemText(count - i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.control->SortAllItems());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_SortReversedList)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

// Items with the even numbers; each new one has an odd number, so its place
// is known and it is taken out again (untimed) to keep the list's length. A
// wider last item keeps that removal from measuring every item again.
void BM_InsertIntoSortedList(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    Scene scene;
    QL::LListBox& list = *scene.control;
    list.SetItemCount(count + 1);
    for (uint32_t i = 0; i < count; ++i)
        list.SetItemData(i, ItemText(2 * i));
    list.SetItemData(count, QL::LListBox::CreateTextData(QL::WString(u"the widest and the last item of all")));
    list.SetSorted(true);
    list.SortAllItems();
    uint32_t step = 0;
    for (auto _ : state) {
        // Spread over the list: 7919 is prime to every count measured.
        const uint32_t odd = 2 * ((step++ * 7919u) % count) + 1;
        list.InsertItem(list.GetItemCount(), ItemText(odd));
        state.PauseTiming();
        list.RemoveItem((odd + 1) / 2);
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_InsertIntoSortedList)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
