// A tree view of 100,000 items (1,000 groups of a parent and 99 children) in
// a window: the time per frame scrolled by a row and painted into the
// recording renderer, with every group expanded and with every group but
// one collapsed (the rows then skip hidden items), and the time to collapse
// and expand a group. Only the rows that fit exist as controls however long
// the tree is (reported as a counter).
#include "ControlScene.h"

#include <ql/TreeView.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using QL::RCPtr;

constexpr uint32_t kGroups = 1000, kGroup = 100, kItems = kGroups * kGroup;
constexpr int32_t kRow = 20;

const char* const kSkin = R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.TreeView" Name="tree" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200"
      YSizeToControl="Self" YSizeAbs="400"><Skin Name="white" LookList="white"/>
    <SubControl Class="Framework.TreeViewItem" Name="templateItem" XSizeToControl="Client" XSizeRel="1"
        YSizeToControl="Self" YSizeAbs="20"><Skin Name="label" LookList="label"/>
      <SubControl Class="Framework.Button" Name="checkBox" XSizeToControl="Self" XSizeAbs="12" YSizeToControl="Self"
          YSizeAbs="12" XPositionAbs="2" YPositionAbs="4"><Skin Name="button" LookList="button"/>
        <CreateParamList><CreateParam ID="AUTO_VALUE_SET">true</CreateParam></CreateParamList></SubControl>
    </SubControl>
  </SubControl>
</SubControl>)";

struct Scene : bench_support::ControlScene<QL::LTreeView>
{
    Scene() : ControlScene(kSkin, u"tree")
    {
        tree = control;
        tree->SetItemCount(kItems);
        for (uint32_t i = 0; i < kItems; ++i) {
            tree->SetItemData(i, QL::LListBox::CreateTextData(QL::WString(("item " + std::to_string(i)).c_str())));
            if (i % kGroup != 0)
                tree->SetItemParent(i, static_cast<int32_t>(i - i % kGroup));
        }
    }

    void SetAllExpanded(bool expanded)
    {
        for (uint32_t g = 0; g < kGroups; ++g)
            tree->SetItemExpanded(g * kGroup, expanded);
    }

    void Frame(uint32_t row) { ControlScene::Frame(static_cast<double>(row) * kRow); }

    RCPtr<QL::LTreeView> tree;
};

Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

void Counters(benchmark::State& state, const Scene& scene)
{
    state.counters["item_controls"] = scene.tree->GetItemControlCount();
    state.counters["items"] = scene.tree->GetItemCount();
    state.counters["shown_rows"] = scene.tree->GetContentHeight() / kRow;
}

// Scrolls a row further each frame through `rows` rows.
void ScrollByRow(benchmark::State& state, Scene& scene, uint32_t rows)
{
    uint32_t row = 0;
    for (auto _ : state) {
        row = (row + 1) % (rows - 30);
        scene.Frame(row);
    }
    Counters(state, scene);
}

void BM_TreeExpandedScrollByRow(benchmark::State& state)
{
    Scene& scene = SharedScene();
    scene.SetAllExpanded(true);
    ScrollByRow(state, scene, kItems);
}
BENCHMARK(BM_TreeExpandedScrollByRow);

void BM_TreeCollapsedScrollByRow(benchmark::State& state)
{
    // Every group collapsed but the last: 1,099 rows to scroll through, the
    // rows found past 98,901 hidden items.
    Scene& scene = SharedScene();
    scene.SetAllExpanded(false);
    scene.tree->SetItemExpanded(kItems - kGroup, true);
    ScrollByRow(state, scene, kGroups + kGroup - 1);
}
BENCHMARK(BM_TreeCollapsedScrollByRow);

void BM_TreeToggleGroupAndPaint(benchmark::State& state)
{
    // A group in view collapsed or expanded, then the frame painted.
    Scene& scene = SharedScene();
    scene.SetAllExpanded(true);
    scene.Frame(50 * kGroup);
    bool expanded = true;
    for (auto _ : state) {
        expanded = !expanded;
        scene.tree->SetItemExpanded(50 * kGroup, expanded);
        scene.Frame(50 * kGroup);
    }
    Counters(state, scene);
}
BENCHMARK(BM_TreeToggleGroupAndPaint);

} // namespace

BENCHMARK_MAIN();
