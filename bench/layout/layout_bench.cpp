// A layout pass over a window of 10,000 controls: the window is resized
// (1000 x 800 and 990 x 790 in turn), its root control fills it and lays out
// its 100 x 100 children, each placed and sized in proportion to it, so every
// child moves. Each move invalidates where the child was and where it is now
// in the window's invalid region; the painting that would follow takes that
// region, so each pass starts from an empty one.
//
// "layout_10k_ms" is one pass on the thread's CPU clock.
#include <ql/Control.h>
#include <ql/RectRegion.h>
#include <ql/RootWindow.h>
#include <ql/WindowOSServices.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kColumns = 100;
constexpr int kRows = 100;

// A native window that takes every request and shows nothing.
class NullWindow final : public QL::IWindowOSServices
{
public:
    QLRESULT SetTitle(const QL::WString&) override { return S_OK; }
    QLRESULT InvalidateAll() override { return S_OK; }
    QLRESULT InvalidateRect(int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    QLRESULT GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override
    {
        x = y = 0;
        width = size.x;
        height = size.y;
        return S_OK;
    }
    QL::PointL ScreenToClient(const QL::PointL& point) override { return point; }
    QL::PointL ClientToScreen(const QL::PointL& point) override { return point; }
    QLRESULT SetClientRect(int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    bool Show(int32_t) override { return true; }
    QLRESULT RedrawNow() override { return S_OK; }
    QLRESULT BringToTop() override { return S_OK; }
    QLRESULT SetTopMost(bool) override { return S_OK; }
    QLRESULT Close(int32_t) override { return S_OK; }
    int32_t RunModal() override { return -1; }
    bool IsModal() override { return false; }
    bool IsActive() override { return true; }
    bool HasFocus() override { return true; }
    QLRESULT SetFocus() override { return S_OK; }
    void* SetCursor(void* cursor) override { return cursor; }
    QL::PointL GetCursorPosition() override { return {-1, -1}; }
    int32_t GetMouseButtons() override { return 0; }
    void* GetNativeHandle() override { return this; }
    QLRESULT SetTextInputActive(bool, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }

    QL::PointL size{kWidth, kHeight};
};

// A rule for one axis: from `at` of the reference's extent, `extent` of it
// long (the size rule names the far edge).
void Proportional(QL::LControl& control, int32_t axis, int32_t reference, float at, float extent)
{
    QL::LPositionRules position;
    position.PositionToControl = reference;
    position.PositionRel = at;
    QL::LSizeRules size;
    size.SizeToControl = reference;
    size.SizeRel = at + extent;
    control.SetAxisPlacement(axis, position, size);
}

class Control : public QL::LControl
{
public:
    using QL::LControl::LControl;
};

struct Window
{
    Window()
    {
        top = QL::RCPtr<QL::LControl>(new Control(nullptr, QL::WString(u"top")));
        root->SetRootControl(top);
        Proportional(*top, 0, QL::RefClient, 0.0f, 1.0f);
        Proportional(*top, 1, QL::RefClient, 0.0f, 1.0f);
        for (int i = 0; i < kColumns * kRows; ++i) {
            QL::RCPtr<QL::LControl> child(new Control(top, QL::WString(u"c") + QL::WString::FromFixedPoint(i, 0)));
            Proportional(*child, 0, QL::RefParent, float(i % kColumns) / kColumns, 0.8f / kColumns);
            Proportional(*child, 1, QL::RefParent, float(i / kColumns) / kRows, 0.8f / kRows);
            children.push_back(child);
        }
        Pass(0);
        Take();
    }
    ~Window()
    {
        root->SetRootControl(nullptr);
        root->UnregisterAllClients();
        children.clear();
        top = nullptr;
    }

    void Pass(int shrink)
    {
        services.size = QL::PointL{kWidth - 10 * shrink, kHeight - 10 * shrink};
        root->OnWindowResized(services.size.x, services.size.y);
    }

    void Take()
    {
        QL::RectRegion dirty;
        root->TakeDirtyRegion(dirty);
        benchmark::DoNotOptimize(dirty.GetFirst());
        rects = dirty.GetRectCount();
    }

    NullWindow services;
    QL::RCPtr<QL::LRootWindow> root = QL::LRootWindow::Create(&services);
    QL::RCPtr<QL::LControl> top;
    std::vector<QL::RCPtr<QL::LControl>> children;
    uint32_t rects = 0;
};

void LayoutPass(benchmark::State& state)
{
    Window window;
    double passNs = 0;
    int shrink = 0;
    for (auto _ : state) {
        shrink ^= 1;
        qlbench::AddTime(passNs, qlbench::ThreadCpuNs, [&] {
            window.Pass(shrink);
            window.Take();
        });
    }
    state.counters["dirty_rects"] = window.rects;
    state.counters["layout_10k_ms"] = passNs / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(LayoutPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
