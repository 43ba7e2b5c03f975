// The OpenGL renderer drawing into a real window on the X display (Xvfb in
// the test run): the window's pixels read back from the X server are the
// frame's.
#include "GLRendererFixture.h"

#include <XwdCapture.h>

#include <ql/Font.h>

#include <platform/window/Window.h>

#include <cstdlib>

namespace {

using namespace gltest;

TEST(GLSystemWindow, TheXServerShowsTheFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test script runs this under Xvfb)";
    ScopedServices scoped;
    platform::dialogs::ScopedRecordingDialogs dialogs;
    std::string error;
    // A place of its own on the display: window tests run in parallel.
    auto window = platform::window::CreateSystemWindow("OpenGL renderer window test", 120, 80, &error, 300, 640);
    ASSERT_NE(window, nullptr) << error;
    const QL::WindowHandle handle = platform::window::ToHandle(window.get());
    {
        QL::RCPtr<QL::LRenderer> renderer = QL::LRenderer::Create(0, {0, 0, 120, 80}, handle);
        auto* gl = dynamic_cast<QL::LGLRenderer*>(renderer.Get());
        ASSERT_NE(gl, nullptr);
        EXPECT_TRUE(gl->IsDoubleBuffered());
        scoped.services.measurer = renderer;
        QL::RCPtr<QL::LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 120, 80}, handle, 0, context), S_OK);
        for (uint32_t background : {0xFF203040u, 0xFFE0E0E0u}) {
            renderer->RenderStart(context);
            renderer->SetClipRect({0, 0, 120, 80});
            renderer->FillRect({0, 0, 120, 80}, C(background), true);
            renderer->FillRect({10, 50, 60, 12}, C(0xFF2060C0), true);
            renderer->DrawText(QL::WString(u"Firmware"), QL::LFont::Create(QL::WString(u"DejaVu Sans"), 10.0f, 1),
                               {8, 8}, C(0xFF000000));
            QL::PolylineF tick;
            tick.AddItem({90, 20});
            tick.AddItem({110, 20});
            tick.AddItem({100, 40});
            renderer->FillPolygon(tick, C(0xFF008000), {0, 0}, {1, 1}, true);
            renderer->RenderFinish(context);
        }
        scoped.services.measurer = nullptr;
        EXPECT_TRUE(dialogs.recorder.Boxes().empty());

        const qltest::XwdImage shown = qltest::CaptureWindow(window->GetNativeId(), &error);
        ASSERT_EQ(shown.width, 120) << error;
        ASSERT_EQ(shown.height, 80);
        EXPECT_EQ(shown.At(100, 60), 0xE0E0E0u) << "the second frame's background";
        EXPECT_EQ(shown.At(30, 55), 0x2060C0u);
        EXPECT_EQ(shown.At(100, 25), 0x008000u);
        EXPECT_EQ(shown.At(92, 38), 0xE0E0E0u) << "outside the triangle";
        int dark = 0;
        for (int y = 8; y < 26; ++y)
            for (int x = 8; x < 80; ++x)
                dark += (shown.At(x, y) & 0xFF) < 0x40 ? 1 : 0;
        EXPECT_GT(dark, 20) << "the text is on screen";
    }
}

} // namespace
