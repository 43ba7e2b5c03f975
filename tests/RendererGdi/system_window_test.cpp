// The renderer drawing a scene into a real window on the X display (Xvfb in
// the test run); the window's pixels read back from the X server must be the
// frame's.
#include "GdiFixture.h"

#include <XwdCapture.h>

#include <ql/Font.h>
#include <ql/Polyline.h>

#include <platform/window/Window.h>

#include <cstdlib>

namespace {

using namespace gditest;

TEST(GdiSystemWindow, TheXServerShowsTheFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test script runs this under Xvfb)";
    std::string error;
    // A place of its own on the display: window tests run in parallel.
    auto window = platform::window::CreateSystemWindow("renderer window test", 160, 100, &error, 700, 600);
    ASSERT_NE(window, nullptr) << error;
    auto renderer = QL::LGDIRenderer::Create(platform::window::ToHandle(window.get()));
    QL::RCPtr<QL::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 160, 100}, platform::window::ToHandle(window.get()), 0, context),
              S_OK);

    auto frame = [&](std::initializer_list<QL::RectL> dirty, uint32_t background, uint32_t bar) {
        context->dirtyRegion.Clear();
        for (const QL::RectL& r : dirty)
            context->dirtyRegion.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
        renderer->RenderStart(context);
        renderer->FillRect({0, 0, 160, 100}, C(background), true);
        renderer->DrawText(QL::WString(u"Firmware 1.1"), QL::LFont::Create(QL::WString(u"DejaVu Sans"), 10.0f, 1),
                           {8, 8}, C(0xFF000000));
        renderer->DrawRect({8, 60, 140, 12}, C(0xFF404040), 1.0f);
        renderer->FillRect({9, 61, 70, 11}, C(bar), true);
        QL::PolylineF tick;
        tick.AddItem({120, 20});
        tick.AddItem({126, 30});
        tick.AddItem({140, 10});
        renderer->DrawPolyline(tick, C(0xFF008000), {0, 0}, {1, 1}, true);
        renderer->RenderFinish(context);
    };
    frame({{0, 0, 160, 100}}, 0xFFE0E0E0, 0xFF2060C0);
    // Only the progress bar is dirty in the second frame, whose background differs.
    frame({{9, 61, 139, 11}}, 0xFFFFFFC0, 0xFFC02020);

    const qltest::XwdImage shown = qltest::CaptureWindow(window->GetNativeId(), &error);
    ASSERT_EQ(shown.width, 160) << error;
    ASSERT_EQ(shown.height, 100);
    const platform::canvas::Surface& front = *dynamic_cast<QL::LGDIRenderContextInfo&>(*context).GetFrontGraphics();
    int mismatches = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool bar = x >= 9 && x < 148 && y >= 61 && y < 72;
            // Outside the bar the window still shows the first frame.
            const uint32_t expected = bar ? front.GetPixel(x, y) & 0xFFFFFF : 0;
            if (bar && shown.At(x, y) != expected)
                ++mismatches;
            if (!bar && (shown.At(x, y) == 0xFFFFC0))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(shown.At(20, 65), 0xC02020u);
    EXPECT_EQ(shown.At(100, 65), 0xFFFFC0u);
    EXPECT_EQ(shown.At(100, 40), 0xE0E0E0u) << "the first frame's background stays outside the dirty area";
    // The text of the first frame is on screen: some dark pixels in its line.
    int dark = 0;
    for (int y = 7; y < 25; ++y)
        for (int x = 8; x < 100; ++x)
            dark += (shown.At(x, y) & 0xFF) < 0x40 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

} // namespace
