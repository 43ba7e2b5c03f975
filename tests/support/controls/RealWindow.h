#pragma once
// Helpers for tests of a control tree in a real window on the X display:
// the message loop run until something holds, the colour the X server
// shows at a client point, and a client point in screen coordinates for
// xdotool.
#include <XwdCapture.h>

#include <ql/FrameworkApp.h>
#include <ql/OSWindow.h>

#include <platform/clock/Clock.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace qlharness {

// The framework application of a window test: no settings, and the main
// control of the name given.
class RealWindowApp final : public QL::LFrameworkApp
{
public:
    RealWindowApp(const QL::RCPtr<QL::LControlFactory>& factory, const char16_t* mainControl)
        : QL::LFrameworkApp(factory, nullptr, ""), m_mainControl(mainControl)
    {
    }
    QL::WString GetMainControlName() const override { return m_mainControl; }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }

private:
    ~RealWindowApp() override = default;
    QL::WString m_mainControl;
};

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Why a real-window test cannot run here; empty when it can.
inline std::string RealWindowUnavailable()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X display (the test script runs this under Xvfb)";
    if (Shell("command -v xdotool >/dev/null 2>&1") != 0)
        return "xdotool is not installed";
    return std::string();
}

// Runs the message loop's work and the application's idle passes until the
// condition holds (at most 3 s); whether it did.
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

// The colour (0x00RRGGBB) the X server shows at the client point;
// 0xDEADBEEF when the window cannot be read.
inline uint32_t ShownAt(const QL::OSWindow& window, int x, int y)
{
    std::string error;
    const qltest::XwdImage image = qltest::CaptureWindow(window.GetTopWindow()->GetNativeId(), &error);
    if (image.width == 0)
        return 0xDEADBEEF;
    return image.At(x, y);
}

// "x y" of the client point on the screen.
inline std::string ScreenPoint(const QL::OSWindow& window, int x, int y)
{
    const platform::window::Rect r = window.GetTopWindow()->GetClientScreenRect();
    return std::to_string(r.x + x) + " " + std::to_string(r.y + y);
}

} // namespace qlharness
