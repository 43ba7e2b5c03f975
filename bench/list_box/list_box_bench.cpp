// A list box of 100,000 items in a window, scrolled by one row or by a
// jump and painted each frame into the recording renderer: the time per
// scrolled frame. Only the rows that fit exist as controls however long the
// list is (reported as a counter).
#include "ControlsTestSupport.h"

#include <ql/FrameworkApp.h>
#include <ql/ListBox.h>
#include <ql/RootWindow.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using QL::RCPtr;

constexpr uint32_t kItems = 100000;
constexpr int32_t kRow = 20;

const char* const kSkin = R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.ListBox" Name="list" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="200"
      YSizeToControl="Self" YSizeAbs="400"><Skin Name="white" LookList="white"/>
    <SubControl Class="Framework.ListBoxItem" Name="templateItem" XSizeToControl="Client" XSizeRel="1"
        YSizeToControl="Self" YSizeAbs="20"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
</SubControl>)";

struct Scene
{
    Scene()
    {
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
        qlharness::LoadFixture(app, controls_test::ControlsSkin(kSkin));
        top = app.Factory()->CreateControlByName(QL::WString(u"top"), window);
        window->SetRootControl(top);
        qlharness::PlaceWithRules(*top, 0, 0, 640, 480);
        list = RCPtr<QL::LListBox>(dynamic_cast<QL::LListBox*>(top->FindDescendant(QL::WString(u"list")).Get()));
        list->SetItemCount(kItems);
        for (uint32_t i = 0; i < kItems; ++i)
            list->SetItemData(i, QL::LListBox::CreateTextData(QL::WString(("item " + std::to_string(i)).c_str())));
    }
    ~Scene()
    {
        window->SetRootControl(nullptr);
        top->Detach();
        window->UnregisterAllClients();
    }

    // Scrolls to the row and paints the list as the window would.
    void Frame(uint32_t row)
    {
        list->SetScrollOffset(QL::PointD{0, static_cast<double>(row) * kRow});
        renderer->ClearOps();
        renderer->BeginFrame(640, 480);
        std::vector<RCPtr<QL::LControl>> unclipped;
        list->GetParent()->Draw(renderer, region, unclipped, 0);
        renderer->EndFrame();
    }

    qlharness::TestApplication app;
    qlharness::FakeWindowServices services;
    RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
    RCPtr<QL::LControl> top;
    RCPtr<QL::LListBox> list;
    RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    QL::RectRegion region = [] {
        QL::RectRegion r;
        r.AddRect(0, 0, 640, 480);
        return r;
    }();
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
