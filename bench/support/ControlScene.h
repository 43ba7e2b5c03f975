#pragma once
// A skin control "top" in a root window on the headless control harness,
// with its framework control T named `name` found, and one frame: the
// control scrolled and painted into the recording renderer as the window
// would paint it.
#include "ControlsTestSupport.h"

#include <ql/FrameworkApp.h>
#include <ql/RootWindow.h>

#include <vector>

namespace bench_support {

template <class T>
struct ControlScene
{
    static constexpr int32_t kWidth = 640, kHeight = 480;

    ControlScene(const char* skin, const char16_t* name)
    {
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
        qlharness::LoadFixture(app, controls_test::ControlsSkin(skin));
        top = app.Factory()->CreateControlByName(QL::WString(u"top"), window);
        window->SetRootControl(top);
        qlharness::PlaceWithRules(*top, 0, 0, kWidth, kHeight);
        control = QL::RCPtr<T>(dynamic_cast<T*>(top->FindDescendant(QL::WString(name)).Get()));
    }
    ~ControlScene()
    {
        window->SetRootControl(nullptr);
        top->Detach();
        window->UnregisterAllClients();
    }

    // Scrolls to `y` and paints the control's parent as the window would.
    void Frame(double y)
    {
        control->SetScrollOffset(QL::PointD{0, y});
        renderer->ClearOps();
        renderer->BeginFrame(kWidth, kHeight);
        std::vector<QL::RCPtr<QL::LControl>> unclipped;
        control->GetParent()->Draw(renderer, region, unclipped, 0);
        renderer->EndFrame();
    }

    qlharness::TestApplication app;
    qlharness::FakeWindowServices services;
    QL::RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
    QL::RCPtr<QL::LControl> top;
    QL::RCPtr<T> control;
    QL::RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    QL::RectRegion region = [] {
        QL::RectRegion r;
        r.AddRect(0, 0, kWidth, kHeight);
        return r;
    }();
};

} // namespace bench_support
