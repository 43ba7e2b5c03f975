#pragma once
// What the tests of a control tree in a real window on the X display share:
// a framework application without settings, a shell for xdotool, the
// message loop pumped until something holds, and the window's pixels as the
// X server shows them.
#include "TestApplication.h"
#include "TextHelpers.h"

#include <XwdCapture.h>

#include <ql/FrameworkApp.h>
#include <ql/OSWindow.h>
#include <ql/Renderer.h>
#include <ql/RootWindow.h>

#include <platform/clock/Clock.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace qlharness {

// The framework application of a window test: its main control is "main".
class WindowTestApp final : public QL::LFrameworkApp
{
public:
    explicit WindowTestApp(const QL::RCPtr<QL::LControlFactory>& factory) : QL::LFrameworkApp(factory, nullptr, "") {}
    QL::WString GetMainControlName() const override { return QL::WString(u"main"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }

private:
    ~WindowTestApp() override = default;
};

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Why a window test cannot run here, or empty when it can.
inline std::string WindowTestUnavailable()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X display (the test script runs this under Xvfb)";
    if (Shell("command -v xdotool >/dev/null 2>&1") != 0)
        return "xdotool is not installed";
    return std::string();
}

// Runs the message loop's work until the condition holds (at most 3 s).
inline bool PumpUntil(QL::LFrameworkApp& application, const std::function<bool()>& done)
{
    platform::window::IWindowSystem& system = platform::window::GetWindowSystem();
    const uint32_t start = platform::clock::NowMs();
    while (platform::clock::NowMs() - start < 3000) {
        platform::window::Message message;
        while (system.GetMessage(message, 10))
            system.DispatchMessage(message);
        application.ProcessIdle(true);
        if (done())
            return true;
    }
    return false;
}

inline qltest::XwdImage CaptureClient(QL::OSWindow& window)
{
    std::string error;
    return qltest::CaptureWindow(window.GetTopWindow()->GetNativeId(), &error);
}

// The colour shown at a client point (0x00RRGGBB), 0xDEADBEEF without an image.
inline uint32_t Shown(QL::OSWindow& window, int x, int y)
{
    const qltest::XwdImage image = CaptureClient(window);
    return image.width == 0 ? 0xDEADBEEF : image.At(x, y);
}

// A client point as xdotool's screen coordinates.
inline std::string ScreenPoint(QL::OSWindow& window, int x, int y)
{
    const platform::window::Rect r = window.GetTopWindow()->GetClientScreenRect();
    return std::to_string(r.x + x) + " " + std::to_string(r.y + y);
}

// A test with a real window of its own on the display: OpenWindow makes it
// (GDI+ rendering) and waits for the focus; the window is closed at the end.
class RealWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (window != nullptr) {
            window->GetRootWindow()->RequestClose(0);
            application->ProcessIdle(false);
            QL::OSWindow::DeleteClosedWindows();
        }
        if (root)
            root->Detach();
        root = nullptr;
        if (application)
            application->UnregisterFromAllDistributors();
        application = nullptr;
    }

    // Skips the test without a display or xdotool. The window lies at
    // (x, y): window tests may run beside each other, each in its place.
    void OpenWindow(const char* title, int x, int y, int width, int height)
    {
        if (const std::string why = WindowTestUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        application = QL::RCPtr<WindowTestApp>(new WindowTestApp(app.Factory()));
        platform::window::WindowOptions options;
        options.title = title;
        options.x = x;
        options.y = y;
        options.width = width;
        options.height = height;
        options.visible = true;
        std::string error;
        window = QL::OSWindow::Create(*application, options, &error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->InitializeRendering(QL::LRenderer::Kind_GDIPlus), S_OK);
    }
    // Shows the tree in the window and waits until the window has the focus.
    void ShowTree(const QL::RCPtr<QL::LControl>& top)
    {
        root = top;
        window->GetRootWindow()->SetRootControl(top);
        ASSERT_TRUE(PumpUntil([this] {
            if (!window->IsActive())
                window->SetFocus();
            return window->IsActive();
        })) << "the window never got the focus";
    }

    bool PumpUntil(const std::function<bool()>& done) { return qlharness::PumpUntil(*application, done); }
    uint32_t Shown(int x, int y) { return qlharness::Shown(*window, x, y); }
    // Waits until the X server shows the colour at the client point.
    bool ShowsSoon(int x, int y, uint32_t argb)
    {
        return PumpUntil([&] { return Shown(x, y) == (argb & 0xFFFFFF); });
    }
    std::string ScreenPoint(int x, int y) { return qlharness::ScreenPoint(*window, x, y); }

    TestApplication app;
    QL::RCPtr<WindowTestApp> application;
    QL::OSWindow* window = nullptr;
    QL::RCPtr<QL::LControl> root;
};

} // namespace qlharness
