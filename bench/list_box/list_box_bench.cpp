// A list box of 100,000 items in a window, scrolled by one row or by a
// jump and painted each frame into the recording renderer: the time per
// scrolled frame. Only the rows that fit exist as controls however long the
// list is (reported as a counter).
#include "ControlScene.h"
#include "ListBoxSkin.h"

#include <ql/ListBox.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using QL::RCPtr;

constexpr uint32_t kItems = 100000;
constexpr int32_t kRow = 20;

struct Scene : bench_support::ControlScene<QL::LListBox>
{
    Scene() : ControlScene(bench_support::kListBoxSkin, u"list")
    {
        list = control;
        list->SetItemCount(kItems);
        for (uint32_t i = 0; i < kItems; ++i)
            list->SetItemData(i, QL::LListBox::CreateTextData(QL::WString(("item " + std::to_string(i)).c_str())));
    }

    void Frame(uint32_t row) { ControlScene::Frame(static_cast<double>(row) * kRow); }

    RCPtr<QL::LListBox> list;
};

Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

void BM_ListScrollByRow(benchmark::State& state)
{
    Scene& scene = SharedScene();
    uint32_t row = 0;
    for (auto _ : state) {
        row = (row + 1) % (kItems - 30);
        scene.Frame(row);
    }
    state.counters["item_controls"] = scene.list->GetItemControlCount();
    state.counters["items"] = scene.list->GetItemCount();
}
BENCHMARK(BM_ListScrollByRow);

void BM_ListScrollByJump(benchmark::State& state)
{
    Scene& scene = SharedScene();
    uint32_t row = 0;
    for (auto _ : state) {
        row = (row + 7919) % (kItems - 30);
        scene.Frame(row);
    }
    state.counters["item_controls"] = scene.list->GetItemControlCount();
}
BENCHMARK(BM_ListScrollByJump);

} // namespace

BENCHMARK_MAIN();
