// A skin describes controls: whatever it says, the controls it describes are
// created (or refused with the factory's error), laid out in a window of any
// size and painted, without a crash, a hang, or a control placed at a size or
// position that is not a number.
// fuzz-link: fuzz_control_harness
#include "ControlHarness.h"

#include <ql/Control.h>
#include <ql/FrameworkApp.h>
#include <ql/RootWindow.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

void CheckPlaced(const QL::LControl& control, int depth)
{
    const QL::RectD& rect = control.GetRect();
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        std::abort();
    if (depth > 64)
        return;
    const auto& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (const auto child = children.GetAt(i, 0))
            CheckPlaced(*child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int32_t width = input.ConsumeIntegralInRange<int32_t>(1, 2000);
    const int32_t height = input.ConsumeIntegralInRange<int32_t>(1, 2000);
    // Longer skins find nothing new and only slow the smoke run down.
    const std::string body = input.ConsumeRandomLengthString(2048);

    qlharness::TestApplication app;
    // The framework's own control types first, so that they win over the
    // fixtures' stand-ins of the same name.
    for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
        app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
    const std::string skin = qlharness::MainSkin("<SubControl Class=\"Framework.Panel\" Name=\"top\">" + body +
                                                 "</SubControl>");
    if (qlharness::LoadFixture(app, skin) < 0)
        return 0;

    qlharness::FakeWindowServices services(width, height);
    const auto renderer = qlharness::RecordingRenderer::Create();
    const auto window = QL::LRootWindow::Create(renderer, &services);
    try {
        const auto top = app.Factory()->CreateControlByName(QL::WString(u"top"), window);
        if (top) {
            window->SetRootControl(top);
            window->OnWindowResized(width, height);
            int32_t w = width, h = height;
            window->ConstrainClientSize(w, h);
            renderer->BeginFrame(width, height);
            QL::RectRegion all;
            all.AddRect(QL::RectL{0, 0, width, height});
            window->Paint(all);
            renderer->EndFrame();
            CheckPlaced(*top, 0);
        }
    } catch (const std::exception&) {
        // A skin naming an unknown class or missing a child is refused with
        // the factory's error: a clear error, not a fault.
    }
    qlharness::ReleaseWindow(window);
    return 0;
}
