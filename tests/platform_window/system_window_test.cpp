// A real window on the X display (Xvfb in the test run), read back from the
// X server: what the server shows must be exactly what was presented.
#include <XwdCapture.h>

#include <platform/canvas/Surface.h>
#include <platform/window/Window.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace platform::window;
using platform::canvas::Surface;

TEST(SystemWindow, ShowsExactlyThePresentedRectangles)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test script runs this under Xvfb)";
    std::string error;
    // A place of its own on the display: window tests run in parallel.
    auto window = CreateSystemWindow("system window test", 64, 48, &error, 0, 600);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(window->GetClientWidth(), 64);
    ASSERT_NE(window->GetNativeId(), 0u);

    // First frame: everything dark grey.
    auto frame = Surface::Create(64, 48);
    frame->SetPixels(0, 0, 64, 48, 0xFF202020);
    const PresentRect all{0, 0, 64, 48};
    ASSERT_TRUE(window->Present(*frame, std::span<const PresentRect>(&all, 1)));

    // Second frame: the whole surface turns red, but only one rectangle is presented.
    frame->SetPixels(0, 0, 64, 48, 0xFFFF0000);
    frame->SetPixels(10, 12, 3, 3, 0xFF00FF00);
    const PresentRect dirty{8, 10, 20, 10};
    ASSERT_TRUE(window->Present(*frame, std::span<const PresentRect>(&dirty, 1)));

    const qltest::XwdImage shown = qltest::CaptureWindow(window->GetNativeId(), &error);
    ASSERT_EQ(shown.width, 64) << error;
    ASSERT_EQ(shown.height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = 0x202020;
            if (x >= 8 && x < 28 && y >= 10 && y < 20)
                expected = (x >= 10 && x < 13 && y >= 12 && y < 15) ? 0x00FF00 : 0xFF0000;
            ASSERT_EQ(shown.At(x, y), expected) << x << "," << y;
        }
}

TEST(SystemWindow, RefusesUnusableSizes)
{
    std::string error;
    EXPECT_EQ(CreateSystemWindow("bad", 0, 10, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
